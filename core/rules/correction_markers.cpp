#include "core/rules/correction_markers.h"

#include "core/rules/char_classes.h"

namespace murmel {
namespace {

// The marker texts are ASCII, so byte positions in the lower-cased text are enough; a neighbour
// byte at or above 0x80 belongs to a non-ASCII character, which never blocks a match.
bool is_ascii_alnum_byte(char b) { return is_ascii_alnum(static_cast<unsigned char>(b)); }

bool has_free_standing(std::string_view text, std::string_view marker) {
  for (auto pos = text.find(marker); pos != std::string_view::npos; pos = text.find(marker, pos + 1)) {
    const bool before_ok = pos == 0 || !is_ascii_alnum_byte(text[pos - 1]);
    const auto end = pos + marker.size();
    const bool after_ok = end == text.size() || !is_ascii_alnum_byte(text[end]);
    if (before_ok && after_ok) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> find_correction_markers(std::string_view text) {
  std::vector<std::string> found;
  for (auto marker : CHINESE_CORRECTION_MARKERS) {
    if (text.find(marker) != std::string_view::npos) found.emplace_back(marker);
  }
  const std::string lower = lower_case(text);
  for (auto marker : ENGLISH_CORRECTION_MARKERS) {
    if (has_free_standing(lower, marker)) found.emplace_back(marker);
  }
  return found;
}

}  // namespace murmel
