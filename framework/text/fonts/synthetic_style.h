#pragma once
// Synthetic bold and oblique: a glyph's outline recorded as contours, pushed outward along mitred
// normals and sheared, then replayed. Face matching sets the amounts on the faces it synthesises;
// both 0 means the outline goes straight to the pen, unrecorded.
#include <cstdint>
#include <vector>

#include "framework/text/fonts/glyph_outline.h"

namespace vesk_text {

struct GlyphPoint {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const GlyphPoint&) const = default;
};

// One figure of a recorded outline. Verbs: 0 move (1 point), 1 line (1), 2 quadratic (control,
// end), 3 cubic (two controls, end). The first verb is a move and `points` holds exactly what the
// verbs call for; every contour is closed on replay.
struct Contour {
  std::vector<std::uint8_t> verbs;
  std::vector<GlyphPoint> points;
  bool operator==(const Contour&) const = default;
};

class ContourRecorder final : public GlyphPen {
 public:
  void move_to(float x, float y) override;
  void line_to(float x, float y) override;
  void quad_to(float cx, float cy, float x, float y) override;
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override;
  void close() override {}

  std::vector<Contour> contours;

 private:
  Contour& last();
};

// Outward by `amount` font units along mitred normals, one orientation for the whole glyph, then
// right by `amount` so the left edge stays where the regular outline's was.
void embolden_contours(std::vector<Contour>& contours, float amount);
// (x, y) -> (x + y * skew, y): a positive skew leans the glyph right.
void slant_contours(std::vector<Contour>& contours, float skew);
void replay_contours(const std::vector<Contour>& contours, GlyphPen& pen);

// The outline every renderer draws: the face's embolden and slant applied, in that order.
bool draw_synthesized_outline(const LoadedFace& face, std::uint32_t glyph, GlyphPen& pen);

}  // namespace vesk_text
