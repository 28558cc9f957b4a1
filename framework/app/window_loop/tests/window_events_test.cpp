#include "framework/app/window_loop/window_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/capture/capture_jobs.h"
#include "framework/app/capture/tests/capture_png.h"
#include "framework/app/host_window/close_request.h"
#include "framework/app/paint_images/paint_image_state.h"
#include "framework/app/product_root/hosted_app.h"
#include "framework/host_services/host_fed_services.h"
#include "framework/app/present/tests/presenter_fakes.h"
#include "framework/app/window_loop/tests/empty_tree.h"
#include "framework/app/window_loop/tests/event_rig.h"
#include "framework/app/window_loop/run_exit.h"
#include "framework/app/window_loop/tests/loop_fixture.h"
#include "framework/app/window_input/pointer_dispatch.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_app {
namespace {

using loop_testing::EventRig;
using loop_testing::LoopFixture;
using loop_testing::window_spec;
namespace we = window_event;

TEST(WindowEvents, ARedrawRunsTheFrameOnlyForAVisibleWindowWithAPresenter) {
  EventRig rig;
  ASSERT_TRUE(rig.fixture.window(0).native_window);
  HostWindow& window = rig.fixture.window(0);

  window.visible = false;
  rig.send(0, we::RedrawRequested{});
  EXPECT_EQ(rig.shows(), 0U);
  window.visible = true;
  PresenterSlot kept = std::exchange(window.presenter, NoPresenter{});
  rig.send(0, we::RedrawRequested{});
  EXPECT_EQ(rig.shows(), 0U);
  window.presenter = std::move(kept);

  rig.send(0, we::RedrawRequested{});
  rig.send(0, we::RedrawRequested{});
  EXPECT_EQ(rig.fixture.app().run_error, std::nullopt);
  // The second frame changed nothing, so nothing more is put on the window; both are presented.
  EXPECT_EQ(rig.shows(), 1U);
  EXPECT_EQ(rig.factory->shown->calls.size(), 2U) << "a resize and one show";
  const std::vector<std::string> expected{"first frame", "presented 0", "first ready", "presented 0"};
  EXPECT_EQ(rig.hook->calls, expected);
  EXPECT_EQ(rig.fixture.app().exit_code, kNoExitCode);
}

TEST(WindowEvents, AZeroSizeWindowIsReportedOnceAndPresentsAgainWhenItHasArea) {
  EventRig rig;
  rig.native(0)->set_content_size_points({0, 200});
  rig.send(0, we::Resized{0, 200});
  ::testing::internal::CaptureStderr();
  rig.send(0, we::RedrawRequested{});
  rig.send(0, we::RedrawRequested{});
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "vesk: window `main` is 0x0; waiting for a resize\n");
  EXPECT_EQ(rig.shows(), 0U);
  EXPECT_FALSE(rig.fixture.window(0).last_present.has_value());

  rig.native(0)->set_content_size_points({320, 200});
  rig.send(0, we::Resized{320, 200});
  rig.send(0, we::RedrawRequested{});
  EXPECT_EQ(rig.shows(), 1U);
}

