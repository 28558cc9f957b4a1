#pragma once
// The pens that turn glyph outlines (font units, y up) into what the painters draw: a path as
// given, a path placed in pixels (y down, with the glyph's sub-pixel start), and the edge
// segments a distance field is baked from.
#include <cstdint>
#include <vector>

#include "framework/text/fonts/synthetic_style.h"
#include "framework/vector/path_builder.h"

namespace vesk_paint::software {

using vesk_text::Contour;
using vesk_text::GlyphPen;
using vesk_text::GlyphPoint;

class PathPen final : public GlyphPen {
 public:
  explicit PathPen(vesk_vector::PathBuilder& builder) : builder_(builder) {}
  void move_to(float x, float y) override { builder_.move_to(x, y); }
  void line_to(float x, float y) override { builder_.line_to(x, y); }
  void quad_to(float cx, float cy, float x, float y) override { builder_.quad_to(cx, cy, x, y); }
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    builder_.cubic_to(c1x, c1y, c2x, c2y, x, y);
  }
  void close() override { builder_.close(); }

 private:
  vesk_vector::PathBuilder& builder_;
};

// (x, y) -> (x * scale + x_offset, -y * scale): font units to pixels, y down.
class PlacedPathPen final : public GlyphPen {
 public:
  PlacedPathPen(vesk_vector::PathBuilder& builder, float scale, float x_offset)
      : builder_(builder), scale_(scale), x_offset_(x_offset) {}
  void move_to(float x, float y) override { builder_.move_to(px(x), py(y)); }
  void line_to(float x, float y) override { builder_.line_to(px(x), py(y)); }
  void quad_to(float cx, float cy, float x, float y) override { builder_.quad_to(px(cx), py(cy), px(x), py(y)); }
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    builder_.cubic_to(px(c1x), py(c1y), px(c2x), py(c2y), px(x), py(y));
  }
  void close() override { builder_.close(); }

 private:
  float px(float x) const { return x * scale_ + x_offset_; }
  float py(float y) const { return -y * scale_; }
  vesk_vector::PathBuilder& builder_;
  float scale_;
  float x_offset_;
};

void replay_contours_placed(const std::vector<Contour>& contours, vesk_vector::PathBuilder& builder, float scale,
                            float x_offset);

// One piece of a distance field's outline. kind 0 line (p0, p1), 1 quadratic (p0, control p1,
// p2), 2 cubic (p0..p3); p0 is always where the segment starts.
struct EdgeSegment {
  std::uint32_t kind = 0;
  GlyphPoint p0, p1, p2, p3;
  bool operator==(const EdgeSegment&) const = default;
};
using EdgeContour = std::vector<EdgeSegment>;

struct EdgeContours {
  std::vector<EdgeContour> contours;
  EdgeContour current;
  GlyphPoint start;
  GlyphPoint cursor;
  float scale = 1.0f;

  // Closes the current contour with a line back to its start unless it is already there (a NaN
  // counts as elsewhere), then keeps it unless it is empty.
  void close_contour();
};

// Points mapped by (x * scale, -y * scale). The owner closes once more after the outline, so the
// last contour is never left open.
class MsdfEdgePen final : public GlyphPen {
 public:
  explicit MsdfEdgePen(float scale) { edges.scale = scale; }
  void move_to(float x, float y) override;
  void line_to(float x, float y) override;
  void quad_to(float cx, float cy, float x, float y) override;
  void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override;
  void close() override { edges.close_contour(); }

  EdgeContours edges;

 private:
  GlyphPoint map(float x, float y) const { return {x * edges.scale, -y * edges.scale}; }
};

}  // namespace vesk_paint::software
