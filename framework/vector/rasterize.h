#pragma once
// Drawing vector items into an RGBA8 target (row-major, straight alpha): coverage masks from our
// scan converter, solid and gradient paint, source-over and destination-out, and the clip stack.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "framework/vector/flatten.h"
#include "framework/vector/vector_items.h"

namespace vesk_vector {

struct VectorError {
  struct InvalidPathData {
    std::string detail;
  };
  struct InvalidDocument {
    std::string detail;
  };
  struct Tessellation {
    std::string message;
  };
  struct TargetSize {
    std::uint32_t width, height;
    std::size_t needed, got;
  };
  struct UnbalancedPop {};
  std::variant<InvalidPathData, InvalidDocument, Tessellation, TargetSize, UnbalancedPop> value;
  std::size_t variant() const { return value.index(); }
};
std::string message(const VectorError& error);

// A pixel rectangle, half-open.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

struct CoverageMask {
  PixelRect rect;
  std::vector<std::uint8_t> values;  // row-major over rect
};
// 0 outside the mask's rectangle.
std::uint8_t mask_coverage(const CoverageMask& mask, int x, int y);
// round(a × b / 255) in integers, the rounding every clip product uses.
std::uint8_t multiply_coverage(std::uint32_t a, std::uint32_t b);

// A transform that draws nothing: any number not finite, or |determinant| ≤ 1e-12.
bool usable_transform(const AffineTransform& t);
// A point mapped by an inverted transform: x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Inverse {
  double a, b, c, d, e, f;
  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};
double determinant(const AffineTransform& t);
// None for a transform that is not usable.
std::optional<Inverse> invert(const AffineTransform& t);
// The device-space outline of a draw, unflattened: the path transformed for a fill, stroked in
// path units at `tolerance` pixels and then transformed for a stroke. Every painter takes its
// outline from here, so the rasteriser, the tessellator and the bounds agree. None for an
// unusable transform or a stroke width that is not finite and above 0.
std::optional<vesk_ui::VectorPath> device_outline(const vesk_ui::VectorPath& path, const vesk_ui::PathStyle& style,
                                                 const AffineTransform& transform, double tolerance);
// The outline of a fill (the path transformed) or of a stroke (stroked in path units, then
// transformed), flattened for scan conversion; none when the draw produces nothing.
std::optional<std::vector<Polyline>> prepare_outline(const vesk_ui::VectorPath& path, const vesk_ui::PathStyle& style,
                                                     const AffineTransform& transform);
// The path with every point mapped through the transform.
vesk_ui::VectorPath transform_path(const vesk_ui::VectorPath& path, const AffineTransform& t);

// Bounds of a prepared outline. Its points lie on the curves, so the bounds follow the curves'
// extrema rather than their control points; NaN fields for an empty outline.
struct Bounds {
  double x0, y0, x1, y1;
};
Bounds outline_bounds(std::span<const Polyline> outline);

std::optional<CoverageMask> clip_path_mask(const ClipPath& clip, PixelRect within);

struct Target {
  std::span<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
};

void rasterize_path(Target target, const PathDraw& draw, SceneBlend blend, const CoverageMask* clip_mask,
                    std::optional<PixelRect> clip_rect);

// One pixel written with colour `src` (straight alpha, 0..1) at coverage k.
void blend_pixel(std::uint8_t* dst, vesk_math::Srgba src, float k, SceneBlend blend);

std::vector<GradientStop> prepare_stops(std::span<const GradientStop> stops);
vesk_math::Srgba gradient_color(std::span<const GradientStop> prepared, float t);

std::expected<void, VectorError> render_vector_items(std::span<const VectorItem> items, std::span<std::uint8_t> target,
                                                     std::uint32_t width, std::uint32_t height);

}  // namespace vesk_vector
