#pragma once
// The performance overlay: a 240 × 162 statistics panel painted on the CPU with the software
// canvas every enabled frame, uploaded into its own "ui-paint-layer" texture and composited
// straight-alpha into the frame's top-left corner (the pass "overlay"). It shows the quality in
// force, the last frame time and where it came from, the scene draws and the largest viewport's
// resolution, a graph of recent frame times against the budget, and the five slowest GPU passes.
//
// Painting the panel on the CPU keeps the overlay independent of the UI renderer it measures:
// only one texture upload and one composite pass reach the GPU.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_pass_timer.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/render_config.h"
#include "framework/gpu_render/render_graph.h"
#include "framework/gpu_render/scene_renderer_port.h"
#include "framework/render/error.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

struct SurfacePresenter;

inline constexpr std::uint32_t perf_panel_width = 240;
inline constexpr std::uint32_t perf_panel_height = 162;
inline constexpr std::string_view perf_panel_label = "ui-paint-layer";

// A texture the CPU fills whole, with the size its uploads must match.
struct PaintLayerTexture {
  TextureWithView texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The overlay's three states: off (a new compositor's), on with the texture still to be made on
// the next frame, and on with its texture.
struct PerfOverlayDisabled {};
struct PerfOverlayPending {};
struct PerfOverlayShown {
  PaintLayerTexture layer;
};
using PerfOverlay = std::variant<PerfOverlayDisabled, PerfOverlayPending, PerfOverlayShown>;

// On: enabled without texture; off: disabled, a held texture released.
void switch_perf_overlay(PerfOverlay& overlay, bool on);
inline bool perf_overlay_enabled(const PerfOverlay& overlay) {
  return !std::holds_alternative<PerfOverlayDisabled>(overlay);
}

// One view's GPU pass timings, as the presenter's per-view timing map holds them.
struct ViewPassTimings {
  std::string_view view;
  const PassTimings* timings = nullptr;
};
// The entries of a name → PassTimings map (any map type), for the pass list.
template <class Map>
std::vector<ViewPassTimings> view_pass_timings(const Map& map) {
  std::vector<ViewPassTimings> views;
  views.reserve(map.size());
  for (const auto& [name, timings] : map) views.push_back({name, &timings});
  return views;
}

// The views sorted by name (bytes), each timing as "{view}/{label}", then the last measured
// frame's own timings; the whole list by milliseconds, largest first, stable, under the total
// order of floats (a NaN of either sign sorts beyond every number of that sign).
std::vector<PassTiming> perf_overlay_pass_list(std::vector<ViewPassTimings> views,
                                               const std::optional<PassTimings>& last_pass_timings);

// "res " and the resolution of the viewport renderer with the most output pixels (the later one
// in map order on a tie): "{iw}x{ih} upscaled to {ow}x{oh}" when its internal size differs from
// the size its targets were last allocated at, else "stretched to"; "res --" without renderers.
std::string perf_overlay_resolution(const ViewportRenderers& renderers);

// What the panel shows, read from the presenter's state.
struct PerfOverlayStats {
  std::uint8_t tier = 0;            // 0..3: "Low", "Medium", "High", "Ultra"
  float render_scale = 1;           // of the active tier
  std::uint8_t msaa_level = 0;      // of the active tier: 1 << level samples
  std::uint64_t rung = 0;           // the ladder step, 0 without a ladder
  std::optional<float> frame_ms;    // none before the first timed frame
  SampleSource sample_source = SampleSource::none;
  std::uint64_t draws = 0;          // summed over the viewport renderers
  std::string resolution;           // perf_overlay_resolution
  std::vector<float> frame_ms_history;  // oldest first
  float frame_budget_ms = 0;
  std::vector<PassTiming> passes;   // perf_overlay_pass_list
};
PerfOverlayStats perf_overlay_stats(const RenderConfig& config, const ViewportRenderers& renderers,
                                    std::vector<ViewPassTimings> view_timings);

// The frame-time graph: the newest 120 values, oldest first; bar k (k = n for the oldest down to
// 1 for the newest) at x = 234 − 1.9 k, 1.9 wide, clamp(t / L, 0, 1) × 44 high over y = 90, with
// L = max(budget, 0.1) × 2; red above the budget, green otherwise. A NaN time draws no height.
std::vector<vesk_ui::PaintOp> perf_overlay_bars(std::span<const float> frame_ms_history, float frame_budget_ms);

// The panel's paint ops in panel pixels: background, three text lines, the graph's background,
// its bars, the budget line and up to five pass lines.
std::vector<vesk_ui::PaintOp> perf_overlay_ops(const PerfOverlayStats& stats);

// The ops drawn by a 240 × 162 software canvas with `fonts`, over transparent pixels; straight
// RGBA8 bytes.
std::vector<std::uint8_t> paint_perf_panel(std::span<const vesk_ui::PaintOp> ops, const vesk_text::FontStack& fonts);

// Writes the whole layer from tightly packed RGBA8 rows; bytes of another count than w × h × 4
// are refused with "paint layer is {w}x{h} and needs {w·h·4} RGBA bytes, got {n}".
std::expected<void, RenderError> upload_region(const vesk_gpu::Device& device, const PaintLayerTexture& layer,
                                               std::span<const std::uint8_t> rgba);

// The "ui-paint-layer" texture: Rgba8UnormSrgb over an sRGB frame, else Rgba8Unorm; written by
// the queue, sampled by the composite, and copied out by readbacks of the panel.
PaintLayerTexture perf_panel_texture_new(const vesk_gpu::Device& device, vesk_gpu::TextureFormat frame_format);

// The overlay's share of a frame, before the UI surfaces are drawn: when enabled, the panel
// painted, its texture made on the first enabled frame, and the panel uploaded. A refused upload
// leaves last frame's panel in place: the overlay never fails a frame.
void update_perf_overlay(SurfacePresenter& presenter, std::vector<ViewPassTimings> view_timings);
// The upload of a painted panel into the overlay's texture (made when missing), its refusal
// dropped; nothing while the overlay is disabled.
void upload_perf_panel(SurfacePresenter& presenter, std::span<const std::uint8_t> rgba);

// The composite: when the overlay has its texture, the pass "overlay" drawing the panel
// straight-alpha, without clearing, stretched into overlay_placement of the frame; otherwise
// `target` unchanged.
GraphHandle add_perf_overlay_pass(const SurfacePresenter& presenter, RenderGraph& graph, GraphHandle target);

}  // namespace vesk_render
