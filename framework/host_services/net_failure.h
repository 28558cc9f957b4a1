#pragma once
// Why a fetch of the http port produced no response: nine kinds with a word on the wire and a
// display text; only a protocol failure carries a message.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vesk_host_services {

enum class NetFailureKind : std::uint8_t { unavailable, timeout, network, offline, tls, aborted, pending, protocol, closed };

inline constexpr std::array<std::string_view, 9> kNetFailureWords = {
    "unavailable", "timeout", "network", "offline", "tls", "aborted", "pending", "protocol", "closed"};

struct NetFailure {
  NetFailureKind kind = NetFailureKind::protocol;
  std::string message;  // the protocol kind's message; empty for every other kind

  static NetFailure protocol(std::string message) { return {NetFailureKind::protocol, std::move(message)}; }
  bool operator==(const NetFailure&) const = default;
};

std::string_view net_failure_word(NetFailureKind kind);
std::optional<NetFailureKind> net_failure_kind(std::string_view word);

// "net: timeout", ..., "net: protocol: <message>" (the message unchanged, also when empty).
std::string to_string(const NetFailure& failure);

}  // namespace vesk_host_services

template <>
struct fmt::formatter<vesk_host_services::NetFailure> : fmt::formatter<std::string_view> {
  auto format(const vesk_host_services::NetFailure& f, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_host_services::to_string(f), ctx);
  }
};
