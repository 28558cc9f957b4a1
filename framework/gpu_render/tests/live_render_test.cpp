#include "framework/gpu_render/live_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/frame_prepare.h"
#include "framework/gpu_render/tests/live_rig.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::color_scene;
using vesk_ui::PaintOp;

constexpr std::uint32_t kSide = 32;

bool near(const std::array<int, 4>& got, const std::array<int, 4>& want) {
  return vesk_render_testing::pixel_near(got, want, 2);
}

// The frame table on one compositor: each row presents its frame and reads the host frame back
// at a point on the left half and one on the right half.
TEST(LiveRender, FramesDrawTheClearColourTheUiAndTheViewportsInTheirOrder) {
  LIVE_RIG_OR_END(rig, kSide);
  const std::array<float, 4> blue{0, 0, 1, 1};
  const PaintOp red_left = PaintOp::FillRect{0, 0, kSide / 2.0f, float(kSide), 0, {1, 0, 0, 1}};
  const SceneViewportRequest green{"view", color_scene(0, 1, 0), {0, 0, int(kSide), int(kSide)}};
  struct Row {
    const char* what;
    std::vector<PaintOp> ops;
    std::vector<SceneViewportRequest> viewports;
    std::array<int, 4> left, right;
  };
  const std::vector<Row> rows{
      {"neither viewports nor ops: the clear colour", {}, {}, {0, 0, 255, 255}, {0, 0, 255, 255}},
      {"ops without viewports: the UI over its clear colour", {red_left}, {}, {255, 0, 0, 255}, {0, 0, 255, 255}},
      {"ops over a viewport: the viewport shows through", {red_left}, {green}, {255, 0, 0, 255}, {0, 255, 0, 255}},
      {"only the viewport", {}, {green}, {0, 255, 0, 255}, {0, 255, 0, 255}},
  };
  std::uint64_t presented = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HostFrame frame;
    frame.clear_color = blue;
    frame.ops = row.ops;
    frame.scene_viewports = row.viewports;
    const auto status = rig.present(frame);
    ASSERT_TRUE(status) << to_string(status.error());
    EXPECT_EQ(*status, PresentStatus::presented);
    EXPECT_EQ(rig.presenter->frames_presented, ++presented);
    EXPECT_PRED2(near, rig.pixel(4, kSide / 2), row.left);
    EXPECT_PRED2(near, rig.pixel(kSide - 4, kSide / 2), row.right);
  }

  // A renderer whose viewport the frame no longer names goes before anything is encoded.
  ASSERT_EQ(rig.presenter->viewport_renderers.size(), 1u);
  const int encodes = rig.scenes->encodes;
  HostFrame plain;
  plain.clear_color = blue;
  rig.presenter->frames_presented = std::numeric_limits<std::uint64_t>::max();
  const auto status = rig.present(plain);
  ASSERT_TRUE(status) << to_string(status.error());
  EXPECT_TRUE(rig.presenter->viewport_renderers.empty());
  EXPECT_EQ(rig.scenes->encodes, encodes);
  EXPECT_EQ(rig.presenter->frames_presented, std::numeric_limits<std::uint64_t>::max());  // saturated
}

// A failure in the scene steps ends the frame before any UI work, with the encoder dropped: a
// viewport the prepare never made, and an out-of-memory the device reported meanwhile.
TEST(LiveRender, AFailureInTheSceneStepsEndsTheFrameBeforeTheUi) {
  LIVE_RIG_OR_END(rig, kSide);
  HostFrame unprepared;
  unprepared.ops = {PaintOp::FillRect{0, 0, 8, 8, 0, {1, 0, 0, 1}}};
  unprepared.scene_viewports = {{"unprepared", color_scene(0, 1, 0), {0, 0, 8, 8}}};
  auto status = present_with(*rig.presenter, unprepared, rig.clock);
  ASSERT_FALSE(status);
  EXPECT_EQ(to_string(status.error()),
            "render backend: scene view `unprepared` was not prepared: call prepare before present");

  HostFrame shown = unprepared;
  shown.scene_viewports.front().name = "shown";
  ASSERT_TRUE(frame_compositor_prepare_blocking(*rig.presenter, shown));
  rig.presenter->gpu->oom_flag->store(true);
  status = present_with(*rig.presenter, shown, rig.clock);
  ASSERT_FALSE(status);
  EXPECT_EQ(to_string(status.error()), "GPU out of memory; lower render resolution and recreate GPU resources");
  EXPECT_EQ(rig.scenes->encodes, 1);  // the scene was encoded, the UI never drawn
  EXPECT_TRUE(rig.presenter->parts.layers.retained_surfaces.empty());
  EXPECT_EQ(rig.presenter->frames_presented, 0u);
}

PaintOp scene_image(std::string key, float x, float y, float w, float h) {
  PaintOp::ImageRect op;
  op.x = x, op.y = y, op.w = w, op.h = h, op.scale_x = 1, op.src = std::move(key);
  return op;
}

