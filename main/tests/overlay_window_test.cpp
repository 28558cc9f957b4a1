// The overlay in a windowed run on a private X server: a dictation's phases written to the shared
// state, with the panel shown and hidden by the host control as the service does, reach the
// overlay's window; its Listening frame, drawn by the CPU presenter, matches the stored image.
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/state/ui_changes.h"
#include "framework/app/capture/capture_file.h"
#include "framework/app/capture/tests/capture_png.h"
#include "framework/app/present/tests/presenter_fakes.h"
#include "framework/app/run_entry/run_entry.h"
#include "framework/app/shell_x11/x11_window_styling.h"
#include "framework/app/window_loop/built_in_ports.h"
#include "framework/app/window_loop/tests/empty_tree.h"
#include "framework/app/window_loop/window_launch.h"
#include "framework/app/window_loop/windowed_start.h"
#include "framework/testing/source_dir.h"
#include "main/application_launch.h"
#include "main/sink_host_control.h"
#include "main/tests/element_search.h"
// Last: Xlib's macros would clash with the host's names.
#include "framework/app/shell_x11/tests/x11_shell_fixture.h"

namespace murmel_main {
namespace {

namespace state = murmel_app::state;
using vesk_app::HostWindow;
using X11Shell = vesk_app::X11Shell;

constexpr std::uint32_t kWidth = 360;
constexpr std::uint32_t kHeight = 44;
// The CPU raster is the same code on every machine; anti-aliased text and the pill's rounded ends
// may still move by a step or two between font builds.
constexpr int kChannelTolerance = 2;

const std::filesystem::path kListeningImage =
    std::filesystem::path(vesk_testing::source_dir()) / "main/tests/fixtures/overlay_listening.png";

using testing::find_named;
using testing::text_of;

// What the main thread saw of the overlay, for the thread that drives the dictation.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> events;                     // "shown overlay", "hidden overlay", ...
  std::map<std::string, std::vector<std::uint32_t>> frames;  // the first frame drawn with each status text
  std::map<std::string, unsigned long> opacity;     // the panel's opacity when each text was drawn
  bool ended = false;

  void add_event(std::string event) {
    {
      std::lock_guard lock(mutex);
      events.insert(std::move(event));
    }
    changed.notify_all();
  }
  // False when the run ended first or nothing came within a generous bound.
  bool wait_for(const std::function<bool()>& done) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return done() || ended; });
    return done();
  }
};

// Each window gets a CPU presenter of its own that keeps the words it was last shown; the GPU is
// refused, as on a machine without one. The main window is made first, the overlay second.
class KeepingPresenters final : public vesk_app::PresenterFactory {
 public:
  std::expected<vesk_app::WindowPresenter, vesk_app::PresentError> create_window_presenter(
      const vesk_app::NativeWindow& window, bool gpu, std::uint8_t, const vesk_app::RateSettings&) override {
    if (gpu) return std::unexpected(vesk_app::present_error::Software{"no GPU in this test", "create"});
    shown.push_back(std::make_shared<vesk_app::presenter_fakes::ShownFrames>());
    return vesk_app::CpuPresenterUnsized{vesk_app::presenter_fakes::cpu_presenter(
        window, shown.back(), vesk_app::WindowGeometry{1.0, 60.0, kWidth, kHeight, true})};
  }
  std::vector<std::shared_ptr<vesk_app::presenter_fakes::ShownFrames>> shown;
};

// The overlay's window holds the root its factory made; the main window gets an empty tree.
class OverlayPorts final : public vesk_app::BuiltInLoopPorts {
 public:
  OverlayPorts(murmel_app::UiHandle handle, Seen& seen, KeepingPresenters& presenters, Display* reader)
      : handle_(std::move(handle)), seen_(seen), presenters_(presenters), reader_(reader) {}

  void window_event(vesk_app::WindowedLoop& loop, std::size_t index, const vesk_app::WindowEvent& event,
                    vesk_app::ShellEventLoop& event_loop) override {
    HostWindow& window = loop.app.windows.at(index);
    const bool overlay = window.spec.name == "overlay";
    if (!overlay && !window.product_root.mounted && !window.product_root.root_element) {
      vesk_app::loop_testing::mount_empty_tree(window.product_root);
    }
    BuiltInLoopPorts::window_event(loop, index, event, event_loop);
    if (overlay && std::holds_alternative<vesk_app::window_event::RedrawRequested>(event)) note_frame(window);
  }

 private:
  void note_frame(const HostWindow& window) {
    if (presenters_.shown.size() < 2 || presenters_.shown[1]->last.empty()) return;
    const auto& tree = window.product_root.ui_host.root_element;
    const vesk_ui::Element* text = tree ? find_named(*tree, "indicator.text") : nullptr;
    if (text == nullptr || !window.native_window) return;
    const std::string status = text_of(*text);
    const std::vector<long> opacity = vesk_app::longs_of(reader_, window.native_window->id(), "_NET_WM_WINDOW_OPACITY", XA_CARDINAL);
    {
      std::lock_guard lock(seen_.mutex);
      if (seen_.frames.contains(status)) return;
      seen_.frames[status] = presenters_.shown[1]->last;
      seen_.opacity[status] = opacity.empty() ? 0UL : static_cast<unsigned long>(opacity[0]) & 0xFFFFFFFFUL;
    }
    seen_.changed.notify_all();
  }

  murmel_app::UiHandle handle_;
  Seen& seen_;
  KeepingPresenters& presenters_;
  Display* reader_;
};

