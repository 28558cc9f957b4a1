#include "core/speech/endpoint.h"

#include <cstdlib>

#include "framework/base/utf8.h"

namespace murmel {
namespace {

// Unicode White_Space (the property the trim rule names).
bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!is_unicode_white_space(vesk::next_char(text, next))) break;
    pos = next;
  }
  begin = pos;
  std::size_t end = begin;
  while (pos < text.size()) {
    const char32_t c = vesk::next_char(text, pos);
    if (!is_unicode_white_space(c)) end = pos;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::string text_or_default(const char* value, std::string_view fallback) {
  if (value == nullptr) return std::string(fallback);
  const std::string_view raw(value);
  if (!vesk::is_valid_utf8(raw)) return std::string(fallback);
  std::string_view text = trim_white_space(raw);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  if (text.empty()) return std::string(fallback);
  return std::string(text);
}

std::string env_or_default(std::string_view name, std::string_view fallback) {
  const std::string key(name);
  return text_or_default(std::getenv(key.c_str()), fallback);
}

const std::string& api_base_url() {
  static const std::string url = env_or_default(API_URL_VARIABLE, DEFAULT_API_BASE_URL);
  return url;
}

}  // namespace murmel
