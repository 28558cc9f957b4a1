/*
 * Builds and takes apart catalog keys; splitting must come before unescaping, since an unescaped
 * key no longer shows which `|` was the separator.
 */
#include "framework/locale/catalog_key.h"

namespace vesk_locale {
namespace {

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\\' || c == '|') out.push_back('\\');
    out.push_back(c);
  }
}

}  // namespace

std::string catalog_key(std::string_view source, std::string_view context) {
  std::string key;
  key.reserve(source.size() + context.size() + 8);
  append_escaped(key, source);
  if (!context.empty()) {
    key.push_back('|');
    append_escaped(key, context);
  }
  return key;
}

SplitKey split_catalog_key(std::string_view key) {
  std::size_t bar = std::string_view::npos;
  // Stepping over the character after a backslash keeps an escaped `|` from counting: in a\|b|c
  // only the bar at index 4 does, giving a\|b and c.
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key[i] == '\\') {
      ++i;
    } else if (key[i] == '|') {
      bar = i;
    }
  }
  if (bar == std::string_view::npos) return {key, {}, false};
  return {key.substr(0, bar), key.substr(bar + 1), true};
}

std::string unescape_catalog_text(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    // Advancing first means that the second of two backslashes is copied, not read as a new
    // escape.
    if (escaped[i] == '\\' && i + 1 < escaped.size()) ++i;
    out.push_back(escaped[i]);
  }
  return out;
}

}  // namespace vesk_locale