TEST(WindowEvents, BackRequestsAndUserActivity) {
  struct Case {
    const char* what;
    std::vector<WindowEvent> events;
    std::size_t lifecycles;
    std::size_t activity;
  };
  KeyInput back;
  back.logical_key = "BrowserBack";
  back.pressed = true;
  KeyInput repeated = back;
  repeated.repeat = true;
  const Case cases[] = {
      {"the back button's press, then its release", {we::MouseInput{3, true}, we::MouseInput{3, false}}, 1, 2},
      {"BrowserBack, then its repeat", {we::Keyboard{back}, we::Keyboard{repeated}}, 1, 2},
      {"a wheel in lines", {we::MouseWheel{we::LineDelta{0.0F, 1.0F}}}, 0, 1},
      {"pointer motion is not the user's activity", {we::CursorMoved{4.0, 5.0}, we::CursorLeft{}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventRig rig;
    const std::uint64_t records = rig.fixture.window(0).input.record_count;
    for (const WindowEvent& event : c.events) rig.send(0, event);
    EXPECT_EQ(rig.lifecycles(), c.lifecycles);
    EXPECT_EQ(static_cast<std::size_t>(std::count(rig.hook->calls.begin(), rig.hook->calls.end(), "activity")),
              c.activity);
    if (c.lifecycles != 0) {
      EXPECT_EQ(rig.fixture.window(0).input.record_count, records);
    }
    EXPECT_EQ(rig.fixture.app().run_error, std::nullopt);
  }
}

// Before the application mounts its tree, records and redraws go nowhere and the run goes on;
// a routing failure of a mounted tree ends the loop with its prefix.
TEST(WindowEvents, AnUnmountedTreeTakesNoRecordsAndRunsNoFrame) {
  struct Case {
    const char* what;
    bool mounted;
    WindowEvent event;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"a wheel before the mount", false, we::MouseWheel{we::LineDelta{0.0F, 1.0F}}, std::nullopt},
      {"a redraw before the mount", false, we::RedrawRequested{}, std::nullopt},
      {"a wheel over a mounted tree without its root", true, we::MouseWheel{we::LineDelta{0.0F, 1.0F}},
       "input: Runtime View tree is not mounted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventRig rig;
    ProductRoot& root = rig.fixture.window(0).product_root;
    root.mounted = c.mounted;
    if (c.mounted) root.ui_host.root_element.reset();
    rig.send(0, c.event);
    EXPECT_EQ(rig.fixture.app().run_error, c.error);
    EXPECT_EQ(rig.fixture.shell.exits, c.error ? 1 : 0);
    EXPECT_EQ(rig.shows(), 0U);
  }
}

TEST(WindowEvents, OcclusionEndsWithARedrawAndAResizeClearsIt) {
  EventRig rig;
  rig.send(0, we::Occluded{true});
  EXPECT_TRUE(rig.fixture.window(0).occluded);
  const std::size_t redraws = rig.fixture.shell.redraws();
  rig.send(0, we::Occluded{false});
  EXPECT_FALSE(rig.fixture.window(0).occluded);
  EXPECT_EQ(rig.fixture.shell.redraws(), redraws + 1);
  rig.send(0, we::Occluded{true});
  rig.send(0, we::Resized{640, 400});
  EXPECT_FALSE(rig.fixture.window(0).occluded);  // a resize shows the window again
}

TEST(WindowEvents, ClosingTheLastWindowEndsTheRunAndClosingAnotherTearsItDown) {
  struct Case {
    const char* what;
    std::vector<WindowSpec> more;
    std::uint8_t exit_code;
    int exits;
    bool native_kept;
  };
  const Case cases[] = {
      {"the only window, shown in the Dock", {}, kExitCodeLastWindowClosed, 1, true},
      {"while another window is open", {window_spec("second")}, kNoExitCode, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventRig rig(c.more);
    rig.send(0, we::CloseRequested{});
    EXPECT_EQ(rig.fixture.app().exit_code, c.exit_code);
    EXPECT_EQ(rig.fixture.shell.exits, c.exits);
    EXPECT_EQ(static_cast<bool>(rig.fixture.window(0).native_window), c.native_kept);
  }
}

TEST(WindowEvents, OnlyTheFirstWindowsFrameIsTheFirstReadyOne) {
  EventRig rig({window_spec("second")});
  rig.send(1, we::RedrawRequested{});
  EXPECT_EQ(rig.hook->calls, (std::vector<std::string>{"first frame", "presented 1"}));
  rig.send(0, we::RedrawRequested{});
  EXPECT_EQ(rig.hook->calls, (std::vector<std::string>{"first frame", "presented 1", "presented 0", "first ready"}));
}

TEST(WindowEvents, APresentedFrameEndsARunThatWasAskedToExit) {
  EventRig rig;
  rig.fixture.app().exit_requested = true;
  rig.send(0, we::RedrawRequested{});
  EXPECT_EQ(rig.fixture.app().exit_code, 0);
  EXPECT_EQ(rig.fixture.shell.exits, 1);
}

TEST(WindowEvents, TheEndOfARunWritesTheCaptureOrSaysWhyNot) {
  vesk_testing::ScratchDir dir("window-events");
  const std::string path = (dir.path() / "shots" / "last.png").string();
  {
    EventRig rig;
    rig.fixture.app().config.capture_path = path;
    finish_run(*rig.fixture.loop);
    EXPECT_EQ(rig.fixture.app().run_error, "no frame was presented, so there is nothing to write to " + path);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  {
    EventRig rig;
    rig.fixture.app().config.capture_path = path;
    rig.send(0, we::RedrawRequested{});
    finish_run(*rig.fixture.loop);
    EXPECT_FALSE(rig.fixture.app().run_error.has_value());
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

// The application's three answers to a close request, through the handler: 1 hides the window
// and keeps it, another non-zero answer keeps it shown, and neither closes it.
TEST(WindowEvents, AnAnswerOtherThanCloseKeepsTheWindow) {
  struct Case {
    const char* what;
    std::uint8_t reply;
    bool visible;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"hide", 1, false, {"close requested main", "hidden main"}},
      {"keep", 7, true, {"close requested main"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventRig rig;
    rig.fixture.close_reply = c.reply;
    rig.fixture.events.clear();
    rig.send(0, we::CloseRequested{});
    EXPECT_EQ(rig.fixture.events, c.events);
    EXPECT_EQ(rig.fixture.window(0).visible, c.visible);
    EXPECT_TRUE(rig.fixture.window(0).native_window);
    EXPECT_EQ(rig.fixture.shell.exits, 0);
    EXPECT_EQ(rig.fixture.app().exit_code, kNoExitCode);
  }
}

// A frame limit reached while an image is still fading in does not end the run with a frame that
// is not the complete one: it ends with the first frame that is.
TEST(WindowEvents, AFrameLimitWaitsForTheFirstReadyFrame) {
  EventRig rig;
  HostWindow& window = rig.fixture.window(0);
  window.frame_driver.frame_limit = 1;
  window.surface_frame.paint_images.appearances.insert_or_assign("photo", ImageAppearance{1, 1e300});

  rig.send(0, we::RedrawRequested{});
  rig.send(0, we::RedrawRequested{});
  EXPECT_EQ(rig.hook->calls, (std::vector<std::string>{"first frame", "presented 0", "presented 0"}));
  EXPECT_EQ(rig.fixture.shell.exits, 0);
  EXPECT_EQ(rig.fixture.app().exit_code, kNoExitCode);

  window.surface_frame.paint_images.appearances.insert_or_assign("photo", ImageAppearance{1, -1e300});
  rig.send(0, we::RedrawRequested{});
  EXPECT_EQ(rig.hook->calls.back(), "first ready");
  EXPECT_EQ(rig.fixture.shell.exits, 1);
  EXPECT_EQ(rig.fixture.app().exit_code, 1);
}

// A window hosting an application world that holds the host services resource.
struct ServicesWorld {
  explicit ServicesWorld(HostWindow& window) {
    window.services.identity.done = true;  // the drain establishes no identity on this machine
    window.product_root.region_outputs.resize(1);
    auto& views = window.product_root.region_outputs[0].runtime_views;
    views.push_back({std::make_unique<HostApp>("notes"), {}});
    app = static_cast<HostApp*>(views.back().app.get());
    app->world().insert_resource(vesk_host_services::HostFedServices{});
  }
  vesk_host_services::HostFedServices& services() {
    auto* services = app->world().get_resource_mut<vesk_host_services::HostFedServices>();
    EXPECT_NE(services, nullptr);
    return *services;
  }
  HostApp* app = nullptr;
};

// The pixels of a capture's file, which is removed once read.
std::vector<std::uint8_t> captured_pixels(const vesk_host_services::CaptureAnswer& answer) {
  if (!answer.outcome) {
    ADD_FAILURE() << answer.outcome.error();
    return {};
  }
  auto decoded = vesk_app::testing::decode_png_file(answer.outcome->path);
  std::filesystem::remove(answer.outcome->path);
  if (!decoded) return {};
  EXPECT_EQ(std::make_pair(decoded->width, decoded->height),
            std::make_pair(answer.outcome->width, answer.outcome->height));
  return std::move(decoded->pixels);
}

// Captures posted before a frame are answered by it, from the frame it has just presented: the
// first frame of the run can be captured, and a later frame's capture is never the one before.
TEST(WindowEvents, APostedCaptureIsAnsweredByTheNextFrameFromWhatItPresented) {
  EventRig rig;
  HostWindow& window = rig.fixture.window(0);
  ServicesWorld world(window);
  constexpr const char* kWhole = R"([{"target": "PrimarySurface", "mime": "image/png"}])";
  world.services().capture_lists.emplace_back(
      R"([{"target": "PrimarySurface", "mime": "image/png"}, {"target": "FullWindow", "mime": "image/png"}])");
  ::testing::internal::CaptureStderr();
  world.services().capture_lists.emplace_back("[not json");
  rig.send(0, we::RedrawRequested{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vesk: unreadable service ops (9 bytes): syntax error at line 1 column 3\n");

  vesk_host_services::HostFedServices& services = world.services();
  EXPECT_TRUE(services.capture_lists.empty());
  ASSERT_EQ(services.capture_answers.size(), 2U);
  EXPECT_EQ(services.capture_answers[1].outcome, std::unexpected(std::string(kFullWindowRefused)));
  ASSERT_TRUE(services.capture_answers[0].outcome.has_value());
  EXPECT_EQ(services.capture_answers[0].outcome->media_type, "image/png");
  const std::vector<std::uint8_t> first = captured_pixels(services.capture_answers[0]);
  EXPECT_EQ(first, window.surface_frame.canvas.pixels);

  // The next frame draws a transparent background: its capture holds that frame's pixels.
  services.capture_answers.clear();
  window.clear_background = true;
  services.capture_lists.emplace_back(kWhole);
  rig.send(0, we::RedrawRequested{});
  ASSERT_EQ(world.services().capture_answers.size(), 1U);
  const std::vector<std::uint8_t> second = captured_pixels(world.services().capture_answers[0]);
  EXPECT_EQ(second, window.surface_frame.canvas.pixels);
  EXPECT_NE(second, first);
  EXPECT_EQ(rig.fixture.app().run_error, std::nullopt);
  EXPECT_EQ(rig.fixture.shell.exits, 0);
}

// A window whose GPU presenter is gone produces nothing: the frame ends before the host requests
// and the hooks, and the run goes on.
TEST(WindowEvents, APresentWithoutAFrameEndsTheFrame) {
  EventRig rig;
  ServicesWorld world(rig.fixture.window(0));
  world.services().capture_lists.emplace_back(R"([{"target": "PrimarySurface", "mime": "image/png"}])");
  rig.fixture.window(0).presenter = GpuPresenterState{nullptr, rig.fixture.window(0).native_window};
  rig.send(0, we::RedrawRequested{});
  EXPECT_TRUE(rig.hook->calls.empty());
  EXPECT_EQ(world.services().capture_lists.size(), 1U);
  EXPECT_TRUE(world.services().capture_answers.empty());
  EXPECT_EQ(rig.fixture.app().run_error, std::nullopt);
  EXPECT_EQ(rig.fixture.shell.exits, 0);
}

// A window given a new content size (the application asked for one, or the window manager gave
// one) is laid out, painted and hit-tested at that size from then on: a press on what the new
// picture shows hits it even before the next frame, and the frame draws at the window's own size
// instead of stretching a picture laid out for the old one. The server's size counts even when its
// resize event has not been read yet.
TEST(WindowEvents, ANewWindowSizeIsLaidOutPaintedAndHitTestedAtOnce) {
  struct Case {
    const char* what;
    std::uint32_t width_px;
    std::uint32_t height_px;
    bool resize_event;
  };
  const Case cases[] = {{"larger, with its event", 1440, 1040, true},
                        {"smaller, with its event", 1120, 880, true},
                        {"larger, its event not read yet", 1600, 1100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventRig rig;
    HostWindow& window = rig.fixture.window(0);
    // The factory's presenters show 800 x 600 pixels at scale 2; this one reports what the server would.
    auto geometry = std::make_shared<WindowGeometry>(rig.factory->geometry);
    auto* presenter = std::get_if<CpuPresenterUnsized>(&window.presenter);
    ASSERT_NE(presenter, nullptr);
    presenter->presenter->geometry = [geometry](const NativeWindow&) { return *geometry; };
    UiHost::set_root_element(window.product_root.ui_host, vesk_ui::Element::with_name("whole"));
    rig.send(0, we::RedrawRequested{});
    ASSERT_EQ(window.surface_frame.canvas.width, 800U);

    *geometry = WindowGeometry{2.0, 60.0, c.width_px, c.height_px, true};
    rig.native(0)->set_content_size_points({c.width_px / 2.0, c.height_px / 2.0});
    const float width = static_cast<float>(c.width_px) / 2.0F;
    const float height = static_cast<float>(c.height_px) / 2.0F;
    const auto hits_the_new_size = [&] {
      EXPECT_EQ(hit_test_point(window, width - 1.0F, height - 1.0F).target, "whole");
      EXPECT_EQ(hit_test_point(window, width + 1.0F, height + 1.0F).target, std::nullopt);
    };
    if (c.resize_event) {
      rig.send(0, we::Resized{c.width_px, c.height_px});
      hits_the_new_size();
    }
    rig.send(0, we::RedrawRequested{});
    EXPECT_EQ(window.product_root.ui_host.width, width);
    EXPECT_EQ(window.product_root.ui_host.height, height);
    EXPECT_EQ(window.product_root.logical_width, width);
    ASSERT_TRUE(window.surface_frame.last_report);
    EXPECT_EQ(window.surface_frame.last_report->pixel_width, c.width_px);
    EXPECT_EQ(window.surface_frame.last_report->pixel_height, c.height_px);
    EXPECT_EQ(std::make_pair(rig.factory->shown->width, rig.factory->shown->height),
              std::make_pair(c.width_px, c.height_px));
    hits_the_new_size();
    EXPECT_EQ(rig.fixture.app().run_error, std::nullopt);
  }
}

}  // namespace
}  // namespace vesk_app
