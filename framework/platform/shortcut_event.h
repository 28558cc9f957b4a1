#pragma once
// What the shortcut listener reports, and the registrations it matches against.
#include <compare>
#include <cstdint>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "framework/input/shortcut.h"

namespace vesk_platform {

// A registration's id; ids start at 1 and are never reused by one listener.
struct ShortcutId {
  std::uint32_t value = 0;
  auto operator<=>(const ShortcutId&) const = default;
};

struct RegisteredShortcut {
  ShortcutId id;
  vesk_input::Shortcut shortcut;
  bool operator==(const RegisteredShortcut&) const = default;
};

// The whole registration list, as the owner publishes it to the listener thread.
using RegistrationSnapshot = std::vector<RegisteredShortcut>;

enum class ShortcutEventKind : std::uint8_t { Pressed, Released, DoubleTapped, Cancelled, Tapped };

std::string_view to_string(ShortcutEventKind kind);

struct ShortcutEvent {
  ShortcutEventKind kind = ShortcutEventKind::Pressed;
  std::uint64_t at_ms = 0;  // milliseconds since the listener started
  ShortcutId id;
  bool operator==(const ShortcutEvent&) const = default;
};

}  // namespace vesk_platform

// "ShortcutId(3)"
template <>
struct fmt::formatter<vesk_platform::ShortcutId> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const vesk_platform::ShortcutId& id, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "ShortcutId({})", id.value);
  }
};

// "Pressed(1250 ms, ShortcutId(3))", for test failures and log lines.
template <>
struct fmt::formatter<vesk_platform::ShortcutEvent> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const vesk_platform::ShortcutEvent& e, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}({} ms, {})", vesk_platform::to_string(e.kind), e.at_ms, e.id);
  }
};
