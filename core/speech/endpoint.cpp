#include "core/speech/endpoint.h"

#include <cstdlib>

#include "framework/base/utf8.h"
#include "framework/base/white_space.h"

namespace murmel {
namespace {

}  // namespace

std::string text_or_default(const char* value, std::string_view fallback) {
  if (value == nullptr) return std::string(fallback);
  const std::string_view raw(value);
  if (!vesk::is_valid_utf8(raw)) return std::string(fallback);
  std::string_view text = vesk::trim_white_space(raw);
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
