#include "framework/paint/software/glyph_pens.h"

namespace vesk_paint::software {

void replay_contours_placed(const std::vector<Contour>& contours, vesk_vector::PathBuilder& builder, float scale,
                            float x_offset) {
  PlacedPathPen pen(builder, scale, x_offset);
  vesk_text::replay_contours(contours, pen);
}

void EdgeContours::close_contour() {
  // Written as "not equal" so that a NaN coordinate closes too.
  if (!(cursor.x == start.x) || !(cursor.y == start.y)) current.push_back({0, cursor, start, {}, {}});
  // The pen is back at the start: a second close (the owner's final one after the parser's own)
  // must not add the same closing line again as a contour of its own.
  cursor = start;
  if (!current.empty()) contours.push_back(std::move(current));
  current.clear();
}

void MsdfEdgePen::move_to(float x, float y) {
  edges.close_contour();
  edges.start = edges.cursor = map(x, y);
}

void MsdfEdgePen::line_to(float x, float y) {
  const GlyphPoint p = map(x, y);
  edges.current.push_back({0, edges.cursor, p, {}, {}});
  edges.cursor = p;
}

void MsdfEdgePen::quad_to(float cx, float cy, float x, float y) {
  const GlyphPoint p = map(x, y);
  edges.current.push_back({1, edges.cursor, map(cx, cy), p, {}});
  edges.cursor = p;
}

void MsdfEdgePen::curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  const GlyphPoint p = map(x, y);
  edges.current.push_back({2, edges.cursor, map(c1x, c1y), map(c2x, c2y), p});
  edges.cursor = p;
}

}  // namespace vesk_paint::software
