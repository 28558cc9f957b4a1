#pragma once
// The headers every cloud request of the engine carries: the bearer token, and the dictation
// header when the request context names the utterance.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/speech/token_cell.h"

namespace murmel {

inline constexpr std::string_view AUTHORIZATION_HEADER = "authorization";
inline constexpr std::string_view DICTATION_HEADER = "x-murmel-dictation";

struct ServiceHeader {
  std::string name;
  std::string value;
  bool operator==(const ServiceHeader&) const = default;
};

// `authorization` = "Bearer " + the cell's token (read now), then `x-murmel-dictation` = the
// dictation header when there is one. The HTTP and WebSocket clients refuse values holding control
// characters before anything is sent.
std::vector<ServiceHeader> service_headers(const TokenCell& token_cell,
                                           const std::optional<std::string>& dictation_header);

}  // namespace murmel
