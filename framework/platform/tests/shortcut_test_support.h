#pragma once
// Small helpers shared by the shortcut tests of this folder and of the desktop listeners.
#include <gtest/gtest.h>

#include <expected>
#include <string>

#include "framework/input/shortcut.h"
#include "framework/platform/shortcut_error.h"

namespace vesk_platform::testing_support {

// A shortcut from its text; the test fails when the text does not parse.
inline vesk_input::Shortcut parsed(const char* text) {
  auto shortcut = vesk_input::parse_shortcut(text);
  if (!shortcut) {
    ADD_FAILURE() << text << ": " << shortcut.error().message;
    return vesk_input::Shortcut::chord({}, vesk_input::NamedKey::Space);
  }
  return *shortcut;
}

// "ShortcutId(3)" or the error's text, so a table can hold either.
inline std::string text_of(const std::expected<ShortcutId, ShortcutError>& result) {
  return result ? fmt::format("{}", *result) : to_string(result.error());
}

}  // namespace vesk_platform::testing_support
