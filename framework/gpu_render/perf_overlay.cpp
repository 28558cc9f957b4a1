/*
 * Turns the presenter's render state into a small statistics panel and lays it over the frame.
 * Each enabled update gathers the numbers, lists them as paint ops, rasterises those on the CPU
 * and uploads the bytes; the graph pass then samples that texture. The overlay variant in the
 * presenter links the steps: switching on leaves it pending, the first upload makes the texture
 * and marks it shown, and the pass is added only once it is shown. An update must therefore come
 * before add_perf_overlay_pass for the panel to appear in that same frame.
 */
#include "framework/gpu_render/perf_overlay.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "framework/gpu_render/frame_compositor.h"
#include "framework/gpu_render/ui_composite_pass.h"
#include "framework/math/colour.h"
#include "framework/paint/software/software_canvas.h"

namespace vesk_render {

namespace {

using vesk_math::Srgba;
using vesk_ui::PaintOp;

constexpr std::array<std::string_view, 4> kTierNames{"Low", "Medium", "High", "Ultra"};
// Five lines are what the panel height holds: their tops run from 96 to 144 and the last baseline
// is at 154 of 162, while a sixth would have its baseline at 166.
constexpr std::size_t kPassLines = 5;
// With 120 samples in the ring, bars 1.9 wide fill the 228 pixel graph exactly, so the capacity,
// the bar width and the graph width have to change together.
constexpr std::size_t kGraphBars = FrameTimeRing::capacity;

constexpr Srgba kBackground{0.05f, 0.05f, 0.07f, 0.8f};
constexpr Srgba kBright{0.95f, 0.95f, 0.95f, 1};
constexpr Srgba kDim{0.7f, 0.72f, 0.75f, 1};
constexpr Srgba kGraphBackground{1, 1, 1, 0.08f};
constexpr Srgba kBudgetLine{0.95f, 0.85f, 0.3f, 1};
constexpr Srgba kOverBudget{0.95f, 0.35f, 0.3f, 1};
constexpr Srgba kWithinBudget{0.35f, 0.85f, 0.45f, 1};

// The float's place in IEEE 754's total order as a signed integer: negative values (and -NaN)
// have their magnitude bits flipped so that larger magnitudes compare smaller.
std::int32_t total_order_key(float value) {
  // For example -1 (0xbf800000) becomes 0xc07fffff and -2 (0xc0000000) becomes 0xbfffffff, which
  // is smaller as a signed integer. Negative zero becomes -1, just below positive zero.
  const auto bits = std::bit_cast<std::int32_t>(value);
  return bits < 0 ? bits ^ 0x7fffffff : bits;
}

// A line of the panel whose top-left corner is (x, top). The text op is anchored at the
// baseline, which sits one font size below the top, as the paint layer places text.
PaintOp text_at(float x, float top, std::string text, Srgba colour) {
  constexpr float size = 10;
  PaintOp::Text op;
  op.x = x;
  op.y = top + size;
  op.size = size;
  op.text = std::move(text);
  op.color = colour;
  return op;
}

std::string frame_part(const PerfOverlayStats& stats) {
  // Without a sample no source is named; with one, anything other than GPU pass timings is
  // labelled CPU.
  if (!stats.frame_ms) return "frame --";
  return fmt::format("frame {:.1f} ms {}", *stats.frame_ms,
                     stats.sample_source == SampleSource::gpu_pass_timings ? "GPU" : "CPU");
}

}  // namespace

void switch_perf_overlay(PerfOverlay& overlay, bool on) {
  if (on) {
    // Assigning replaces the held alternative, so switching on an overlay that is already shown
    // also lets go of its texture, and the next upload makes a new one.
    overlay = PerfOverlayPending{};
  } else {
    overlay = PerfOverlayDisabled{};
  }
}

std::vector<PassTiming> perf_overlay_pass_list(std::vector<ViewPassTimings> views,
                                               const std::optional<PassTimings>& last_pass_timings) {
  // The views may come from a map with no fixed order. Sorting them by name first makes the order
  // of equal times in the final stable sort the same from frame to frame.
  std::stable_sort(views.begin(), views.end(),
                   [](const ViewPassTimings& a, const ViewPassTimings& b) { return a.view < b.view; });
  std::vector<PassTiming> passes;
  for (const ViewPassTimings& view : views) {
    if (!view.timings) continue;
    for (const PassTiming& timing : view.timings->passes) {
      // Label and time are copied, so the result borrows nothing from the timings the views point
      // to; those need to live only for this call.
      passes.push_back({fmt::format("{}/{}", view.view, timing.label), timing.milliseconds});
    }
  }
  if (last_pass_timings) {
    passes.insert(passes.end(), last_pass_timings->passes.begin(), last_pass_timings->passes.end());
  }
  // Comparing integer keys keeps the strict weak ordering that std::stable_sort requires. A plain
  // float comparison would break it as soon as one time is NaN.
  std::stable_sort(passes.begin(), passes.end(), [](const PassTiming& a, const PassTiming& b) {
    return total_order_key(a.milliseconds) > total_order_key(b.milliseconds);
  });
  return passes;
}

std::string perf_overlay_resolution(const ViewportRenderers& renderers) {
  const SceneRenderer* largest = nullptr;
  std::uint64_t largest_pixels = 0;
  for (const auto& [name, renderer] : renderers) {
    if (!renderer) continue;
    const TargetSize output = renderer->sizes.output;
    // Widened before the multiplication, since a product of two 32-bit sizes can exceed 32 bits.
    const std::uint64_t pixels = std::uint64_t{output.width} * output.height;
    if (!largest || pixels >= largest_pixels) {
      largest = renderer.get();
      largest_pixels = pixels;
    }
  }
  if (!largest) return "res --";
  const SceneTargetSizes& sizes = largest->sizes;
  return fmt::format("res {}x{} {} {}x{}", sizes.internal.width, sizes.internal.height,
                     sizes.internal != sizes.allocated ? "upscaled to" : "stretched to", sizes.output.width,
                     sizes.output.height);
}

PerfOverlayStats perf_overlay_stats(const RenderConfig& config, const ViewportRenderers& renderers,
                                    std::vector<ViewPassTimings> view_timings) {
  PerfOverlayStats stats;
  // The name is that of the configured tier, while scale and sample count below come from
  // quality_active_tier, so the panel can show a tier name beside values that differ from that
  // tier's own.
  stats.tier = config.scene.tier;
  const QualityTier active = quality_active_tier(config);
  stats.render_scale = active.render_scale;
  stats.msaa_level = active.msaa_level;
  stats.rung = config.ladder ? config.step : 0;
  // With no sample source the field stays empty and the panel prints dashes instead of whatever
  // last_sample_ms holds.
  if (config.sample_source != SampleSource::none) stats.frame_ms = config.last_sample_ms;
  stats.sample_source = config.sample_source;
  for (const auto& [name, renderer] : renderers) {
    if (renderer) stats.draws += renderer->frame_stats().draws;
  }
  stats.resolution = perf_overlay_resolution(renderers);
  stats.frame_ms_history.reserve(config.frame_ms_history.size());
  // Index order is kept because perf_overlay_bars takes the end of the list as the newest samples.
  for (std::size_t i = 0; i < config.frame_ms_history.size(); ++i) {
    stats.frame_ms_history.push_back(config.frame_ms_history[i]);
  }
  stats.frame_budget_ms = config.frame_budget_ms;
  stats.passes = perf_overlay_pass_list(std::move(view_timings), config.last_pass_timings);
  return stats;
}

std::vector<PaintOp> perf_overlay_bars(std::span<const float> frame_ms_history, float frame_budget_ms) {
  const std::size_t n = std::min(frame_ms_history.size(), kGraphBars);
  const std::span<const float> newest = frame_ms_history.last(n);
  // The full height stands for twice the budget, so a frame exactly on budget is 22 of 44 pixels
  // high and ends at the budget line. With a budget of 16, a 24 ms frame gives a limit of 32 and a
  // height of 33. The floor of 0.1 keeps a zero budget from dividing by zero.
  const float limit = std::fmax(frame_budget_ms, 0.1f) * 2;
  std::vector<PaintOp> bars;
  bars.reserve(n);
  for (std::size_t j = 0; j < n; ++j) {
    const float t = newest[j];
    // Counting back from the newest keeps the graph right-aligned while history is short: k = 1
    // starts at 232.1 and ends at 234, and k = 120 starts at 6, the graph's left edge.
    const auto k = static_cast<float>(n - j);
    // fmin/fmax rather than std::clamp: a NaN time gives a bar of no height, not a NaN rectangle.
    const float h = std::fmin(std::fmax(t / limit, 0.0f), 1.0f) * 44;
    bars.push_back(PaintOp::FillRect{234 - 1.9f * k, 90 - h, 1.9f, h, 0, t > frame_budget_ms ? kOverBudget : kWithinBudget});
  }
  return bars;
}

std::vector<PaintOp> perf_overlay_ops(const PerfOverlayStats& stats) {
  std::vector<PaintOp> ops;
  ops.push_back(PaintOp::FillRect{0, 0, float(perf_panel_width), float(perf_panel_height), 4, kBackground});
  // A tier past the table shows the last name instead of reading beyond the array.
  const std::string_view tier = kTierNames[std::min<std::size_t>(stats.tier, kTierNames.size() - 1)];
  // Level 2 shows as 4x; levels above 3 are shown as 8x, which also bounds the shift.
  const unsigned samples = 1u << std::min<unsigned>(stats.msaa_level, 3);
  ops.push_back(text_at(6, 4, fmt::format("{}  scale {:.2f}  MSAA {}x  rung {}", tier, stats.render_scale, samples,
                                          stats.rung),
                        kBright));
  ops.push_back(text_at(6, 18, fmt::format("{}  draws {}", frame_part(stats), stats.draws), kBright));
  ops.push_back(text_at(6, 30, stats.resolution, kDim));
  ops.push_back(PaintOp::FillRect{6, 46, 228, 44, 0, kGraphBackground});
  for (PaintOp& bar : perf_overlay_bars(stats.frame_ms_history, stats.frame_budget_ms)) ops.push_back(std::move(bar));
  // Comes after the bars so that they do not cover it. Its y of 68 is 90 - 22, the height
  // perf_overlay_bars gives a frame on budget, so the two must be changed together.
  ops.push_back(PaintOp::FillRect{6, 68, 228, 1, 0, kBudgetLine});
  // perf_overlay_pass_list has already sorted the passes by time, so the first ones are the
  // slowest.
  const std::size_t lines = std::min(stats.passes.size(), kPassLines);
  for (std::size_t i = 0; i < lines; ++i) {
    const PassTiming& pass = stats.passes[i];
    ops.push_back(text_at(6, 96 + 12 * static_cast<float>(i), fmt::format("{:6.2f} ms  {}", pass.milliseconds, pass.label),
                          kDim));
  }
  return ops;
}

std::vector<std::uint8_t> paint_perf_panel(std::span<const PaintOp> ops, const vesk_text::FontStack& fonts) {
  auto canvas = vesk_paint::software::SoftwareCanvas::make(perf_panel_width, perf_panel_height);
  canvas.set_font_stack(fonts);
  std::ranges::fill(canvas.pixels, std::uint8_t{0});  // transparent black
  canvas.draw_ops(ops);
  // The explicit move is needed because a member of a local is not moved implicitly on return;
  // without it the whole pixel buffer would be copied.
  return std::move(canvas.pixels);
}

std::expected<void, RenderError> upload_region(const vesk_gpu::Device& device, const PaintLayerTexture& layer,
                                               std::span<const std::uint8_t> rgba) {
  // For the 240 x 162 panel this is 155520 bytes.
  const std::uint64_t needed = std::uint64_t{layer.width} * layer.height * 4;
  if (rgba.size() != needed) {
    return std::unexpected(RenderError(
        Backend{"upload_region", fmt::format("paint layer is {}x{} and needs {} RGBA bytes, got {}", layer.width,
                                             layer.height, needed, rgba.size())}));
  }
  // Comes after the size check, so bytes passed for an empty layer are still refused, while no
  // bytes for it count as success without a texture write.
  if (layer.width == 0 || layer.height == 0) return {};
  device.write_texture(layer.texture.texture, std::as_bytes(rgba), layer.width * 4, layer.width, layer.height);
  return {};
}

PaintLayerTexture perf_panel_texture_new(const vesk_gpu::Device& device, vesk_gpu::TextureFormat frame_format) {
  namespace c = vesk_gpu::c;
  // Over an sRGB frame, sampling decodes the panel's bytes and writing to the target encodes them
  // again, so opaque colours come out as painted. Over a linear-format frame neither conversion
  // happens, which gives the same result.
  const c::WGPUTextureFormat format =
      vesk_gpu::is_srgb(frame_format) ? c::WGPUTextureFormat::RGBA8UnormSrgb : c::WGPUTextureFormat::RGBA8Unorm;
  const vesk_gpu::TextureDescriptor descriptor{
      .label = std::string(perf_panel_label),
      .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding | c::texture_usage::CopySrc,
      .width = perf_panel_width,
      .height = perf_panel_height,
      .format = format,
  };
  return {texture_with_view(device, descriptor), perf_panel_width, perf_panel_height};
}

void upload_perf_panel(SurfacePresenter& presenter, std::span<const std::uint8_t> rgba) {
  if (!perf_overlay_enabled(presenter.perf_overlay)) return;
  if (std::holds_alternative<PerfOverlayPending>(presenter.perf_overlay)) {
    presenter.perf_overlay = PerfOverlayShown{perf_panel_texture_new(presenter.gpu->device, presenter.format)};
  }
  // This std::get cannot throw: the disabled state has returned above and the pending one has just
  // been replaced.
  const PaintLayerTexture& layer = std::get<PerfOverlayShown>(presenter.perf_overlay).layer;
  // A refused upload keeps last frame's panel: the overlay is a diagnostic and never fails a frame.
  (void)upload_region(presenter.gpu->device, layer, rgba);
}

void update_perf_overlay(SurfacePresenter& presenter, std::vector<ViewPassTimings> view_timings) {
  // Checked here as well as in upload_perf_panel so that a disabled overlay costs neither the
  // gathering nor the painting.
  if (!perf_overlay_enabled(presenter.perf_overlay)) return;
  const PerfOverlayStats stats =
      perf_overlay_stats(presenter.render_config, presenter.viewport_renderers, std::move(view_timings));
  const std::vector<PaintOp> ops = perf_overlay_ops(stats);
  upload_perf_panel(presenter, paint_perf_panel(ops, presenter.parts.layers.font_stack));
}

GraphHandle add_perf_overlay_pass(const SurfacePresenter& presenter, RenderGraph& graph, GraphHandle target) {
  const auto* shown = std::get_if<PerfOverlayShown>(&presenter.perf_overlay);
  // Handing back the target lets the caller chain the result into later passes whether or not a
  // panel exists.
  if (!shown) return target;
  const UiCompositePlacement placement = overlay_placement(presenter.target_size.width, presenter.target_size.height);
  return add_ui_composite_pass(presenter.parts.composite, graph, shown->layer.texture.view, false, target, false,
                               placement);
}

}  // namespace vesk_render
