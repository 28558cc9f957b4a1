/*
 * Looks names up by code as a table index and codes by linear search; misses give an empty view or
 * `nullopt`.
 */
#include "framework/app/shell/key_code_names.h"

namespace vesk_app {

std::string_view key_code_name(ShellKeyCode code) {
  return code < kKeyCodeNames.size() ? kKeyCodeNames[code] : std::string_view{};
}

std::optional<ShellKeyCode> key_code_named(std::string_view name) {
  for (std::size_t i = 0; i < kKeyCodeNames.size(); ++i) {
    if (kKeyCodeNames[i] == name) return static_cast<ShellKeyCode>(i);
  }
  return std::nullopt;
}

}  // namespace vesk_app
