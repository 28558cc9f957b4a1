#include "framework/text/fonts/text_width.h"

#include "framework/text/fonts/extending_shaper.h"
#include "framework/text/fonts/itemize.h"

namespace vesk_text {

std::optional<float> measure_text_width(const FontStack& stack, std::string_view text, const FontRequest& request,
                                        float size) {
  // A text of one face, the most common by far, is shaped through the thread's kept shaping, so
  // the candidate lines of a line breaker, each the last one and a word, cost a word each.
  if (const auto single = single_segment_face(stack, text, request)) {
    const float units = single->face.units_per_em == 0 ? 1.0f : static_cast<float>(single->face.units_per_em);
    float width = 0;
    shape_extending(single->face, single->font, text, request.tabular != 0, [&](std::span<const ShapedGlyph> glyphs) {
      for (const ShapedGlyph& glyph : glyphs) width += (static_cast<float>(glyph.x_advance) * size) / units;
    });
    return width;
  }
  const auto runs = itemize_font_runs(stack, text, request);
  if (!runs) return std::nullopt;
  float width = 0;
  for (const FontRun& run : *runs) {
    const float units = run.face.units_per_em == 0 ? 1.0f : static_cast<float>(run.face.units_per_em);
    width += (static_cast<float>(run.x_advance) * size) / units;
  }
  return width;
}

}  // namespace vesk_text
