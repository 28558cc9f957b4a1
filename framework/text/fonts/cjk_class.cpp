/*
 * Sorts a locale tag into one of the CJK classes by cutting it at hyphens and underscores, folding
 * the pieces to one case, and testing language, then script, then region.
 */
#include "framework/text/fonts/cjk_class.h"

#include <string>

namespace vesk_text {
namespace {

std::string ascii_case(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

CjkClass cjk_class_of_locale(std::string_view tag) {
  std::string language;
  std::string script;
  std::string region;
  bool first = true;
  while (true) {
    const std::size_t end = tag.find_first_of("-_");
    const std::string_view piece = tag.substr(0, end);
    if (first) {
      language = ascii_case(piece, false);
      first = false;
    } else if (piece.size() == 4) {
      // The first script wins, and one that follows a region is ignored.
      if (script.empty() && region.empty()) script = ascii_case(piece, false);
    } else if (piece.size() == 2 || piece.size() == 3) {
      if (region.empty()) region = ascii_case(piece, true);
    }
    if (end == std::string_view::npos) break;
    tag.remove_prefix(end + 1);
  }
  if (language == "yue") return kCjkHongKong;
  if (language == "ja") return kCjkJapanese;
  if (language == "ko") return kCjkKorean;
  if (language != "zh") return kCjkNone;
  // A hant script outranks every region but HK, so zh-Hant-CN is traditional, while a bare zh
  // falls through to simplified.
  if (script == "hant") return region == "HK" ? kCjkHongKong : kCjkTraditional;
  if (region == "HK") return kCjkHongKong;
  if (region == "TW" || region == "MO") return kCjkTraditional;
  return kCjkSimplified;
}

}  // namespace vesk_text
