#pragma once
// The in-process shell the host's logic tests run on: scripted events, every native call recorded
// in order, windows whose size, scale, focus and display a test sets, scriptable screens and
// display rates, and a main thread of its own for the main-queue tests. Unlike the X11 platform,
// which is one per process, each fake platform object keeps its own once-only loop flag, so every
// test can run a loop.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/shell/shell.h"

namespace vesk_app {

// What the fake loop and its windows share: the request log and the display rates.
struct FakeShellState {
  std::mutex mutex;
  std::vector<std::string> requests;
  std::map<std::uint64_t, std::uint32_t> display_millihertz;
  void record(std::string request);
};

class FakeShellWindow final : public ShellWindow {
 public:
  FakeShellWindow(std::shared_ptr<FakeShellState> state, ShellWindowId id, WindowRequest request);

  ShellWindowId id() const override { return id_; }
  std::uint64_t raw_handle() const override { return id_; }
  void request_redraw() override;
  void set_visible(bool visible) override;
  void set_ime_allowed(bool allowed) override;
  void set_ime_cursor_area(PixelRect area) override;
  PointSize content_size_points() const override;
  double scale_factor() const override;
  PixelPoint outer_position() const override;
  void set_outer_position(PixelPoint position) override;
  PixelSize inner_size() const override;
  void set_content_size(PointSize size) override;
  bool set_opacity(float alpha) override;
  void order_front(bool activate) override;
  void order_out() override;
  bool is_visible() const override;
  bool is_key() const override;
  bool is_miniaturised() const override;
  std::optional<std::uint64_t> display_id() const override;
  std::optional<std::uint32_t> refresh_rate_millihertz(std::uint64_t display) const override;

  // What a test scripts.
  void set_content_size_points(PointSize size);
  void set_scale(double scale);
  void set_key(bool key);
  void set_miniaturised(bool miniaturised);
  // None: the window's screen is gone.
  void set_display(std::optional<std::uint64_t> display);

  const WindowRequest& request() const { return request_; }
  float opacity() const;
  bool ime_allowed() const;

 private:
  std::shared_ptr<FakeShellState> state_;
  ShellWindowId id_;
  WindowRequest request_;
  mutable std::mutex mutex_;
  PointSize content_points_;
  double scale_ = 1.0;
  PixelPoint position_;
  bool visible_;
  bool key_ = false;
  bool miniaturised_ = false;
  bool ime_allowed_ = false;
  float opacity_ = 1.0F;
  std::optional<std::uint64_t> display_ = 1;
};

class FakeEventLoop final : public ShellEventLoop {
 public:
  FakeEventLoop();
  ~FakeEventLoop() override;

  std::shared_ptr<LoopProxy> proxy() override;
  MainQueue& main_queue() override { return main_queue_; }
  // Delivers NewEvents, the scripted events and any wake-up, then AboutToWait, then waits as the
  // control flow says; LoopExiting last.
  std::expected<void, std::string> run(ShellHandler handler) override;
  void set_control_flow(ControlFlow flow) override;
  // Also callable from any thread (tests end a loop on its own thread with it).
  void exit() override;
  std::expected<std::shared_ptr<ShellWindow>, std::string> create_window(const WindowRequest& request) override;
  std::vector<ShellScreen> screens() override;
  // Both the first scripted screen.
  std::optional<ShellScreen> main_screen() override;
  std::optional<ShellScreen> primary_screen() override;
  std::optional<PixelPoint> pointer_location() override;
  void set_activation_policy(ActivationPolicy policy) override;
  ActivationPolicy activation_policy() const override;
  std::unique_ptr<FnKeyMonitorRegistration> add_fn_key_monitor(FnKeyHandler handler) override;

  // On the loop's thread: the Fn key goes down or up, as the installed monitors hear it.
  void press_fn(bool pressed) const { fn_monitors_.notify(pressed); }
  bool has_fn_monitor() const { return !fn_monitors_.empty(); }

  // From any thread: the event arrives in the loop's next iteration.
  void script(ShellEvent event);
  std::vector<std::string> requests() const;
  std::vector<std::shared_ptr<FakeShellWindow>> windows() const;
  void set_screens(std::vector<ShellScreen> screens);
  void set_pointer(std::optional<PixelPoint> pointer);
  void set_display_rate(std::uint64_t display, std::optional<std::uint32_t> millihertz);
  // How many wake-ups the loop reported.
  std::uint64_t wake_ups() const;

  // Runs the loop on a thread of its own, which becomes the main thread; `join_main_thread`
  // waits for it (after `exit`).
  void start_main_thread(ShellHandler handler);
  void join_main_thread();
  // Waits until the loop runs (its main queue serves other threads).
  void wait_until_running();

 private:
  friend class FakeLoopProxy;
  void wake();

  std::shared_ptr<FakeShellState> state_ = std::make_shared<FakeShellState>();
  MainQueue main_queue_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ShellEvent> scripted_;
  bool woken_ = false;
  bool exit_ = false;
  bool running_ = false;
  std::uint64_t wake_ups_ = 0;
  ControlFlow flow_ = ControlFlow::wait();
  std::vector<std::shared_ptr<FakeShellWindow>> windows_;
  std::vector<ShellScreen> screens_;
  std::optional<PixelPoint> pointer_;
  ActivationPolicy policy_ = ActivationPolicy::Regular;
  FnKeyMonitors fn_monitors_;
  ShellWindowId next_id_ = 1;
  std::shared_ptr<LoopProxy> proxy_;
  std::thread main_thread_;
};

class FakeShellPlatform final : public ShellPlatform {
 public:
  std::expected<std::unique_ptr<ShellEventLoop>, std::string> create_event_loop() override;

 private:
  std::atomic<bool> loop_created_{false};
};

}  // namespace vesk_app
