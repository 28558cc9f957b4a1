#pragma once
// A windowed loop on the fake shell and a manual clock, with the host's other parts replaced by a
// recorder: presenters that a test can make fail, host services that a test marks busy, and every
// call and application event written down in order.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "framework/app/menus/recording_menu_library.h"
#include "framework/app/present/tests/presenter_fakes.h"
#include "framework/app/shell/fake_shell.h"
#include "framework/app/window_loop/loop_handler.h"
#include "framework/app/window_loop/window_launch.h"
#include "framework/app/window_loop/windowed_start.h"
#include "framework/base/clock.h"

namespace vesk_app::loop_testing {

class RecordingPorts final : public LoopPorts {
 public:
  std::expected<void, std::string> dispatch_lifecycle(HostWindow& window, std::uint8_t kind) override {
    calls.push_back(fmt::format("lifecycle {} {}", window.name, kind));
    return std::unexpected(std::string("dispatch errors are dropped"));
  }
  void install_key_monitor(AppLoop&, ShellEventLoop&) override { calls.emplace_back("key monitor"); }
  std::expected<void, std::string> deliver_fn_transitions(AppLoop&, MainQueue&) override { return {}; }
  bool has_timers(const HostWindow& window) override { return with_timers.contains(window.name); }
  void window_event(WindowedLoop&, std::size_t index, const WindowEvent&, ShellEventLoop&) override {
    calls.push_back(fmt::format("window event {}", index));
  }

  std::vector<std::string> calls;
  std::set<std::string> with_timers;
};

// The presenter tests' scripted factory, writing each creation down with the window's title and
// failing both presenters of the windows a test names.
class NamedPresenterFactory final : public PresenterFactory {
 public:
  explicit NamedPresenterFactory(std::shared_ptr<RecordingPorts> log) : log_(std::move(log)) {}
  std::expected<WindowPresenter, PresentError> create_window_presenter(const NativeWindow& window, bool gpu,
                                                                       std::uint8_t mode,
                                                                       const RateSettings& settings) override {
    const auto* fake = dynamic_cast<const FakeShellWindow*>(window.get());
    const std::string title = fake != nullptr ? fake->request().title : std::string();
    if (gpu) log_->calls.push_back("presenter " + title);
    if (failing.contains(title)) return std::unexpected(present_error::Software{"no presenter for " + title, "create"});
    return scripted.create_window_presenter(window, gpu, mode, settings);
  }
  std::set<std::string> failing;

 private:
  std::shared_ptr<RecordingPorts> log_;
  presenter_fakes::ScriptedPresenterFactory scripted;
};

// Counts the wake-ups asked of the loop through its proxy.
class CountingProxy final : public LoopProxy {
 public:
  explicit CountingProxy(std::shared_ptr<LoopProxy> inner) : inner_(std::move(inner)) {}
  void wake() override {
    ++wakes;
    inner_->wake();
  }
  std::atomic<int> wakes{0};

 private:
  std::shared_ptr<LoopProxy> inner_;
};

// The fake loop, with the control flow and the exits the loop asked for written down.
class RecordingEventLoop final : public ShellEventLoop {
 public:
  std::shared_ptr<LoopProxy> proxy() override { return counting; }
  MainQueue& main_queue() override { return inner.main_queue(); }
  std::expected<void, std::string> run(ShellHandler handler) override { return inner.run(std::move(handler)); }
  void set_control_flow(ControlFlow flow) override {
    this->flow = flow;
    inner.set_control_flow(flow);
  }
  void exit() override {
    ++exits;
    inner.exit();
  }
  std::expected<std::shared_ptr<ShellWindow>, std::string> create_window(const WindowRequest& request) override {
    return inner.create_window(request);
  }
  std::vector<ShellScreen> screens() override { return inner.screens(); }
  std::optional<ShellScreen> main_screen() override { return inner.main_screen(); }
  std::optional<ShellScreen> primary_screen() override { return inner.primary_screen(); }
  std::optional<PixelPoint> pointer_location() override { return inner.pointer_location(); }
  void set_activation_policy(ActivationPolicy policy) override { inner.set_activation_policy(policy); }
  ActivationPolicy activation_policy() const override { return inner.activation_policy(); }
  std::unique_ptr<FnKeyMonitorRegistration> add_fn_key_monitor(FnKeyHandler handler) override {
    return inner.add_fn_key_monitor(std::move(handler));
  }

  std::size_t redraws() const {
    std::size_t count = 0;
    for (const std::string& request : inner.requests()) count += request.starts_with("request_redraw") ? 1 : 0;
    return count;
  }

  FakeEventLoop inner;
  std::shared_ptr<CountingProxy> counting = std::make_shared<CountingProxy>(inner.proxy());
  std::optional<ControlFlow> flow;
  int exits = 0;
};

// Makes recording loops, once per platform object; the test keeps a view of the last one.
class RecordingPlatform final : public ShellPlatform {
 public:
  std::expected<std::unique_ptr<ShellEventLoop>, std::string> create_event_loop() override {
    if (created_) return std::unexpected(std::string(kEventLoopExists));
    created_ = true;
    auto loop = std::make_unique<RecordingEventLoop>();
    last = loop.get();
    proxy = loop->counting;
    return loop;
  }
  RecordingEventLoop* last = nullptr;
  std::shared_ptr<CountingProxy> proxy;

