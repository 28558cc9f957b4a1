#include "framework/platform/system_opener.h"

#include <array>
#include <string>
#include <system_error>

namespace vesk_platform {

namespace {

bool has_scheme(std::string_view target, std::string_view scheme) {
  if (target.size() <= scheme.size() || target[scheme.size()] != ':') return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = target[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

}  // namespace

bool is_openable_link(std::string_view target) {
  return has_scheme(target, "http") || has_scheme(target, "https") || has_scheme(target, "mailto");
}

std::expected<void, PortError> start_system_opener(std::string_view target, ReapedHook on_reaped) {
  if (!is_openable_link(target)) {
    return std::unexpected(
        PortError{Capability::links, PortError::InvalidRequest{"only http, https and mailto links are opened"}});
  }
  const std::array<std::string, 1> arguments{std::string(target)};
  auto started = start_detached(kSystemOpener, arguments, std::move(on_reaped));
  if (!started) {
    return std::unexpected(PortError{
        Capability::links, PortError::OsCallFailed{"open: " + std::generic_category().message(started.error())}});
  }
  return {};
}

std::expected<void, PortError> open_with_system(LinkEventQueue& queue, std::string_view target,
                                                ReapedHook on_reaped) {
  auto started = start_system_opener(target, std::move(on_reaped));
  if (!started) return started;
  queue.push(link_event::Opened{std::string(target)});
  return {};
}

}  // namespace vesk_platform
