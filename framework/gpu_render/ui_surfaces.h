#pragma once
// The UI surfaces of one frame around the damage diff: whether the frame must be drawn on a
// surface enlarged by the blur margins (so a blur near the window's edge sees what lies past it),
// the walk that draws each transition's two nested surfaces before the surface that shows them,
// the prune of surfaces no longer shown, and the crop of the visible region out of an enlarged
// surface.
#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/gpu_render/frame_uploads.h"
#include "framework/gpu_render/op_pixel_bounds.h"
#include "framework/gpu_render/retained_surface.h"
#include "framework/gpu_render/ui_damage_diff.h"
#include "framework/render/error.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

// Device pixels drawn past each edge of the viewport.
struct EffectMargins {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  bool any() const { return left != 0 || top != 0 || right != 0 || bottom != 0; }
  bool operator==(const EffectMargins&) const = default;
};

// Per side, the whole pixels the list's blurs reach past its content at `scale` (nested groups
// summed, transition sides included), held to one viewport's extent per side, as the software
// canvas enlarges and holds its own target.
EffectMargins effect_margins(std::span<const vesk_ui::PaintOp> ops, float scale, std::uint32_t width,
                             std::uint32_t height);

// One open effect group of the fit test: its blurs at the frame's scale and its content so far.
struct FitScope {
  vesk_ui::EffectGroup group;
  std::uint32_t tag = 0;  // 0: no content yet
  PixelRect rect;
};

// Pops the innermost scope: false when one of its blurs would read past the W x H frame; otherwise
// its content widened by its blurs is folded into the scope around it.
bool effect_scope_fits(std::vector<FitScope>& stack, std::uint32_t width, std::uint32_t height);

struct UiCaptureRequest {
  std::span<const vesk_ui::PaintOp> ops;  // the frame's, unscaled
  std::array<float, 4> clear_color{};     // the frame's
  bool scene_viewports = false;           // the frame shows scenes under the UI: clear transparent
  std::uint32_t viewport_width = 1, viewport_height = 1;
  float scale = 1.0f;
  std::uint8_t ui_render_mode = 1;
  std::uint32_t device_limit = 8192;      // the largest 2D texture side
  TextBoxSource* text = nullptr;          // for the fit test's bounds
  UiGlyphAtlases* atlases = nullptr;      // their frame clocks advance
};

// The frame's input: the ops in place when no margins remain, else an owned copy in device pixels
// of the enlarged surface (its viewport at (left, top)).
struct CapturedInput {
  UiFrameInput input;
  EffectMargins margins;
  std::unique_ptr<std::vector<vesk_ui::PaintOp>> scaled_ops;
};
// Fails with "capture UI effects" when the (enlarged) surface is larger than the device allows.
std::expected<CapturedInput, RenderError> capture_input(const UiCaptureRequest& request);

// A surface not drawn yet, with its own instance buffer of 16,384 bytes to begin with.
RetainedSurface new_retained_surface(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits);

// Draws the nested surfaces below `key` (outgoing then incoming side of each transition, depth
// first), then the surface itself. The first error ends the walk.
std::expected<UiDiffResult, RenderError> encode_surface(UiSurfaceRenderer& renderer,
                                                        vesk_gpu::CommandEncoder& encoder, std::string_view key,
                                                        const UiFrameInput& input);

// The keys of every nested surface below `key`.
void collect_surface_keys(std::string_view key, std::span<const vesk_ui::PaintOp> ops, std::set<std::string>& keys);

// Releases every nested surface the frame's ops no longer show; the root surface stays.
void prune_surfaces(RetainedSurfaces& surfaces, std::span<const vesk_ui::PaintOp> ops);

// With margins, copies the viewport (width x height at (left, top)) out of the retained target
// into the surface's crop, made or remade as size and format require; without, drops the crop.
void update_viewport_crop(RetainedSurface& surface, const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                          std::uint32_t width, std::uint32_t height, const EffectMargins& margins);
// The same for any drawn texture of `format` (a side layer's): the crop is made in that format.
void update_viewport_crop(std::optional<ViewportCrop>& crop, const std::optional<TextureWithView>& source,
                          vesk_gpu::c::WGPUTextureFormat format, const vesk_gpu::Device& device,
                          vesk_gpu::CommandEncoder& encoder, std::uint32_t width, std::uint32_t height,
                          const EffectMargins& margins);

// What the surface shows: its crop when it has one, else its retained target.
std::optional<vesk_gpu::TextureViewHandle> surface_output_view(const RetainedSurface& surface);

}  // namespace vesk_render
