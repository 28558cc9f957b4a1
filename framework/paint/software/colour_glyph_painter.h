#pragma once
// The painter COLR glyphs are drawn through: every drawing step of a glyph's layers or paint
// graph becomes vector items (clips from glyph outlines and boxes, draws with palette colours
// and gradients) that the vector rasteriser turns into the glyph's image.
//
// The glyph's layers or paint graph come from our own COLR reader (colr_reader.h), which says how
// the graph is walked: the glyph's clip box, when it has one, becomes a clip before the graph;
// layers and glyphs recurse; transforms push and pop; a composite draws its backdrop, then its
// source, source-over; variable paints use their default values. Outlines come from FreeType.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/paint/software/colour_brush.h"
#include "framework/text/fonts/loaded_face.h"
#include "framework/vector/vector_items.h"

namespace vesk_paint::software {


// Palette 0 of the face's CPAL table as RGBA; empty when the table is missing or malformed.
std::vector<vesk_math::Srgba> cpal_palette_zero(const vesk_text::LoadedFace& face);

class ColorGlyphPainter {
 public:
  ColorGlyphPainter(vesk_text::LoadedFace face, std::vector<vesk_math::Srgba> palette,
                    vesk_math::Affine2d base_transform);

  void transform_push(const vesk_math::Affine2d& transform);
  void transform_pop();
  void clip_glyph(std::uint32_t glyph);
  void clip_box(float x0, float y0, float x1, float y1);
  void clip_pop();
  void paint_brush(const Brush& brush);
  void paint_glyph(std::uint32_t glyph, const std::optional<vesk_math::Affine2d>& brush_transform, const Brush& brush);

  const vesk_vector::VectorItems& items() const { return items_; }
  const vesk_math::Affine2d& transform() const { return transform_; }

 private:
  struct ClipEntry {
    vesk_math::Affine2d transform;
    vesk_ui::VectorPath path;
  };
  void push_clip_path(vesk_ui::VectorPath path);
  std::optional<vesk_math::Srgba> palette_colour(std::uint16_t index, float alpha) const;
  std::vector<vesk_ui::GradientStop> stops_of(const std::vector<ColourStop>& stops) const;

  vesk_text::LoadedFace face_;
  std::vector<vesk_math::Srgba> palette_;
  vesk_math::Affine2d transform_;
  std::vector<vesk_math::Affine2d> transform_stack_;
  std::vector<ClipEntry> clip_stack_;
  vesk_vector::VectorItems items_;
};

// Paints the glyph's COLR form (the version 1 graph, else the version 0 layers) into the painter;
// false when the face has no COLR form of the glyph or the table's form of it is malformed.
bool paint_colr_glyph(const vesk_text::LoadedFace& face, std::uint32_t glyph, ColorGlyphPainter& painter);
// Whether the face's COLR data has a well-formed colour form of the glyph.
bool colr_has_glyph(const vesk_text::LoadedFace& face, std::uint32_t glyph);

}  // namespace vesk_paint::software
