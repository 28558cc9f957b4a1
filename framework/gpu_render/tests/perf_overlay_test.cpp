// The performance overlay: the statistics and the panel's ops decided on the CPU, then the panel
// painted, uploaded and composited by real frames on lavapipe.
#include "framework/gpu_render/perf_overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "framework/gpu_render/headless_gpu_frame.h"
#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/tests/gpuless_scene_renderer.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace vesk_render {
namespace {

using vesk_ui::PaintOp;

void add_renderer(ViewportRenderers& renderers, const std::string& name, std::uint32_t draws, TargetSize output,
                  TargetSize internal, TargetSize allocated) {
  renderers[name] =
      std::make_unique<vesk_render_testing::GpulessSceneRenderer>(draws, SceneTargetSizes{output, internal, allocated});
}

// std::get throws when the op is of another kind, so a panel whose ops change order fails the test
// instead of being misread.
const std::string& text_of(const PaintOp& op) { return std::get<PaintOp::Text>(op.value).text; }
const PaintOp::FillRect& rect_of(const PaintOp& op) { return std::get<PaintOp::FillRect>(op.value); }

RenderConfig tier_one() { return render_config_of(1, PresenterSettings{60, false, 1}); }

TEST(PerfOverlayStats, TheTextLinesReadTheConfigurationAndTheRenderers) {
  struct Case {
    const char* what;
    SampleSource source;
    float sample_ms;
    int renderers;  // 0, or two of 3 and 4 draws
    std::string line2, line3;
  };
  const Case cases[] = {
      {"before the first timed frame, no scene viewport", SampleSource::none, 0, 0, "frame --  draws 0", "res --"},
      {"a GPU sample, draws summed", SampleSource::gpu_pass_timings, 12.34f, 2, "frame 12.3 ms GPU  draws 7",
       "res 320x180 upscaled to 640x360"},
      {"a CPU sample", SampleSource::cpu_frame_interval, 16.66f, 0, "frame 16.7 ms CPU  draws 0", "res --"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderConfig config = tier_one();
    config.sample_source = c.source;
    config.last_sample_ms = c.sample_ms;
    ViewportRenderers renderers;
    if (c.renderers) {
      // This output has 230,400 pixels against 10,000 for "b", so the resolution line describes
      // "a", while the draws of both are summed to 7.
      add_renderer(renderers, "a", 3, {640, 360}, {320, 180}, {640, 360});
      add_renderer(renderers, "b", 4, {100, 100}, {100, 100}, {100, 100});
    }
    const std::vector<PaintOp> ops = perf_overlay_ops(perf_overlay_stats(config, renderers, {}));
    // Stops the test before the indexing below could run past the end. The text lines start at
    // index 1; the op at index 0 is not text under test.
    ASSERT_GE(ops.size(), 4u);
    EXPECT_EQ(text_of(ops[1]), "Medium  scale 1.00  MSAA 4x  rung 0");
    EXPECT_EQ(text_of(ops[2]), c.line2);
    EXPECT_EQ(text_of(ops[3]), c.line3);
  }
}

TEST(PerfOverlayStats, TheResolutionComesFromTheLargestOutput) {
  struct Case {
    const char* what;
    TargetSize first_output, second_output;
    std::string line;
  };
  // "a" sits before "b" in map order; "a" renders below its allocation, "b" at it.
  const Case cases[] = {
      {"the larger output wins", {800, 600}, {400, 300}, "res 200x100 upscaled to 800x600"},
      {"equal pixel counts: the later one", {600, 400}, {400, 600}, "res 400x600 stretched to 400x600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewportRenderers renderers;
    // The wording follows from internal against allocated size: 200x100 inside 400x200 reads
    // "upscaled", while "b", which fills its allocation, reads "stretched". In the second case
    // both outputs hold 240,000 pixels.
    add_renderer(renderers, "a", 0, c.first_output, {200, 100}, {400, 200});
    add_renderer(renderers, "b", 0, c.second_output, c.second_output, c.second_output);
    EXPECT_EQ(perf_overlay_resolution(renderers), c.line);
  }
}

TEST(PerfOverlayBars, HeightsColoursAndTheNewestHundredTwenty) {
  // A bar's height is time / (2 x budget) x 44, held to 44. With a budget of 16, a time of 16
  // gives 22, and 40 would give 55 and is cut to 44. Bars stand on y = 90, hence the tops at 68
  // and 46.
  const float budget = 16;
  {
    SCOPED_TRACE("exactly the budget: green, half the graph; 2.5 times: red, full height");
    const std::vector<float> history{budget, 2.5f * budget};
    const auto bars = perf_overlay_bars(history, budget);
    ASSERT_EQ(bars.size(), 2u);
    const auto& within = rect_of(bars[0]);
    EXPECT_FLOAT_EQ(within.h, 22);
    EXPECT_FLOAT_EQ(within.y, 68);  // on the budget line
    // Bars are laid out from the right edge at 234 with a pitch of 1.9, so the older of two starts
    // at 230.2. A short history therefore leaves its gap on the left.
    EXPECT_FLOAT_EQ(within.x, 234 - 1.9f * 2);
    EXPECT_EQ(within.color, (vesk_math::Srgba{0.35f, 0.85f, 0.45f, 1}));
    const auto& over = rect_of(bars[1]);
    EXPECT_FLOAT_EQ(over.h, 44);
    EXPECT_FLOAT_EQ(over.y, 46);
    EXPECT_FLOAT_EQ(over.x + over.w, 234);  // the newest ends at the graph's right edge
    EXPECT_EQ(over.color, (vesk_math::Srgba{0.95f, 0.35f, 0.3f, 1}));
  }
  {
    SCOPED_TRACE("130 values: only the newest 120, oldest first");
    std::vector<float> history;
    // Times rise by 0.2 up to 25.8, which stays under twice the budget, so no height is cut and
    // each bar can be told from its neighbours.
    for (int i = 0; i < 130; ++i) history.push_back(static_cast<float>(i) * 0.2f);
    const auto bars = perf_overlay_bars(history, budget);
    ASSERT_EQ(bars.size(), 120u);
    // 120 bars at a pitch of 1.9 take 228, and 234 - 228 = 6 is the left edge of the full graph.
    // The ten oldest values are dropped, so the first bar shows history[10].
    EXPECT_FLOAT_EQ(rect_of(bars.front()).x, 6);
    EXPECT_FLOAT_EQ(rect_of(bars.front()).h, history[10] / (2 * budget) * 44);
    EXPECT_FLOAT_EQ(rect_of(bars.back()).h, history[129] / (2 * budget) * 44);
  }
  {
    SCOPED_TRACE("a budget below 0.1 ms scales against 0.2 ms; a NaN time draws no height");
    // With a budget of 0 the scale falls back to 0.2 ms, so 0.1 ms gives 0.1 / 0.2 x 44 = 22 and
    // there is no division by zero. The NaN height must be exactly 0, as a NaN would spread into
    // the rectangle.
    const std::vector<float> history{0.1f, std::numeric_limits<float>::quiet_NaN()};
    const auto bars = perf_overlay_bars(history, 0);
    EXPECT_FLOAT_EQ(rect_of(bars[0]).h, 22);
    EXPECT_EQ(rect_of(bars[1]).h, 0);
  }
}

TEST(PerfOverlayPasses, TheFiveSlowestSlowestFirst) {
  RenderConfig config = tier_one();
  // "ui" and "overlay" tie at 2.0 ms on purpose. They must keep their recorded order; sorting ties
  // by label would put "overlay" first.
  config.last_pass_timings =
      PassTimings{{{"scenes", 0.5f}, {"ui", 2.0f}, {"ui-composite", 1.0f}, {"overlay", 2.0f}, {"post", 0.25f}}, 6};
  const PassTimings zeta{{{"shadow", 3.0f}}, 3};
  const PassTimings alpha{{{"main", 1.5f}}, 1.5f};
  // Handed over out of name order: the views are sorted by name before the passes by time.
  const std::vector<ViewPassTimings> views{{"zeta", &zeta}, {"alpha", &alpha}};
  // The list itself holds all seven passes; the cut to five happens when the panel's ops are made.
  // View passes carry their view's name as a prefix, the frame's own passes do not.
  const auto passes = perf_overlay_pass_list(views, config.last_pass_timings);
  const std::vector<PassTiming> want{{"zeta/shadow", 3.0f}, {"ui", 2.0f},          {"overlay", 2.0f},
                                     {"alpha/main", 1.5f},  {"ui-composite", 1.0f}, {"scenes", 0.5f},
                                     {"post", 0.25f}};
  EXPECT_EQ(passes, want);

  const auto ops = perf_overlay_ops(perf_overlay_stats(config, {}, views));
  std::vector<std::string> lines;
  for (const PaintOp& op : ops) {
    // Text below y = 96 is the pass list. The filter leaves out the statistics lines higher up, so
    // the comparison covers the pass rows alone.
    if (const auto* text = std::get_if<PaintOp::Text>(&op.value); text && text->y > 96) lines.push_back(text->text);
  }
  const std::vector<std::string> want_lines{"  3.00 ms  zeta/shadow", "  2.00 ms  ui", "  2.00 ms  overlay",
                                            "  1.50 ms  alpha/main", "  1.00 ms  ui-composite"};
  EXPECT_EQ(lines, want_lines);

  // The total order of floats: NaN beyond every number, -0 below +0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Sorting in descending total order puts NaN first and keeps the comparison valid: with a plain
  // < a NaN would break the strict weak ordering that the standard sorts require.
  const PassTimings odd{{{"zero", 0.0f}, {"nan", nan}, {"negative zero", -0.0f}, {"one", 1.0f}}, 0};
  std::vector<std::string> order;
  for (const PassTiming& p : perf_overlay_pass_list({}, odd)) order.push_back(p.label);
  EXPECT_EQ(order, (std::vector<std::string>{"nan", "one", "zero", "negative zero"}));
}

TEST(PerfOverlayState, TheSwitch) {
  PerfOverlay overlay;
  EXPECT_TRUE(std::holds_alternative<PerfOverlayDisabled>(overlay));
  // Switching on leads to the pending state and not straight to shown. The shown state holds a
  // texture, which a later frame has to create.
  switch_perf_overlay(overlay, true);
  EXPECT_TRUE(std::holds_alternative<PerfOverlayPending>(overlay));
  overlay = PerfOverlayShown{};
  switch_perf_overlay(overlay, false);
  EXPECT_TRUE(std::holds_alternative<PerfOverlayDisabled>(overlay));
}

// An offscreen compositor on lavapipe.
struct OverlayRig {
  // Empty until OVERLAY_RIG_OR_END fills it; the methods below dereference it unchecked.
  std::optional<SurfacePresenter> presenter;
  vesk::ManualClock clock;

  std::expected<PresentStatus, RenderError> present(const HostFrame& frame) {
    return prepare_and_present(*presenter, frame, clock);
  }
  // Copies the texture into a readback buffer, waits for it and returns the bytes. A failure is
  // recorded with EXPECT and gives an empty vector, because gtest's ASSERT macros cannot be used
  // in a function that returns a value.
  std::vector<std::uint8_t> read(const vesk_gpu::TextureHandle& texture) const {
    auto pending = gpu_readback_copy(*presenter->gpu, texture);
    EXPECT_TRUE(pending);
    if (!pending) return {};
    auto bytes = gpu_readback_wait(*pending);
    EXPECT_TRUE(bytes);
    if (!bytes) return {};
    std::vector<std::uint8_t> out(bytes->size());
    std::memcpy(out.data(), bytes->data(), out.size());
    return out;
  }
  // Needs the shown state: std::get throws if the overlay is disabled or still pending.
  std::vector<std::uint8_t> panel() const {
    return read(std::get<PerfOverlayShown>(presenter->perf_overlay).layer.texture.texture);
  }
};

// A macro and not a function, because its checks must be able to leave the test body itself. It
// declares both rig and rig_gpu in the caller's scope; the inner block keeps the creation result
// local, so the compositor is moved out before that result goes away.
#define OVERLAY_RIG_OR_END(rig, width, height)                              \
  const auto& rig##_gpu = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan); \
  VESK_END_TEST_WITHOUT(rig##_gpu)                                          \
  OverlayRig rig;                                                           \
  {                                                                         \
    auto made = frame_compositor_new(*rig##_gpu, width, height);            \
    ASSERT_TRUE(made) << to_string(made.error());                           \
    rig.presenter.emplace(std::move(*made));                                \
  }

TEST(PerfOverlayGraph, OnlyAShownOverlayAddsItsPass) {
  OVERLAY_RIG_OR_END(rig, 16, 16);
  SurfacePresenter& presenter = *rig.presenter;
  EXPECT_TRUE(std::holds_alternative<PerfOverlayDisabled>(presenter.perf_overlay)) << "a new compositor's";
  // The first round runs with the overlay disabled, the second with it pending. In both the target
  // handle comes back unchanged and the graph stays empty.
  for (const bool pending : {false, true}) {
    if (pending) switch_perf_overlay(presenter.perf_overlay, true);
    RenderGraph graph;
    const GraphHandle target = graph.import_frame_target(presenter.target.view);
    EXPECT_EQ(add_perf_overlay_pass(presenter, graph, target), target);
    EXPECT_TRUE(graph.passes.empty());
  }
  // The shown state is set by hand with a new texture, so the graph can be tested without painting
  // a frame first.
  presenter.perf_overlay = PerfOverlayShown{perf_panel_texture_new(presenter.gpu->device, presenter.format)};
  RenderGraph graph;
  const GraphHandle target = graph.import_frame_target(presenter.target.view);
  // A new handle comes back when the pass is added, so whatever follows in the graph must go on
  // from the returned handle and not from the one passed in.
  EXPECT_NE(add_perf_overlay_pass(presenter, graph, target), target);
  ASSERT_EQ(graph.passes.size(), 1u);
  EXPECT_EQ(graph.passes[0].name, "overlay");
}

TEST(PerfOverlayFrames, ThePanelIsTheCanvasAndAWrongUploadKeepsIt) {
  OVERLAY_RIG_OR_END(rig, 64, 48);
  SurfacePresenter& presenter = *rig.presenter;
  HostFrame frame;
  frame.clear_color = {1, 1, 1, 1};
  frame.ops = {PaintOp::FillRect{0, 0, 64, 48, 0, {0.2f, 0.4f, 0.6f, 1}}};
  ASSERT_TRUE(rig.present(frame));
  EXPECT_TRUE(std::holds_alternative<PerfOverlayDisabled>(presenter.perf_overlay)) << "frames leave it off";

  // Turning on GPU pass timing is also what switches the overlay on; turning it off at the end of
  // the test disables it again.
  frame_compositor_set_gpu_pass_timing(presenter, true);
  ASSERT_TRUE(std::holds_alternative<PerfOverlayPending>(presenter.perf_overlay));
  // The panel shows the statistics as they stand before the frame's own update.
  const PerfOverlayStats stats = perf_overlay_stats(presenter.render_config, presenter.viewport_renderers, {});
  // The expected bytes must be painted before the next present, which updates the statistics.
  // Painted afterwards, the text could differ from the panel in the texture.
  const std::vector<std::uint8_t> canvas =
      paint_perf_panel(perf_overlay_ops(stats), presenter.parts.layers.font_stack);
  // One frame is enough to go from pending to shown, with the texture created and filled on the
  // way.
  ASSERT_TRUE(rig.present(frame));
  ASSERT_TRUE(std::holds_alternative<PerfOverlayShown>(presenter.perf_overlay));
  // This refers into the variant held by the presenter, so it is valid only while that shown state
  // is in place; leaving the state destroys what it refers to.
  const PaintLayerTexture& layer = std::get<PerfOverlayShown>(presenter.perf_overlay).layer;
  const std::vector<std::uint8_t> panel = rig.panel();
  EXPECT_EQ(panel, canvas);
  // Without this check, the comparison above would also pass for a blank canvas and an untouched,
  // zeroed texture.
  EXPECT_NE(canvas, std::vector<std::uint8_t>(canvas.size(), 0)) << "the panel paints something";

  // A canvas buffer of the wrong size: refused, last frame's panel stays, the frame goes on.
  const auto refused = upload_region(presenter.gpu->device, layer, std::vector<std::uint8_t>(155519));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            RenderError(Backend{"upload_region", "paint layer is 240x162 and needs 155520 RGBA bytes, got 155519"}));
  EXPECT_EQ(rig.panel(), panel);
  // The same refusal through the overlay's own upload path. Bytes of 255 would be visible in the
  // readback if any of them reached the texture.
  upload_perf_panel(presenter, std::vector<std::uint8_t>(100, 255));
  EXPECT_EQ(rig.panel(), panel);
  ASSERT_TRUE(rig.present(frame));

  frame_compositor_set_gpu_pass_timing(presenter, false);
  EXPECT_TRUE(std::holds_alternative<PerfOverlayDisabled>(presenter.perf_overlay)) << "the texture released";
}

// The composite in real frames: the panel covers its rectangle and nothing beyond it.
TEST(PerfOverlayFrames, ThePanelLandsInItsRectangle) {
  struct Case {
    std::uint32_t width, height;
    // The panel starts at (8, 8) and measures 240 x 162 times the factor. Factor 2 ends at 8 + 480
    // = 488 and 8 + 324 = 332, factor 1 at 248 and 170. In a frame 200 wide, 248 is cut to 200.
    std::uint32_t x1, y1;  // the rectangle's far edges
  };
  const Case cases[] = {
      {496, 1080, 488, 332},  // factor 2
      {300, 500, 248, 170},   // factor 1
      {200, 500, 200, 170},   // factor 1, clamped to the width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    OVERLAY_RIG_OR_END(rig, c.width, c.height);
    SurfacePresenter& presenter = *rig.presenter;
    // No earlier frame is needed: the first present has to paint, upload and composite the panel.
    switch_perf_overlay(presenter.perf_overlay, true);
    HostFrame frame;
    frame.clear_color = {1, 1, 1, 1};
    ASSERT_TRUE(rig.present(frame));
    const std::vector<std::uint8_t> pixels = rig.read(presenter.target.texture);
    ASSERT_EQ(pixels.size(), std::size_t{c.width} * c.height * 4);
    // Rows are read as tightly packed with four bytes per pixel, which the size check above
    // confirms. The first byte suffices, since the test only tells dark from white.
    const auto red_at = [&](std::uint32_t x, std::uint32_t y) { return int(pixels[(y * c.width + x) * 4]); };
    // Inside, away from the text, the dark background over white; outside, the white frame.
    const std::uint32_t mid_y = 8 + (c.y1 - 8) * 40 / 162;
    EXPECT_LT(red_at(c.x1 - 4, mid_y), 128);
    EXPECT_LT(red_at(c.x1 - 4, c.y1 - 4), 128);
    // x = 4 lies in the margin of 8 pixels to the left of the panel, which must stay white.
    EXPECT_GT(red_at(4, mid_y), 250);
    EXPECT_GT(red_at(c.x1 - 4, c.y1 + 2), 250);
    // In the clamped case the panel reaches the frame's edge, and x1 + 1 would read into the next
    // row.
    if (c.x1 < c.width) {
      EXPECT_GT(red_at(c.x1 + 1, mid_y), 250);
    }
  }
}

}  // namespace
}  // namespace vesk_render
