#pragma once
// The CPU painter: executes a paint-op list into a straight-alpha RGBA8 buffer. It paints the CPU
// presenter's frames, headless frames and captures, and it is the reference for every pixel
// rule, which the GPU renderer reproduces.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/math/colour.h"
#include "framework/paint/software/paint_image_sink.h"
#include "framework/paint/software/glyph_caches.h"
#include "framework/paint/software/layer_blur.h"
#include "framework/paint/software/rasterizer.h"
#include "framework/paint/software/shadow_masks.h"
#include "framework/paint/software/text_runs.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/ui/paint/paint_op.h"
#include "framework/vector/rasterize.h"

namespace vesk_paint::software {

// Straight alpha, row stride = width.
struct CanvasImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A clip with a shaped edge, enforced by restoring the bytes outside its shape when it is popped.
struct SoftClip {
  std::vector<std::uint8_t> saved;  // the target's bytes of the rectangle, row by row
  std::optional<vesk_vector::CoverageMask> mask;
  std::size_t depth = 0;  // clip_stack length right after its own push
  PixelRect rect;
};

// The pixels a buffer has been drawn into since it was last clear: x0, y0, x1, y1, half-open.
// Outside them the buffer is transparent, so clearing and compositing it can stay inside.
using DrawnBounds = std::array<std::uint32_t, 4>;

// The bounds united with the rectangle's (a rectangle that is empty leaves them as they are).
std::optional<DrawnBounds> united_bounds(const std::optional<DrawnBounds>& bounds, PixelRect rect);
// Every pixel inside the bounds of a buffer of `width` pixels a row set to transparent.
void clear_drawn(std::span<std::uint8_t> buffer, std::uint32_t width, const DrawnBounds& bounds);

// A transition's scene rendered into a buffer of the target's size, with what it drew into.
struct NestedScene {
  std::vector<std::uint8_t> pixels;
  std::optional<DrawnBounds> drawn;
};

// One open effect layer.
struct CanvasLayer {
  vesk_ui::EffectGroup group;  // reduced to its Blur effects
  std::vector<std::uint8_t> saved_pixels;
  std::vector<SoftClip> saved_soft_clips;
  std::vector<SoftClip> deferred_soft_clips;
  std::size_t blend_base = 0;
  std::size_t clip_base = 0;
  std::optional<PixelRect> clip_at_push;
  std::optional<DrawnBounds> dirty;
  vesk_math::BlendMode blend = vesk_math::BlendMode::normal;
};

// Layer buffers the pool keeps from one draw_ops call to the next; more are made while a list
// nests deeper, one per open layer, and released at the end of the call.
inline constexpr std::size_t kRetainedLayerBuffers = 4;

struct SoftwareCanvas final : PaintImageSink {
  std::vector<std::uint8_t> pixels;
  std::vector<PixelRect> clip_stack;
  std::vector<SoftClip> soft_clips;
  vesk_text::FontStack font_stack;
  std::vector<vesk_math::BlendMode> blend_stack;
  std::vector<std::uint8_t> blend_scratch;
  std::vector<CanvasLayer> layers;
  std::vector<std::vector<std::uint8_t>> buffer_pool;
  GlyphCaches glyph_caches;
  ShadowMasks shadow_masks;
  LayerBlurBuffers blur_buffers;
  // A backdrop's blur keeps buffers of its own: sharing the layers' would shrink their values to
  // the backdrop's region, and the next layer's would be zero-filled afresh as they grow back.
  LayerBlurBuffers backdrop_blur_buffers;
  // The enlarged frame of the last list drawn with a margin, kept for the next one of its size.
  std::vector<std::uint8_t> margin_scratch;
  // The window of a list drawn with a margin, once the list has run past its last op that reads
  // the target away from the pixels it writes (a backdrop blur, a tilt shift, a transition): from
  // there on nothing reads the margin before it is dropped, so a layer composited onto the
  // enlarged frame itself need not reach past the window.
  std::optional<PixelRect> margin_window;
  TextRuns text_runs;
  std::map<std::string, CanvasImage, std::less<>> images;
  std::map<std::string, std::array<float, 2>, std::less<>> image_sizes;
  std::uint64_t soft_edge_count = 0;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  float scale = 1.0f;
  // The layers a nested list (a transition's scene) found open: its effect_pops never close them and
  // its end composites only the layers it opened itself.
  std::size_t layer_floor = 0;
  // The drawn bounds of each nested scene being rendered, innermost last: what was drawn into the
  // scene's own buffer while none of its own layers was open.
  std::vector<std::optional<DrawnBounds>> scene_drawn;
  // effect_pushes of the running list past the depth cap (vesk_ui::kMaxEffectDepth) whose pops
  // are still to come: they open no layer, so their content is drawn into the layer around them.
  std::size_t flattened_groups = 0;
  // The op after the one running, while a list runs it, and the same while the running op is
  // drawn without a blend mode: a drawing whose pixels the next op overwrites whole may leave them.
  const vesk_ui::PaintOp* next_op = nullptr;
  const vesk_ui::PaintOp* next_op_unblended = nullptr;

  // (0.82, 0.95, 0.88, 1.0) packed: the colour a fresh canvas shows.
  static std::uint32_t clear_colour();