// After each submitted frame every viewport renderer, then every scene target, ends its frame
// (map order); with pass timing on, the shown views' timings are kept and a view no longer shown
// loses its entry.
TEST(LiveRender, ScenesEndTheirFramesAndTheShownViewsKeepTheirTimings) {
  LIVE_RIG_OR_END(rig, kSide);
  HostFrame frame;
  frame.scene_viewports = {{"b", color_scene(0, 1, 0), {0, 0, 8, 8}}, {"a", color_scene(0, 0, 1), {8, 0, 16, 8}}};
  frame.scene_images = {{"s", color_scene(1, 0, 0), 1}};
  frame.ops = {scene_image("scene:s", 0, 16, 8, 8)};
  ASSERT_TRUE(rig.present(frame));
  // The prepare makes s, b, a in that order: the renderers end as a, b, then the target s.
  EXPECT_EQ(rig.scenes->frames_ended, (std::vector<int>{3, 2, 1}));
  EXPECT_TRUE(rig.presenter->view_timings.empty());  // timing is off

  frame_compositor_set_gpu_pass_timing(*rig.presenter, true);
  const PassTimings timings{{{"shade", 1.5f}, {"sky", 0.25f}}, 2.0f};
  rig.scenes->timings = timings;
  ASSERT_TRUE(rig.present(frame));
  ASSERT_EQ(rig.presenter->view_timings.size(), 2u);
  EXPECT_EQ(rig.presenter->view_timings.at("a"), timings);
  EXPECT_EQ(rig.presenter->view_timings.at("b"), timings);

  frame.scene_viewports.erase(frame.scene_viewports.begin());
  ASSERT_TRUE(rig.present(frame));
  ASSERT_EQ(rig.presenter->view_timings.size(), 1u);
  EXPECT_TRUE(rig.presenter->view_timings.contains("a"));
  EXPECT_EQ(rig.scenes->frames_ended.size(), 3u + 3u + 2u);
}

// A graph the post path breaks fails the frame with the graph's text and submits nothing; the
// next frame redraws the UI the failed one had recorded. A post frame without ops hands the post
// path the viewports pass, which clears its target.
TEST(LiveRender, AGraphErrorFailsTheFrameAndTheNextOneRedraws) {
  LIVE_RIG_OR_END(rig, kSide);
  rig.take_the_post_path();
  auto& posts = rig.posts;
  HostFrame frame;
  frame.post_block = PostBlock{};
  frame.clear_color = {0, 0, 1, 1};
  frame.ops = {PaintOp::FillRect{0, 0, float(kSide), float(kSide), 0, {1, 0, 0, 1}}};
  posts->stale_write = true;
  auto status = rig.present(frame);
  ASSERT_FALSE(status);
  EXPECT_EQ(to_string(status.error()),
            "render backend: pass `ui-composite` writes an old version of `frame-target`; write the handle the "
            "previous writer returned");
  EXPECT_EQ(rig.presenter->frames_presented, 0u);

  const std::uint64_t draws = rig.presenter->ui_stats.draw_calls;
  status = rig.present(frame);
  ASSERT_TRUE(status) << to_string(status.error());
  EXPECT_GT(rig.presenter->ui_stats.draw_calls, draws);  // the same list drawn again
  EXPECT_PRED2(near, rig.pixel(4, 4), (std::array<int, 4>{255, 0, 0, 255}));

  HostFrame empty = frame;
  empty.ops.clear();
  ASSERT_TRUE(rig.present(empty));
  ASSERT_TRUE(posts->last_inputs);
  EXPECT_TRUE(posts->last_inputs->viewport_draws);
  EXPECT_FALSE(posts->last_inputs->root_view);
}

namespace c = vesk_gpu::c;
using Status = c::WGPUSurfaceGetCurrentTextureStatus;

// A window surface of stand-ins on the Null backend: each acquire takes the next scripted status,
// and a success hands out the presenter's own host frame as the window's image.
struct ScriptedWindow {
  static inline int stand_in = 0;
  static inline std::deque<Status> statuses;
  static inline c::WGPUTexture image = nullptr;

  static void acquire(c::WGPUSurface, c::WGPUSurfaceTexture* texture) {
    texture->texture = nullptr;
    texture->status = statuses.empty() ? Status::Error : statuses.front();
    if (!statuses.empty()) statuses.pop_front();
    if (texture->status == Status::SuccessOptimal || texture->status == Status::SuccessSuboptimal) {
      vesk_gpu::ScriptedTable::active().real().texture_add_ref(image);
      texture->texture = image;
    }
  }
};

class LiveRenderWindow : public vesk_render_testing::ScriptedNullContext {
 protected:
  void script_entries(vesk_gpu::EntryTable& scripted) override {
    scripted.instance_create_surface = [](c::WGPUInstance, const c::WGPUSurfaceDescriptor*) {
      return reinterpret_cast<c::WGPUSurface>(&ScriptedWindow::stand_in);
    };
    scripted.surface_release = [](c::WGPUSurface) {};
    scripted.surface_configure = [](c::WGPUSurface, const c::WGPUSurfaceConfiguration*) {};
    scripted.surface_present = [](c::WGPUSurface) {};
    scripted.surface_get_current_texture = ScriptedWindow::acquire;
  }
  void TearDown() override {
    ScriptedWindow::statuses.clear();
    ScriptedWindow::image = nullptr;
  }
  std::size_t count(std::string_view entry) const { return script->count(entry); }
  // The names of the surface calls since `from`, in order.
  std::vector<std::string> surface_calls(std::size_t from) const {
    std::vector<std::string> names;
    const auto calls = script->calls();
    for (std::size_t i = from; i < calls.size(); ++i) {
      if (calls[i].entry.starts_with("wgpuSurface") && calls[i].entry != "wgpuSurfaceRelease") {
        names.push_back(calls[i].entry.substr(11));
      }
    }
    return names;
  }
};

