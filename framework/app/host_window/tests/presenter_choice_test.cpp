/*
 * Checks which presenter a window ends up with when a scripted factory grants or refuses the GPU
 * and CPU ones. create_presenter tries the GPU first and falls back to the CPU; a success fills
 * the window's presenter slot, refreshes its metrics and asks for a redraw.
 * replace_presenter_after_gpu_oom goes straight to the CPU, and show_window creates the presenter
 * as part of showing a window. In these cases a failure leaves the slot as it was, and the tests
 * compare the slot, tick times, shell requests and log text to prove it.
 */
#include "framework/app/host_window/presenter_choice.h"

#include "framework/app/host_window/window_show.h"

#include <gtest/gtest.h>

#include "framework/app/present/cpu_present.h"
#include "framework/app/present/tests/presenter_fakes.h"
#include "framework/app/shell/fake_shell.h"

namespace vesk_app {
namespace {

using std::chrono::steady_clock;
using presenter_fakes::ScriptedPresenterFactory;

struct ChoiceRig {
  FakeEventLoop shell;
  HostWindow window = new_host_window(WindowSpec{});
  WindowTextField field;
  ScriptedPresenterFactory factory;
  // Hours away from the epoch, so next_tick equals this value just when the installation wrote it.
  steady_clock::time_point now = steady_clock::time_point{} + std::chrono::hours(3);

