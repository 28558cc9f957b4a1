#pragma once
// A catalog key names one translatable text: the source message with a backslash before every
// `\` and `|`, then, when there is a context, an unescaped `|` and the context escaped the same
// way. The source "Open" in the context "menu" is Open|menu; the source a|b alone is a\|b.
#include <string>
#include <string_view>

namespace vesk_locale {

// The key of `source` in `context` (none when empty), built in one pass.
std::string catalog_key(std::string_view source, std::string_view context);

struct SplitKey {
  std::string_view source;   // still escaped
  std::string_view context;  // still escaped; empty when the key has no unescaped `|`
  bool has_context = false;
};

// Splits at the last unescaped `|` (a backslash makes the next character ordinary).
SplitKey split_catalog_key(std::string_view key);

// Removes each backslash and keeps the character after it; a backslash at the very end stays.
std::string unescape_catalog_text(std::string_view escaped);

}  // namespace vesk_locale
