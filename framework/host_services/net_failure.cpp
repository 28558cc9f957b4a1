#include "framework/host_services/net_failure.h"

namespace vesk_host_services {

std::string_view net_failure_word(NetFailureKind kind) { return kNetFailureWords.at(static_cast<std::size_t>(kind)); }

std::optional<NetFailureKind> net_failure_kind(std::string_view word) {
  for (std::size_t i = 0; i < kNetFailureWords.size(); ++i) {
    if (kNetFailureWords[i] == word) return static_cast<NetFailureKind>(i);
  }
  return std::nullopt;
}

std::string to_string(const NetFailure& failure) {
  if (failure.kind == NetFailureKind::protocol) return fmt::format("net: protocol: {}", failure.message);
  return fmt::format("net: {}", net_failure_word(failure.kind));
}

}  // namespace vesk_host_services