  // A size of 0 is taken as 1. A size whose byte count cannot be held ends the program as
  // running out of memory does.
  static SoftwareCanvas make(std::uint32_t width, std::uint32_t height);

  void set_font_stack(vesk_text::FontStack stack);
  void draw_ops(std::span<const vesk_ui::PaintOp> ops);
  // Clip, soft-clip and blend stacks emptied and layers an interrupted call left open dropped, so
  // a list starts on the target as it stands.
  void reset_list_state();

  // Redrawing one rectangle of the frame already on the target, for a list that changed only
  // there. Possible when the list needs no pixels outside the target and never pops a clip it did
  // not push (the region is held as the outermost clip).
  static bool can_redraw_region(std::span<const vesk_ui::PaintOp> ops, float scale);
  // The region filled with `clear` (packed), then the ops at the `chosen` indices, in order, run as
  // draw_ops runs a list (scaled by the canvas's scale first) inside the region as the outermost
  // clip: no pixel outside it changes. `chosen` must hold every op that sets up state (clips,
  // blends, effect groups and what they hold) and every op that can draw inside the region.
  void redraw_region(std::span<const vesk_ui::PaintOp> ops, std::span<const std::size_t> chosen, PixelRect region,
                     std::uint32_t clear);

  bool has_image(std::string_view name) const override;
  std::expected<void, std::string> insert_image(std::string_view name,
                                                const vesk_assets::texture::Texture& texture) override;
  std::expected<void, std::string> insert_atlas_region(std::string_view name, std::string_view page, std::uint32_t x,
                                                       std::uint32_t y, std::uint32_t w, std::uint32_t h) override;
  // The size check of both inserts (sizes raised to 1), then the texels stored under the name.
  std::expected<void, std::string> store_image(std::string_view name, std::uint32_t width, std::uint32_t height,
                                               std::vector<std::uint8_t> rgba);
  // Fills `image_sizes`.
  void set_display_size(std::string_view name, float w, float h) override;

  // The clip drawing kinds are limited by, if any.
  std::optional<PixelRect> effective_clip() const;
  // One op as the list runner hands it over: bookkeeping, the blend choice, then the executor.
  void run_op(const vesk_ui::PaintOp& op);
  // One op drawn or applied to the current target.
  void execute(const vesk_ui::PaintOp& op);
  // Each op through the per-op entry, then the layers opened above layer_floor composited and the
  // soft clips still open restored, newest first.
  void run_list(std::span<const vesk_ui::PaintOp> ops);
  // run_list with margin_window set to `window` from the op at `unread_from` on, and cleared again.
  void run_list(std::span<const vesk_ui::PaintOp> ops, std::size_t unread_from, PixelRect window);
  // The end of a list: layers opened above layer_floor composited, open soft clips restored.
  void close_open_scopes();

  // Clip and layer bookkeeping: the stack discipline shaped clips and effect layers follow.
  void push_shaped_clip(const vesk_ui::ClipPath& clip);
  void pop_clip();
  // The pixels outside the clip's shape put back onto the current target.
  void restore_soft_clip(const SoftClip& clip);
  void push_effect(const vesk_ui::EffectGroup& group);
  void pop_effect();
  // United into the top layer's dirty bounds, when a layer is open, and into the nested scene's
  // drawn bounds when the scene's buffer is the target.
  void mark_dirty(PixelRect rect);

  // Whole pixels outside the target a list needs on each side.
  struct Margin {
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  };
  // `scale` is the one the list is drawn at (the GPU capture measures the unscaled list).
  static Margin list_pixel_margin(std::span<const vesk_ui::PaintOp> ops, float scale = 1.0f);
  // The same held to one target's extent per side (width left and right, height above and
  // below): past it a blur's tail adds next to nothing, while every layer buffer is as large as
  // the enlarged target, so a margin summed over deep nesting would grow without bound.
  static Margin list_pixel_margin(std::span<const vesk_ui::PaintOp> ops, float scale, std::uint32_t width,
                                  std::uint32_t height);
  // The list run on a zero-filled target enlarged by the margin, the current pixels copied in and
  // the window copied back.
  void draw_with_margin(std::span<const vesk_ui::PaintOp> ops, const Margin& margin);

  // The two scenes of a transition rendered and composited onto the current target.
  void draw_transition(const vesk_ui::TransitionOp& transition);
  // One nested list rendered into a zero-filled buffer of the target's size, with the three stacks
  // and the open layers' clip and blend bases set aside, so the list behaves as a whole frame.
  NestedScene render_nested(std::span<const vesk_ui::PaintOp> ops);
  // The two rendered scenes combined by the transition's mode over its region, inside the clip.
  // Only pixels either scene's drawn bounds (as its placement moves them) can reach are visited:
  // where both scenes are clear nothing is drawn.
  void composite_transition(const vesk_ui::TransitionOp& transition, const NestedScene& outgoing,
                            const NestedScene& incoming);

  PixelTarget target() { return {pixels, width, height}; }
};

// width x height x 4 in 64 bits, or nothing when it does not fit.
std::optional<std::uint64_t> rgba_byte_count(std::uint32_t width, std::uint32_t height);

}  // namespace vesk_paint::software
