#include "framework/text/fonts/text_width.h"

#include "framework/text/fonts/itemize.h"

namespace vesk_text {

std::optional<float> measure_text_width(const FontStack& stack, std::string_view text, const FontRequest& request,
                                        float size) {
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