  ChoiceRig() {
    window.name = "main";
    // Holds a value from the start, so that an installation has something to clear.
    window.last_tick = steady_clock::time_point{};
  }
  // Separate from the constructor because one case needs a window that has no native window yet.
  void open() { window.native_window = *shell.create_window(WindowRequest{}); }
  // Captures stderr around this one call, so log holds the text of the latest creation and not of
  // earlier ones.
  std::expected<void, std::string> create() {
    ::testing::internal::CaptureStderr();
    auto result = create_presenter(shell.main_queue(), window, factory, now, &field);
    log = ::testing::internal::GetCapturedStderr();
    return result;
  }
  // Counts over the whole life of the shell, so the number adds up across creations. The 1 in the
  // text is the id of the rig's window.
  std::size_t redraws() const { return std::ranges::count(shell.requests(), std::string("request_redraw 1")); }
  std::string log;
};

// The message comes first and the failed operation second; the log prints them the other way
// round, as "cannot with_backends: window surface: no Vulkan driver".
const PresentError kNoVulkan = present_error::Gpu{"window surface: no Vulkan driver", "with_backends"};

// In the first row the factory would refuse the GPU, yet the log stays empty and the call
// succeeds: without a native window nothing is tried. In the last row the fallback is logged
// before the CPU attempt fails, so both a log line and an error appear.
TEST(PresenterChoice, WhichPresenterTheWindowGets) {
  struct Case {
    const char* what;
    bool native;
    std::optional<PresentError> gpu_error, cpu_error;
    std::size_t slot_index;  // NoPresenter, CpuUnsized, CpuSized, Gpu
    std::string error;
    std::string log;
  };
  const Case cases[] = {
      {"no native window", false, kNoVulkan, std::nullopt, 0, "", ""},
      {"the GPU presenter", true, std::nullopt, std::nullopt, 3, "",
       "vesk: window `main`: GPU presenter (unknown backend, unknown adapter)\n"},
      {"no GPU presenter possible", true, kNoVulkan, std::nullopt, 1, "",
       "vesk: window `main`: CPU presenter: the GPU presenter is unavailable (GPU: cannot with_backends: window "
       "surface: no Vulkan driver)\n"},
      {"neither", true, kNoVulkan, PresentError{present_error::Software{"no image", "new"}}, 0,
       "paint presenter: software surface: cannot new: no image",
       "vesk: window `main`: CPU presenter: the GPU presenter is unavailable (GPU: cannot with_backends: window "
       "surface: no Vulkan driver)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChoiceRig rig;
    if (c.native) rig.open();
    rig.factory.gpu_error = c.gpu_error;
    rig.factory.cpu_error = c.cpu_error;
    const auto created = rig.create();
    EXPECT_EQ(created ? std::string() : created.error(), c.error);
    EXPECT_EQ(rig.log, c.log);
    EXPECT_EQ(rig.window.presenter.index(), c.slot_index);
    // Success alone does not mean a presenter was installed, since the row without a native window
    // succeeds too.
    const bool installed = c.error.empty() && c.native;
    EXPECT_EQ(rig.redraws(), installed ? 1u : 0u);
    // Installed: due at once, metrics from the new presenter (800 x 600 at scale 2).
    EXPECT_EQ(rig.window.next_tick == rig.now, installed);
    EXPECT_EQ(rig.window.last_tick.has_value(), !installed);
    // 800 physical pixels at scale 2 are 400 logical ones. Without an installation the host keeps
    // its initial width of 1.
    EXPECT_EQ(rig.window.product_root.ui_host.width, installed ? 400.0F : 1.0F);
  }
}

TEST(PresenterChoice, ASecondCreationReplacesTheFirstAndAFailureKeepsIt) {
  ChoiceRig rig;
  rig.open();
  ASSERT_TRUE(rig.create());
  // A second owner, held by the test, so that the use count below can show whether the window let
  // go of its own.
  const auto first = std::get<GpuPresenterState>(rig.window.presenter).presenter;
  std::weak_ptr<GpuSurfacePresenter> old = first;
  rig.factory.gpu_error = kNoVulkan;
  // The refresh reads the new presenter's geometry: the old one is gone by then.
  rig.factory.geometry = {1.0, 60.0, 300, 200, true};
  ASSERT_TRUE(rig.create());
  // 300 pixels at scale 1 give 300, where the first presenter's geometry gave 400.
  EXPECT_EQ(rig.window.product_root.ui_host.width, 300.0F);
  EXPECT_EQ(first.use_count(), 1);  // only the test holds the first presenter now

  const auto cpu = std::get<CpuPresenterUnsized>(rig.window.presenter).presenter;
  // The GPU error is still set, so this creation fails on both paths. The CPU presenter from
  // before must survive it.
  rig.factory.cpu_error = PresentError{present_error::Software{"no image", "new"}};
  EXPECT_FALSE(rig.create());
  EXPECT_EQ(std::get<CpuPresenterUnsized>(rig.window.presenter).presenter, cpu);
  // One entry per request to the factory, true for the GPU and false for the CPU. The first
  // creation asks once; the second and third ask for the GPU, are refused, and go on to the CPU.
  EXPECT_EQ(rig.factory.asked, (std::vector<bool>{true, true, false, true, false}));
}

TEST(PresenterChoice, OutOfMemoryAtTheLowestTierFallsBackToTheCpuOnce) {
  ChoiceRig rig;
  rig.open();
  ASSERT_TRUE(rig.create());
  ASSERT_TRUE(std::holds_alternative<GpuPresenterState>(rig.window.presenter));
  rig.window.last_tick = rig.now;
  // The two times get known values because the replacement treats them differently: it clears
  // last_tick but leaves the deadline alone, while create_presenter sets next_tick to now.
  const auto deadline = rig.window.next_tick = rig.now + std::chrono::seconds(1);

  ::testing::internal::CaptureStderr();
  const auto replaced = replace_presenter_after_gpu_oom(rig.shell.main_queue(), rig.window, rig.factory);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vesk: window `main`: GPU out of memory at the lowest quality tier; presenting on the CPU\n");
  ASSERT_TRUE(replaced) << replaced.error();
  ASSERT_TRUE(std::holds_alternative<CpuPresenterUnsized>(rig.window.presenter));
  EXPECT_FALSE(rig.window.last_tick.has_value());
  EXPECT_EQ(rig.window.next_tick, deadline);
  // One redraw from the creation and one from the replacement.
  EXPECT_EQ(rig.redraws(), 2u);

  // The next frame is drawn on the CPU.
  const std::vector<std::uint8_t> frame(4 * 4 * 4, 0x7F);
  // The first frame gives the CPU presenter its size, which moves the slot from
  // CpuPresenterUnsized to CpuPresenterSized.
  const auto outcome = present_cpu_frame(rig.window.presenter, {1.0, 60.0, 4, 4, true}, frame, 4, 4, false);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, PresentOutcome::presented);
  EXPECT_TRUE(std::holds_alternative<CpuPresenterSized>(rig.window.presenter));

  // Without a CPU presenter the GPU one stays.
  ASSERT_TRUE(rig.create());
  rig.factory.cpu_error = PresentError{present_error::Software{"no image", "new"}};
  ::testing::internal::CaptureStderr();
  const auto failed = replace_presenter_after_gpu_oom(rig.shell.main_queue(), rig.window, rig.factory);
  ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "GPU out of memory, and no CPU presenter: software surface: cannot new: no image");
  EXPECT_TRUE(std::holds_alternative<GpuPresenterState>(rig.window.presenter));
}

// When both presenters are refused, the show as a whole fails and the window must not be left
// registered in window_map.
TEST(PresenterChoice, TheFirstShowCreatesThePresenter) {
  for (const bool gpu_fails : {false, true}) {
    SCOPED_TRACE(gpu_fails);
    FakeEventLoop shell;
    AppLoop loop;
    auto factory = std::make_shared<ScriptedPresenterFactory>();
    if (gpu_fails) {
      factory->gpu_error = kNoVulkan;
      factory->cpu_error = PresentError{present_error::Software{"no image", "new"}};
    }
    loop.presenters = factory;
    loop.windows.push_back(new_host_window(WindowSpec{}));
    ::testing::internal::CaptureStderr();
    const auto shown = show_window(loop, 0, shell, std::chrono::nanoseconds(0), steady_clock::now());
    ::testing::internal::GetCapturedStderr();
    if (gpu_fails) {
      ASSERT_FALSE(shown);
      EXPECT_EQ(shown.error(), "paint presenter: software surface: cannot new: no image");
      EXPECT_TRUE(loop.window_map.empty());
    } else {
      ASSERT_TRUE(shown) << shown.error();
      EXPECT_TRUE(std::holds_alternative<GpuPresenterState>(loop.windows[0].presenter));
      EXPECT_EQ(loop.window_map.size(), 1u);
    }
  }
}

TEST(PresenterChoice, PassTimingOffWithoutQualityTiersKeepsNoTimer) {
  GpuSurfacePresenter presenter;
  // An entry to clear, so the check for an empty map below means something.
  presenter.compositor.view_timings["scene"] = {};
  apply_gpu_pass_timing(presenter, false);
  EXPECT_FALSE(presenter.compositor.render_config.pass_timer.has_value());
  EXPECT_FALSE(presenter.compositor.render_config.last_pass_timings.has_value());
  EXPECT_TRUE(presenter.compositor.view_timings.empty());
  EXPECT_FALSE(presenter.compositor.gpu_pass_timing);
}

}  // namespace
}  // namespace vesk_app
