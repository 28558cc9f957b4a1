// A windowed run of the run entry on a private X server: the main window and an overlay that
// commands from another thread show and hide, and a quit request from that thread that ends it.
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "framework/app/run_entry/run_entry.h"
#include "framework/app/shell_x11/x11_window_styling.h"
#include "framework/app/present/tests/presenter_fakes.h"
#include "framework/app/window_loop/window_launch.h"
#include "framework/app/window_loop/windowed_start.h"
// Last: Xlib's macros would clash with the host's names.
#include "framework/app/shell_x11/tests/x11_shell_fixture.h"

namespace vesk_app {
namespace {

// Reads the first window's window-manager state, from another client, as soon as its presenter
// is asked for; the presenters are the in-process CPU ones, which draw nowhere.
class StateReadingPresenters final : public PresenterFactory {
 public:
  explicit StateReadingPresenters(Display* reader) : reader_(reader) {
    scripted_.gpu_error = present_error::Software{"no GPU in this test", "create"};
  }
  std::expected<WindowPresenter, PresentError> create_window_presenter(const NativeWindow& window, bool gpu,
                                                                       std::uint8_t mode,
                                                                       const RateSettings& settings) override {
    if (states.empty()) states.push_back(longs_of(reader_, window->id(), "_NET_WM_STATE", XA_ATOM));
    return scripted_.create_window_presenter(window, gpu, mode, settings);
  }
  // The first window's, which is "main".
  std::vector<std::vector<long>> states;

 private:
  Display* reader_;
  presenter_fakes::ScriptedPresenterFactory scripted_;
};

// What the application heard, for the thread that waits on it.
struct HeardEvents {
  void add(std::string event) {
    {
      std::lock_guard lock(mutex);
      heard.insert(std::move(event));
    }
    changed.notify_all();
  }
  // False when the run ended first, or the event did not come within a generous bound.
  bool wait_for(const std::string& event) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return heard.contains(event) || heard.contains(kRunEnded); });
    return heard.contains(event);
  }
  static constexpr const char* kRunEnded = "run ended";
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> heard;
};

TEST_F(X11Shell, AWindowedRunShowsAndHidesAnOverlayByCommandsAndEndsOnAQuitRequest) {
  HeardEvents heard;
  WindowSpec overlay;
  overlay.name = "overlay";
  overlay.title = "overlay";
  overlay.width = 200;
  overlay.height = 40;
  overlay.visible_at_start = false;
  overlay.overlay = true;
  WindowLaunch launch;
  launch.windows = {overlay};
  launch.event_handler = DesktopEventHandler{
      std::make_shared<const std::function<void(const AppEvent&)>>([&heard](const AppEvent& event) {
        std::visit(
            [&heard](const auto& kind) {
              using Kind = std::decay_t<decltype(kind)>;
              if constexpr (std::is_same_v<Kind, WindowShown>) heard.add("shown " + kind.window);
              if constexpr (std::is_same_v<Kind, WindowHidden>) heard.add("hidden " + kind.window);
              if constexpr (std::is_same_v<Kind, QuitRequested>) heard.add("quit");
            },
            event.kind);
      }),
      "app"};
  const AppEventSink commands = launch.command_queue;
  ProductRoot root = product_root_new("app");
  root.launch = std::make_shared<const WindowLaunch>(std::move(launch));

  X11DisplayPlatform platform(xvfb_->display());
  auto presenters = std::make_shared<StateReadingPresenters>(injector_);
  auto host = std::make_shared<WindowedHost>();
  host->platform = &platform;
  host->presenters = presenters;
  host->styling = x11_window_styling();
  host->arguments = std::vector<std::string>{"/usr/bin/app"};
  install_windowed_host(host);

  std::thread application([&] {
    bool went_on = heard.wait_for("shown main");
    if (went_on) {
      event_sink_post(commands, SetVisible{"overlay", std::nullopt, true});
      went_on = heard.wait_for("shown overlay");
    }
    if (went_on) {
      event_sink_post(commands, SetVisible{"overlay", std::nullopt, false});
      went_on = heard.wait_for("hidden overlay");
    }
    // Without what it waited for, the thread still ends the run.
    event_sink_post(commands, went_on ? WindowCommand{RequestQuit{}} : WindowCommand{Exit{}});
  });
  AppConfig config = AppConfig::default_config();
  config.show_in_dock = false;
  const auto result = run_app_entry(std::move(root), config);
  heard.add(HeardEvents::kRunEnded);
  application.join();
  install_windowed_host(nullptr);

  ASSERT_TRUE(result.has_value()) << run_error_text(result.error());
  EXPECT_EQ(*result, RunExit::StopRequested);
  EXPECT_TRUE(heard.heard.contains("quit"));
  EXPECT_TRUE(heard.heard.contains("hidden overlay"));
  const auto skip = static_cast<long>(XInternAtom(injector_, "_NET_WM_STATE_SKIP_TASKBAR", False));
  ASSERT_FALSE(presenters->states.empty());
  EXPECT_EQ(presenters->states.front(), std::vector<long>{skip});
  EXPECT_FALSE(process_sink());
}

}  // namespace
}  // namespace vesk_app
