#pragma once
// How the drawing operations become UI instances: which instances, with which quad, colour and
// parameters, so that the UI program's fragment rules paint what the software canvas paints.
// This file holds the shape operations (rectangles, strokes, lines, gradients, shadows, radial
// fills, paths and icons); the encoder behind `UiEmission` places the instances in its passes.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "framework/gpu_render/pixel_rect.h"
#include "framework/gpu_render/ui_instance.h"
#include "framework/math/colour.h"
#include "framework/paint/software/glyph_caches.h"
#include "framework/ui/paint/paint_op.h"
#include "framework/vector/vector_items.h"

namespace vesk_render {

// Which pipeline a batch of instances placed by `emit_in_regions` draws with.
enum class UiBatchKind : std::uint8_t { blend_mode, replace };

// Where `draw_op` hands what it builds. The UI encoder implements it; tests collect.
class UiEmission {
 public:
  virtual ~UiEmission() = default;
  virtual void emit_instance(const UiInstance& instance, bool needs_image, std::uint32_t image_id,
                             std::optional<vesk_paint::software::GlyphKey> glyph_key) = 0;
  virtual void emit_in_regions(const UiInstance& instance, PixelRect rect, UiBatchKind batch_kind) = 0;
  virtual void queue_vector_item(vesk_vector::VectorItem item) = 0;
  virtual void flush_vector_batch() = 0;
  virtual std::uint32_t target_width() const = 0;
  virtual std::uint32_t target_height() const = 0;
};

// Gradient ramps: one row of 256 packed straight RGBA8 texels per distinct stop list, texel i the
// gradient's colour at i / 255.
struct UiRampRows {
  std::unordered_map<std::uint64_t, std::uint32_t> index;  // stop-list hash -> row
  std::vector<std::array<std::uint32_t, 256>> rows;
};

// 64-bit FNV-1a over 32-bit words, each XORed in whole and then multiplied: per stop the four
// colour components, then the offset.
std::uint64_t ramp_key(std::span<const vesk_ui::GradientStop> stops);
// The row of the (prepared) stop list, made when it is new.
std::uint32_t ramp_row(UiRampRows& store, std::span<const vesk_ui::GradientStop> stops);

// Edges floored (low) and ceiled (high), clamped to ±10,000,000; NaN gives 0.
PixelRect snap_rect(float x0, float y0, float x1, float y1);
// The rectangle (x, y, w, h) snapped and limited to the target; the high edges never fall below
// the low ones.
PixelRect snap_rect_to_target(std::uint32_t target_w, std::uint32_t target_h, float x, float y, float w, float h);

// The colour's channels as an instance carries them: straight RGBA, unclamped.
std::array<float, 4> instance_rgba(const vesk_math::Srgba& c);

// A record of `kind` over the integer rectangle with p3, flags and depth zero, emitted with no
// image and no glyph key.
void push_instance(UiEmission& out, std::uint32_t kind, PixelRect rect, std::array<float, 4> color,
                   std::array<float, 4> p0, std::array<float, 4> p1, std::array<float, 4> p2);
// A K_RECT filling the integer rectangle.
void push_pixel_rect(UiEmission& out, PixelRect rect, std::array<float, 4> color);

// The operation at the frame's scale: `op` itself at scale 1 (within 1e-6), else a scaled copy in
// `storage`. A transition is always copied, with its scene lists left empty (its scenes are drawn
// as nested surfaces) and its rectangle scaled.
const vesk_ui::PaintOp& op_at_scale(const vesk_ui::PaintOp& op, float scale, std::optional<vesk_ui::PaintOp>& storage);

// Encodes one drawing operation in device pixels. Operations that only change state, and the
// kinds encoded elsewhere (text, images, effects), add nothing here.
void draw_op(UiEmission& out, UiRampRows& ramps, const vesk_ui::PaintOp& op);

}  // namespace vesk_render
