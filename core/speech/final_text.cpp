/*
 * Decides whether a transcript is kept or dropped as an echo of the prompt; a match with a known
 * term is settled first and wins.
 */
#include "core/speech/final_text.h"

#include "framework/base/white_space.h"
#include "framework/base/utf8.h"

namespace murmel {

std::string screen_final_text(std::string_view text, std::span<const std::string> terms, std::string_view prompt) {
  const std::string_view t = vesk::trim_white_space(text);
  for (const std::string& term : terms)
    if (vesk::trim_white_space(term) == t) return std::string(text);
  // Length is counted in characters, not bytes, so twelve is the shortest that can be dropped.
  const std::size_t chars = vesk::is_valid_utf8(t) ? vesk::char_count(t) : vesk::char_count(vesk::utf8_lossy(t));
  if (chars > 11 && prompt.find(t) != std::string_view::npos) return {};
  return std::string(text);
}

}  // namespace murmel
