/*
 * Finds Han characters in UTF-8 text and chains script conversion with respelling; the overload
 * without a converter passes the shared one to the other, which does the work.
 */
#include "core/spelling/spelling.h"

#include "core/segment/cjk.h"
#include "core/spelling/respell.h"
#include "framework/base/utf8.h"

namespace murmel {

bool contains_han(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Han characters are three or four bytes long; ASCII is skipped without decoding.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    // next_char moves pos past the character it decodes, so this branch advances the loop too.
    if (is_han(vesk::next_char(text, pos))) return true;
  }
  return false;
}

std::string convert_script_and_spelling(std::string_view text, ChineseVariant variant, EnglishSpelling spelling,
                                        const ChineseConverter& converter) {
  // The variant is tested first, so None spares the scan.
  std::string out = variant != ChineseVariant::None && contains_han(text) ? converter.convert(text, variant)
                                                                           : std::string(text);
  if (spelling != EnglishSpelling::None) out = respell_text(out, spelling);
  return out;
}

std::string convert_script_and_spelling(std::string_view text, ChineseVariant variant, EnglishSpelling spelling) {
  return convert_script_and_spelling(text, variant, spelling, shared_chinese_converter());
}

}  // namespace murmel