// Every acquire outcome, each on a fresh frame of one window presenter.
TEST_F(LiveRenderWindow, AcquireStatusesGiveThePresentStatusesAndReconfigureAtMostOnce) {
  if (!set_up()) return;
  auto made = frame_compositor_new(context, 16, 16);
  ASSERT_TRUE(made) << to_string(made.error());
  SurfacePresenter presenter = std::move(*made);
  auto surface = vesk_gpu::Surface::create_xlib(context->instance, &ScriptedWindow::stand_in, 1, "window");
  ASSERT_TRUE(surface) << surface.error();
  presenter.window = WindowSurfaceTarget{*std::move(surface), {}, presenter.target_size};
  ScriptedWindow::image = presenter.target.texture.get();
  vesk::ManualClock clock;

  const std::string surface_image = "the surface cannot provide an image (out of memory, device lost or invalid configuration)";
  struct Row {
    const char* what;
    std::vector<Status> statuses;
    bool resized;
    std::variant<PresentStatus, std::string> result;
    std::vector<std::string> calls;  // the surface calls, "Surface" left out
    bool counted;                    // frames_presented went up
  };
  const std::vector<Row> rows{
      {"optimal", {Status::SuccessOptimal}, false, PresentStatus::presented, {"GetCurrentTexture", "Present"}, true},
      {"a changed size reconfigures first",
       {Status::SuccessOptimal}, true, PresentStatus::presented, {"Configure", "GetCurrentTexture", "Present"}, true},
      {"suboptimal: handed back, reconfigured, drawn into the second",
       {Status::SuccessSuboptimal, Status::SuccessOptimal},
       false,
       PresentStatus::presented_after_reconfigure,
       {"GetCurrentTexture", "Present", "Configure", "GetCurrentTexture", "Present"},
       true},
      {"outdated then suboptimal", {Status::Outdated, Status::SuccessSuboptimal}, false,
       PresentStatus::presented_after_reconfigure, {"GetCurrentTexture", "Configure", "GetCurrentTexture", "Present"},
       true},
      {"timeout", {Status::Timeout}, false, PresentStatus::timeout, {"GetCurrentTexture"}, false},
      {"outdated twice", {Status::Outdated, Status::Outdated}, false, PresentStatus::outdated_again,
       {"GetCurrentTexture", "Configure", "GetCurrentTexture"}, false},
      {"lost twice", {Status::Lost, Status::Lost}, false, PresentStatus::lost_again,
       {"GetCurrentTexture", "Configure", "GetCurrentTexture"}, false},
      {"outdated then timeout", {Status::Outdated, Status::Timeout}, false, PresentStatus::timeout,
       {"GetCurrentTexture", "Configure", "GetCurrentTexture"}, false},
      {"outdated then an error", {Status::Outdated, Status::Error}, false, surface_image,
       {"GetCurrentTexture", "Configure", "GetCurrentTexture"}, false},
      {"an error", {Status::Error}, false, surface_image, {"GetCurrentTexture"}, false},
  };
  HostFrame frame;
  frame.ops = {PaintOp::FillRect{0, 0, 8, 8, 0, {1, 0, 0, 1}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedWindow::statuses.assign(row.statuses.begin(), row.statuses.end());
    if (row.resized) presenter.window->configured_size = {1, 1};
    ASSERT_TRUE(frame_compositor_prepare_blocking(presenter, frame));
    const std::uint64_t before = presenter.frames_presented;
    const std::size_t submits = count("wgpuQueueSubmit");
    const std::size_t from = script->calls().size();
    const auto status = present_with(presenter, frame, clock);
    if (const auto* want = std::get_if<PresentStatus>(&row.result)) {
      ASSERT_TRUE(status) << to_string(status.error());
      EXPECT_EQ(*status, *want);
      EXPECT_EQ(count("wgpuQueueSubmit"), submits + 1);  // submitted with or without an image
    } else {
      ASSERT_FALSE(status);
      EXPECT_EQ(to_string(status.error()), std::get<std::string>(row.result));
      EXPECT_EQ(count("wgpuQueueSubmit"), submits);  // dropped unsubmitted
    }
    EXPECT_EQ(surface_calls(from), row.calls);
    EXPECT_EQ(presenter.frames_presented, before + (row.counted ? 1 : 0));
    EXPECT_TRUE(ScriptedWindow::statuses.empty());
    EXPECT_EQ(presenter.window->configured_size, presenter.target_size);
  }
}

}  // namespace
