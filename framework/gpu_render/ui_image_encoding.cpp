/*
 * Turns image paint operations into UI instances. Both functions resolve the source to a place in
 * a texture, drop what would not be visible, and pack geometry, tint and texel coordinates into
 * the instance's vectors before emitting it with its texture index. The meaning of the packed
 * slots differs between the two kinds, so the shader must read them by kind.
 */
#include "framework/gpu_render/ui_image_encoding.h"

#include <algorithm>
#include <cmath>

#include "framework/paint/software/image_placement.h"

namespace vesk_render {

namespace {

// NaN fails the comparison and becomes 0, so the callers skip the image.
float clamp_unit(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

// The low and high of three values, NaN ignored (the bounds of the finite points).
std::pair<float, float> span_of(float a, float b, float c) {
  // NaN means no value seen yet, and it stays the result when all three inputs are NaN.
  float lo = NAN, hi = NAN;
  for (const float v : {a, b, c}) {
    if (std::isnan(v)) continue;
    lo = std::isnan(lo) ? v : std::min(lo, v);
    hi = std::isnan(hi) ? v : std::max(hi, v);
  }
  return {lo, hi};
}

}  // namespace

// One operation can yield several cells, each emitted as its own instance with a rectangle snapped
// to pixels. Cells that snap to nothing are skipped.
void draw_image_rect(UiEmission& out, UiImageResolver& images, const vesk_ui::PaintOp::ImageRect& op) {
  const ImagePlacement placement = images.resolve(op.src);
  if (placement.state == ImagePlacement::State::missing) return;
  const float opacity = clamp_unit(op.opacity);
  if (!(opacity > 0.0f)) return;
  const std::array<float, 2> pixel_size{static_cast<float>(placement.width), static_cast<float>(placement.height)};
  // Cells are laid out by display size where one is given, while the texel regions still use the
  // stored pixel size.
  const std::array<float, 2> logical_size = placement.state == ImagePlacement::State::placed_with_display_size
                                                ? std::array{placement.display_w, placement.display_h}
                                                : pixel_size;
  const float ox = static_cast<float>(placement.origin_x), oy = static_cast<float>(placement.origin_y);
  for (const vesk_paint::software::ImageCell& cell : vesk_paint::software::image_cells(op, pixel_size, logical_size)) {
    const vesk_paint::software::FloatRect b = cell.bounds();
    const PixelRect rect = snap_rect(b.x, b.y, b.x + b.w, b.y + b.h);
    if (rect.empty()) continue;
    const vesk_paint::software::TexelRegion clamp =
        vesk_paint::software::texel_region(placement.width, placement.height, cell.source);
    // -1 marks a rotation that is not a whole quarter turn. Others are brought into 0 to 3: 5
    // turns become 1, and -1 becomes 3 because fmod keeps the sign.
    float quarter = -1.0f;
    if (const auto q = vesk_paint::software::quarter_turns(cell.rotation)) {
      quarter = std::fmod(*q, 4.0f);
      if (quarter < 0.0f) quarter += 4.0f;
    }
    UiInstance instance;
    instance.rect = float_rect(rect);
    instance.color = {op.tint.r, op.tint.g, op.tint.b, opacity};
    instance.p0 = {cell.dest.x, cell.dest.y, cell.dest.w, cell.dest.h};
    instance.p1 = {std::sin(cell.rotation), std::cos(cell.rotation), cell.scale, quarter};
    // The placement origin shifts image texels to their position in the shared texture; the clamp
    // bounds in p3 get the same shift.
    instance.p2 = {ox + cell.source.x, oy + cell.source.y, cell.source.w, cell.source.h};
    instance.p3 = {ox + static_cast<float>(clamp.x0), oy + static_cast<float>(clamp.y0), ox + static_cast<float>(clamp.x1),
                   oy + static_cast<float>(clamp.y1)};
    instance.kind = {K_IMAGE, op.nearest == 1 ? F_NEAREST : 0u, 0, 0};
    out.emit_instance(instance, true, placement.texture_index, std::nullopt);
  }
}

void draw_image_tri(UiEmission& out, UiImageResolver& images, const vesk_ui::PaintOp::ImageTri& op) {
  const ImagePlacement placement = images.resolve(op.src);
  if (placement.state == ImagePlacement::State::missing) return;
  const float opacity = clamp_unit(op.opacity);
  if (!(opacity > 0.0f)) return;
  const float x0 = op.p0.x, y0 = op.p0.y, x1 = op.p1.x, y1 = op.p1.y, x2 = op.p2.x, y2 = op.p2.y;
  // Twice the signed area: (0,0), (10,0), (0,10) give 100. The negated test below rejects flat
  // triangles and NaN corners alike.
  const float den = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
  if (!(std::fabs(den) >= 1e-6f)) return;
  const auto [lx, hx] = span_of(x0, x1, x2);
  const auto [ly, hy] = span_of(y0, y1, y2);
  UiInstance instance;
  instance.rect = float_rect(snap_rect(lx, ly, hx, hy));
  instance.color = {op.tint.r, op.tint.g, op.tint.b, opacity};
  instance.p0 = {x0, y0, x1, y1};
  instance.p1 = {x2, y2, static_cast<float>(placement.width), static_cast<float>(placement.height)};
  instance.p2 = {op.uv0.x, op.uv0.y, op.uv1.x, op.uv1.y};
  // Unlike for rectangles, the origin is passed separately and the texture coordinates stay
  // unshifted.
  instance.p3 = {op.uv2.x, op.uv2.y, static_cast<float>(placement.origin_x), static_cast<float>(placement.origin_y)};
  instance.kind = {K_TRI, F_NEAREST, 0, 0};
  out.emit_instance(instance, true, placement.texture_index, std::nullopt);
}

}  // namespace vesk_render
