#pragma once
// The address of a component-tree owner in its arena, and why an address does not resolve. The
// generation tells a stale address from the owner that reuses its slot.
#include <cstdint>
#include <string>
#include <variant>

#include <fmt/format.h>

namespace vesk_ui {

struct OwnerId {
  std::uint32_t id = 0;  // the slot index
  // Never 0 for a live owner.
  std::uint32_t generation = 0;
  bool operator==(const OwnerId&) const = default;
};

// "OwnerId { id: 3, generation: 1 }".
std::string to_string(const OwnerId& id);

namespace arena_error {
// The id or the generation does not fit in 32 bits.
struct InvalidHandle {
  bool operator==(const InvalidHandle&) const = default;
};
struct Vacant {
  std::uint32_t slot = 0;
  bool operator==(const Vacant&) const = default;
};
// The slot holds (or will hold) another generation.
struct StaleGeneration {
  std::uint32_t slot = 0;
  std::uint32_t requested = 0;
  std::uint32_t current = 0;
  bool operator==(const StaleGeneration&) const = default;
};
// The slot's generations ran out; it is never handed out again.
struct Retired {
  std::uint32_t slot = 0;
  bool operator==(const Retired&) const = default;
};
}  // namespace arena_error

using ArenaError =
    std::variant<arena_error::InvalidHandle, arena_error::Vacant, arena_error::StaleGeneration, arena_error::Retired>;

// "InvalidHandle", "Vacant { slot: 5 }", "StaleGeneration { slot: 0, requested: 1, current: 2 }",
// "Retired { slot: 3 }".
std::string to_string(const ArenaError& error);

}  // namespace vesk_ui

template <>
struct fmt::formatter<vesk_ui::OwnerId> : fmt::formatter<std::string_view> {
  auto format(const vesk_ui::OwnerId& id, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_ui::to_string(id), ctx);
  }
};

template <>
struct fmt::formatter<vesk_ui::ArenaError> : fmt::formatter<std::string_view> {
  auto format(const vesk_ui::ArenaError& error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_ui::to_string(error), ctx);
  }
};
