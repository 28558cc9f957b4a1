#pragma once
// Placing an image into a rectangle: texel regions and sampling, fit (contain, cover), the cell
// list of tiles, nine-slice pieces or one stretched, rotated or mirrored cell, each cell's bounds
// and its local image coordinates. The GPU renderer encodes its image instances from the same fit,
// cell list and cell bounds, so both painters place images identically.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/math/colour.h"
#include "framework/paint/software/rasterizer.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_paint::software {

struct CanvasImage;

// x, y, w, h in floats.
struct FloatRect {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
  bool operator==(const FloatRect&) const = default;
};

// Holds exactly width x height x 4 bytes (at least 1 x 1), so every texel read stays inside it.
bool well_formed(const CanvasImage& image);

// Inclusive texel bounds inside an image.
struct TexelRegion {
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const TexelRegion&) const = default;
};

// The texels a source rectangle (image pixels) reads in an image of width x height.
TexelRegion texel_region(std::uint32_t width, std::uint32_t height, FloatRect source);

// The image at a texel point (pixel units, texel centres at .5) within the region: premultiplied,
// unit scale. Bilinear unless `nearest`.
vesk_math::LinearRgba sample_image(const CanvasImage& image, const TexelRegion& region, bool nearest, float x, float y);

// The rotation (radians) as whole quarter turns, when it is one.
std::optional<float> quarter_turns(float rotation);

// One placed piece of an image.
struct ImageCell {
  FloatRect dest;
  FloatRect source;       // image pixels
  float rotation = 0.0f;  // radians about the destination's centre
  float scale = 1.0f;     // its sign mirrors, its magnitude stretches the width

  // The axis-aligned box the cell covers (before snapping).
  FloatRect bounds() const;
  // The image coordinates (0..1 on both axes) a pixel centre reads, or nothing when the centre is
  // not covered. Coverage is decided before mirroring.
  std::optional<std::array<float, 2>> local_uv(float x, float y) const;
  bool operator==(const ImageCell&) const = default;
};

// A cell's local_uv with what does not change from pixel to pixel (the rotation's quarter turns or
// its sine and cosine, the bounds) worked out once.
class CellMapping {
 public:
  explicit CellMapping(const ImageCell& cell);
  std::optional<std::array<float, 2>> uv(float x, float y) const;
  // Without a turn the image's x follows the pixel's x alone and its y the pixel's y alone, so
  // uv splits into these two, which give the same numbers.
  bool separable() const { return quarter_ && turns_ == 0; }
  std::optional<float> u(float x) const;
  std::optional<float> v(float y) const;

 private:
  ImageCell cell_;
  bool quarter_ = false;
  FloatRect box_{};
  int turns_ = 0;
  float cos_ = 1.0f, sin_ = 0.0f;
};

// The destination and source (logical units of the image) after contain or cover.
struct FittedImage {
  FloatRect dest;
  FloatRect source;
};
FittedImage fit_image(const vesk_ui::PaintOp::ImageRect& op, std::array<float, 2> logical_size);

// The cells an image_rect draws, for an image of `pixel_size` that covers `logical_size` units.
std::vector<ImageCell> image_cells(const vesk_ui::PaintOp::ImageRect& op, std::array<float, 2> pixel_size,
                                   std::array<float, 2> logical_size);

// One tile along an axis: where it starts and how long it is, and the part of the source it shows.
struct TilePiece {
  float start = 0.0f, length = 0.0f, source_start = 0.0f, source_length = 0.0f;
  bool operator==(const TilePiece&) const = default;
};
// An axis of `length` covered by tiles of `tile` units (at most 256 of them), each showing the
// source span, the last one cut.
std::vector<TilePiece> tile_axis(float length, float tile, float source_start, float source_length);

void draw_image_rect(const PixelTarget& target, std::optional<PixelRect> clip, const vesk_ui::PaintOp::ImageRect& op,
                     const CanvasImage& image, std::array<float, 2> logical_size);
void draw_image_tri(const PixelTarget& target, std::optional<PixelRect> clip, const vesk_ui::PaintOp::ImageTri& op,
                    const CanvasImage& image);

}  // namespace vesk_paint::software
