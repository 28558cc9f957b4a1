#include "core/speech/service_headers.h"

namespace murmel {

std::vector<ServiceHeader> service_headers(const TokenCell& token_cell,
                                           const std::optional<std::string>& dictation_header) {
  std::vector<ServiceHeader> headers;
  headers.push_back({std::string(AUTHORIZATION_HEADER), "Bearer " + current_bearer_token(token_cell)});
  if (dictation_header) headers.push_back({std::string(DICTATION_HEADER), *dictation_header});
  return headers;
}

}  // namespace murmel
