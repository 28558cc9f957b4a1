/*
 * Asks HarfBuzz for three horizontal metrics of the face's shaping font and returns them with the
 * face's own units per em; a face without data is turned away before any font is made.
 */
#include "framework/text/fonts/face_metrics.h"

#include <hb-ot.h>

#include "framework/text/fonts/shaping_font.h"

namespace vesk_text {

std::optional<FaceVerticalMetrics> face_vertical_metrics(const LoadedFace& face) {
  if (face.data == nullptr) return std::nullopt;
  const auto font = shaping_font(face);
  hb_face_t* hb_face = font->face.get();
  if (!FaceTable(hb_face, "hhea").bytes().size() && !FaceTable(hb_face, "OS/2").bytes().size()) return std::nullopt;
  FaceVerticalMetrics metrics;
  metrics.units_per_em = face.units_per_em;
  hb_position_t value = 0;
  // Each metric is asked for on its own, so one that HarfBuzz cannot give keeps its default of 0.
  if (hb_ot_metrics_get_position(font->font.get(), HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &value)) {
    metrics.ascender = value;
  }
  if (hb_ot_metrics_get_position(font->font.get(), HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &value)) {
    metrics.descender = value;
  }
  if (hb_ot_metrics_get_position(font->font.get(), HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP, &value)) {
    metrics.line_gap = value;
  }
  return metrics;
}

}  // namespace vesk_text
