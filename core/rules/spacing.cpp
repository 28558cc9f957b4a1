/*
 * Adds or removes spaces where a CJK character meets an ASCII letter or digit. Both directions
 * work on decoded characters and share is_boundary, so they agree on what counts as such a place.
 */
#include "core/rules/spacing.h"

#include "core/rules/char_classes.h"
#include "core/segment/cjk.h"

namespace murmel {
namespace {

bool is_boundary(char32_t a, char32_t b) {
  return (is_cjk(a) && is_ascii_alnum(b)) || (is_ascii_alnum(a) && is_cjk(b));
}

std::string add_spaces(const std::u32string& chars) {
  std::u32string out;
  out.reserve(chars.size() + chars.size() / 4);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // Compares neighbours of the input, not of the output: where a space already stands it is
    // itself the neighbour, so no second one is added.
    if (i > 0 && is_boundary(chars[i - 1], chars[i])) out.push_back(U' ');
    out.push_back(chars[i]);
  }
  return encode_utf8(out);
}

std::string remove_spaces(const std::u32string& chars) {
  std::u32string out;
  out.reserve(chars.size());
  bool have_last = false;
  char32_t last = 0;
  for (std::size_t i = 0; i < chars.size();) {
    if (chars[i] != U' ') {
      out.push_back(chars[i]);
      last = chars[i];
      have_last = true;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < chars.size() && chars[end] == U' ') ++end;
    // A run of spaces goes as a whole, and only with a boundary around it: "你 好 hello" becomes "你
    // 好hello". Leading and trailing runs stay.
    const bool drop = have_last && end < chars.size() && is_boundary(last, chars[end]);
    if (!drop) out.append(end - i, U' ');
    i = end;
  }
  return encode_utf8(out);
}

}  // namespace

std::string apply_spacing(std::string_view text, Spacing spacing) {
  switch (spacing) {
    case Spacing::Add:
      return add_spaces(decode_utf8(text));
    case Spacing::Remove:
      return remove_spaces(decode_utf8(text));
    case Spacing::Keep:
      break;
  }
  // Keep does not decode, so invalid UTF-8 passes through as it is, while the other choices turn
  // it into U+FFFD.
  return std::string(text);
}

}  // namespace murmel
