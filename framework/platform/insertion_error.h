#pragma once
// Why text could not be inserted into, or read from, the focused field.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "framework/platform/focus.h"
#include "framework/platform/permission.h"

namespace vesk_platform {

// The byte value is the position; any other value in a strategy list counts as ClipboardPaste.
enum class InsertionStrategy : std::uint8_t { Accessibility, UnicodeKeystrokes, ClipboardPaste };
enum class SelectionStrategy : std::uint8_t { Accessibility, PrimarySelection, ClipboardCopy };

std::string_view to_string(InsertionStrategy strategy);  // "Accessibility", …
std::string_view to_string(SelectionStrategy strategy);

// One strategy that gave up, and why.
struct StrategyAttempt {
  std::variant<InsertionStrategy, SelectionStrategy> strategy;
  std::string reason;
  bool operator==(const StrategyAttempt&) const = default;
};

// The session kinds in which a desktop service (insertion, system-wide shortcuts) can be unavailable.
enum class SessionKind : std::uint8_t { Platform, Wayland, NoDisplay };

// "Platform", "Wayland", "NoDisplay"
std::string_view display_name(SessionKind kind);

struct InsertionError {
  struct NoFocus {
    bool operator==(const NoFocus&) const = default;
  };
  struct SecureField {
    FocusTarget target;
    bool operator==(const SecureField&) const = default;
  };
  struct SecureEventInput {
    bool operator==(const SecureEventInput&) const = default;
  };
  struct SecureStateUnknown {
    FocusTarget target;
    bool operator==(const SecureStateUnknown&) const = default;
  };
  struct Elevated {
    FocusTarget target;
    bool operator==(const Elevated&) const = default;
  };
  struct FocusMoved {
    bool operator==(const FocusMoved&) const = default;
  };
  struct ModifiersHeld {
    bool operator==(const ModifiersHeld&) const = default;
  };
  struct PermissionMissing {
    Permission permission = Permission::Accessibility;
    bool operator==(const PermissionMissing&) const = default;
  };
  struct Unavailable {
    SessionKind session = SessionKind::Platform;
    bool operator==(const Unavailable&) const = default;
  };
  struct NothingSelected {
    bool operator==(const NothingSelected&) const = default;
  };
  struct EmptyText {
    bool operator==(const EmptyText&) const = default;
  };
  struct AllFailed {
    std::vector<StrategyAttempt> attempts;
    bool operator==(const AllFailed&) const = default;
  };

  // The tag byte is the position.
  using Kind = std::variant<NoFocus, SecureField, SecureEventInput, SecureStateUnknown, Elevated, FocusMoved,
                            ModifiersHeld, PermissionMissing, Unavailable, NothingSelected, EmptyText, AllFailed>;
  Kind kind;

  bool operator==(const InsertionError&) const = default;

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
};

std::string to_string(const InsertionError& error);

// The attempts in their diagnostic form:
// [StrategyAttempt { strategy: Insert(ClipboardPaste), reason: "…" }, …]
std::string describe_attempts(const std::vector<StrategyAttempt>& attempts);

}  // namespace vesk_platform

template <>
struct fmt::formatter<vesk_platform::InsertionError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const vesk_platform::InsertionError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_platform::to_string(e), ctx);
  }
};
