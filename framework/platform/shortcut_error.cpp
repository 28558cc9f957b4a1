#include "framework/platform/shortcut_error.h"

namespace vesk_platform {

std::string to_string(const ShortcutError& error) {
  struct Writer {
    std::string operator()(const ShortcutError::PermissionDenied& e) const {
      return fmt::format("the {} permission is not granted", display_name(e.permission));
    }
    std::string operator()(const ShortcutError::Unavailable& e) const {
      return fmt::format("system-wide shortcuts are unavailable in this session ({})", display_name(e.session));
    }
    std::string operator()(const ShortcutError::AlreadyRegistered& e) const {
      return fmt::format("the shortcut is already registered as {}; unregister it first", e.existing);
    }
    std::string operator()(const ShortcutError::Conflict& e) const {
      return fmt::format("another application already uses {}; choose a different shortcut", e.shortcut);
    }
    std::string operator()(const ShortcutError::Invalid& e) const { return "invalid shortcut: " + e.reason; }
    std::string operator()(const ShortcutError::Unsupported& e) const {
      return fmt::format("{} does not reach the OS on this platform; choose a shortcut without it",
                         vesk_input::fmt_input_key(e.key));
    }
    std::string operator()(const ShortcutError::NotRegistered& e) const {
      return fmt::format("no shortcut is registered as {}", e.id);
    }
    std::string operator()(const ShortcutError::ListenerFailed& e) const {
      return "the OS keyboard listener failed: " + e.message;
    }
  };
  return std::visit(Writer{}, error.kind);
}

}  // namespace vesk_platform
