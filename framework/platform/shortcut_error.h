#pragma once
// Why a shortcut could not be listened for, registered or unregistered, or why the listener ended.
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "framework/input/input_key.h"
#include "framework/platform/insertion_error.h"
#include "framework/platform/permission.h"
#include "framework/platform/shortcut_event.h"

namespace vesk_platform {

struct ShortcutError {
  struct PermissionDenied {
    Permission permission = Permission::InputMonitoring;
    bool operator==(const PermissionDenied&) const = default;
  };
  struct Unavailable {
    SessionKind session = SessionKind::Platform;
    bool operator==(const Unavailable&) const = default;
  };
  struct AlreadyRegistered {
    ShortcutId existing;
    bool operator==(const AlreadyRegistered&) const = default;
  };
  // Another client of the system already holds the shortcut.
  struct Conflict {
    std::string shortcut;  // the shortcut as text
    bool operator==(const Conflict&) const = default;
  };
  struct Invalid {
    std::string reason;
    bool operator==(const Invalid&) const = default;
  };
  // A key the system never delivers to this listener.
  struct Unsupported {
    vesk_input::InputKey key = vesk_input::ModifierKey::Fn;
    bool operator==(const Unsupported&) const = default;
  };
  struct NotRegistered {
    ShortcutId id;
    bool operator==(const NotRegistered&) const = default;
  };
  struct ListenerFailed {
    std::string message;
    std::string_view stage;  // "start", "run" or "publish"
    bool operator==(const ListenerFailed&) const = default;
  };

  // The tag byte is the position.
  using Kind = std::variant<PermissionDenied, Unavailable, AlreadyRegistered, Conflict, Invalid, Unsupported,
                            NotRegistered, ListenerFailed>;
  Kind kind;

  static ShortcutError failed(std::string message, std::string_view stage) {
    return ShortcutError{ListenerFailed{std::move(message), stage}};
  }

  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind);
  }
  bool operator==(const ShortcutError&) const = default;
};

std::string to_string(const ShortcutError& error);

}  // namespace vesk_platform

template <>
struct fmt::formatter<vesk_platform::ShortcutError> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const vesk_platform::ShortcutError& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_platform::to_string(e), ctx);
  }
};