 private:
  bool created_ = false;
};

// How often `item` was written down in a call or event list.
inline std::size_t count_of(const std::vector<std::string>& list, std::string_view item) {
  return static_cast<std::size_t>(std::count(list.begin(), list.end(), item));
}

inline std::string event_text(const AppEvent& event) {
  return std::visit(
      [](const auto& kind) -> std::string {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, WindowShown>) return "shown " + kind.window;
        if constexpr (std::is_same_v<Kind, WindowHidden>) return "hidden " + kind.window;
        if constexpr (std::is_same_v<Kind, QuitRequested>) return "quit requested";
        if constexpr (std::is_same_v<Kind, WindowCloseRequested>) return "close requested " + kind.window;
        if constexpr (std::is_same_v<Kind, WindowClosed>) return "closed " + kind.window;
        if constexpr (std::is_same_v<Kind, MenuActionChosen>) return "menu " + kind.action->printed;
        if constexpr (std::is_same_v<Kind, TrayNotice>) {
          if (const auto* failed = std::get_if<TrayFailed>(&kind.kind)) return "tray failed: " + failed->message;
          if (const auto* click = std::get_if<TrayClicked>(&kind.kind)) return fmt::format("tray click {}", click->button);
          return "tray double click";
        }
        return "other";
      },
      event.kind);
}

inline WindowSpec window_spec(std::string name, bool visible = true, std::optional<bool> overlay = std::nullopt) {
  WindowSpec spec;
  spec.name = std::move(name);
  spec.title = spec.name;
  spec.width = 320;
  spec.height = 200;
  spec.visible_at_start = visible;
  spec.overlay = overlay;
  return spec;
}

struct LoopFixture {
  explicit LoopFixture(std::vector<WindowSpec> windows = {}, std::optional<TraySpec> tray = std::nullopt,
                       std::optional<std::vector<MenuSpec>> menu_bar = std::nullopt) {
    WindowLaunch launch;
    launch.windows = std::move(windows);
    launch.tray = std::move(tray);
    launch.menu_bar = std::move(menu_bar);
    launch.lifecycle_hooks = {hook};
    launch.event_handler = DesktopEventHandler{
        std::make_shared<const std::function<void(const AppEvent&)>>([this](const AppEvent& event) {
          if (const auto* quit = std::get_if<QuitRequested>(&event.kind)) quit->reply->store(veto_quit ? 1 : 0);
          if (const auto* close = std::get_if<WindowCloseRequested>(&event.kind)) close->reply->store(close_reply);
          events.push_back(event_text(event));
        }),
        "app"};
    ProductRoot root = product_root_new("app");
    root.launch = std::make_shared<const WindowLaunch>(std::move(launch));
    host.clock = clock;
    host.ports = ports;
    host.presenters = presenters;
    host.menu_library = menus;
    host.posted_strings = &posted;
    auto built = build_windowed_loop(std::move(root), AppConfig::default_config(), host);
    if (!built) throw std::runtime_error(run_error_text(built.error()));
    loop.emplace(std::move(*built));
    loop->app.proxy = shell.proxy();
  }

  // The process-wide mailbox must not keep a registration that wakes this fixture's loop.
  ~LoopFixture() {
    if (loop) finish_run(*loop);
  }
  LoopFixture(const LoopFixture&) = delete;
  LoopFixture& operator=(const LoopFixture&) = delete;

  void handle(const ShellEvent& event) { handle_host_event(*loop, event, shell); }
  AppLoop& app() { return loop->app; }
  HostWindow& window(std::size_t index) { return loop->app.windows.at(index); }
  void post(WindowCommand command) { event_sink_post(loop->app.command_queue, std::move(command)); }

  struct CountingHook final : LifecycleHook {
    void first_frame() override {}
    void user_activity() override {}
    void suspended() override { ++suspensions; }
    void drawable_windows_changed(std::uint64_t count) override { counts.push_back(count); }
    int suspensions = 0;
    std::vector<std::uint64_t> counts;
  };

  std::shared_ptr<vesk::ManualClock> clock = std::make_shared<vesk::ManualClock>();
  std::shared_ptr<RecordingPorts> ports = std::make_shared<RecordingPorts>();
  std::shared_ptr<NamedPresenterFactory> presenters = std::make_shared<NamedPresenterFactory>(ports);
  std::shared_ptr<RecordingMenuLibrary> menus = std::make_shared<RecordingMenuLibrary>();
  std::shared_ptr<CountingHook> hook = std::make_shared<CountingHook>();
  PostedStringQueue posted;
  WindowedHost host;
  RecordingEventLoop shell;
  std::vector<std::string> events;
  bool veto_quit = false;
  // The application's answer to a close request: 0 close, 1 hide, anything else keep.
  std::uint8_t close_reply = 0;
  std::optional<WindowedLoop> loop;
};

}  // namespace vesk_app::loop_testing
