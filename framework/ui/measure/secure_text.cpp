/*
 * Walks the text by grapheme boundaries, so a letter and its combining mark cost one bullet; a
 * limit of 0 gives an owned, empty mask.
 */
#include "framework/ui/measure/secure_text.h"

#include "framework/text/unicode/grapheme.h"

namespace vesk_ui {

MaskedText secure_text_mask(std::string_view text, std::optional<std::size_t> limit) {
  if (text.empty()) return MaskedText(text);
  std::string mask;
  std::size_t bullets = 0;
  for (std::size_t pos = 0; pos < text.size() && (!limit || bullets < *limit);
       pos = vesk_text::next_grapheme_boundary(text, pos)) {
    mask += kSecureBullet;
    ++bullets;
  }
  return MaskedText(std::move(mask));
}

}  // namespace vesk_ui
