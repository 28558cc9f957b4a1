#pragma once
// OpenType shaping of one face's text with HarfBuzz: kerning, ligatures and contextual forms,
// and tabular figures on request, which a face without a tnum feature still gets by centring each
// digit in the widest digit's advance. Each level run is shaped in the direction of its resolved
// bidi level, so digits inside right-to-left text keep their order and brackets in a right-to-left
// run are mirrored; HarfBuzz guesses only the script and language from the run's text.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/text/fonts/loaded_face.h"

namespace vesk_text {

struct ShapingFont;

// One glyph from the shaper, in font units.
struct ShapedGlyph {
  std::uint32_t glyph = 0;
  std::int32_t x_advance = 0;
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
  std::uint32_t cluster = 0;  // byte offset of the glyph's cluster in the shaped text
  bool operator==(const ShapedGlyph&) const = default;
};

// The glyphs of `text` in visual order, level run by level run; each glyph with an advance grows
// by twice the face's emboldening. A face the shaper cannot use gives no glyphs.
std::vector<ShapedGlyph> shape_runs(const LoadedFace& face, std::string_view text, bool tabular);

// The glyphs of text[start, end), a piece of one level run whose direction the caller resolved on
// the whole text, shaped in the context of the whole text; clusters are byte offsets into `text`.
std::vector<ShapedGlyph> shape_level_run(const LoadedFace& face, std::string_view text, std::size_t start,
                                         std::size_t end, bool right_to_left, bool tabular);

// The same with the face's shaping font at hand, the glyphs appended to `glyphs`: an itemisation
// that has tested coverage with the font shapes many segments without looking it up again. With
// `unsafe_to_concat`, one entry per glyph is appended there too: 1 where the text may not be cut
// at the start of the glyph's cluster and the two sides shaped apart (HarfBuzz's
// unsafe-to-concat), which tells a caller what it may keep of an earlier shaping.
void shape_level_run_into(const LoadedFace& face, const ShapingFont& font, std::string_view text, std::size_t start,
                          std::size_t end, bool right_to_left, bool tabular, std::vector<ShapedGlyph>& glyphs,
                          std::vector<std::uint8_t>* unsafe_to_concat = nullptr);

// The same with one entry per glyph appended to `unsafe_to_break`: 1 where cutting the text at the
// start of the glyph's cluster and shaping each side alone may give other glyphs than the whole
// text does (HarfBuzz's unsafe-to-break). Where it is 0, the glyphs on either side of the cut are
// those of its side shaped alone, which lets a line breaker read its lines off one shaping.
// With `script` (HarfBuzz's script tag, 0 for none) the text is shaped in that script instead of
// the one HarfBuzz guesses from text[start, end): a piece shaped alone guesses from its own
// characters, and a shaping shares its glyphs with the piece only where both were shaped alike.
void shape_level_run_breakable(const LoadedFace& face, const ShapingFont& font, std::string_view text,
                               std::size_t start, std::size_t end, bool right_to_left, bool tabular,
                               std::vector<ShapedGlyph>& glyphs, std::vector<std::uint8_t>& unsafe_to_break,
                               std::optional<std::uint32_t> script = std::nullopt);

}  // namespace vesk_text
