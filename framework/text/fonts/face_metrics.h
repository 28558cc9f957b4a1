#pragma once
// A face's vertical metrics in font units, as HarfBuzz reads them (OS/2 typographic metrics when
// the font asks for them, else hhea); a face with neither an hhea nor an OS/2 table has none.
#include <cstdint>
#include <optional>

#include "framework/text/fonts/loaded_face.h"

namespace vesk_text {

struct FaceVerticalMetrics {
  std::int32_t ascender = 0;   // above the baseline, positive
  std::int32_t descender = 0;  // below the baseline, negative
  std::int32_t line_gap = 0;
  std::uint16_t units_per_em = 1000;
  bool operator==(const FaceVerticalMetrics&) const = default;
};

std::optional<FaceVerticalMetrics> face_vertical_metrics(const LoadedFace& face);

}  // namespace vesk_text