std::vector<std::uint8_t> rgba_of(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(words.size() * 4);
  for (const std::uint32_t word : words) {
    rgba.push_back(static_cast<std::uint8_t>(word >> 16));
    rgba.push_back(static_cast<std::uint8_t>(word >> 8));
    rgba.push_back(static_cast<std::uint8_t>(word));
    rgba.push_back(255);
  }
  return rgba;
}

TEST_F(X11Shell, ADictationShowsTheOverlayPanelAndItsListeningFrameMatchesTheStoredImage) {
  Seen seen;
  auto [sender, receiver] = murmel_app::service_inbox();
  murmel_app::UiHandle handle{sender, std::make_shared<state::SharedUiState>(), {}, {}, {}};
  const vesk_app::AppEventSink sink = vesk_app::new_app_event_sink();
  const auto handle_event = std::make_shared<const std::function<void(const vesk_app::AppEvent&)>>(
      [&seen](const vesk_app::AppEvent& event) {
        std::visit(
            [&seen](const auto& kind) {
              using Kind = std::decay_t<decltype(kind)>;
              if constexpr (std::is_same_v<Kind, vesk_app::WindowShown>) seen.add_event("shown " + kind.window);
              if constexpr (std::is_same_v<Kind, vesk_app::WindowHidden>) seen.add_event("hidden " + kind.window);
            },
            event.kind);
      });
  const state::UiState first;
  vesk_app::LaunchSpec spec = application_launch_spec({&first, false, sink, handle_event, handle});
  vesk_app::ProductRoot root = vesk_app::product_root_new("murmel");
  vesk_app::WindowLaunch launch = vesk_app::window_launch_from(spec);
  launch.tray.reset();
  launch.menu_bar.reset();
  root.launch = std::make_shared<const vesk_app::WindowLaunch>(std::move(launch));

  vesk_app::X11DisplayPlatform platform(xvfb_->display());
  auto presenters = std::make_shared<KeepingPresenters>();
  auto ports = std::make_shared<OverlayPorts>(handle, seen, *presenters, injector_);
  auto host = std::make_shared<vesk_app::WindowedHost>();
  host->platform = &platform;
  host->presenters = presenters;
  host->ports = ports;
  host->styling = vesk_app::x11_window_styling();
  host->arguments = std::vector<std::string>{"/usr/bin/murmel"};
  vesk_app::install_windowed_host(host);

  SinkHostControl control(sink);
  const auto drawn = [&seen](const std::string& text) { return [&seen, text] { return seen.frames.contains(text); }; };
  const auto heard = [&seen](const std::string& event) { return [&seen, event] { return seen.events.contains(event); }; };
  std::vector<std::string> missed;
  // The dictation is already listening when the overlay's tree is built with its window, so its
  // first frame shows the pill at rest; a pill that appears later fades in over 150 ms, which
  // the overlay's own tests follow frame by frame.
  state::begin_listening(*handle.state);
  std::thread dictation([&] {
    const auto step = [&](const std::string& what, const std::function<bool()>& done) {
      if (!missed.empty()) return;
      if (!seen.wait_for(done)) missed.push_back(what);
    };
    step("shown main", heard("shown main"));
    control.show_overlay();
    step("shown overlay", heard("shown overlay"));
    step("Listening…", drawn("Listening…"));
    state::set_overlay_finishing(*handle.state);
    step("Finishing…", drawn("Finishing…"));
    state::set_overlay_result(*handle.state, state::OverlayPhase::Inserted, std::nullopt);
    step("Inserted", drawn("Inserted"));
    state::hide_overlay_phase(*handle.state);
    control.hide_overlay();
    step("hidden overlay", heard("hidden overlay"));
    vesk_app::event_sink_post(sink, vesk_app::WindowCommand{vesk_app::Exit{}});
  });
  vesk_app::AppConfig config = vesk_app::AppConfig::default_config();
  config.show_in_dock = false;
  const auto result = vesk_app::run_app_entry(std::move(root), config);
  {
    std::lock_guard lock(seen.mutex);
    seen.ended = true;
  }
  seen.changed.notify_all();
  dictation.join();
  vesk_app::install_windowed_host(nullptr);

  ASSERT_TRUE(result.has_value()) << vesk_app::run_error_text(result.error());
  EXPECT_EQ(missed, std::vector<std::string>{});
  // Shown at full opacity for every phase until the hide.
  for (const char* text : {"Listening…", "Finishing…", "Inserted"}) {
    EXPECT_EQ(seen.opacity[text], 0xFFFFFFFFUL) << text;
  }

  ASSERT_TRUE(seen.frames.contains("Listening…"));
  const std::vector<std::uint8_t> listening = rgba_of(seen.frames["Listening…"]);
  ASSERT_EQ(listening.size(), std::size_t{kWidth} * kHeight * 4);
  if (std::getenv("MURMEL_WRITE_FIXTURES") != nullptr) {
    auto png = vesk_app::encode_rgba8_png(listening, kWidth, kHeight);
    ASSERT_TRUE(png.has_value()) << png.error();
    ASSERT_TRUE(vesk_app::write_file_replacing(kListeningImage, *png).has_value());
  }
  const std::optional<vesk_app::testing::DecodedPng> stored = vesk_app::testing::decode_png_file(kListeningImage);
  ASSERT_TRUE(stored.has_value()) << kListeningImage;
  ASSERT_EQ(stored->width, kWidth);
  ASSERT_EQ(stored->height, kHeight);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < listening.size(); ++i) {
    if (std::abs(int{listening[i]} - int{stored->pixels[i]}) > kChannelTolerance) ++differing;
  }
  EXPECT_EQ(differing, 0U);
}

}  // namespace
}  // namespace murmel_main
