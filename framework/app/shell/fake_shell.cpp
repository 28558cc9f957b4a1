/*
 * Runs a shell event loop and its windows in memory, so that tests can drive an application
 * without a real window system. A test queues events with script, the loop hands them to the
 * handler, and most calls the application makes are written as text lines into a state that the
 * loop shares with its windows. Window and loop values sit behind their own mutex and the request
 * log behind another, and no method here holds two of them at once. The loop runs either on the
 * caller's thread through run or on a thread of its own through start_main_thread, and in both
 * cases it goes on until exit is called.
 */
#include "framework/app/shell/fake_shell.h"

#include "framework/app/shell/window_queries.h"

#include <fmt/format.h>

#include <chrono>

namespace vesk_app {

// Takes the log's own lock, so callers record before or after they hold theirs, not during.
void FakeShellState::record(std::string request) {
  std::lock_guard lock(mutex);
  requests.push_back(std::move(request));
}

// The size and visibility are read from request_, as the parameter has been moved from by then.
// Members are initialised in the order the class declares them, so request_ has to be declared
// before both.
FakeShellWindow::FakeShellWindow(std::shared_ptr<FakeShellState> state, ShellWindowId id, WindowRequest request)
    : state_(std::move(state)),
      id_(id),
      request_(std::move(request)),
      content_points_(request_.inner_size),
      visible_(request_.visible) {}

// Only logged. No redraw event follows by itself, so a test that wants one has to script it.
void FakeShellWindow::request_redraw() { state_->record(fmt::format("request_redraw {}", id_)); }

void FakeShellWindow::set_visible(bool visible) {
  state_->record(fmt::format("set_visible {} {}", id_, visible));
  std::lock_guard lock(mutex_);
  visible_ = visible;
}

void FakeShellWindow::set_ime_allowed(bool allowed) {
  state_->record(fmt::format("set_ime_allowed {} {}", id_, allowed));
  std::lock_guard lock(mutex_);
  ime_allowed_ = allowed;
}

void FakeShellWindow::set_ime_cursor_area(PixelRect area) {
  state_->record(fmt::format("set_ime_cursor_area {} {} {} {} {}", id_, area.x, area.y, area.width, area.height));
}

PointSize FakeShellWindow::content_size_points() const {
  std::lock_guard lock(mutex_);
  return content_points_;
}

double FakeShellWindow::scale_factor() const {
  std::lock_guard lock(mutex_);
  return scale_;
}

PixelPoint FakeShellWindow::outer_position() const {
  std::lock_guard lock(mutex_);
  return position_;
}

void FakeShellWindow::set_outer_position(PixelPoint position) {
  state_->record(fmt::format("set_outer_position {} {} {}", id_, position.x, position.y));
  std::lock_guard lock(mutex_);
  position_ = position;
}

// Pixels are derived from points on each call, so a change of scale shows at once. With a cleaned
// scale of 1.5, 400 by 300 points give 600 by 450 pixels. scale_factor, by contrast, returns the
// stored value as it was set.
PixelSize FakeShellWindow::inner_size() const {
  std::lock_guard lock(mutex_);
  const double scale = clean_scale(scale_);
  return {round_to_u32(content_points_.width * scale), round_to_u32(content_points_.height * scale)};
}

void FakeShellWindow::set_content_size(PointSize size) {
  state_->record(fmt::format("set_content_size {} {} {}", id_, size.width, size.height));
  // Called without holding mutex_, because the setter locks it itself.
  set_content_size_points(size);
}

// Stores the value as given, without clamping, and reports success each time.
bool FakeShellWindow::set_opacity(float alpha) {
  state_->record(fmt::format("set_opacity {} {}", id_, alpha));
  std::lock_guard lock(mutex_);
  opacity_ = alpha;
  return true;
}

void FakeShellWindow::order_front(bool activate) {
  state_->record(fmt::format("order_front {} {}", id_, activate));
  std::lock_guard lock(mutex_);
  visible_ = true;
  // Without activation the key state stays as it was: a window that was already key remains so.
  if (activate) key_ = true;
}

void FakeShellWindow::order_out() {
  state_->record(fmt::format("order_out {}", id_));
  std::lock_guard lock(mutex_);
  visible_ = false;
  // A window taken off screen cannot stay the key window, so both flags drop together.
  key_ = false;
}

bool FakeShellWindow::is_visible() const {
  std::lock_guard lock(mutex_);
  return visible_;
}

bool FakeShellWindow::is_key() const {
  std::lock_guard lock(mutex_);
  return key_;
}

bool FakeShellWindow::is_miniaturised() const {
  std::lock_guard lock(mutex_);
  return miniaturised_;
}

std::optional<std::uint64_t> FakeShellWindow::display_id() const {
  std::lock_guard lock(mutex_);
  return display_;
}

// Rates belong to the shared state rather than to a window, so set_display_rate on the loop
// changes the answer for all of its windows. A display without an entry gives nullopt.
std::optional<std::uint32_t> FakeShellWindow::refresh_rate_millihertz(std::uint64_t display) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->display_millihertz.find(display);
  if (found == state_->display_millihertz.end()) return std::nullopt;
  return found->second;
}

// Changes the size without logging a request, as when the system or the user resizes the window.
// The setters below work the same way, and none of them queues an event.
void FakeShellWindow::set_content_size_points(PointSize size) {
  std::lock_guard lock(mutex_);
  content_points_ = size;
}

void FakeShellWindow::set_scale(double scale) {
  std::lock_guard lock(mutex_);
  scale_ = scale;
}

void FakeShellWindow::set_key(bool key) {
  std::lock_guard lock(mutex_);
  key_ = key;
}

void FakeShellWindow::set_miniaturised(bool miniaturised) {
  std::lock_guard lock(mutex_);
  miniaturised_ = miniaturised;
}

void FakeShellWindow::set_display(std::optional<std::uint64_t> display) {
  std::lock_guard lock(mutex_);
  display_ = display;
}

float FakeShellWindow::opacity() const {
  std::lock_guard lock(mutex_);
  return opacity_;
}

bool FakeShellWindow::ime_allowed() const {
  std::lock_guard lock(mutex_);
  return ime_allowed_;
}

// Holds a plain reference to the loop, so wake may be called only while the loop is alive, even
// though the proxy itself is shared.
class FakeLoopProxy final : public LoopProxy {
 public:
  explicit FakeLoopProxy(FakeEventLoop& loop) : loop_(loop) {}
  void wake() override { loop_.wake(); }

 private:
  FakeEventLoop& loop_;
};

// The proxy is handed a loop still under construction, which works because it only stores the
// reference.
FakeEventLoop::FakeEventLoop() : proxy_(std::make_shared<FakeLoopProxy>(*this)) {
  // As a real loop, made on the thread that will run it; `start_main_thread` moves that to its own.
  main_queue_.mark_main_thread();
}

FakeEventLoop::~FakeEventLoop() {
  // Applies only to a loop with its own thread. The exit has to come first, or the join would wait
  // for a loop that never ends, and destroying a thread that is still joinable would terminate the
  // program.
  if (main_thread_.joinable()) {
    exit();
    main_thread_.join();
  }
}

std::shared_ptr<LoopProxy> FakeEventLoop::proxy() { return proxy_; }

// Every notify happens under the lock: a waker on another thread may be the last to touch the loop, which its
// owner ends as soon as it sees the change, so the condition must not be signalled after the lock is given back.
void FakeEventLoop::wake() {
  std::lock_guard lock(mutex_);
  // A flag, not a count: several wakes before the next turn lead to a single WakeUp event.
  woken_ = true;
  changed_.notify_all();
}

// One turn sends NewEvents, the scripted events, WakeUp if woken, and AboutToWait, then sleeps as
// the control flow says. LoopExiting is sent once, after the last turn.
std::expected<void, std::string> FakeEventLoop::run(ShellHandler handler) {
  // Serving begins before running_ is set, so a thread released by wait_until_running finds the
  // queue already in use.
  main_queue_.begin_serving([this] { wake(); });
  {
    std::lock_guard lock(mutex_);
    running_ = true;
    changed_.notify_all();
  }
  for (;;) {
    handler(shell_event::NewEvents{}, *this);
    std::deque<ShellEvent> events;
    bool woken = false;
    {
      std::lock_guard lock(mutex_);
      // The whole script is taken under the lock and handled after it is released, because the
      // handler calls back into methods that take the same lock. Events it scripts meanwhile go to
      // the next turn.
      events.swap(scripted_);
      // Read and cleared in one step under the lock, so a wake that arrives later sets the flag
      // again and is served in the next turn.
      woken = std::exchange(woken_, false);
      if (woken) ++wake_ups_;
    }
    for (const ShellEvent& event : events) handler(event, *this);
    if (woken) {
      // The queue is drained before the handler hears of the wake-up, so the handler sees the
      // results of that work.
      main_queue_.drain();
      handler(shell_event::WakeUp{}, *this);
    }
    handler(shell_event::AboutToWait{}, *this);
    std::unique_lock lock(mutex_);
    // An exit takes effect only here, at the end of a turn. The remaining events of that turn are
    // still delivered, and an exit requested before run still allows one full turn.
    if (exit_) break;
    // Also tested before sleeping, so a wake or an event that came in while the handler ran is not
    // slept through.
    const auto ready = [this] { return exit_ || woken_ || !scripted_.empty(); };
    if (flow_.is_wait()) {
      changed_.wait(lock, ready);
    } else if (!flow_.is_poll()) {
      const ShellInstant now = shell_now();
      // A deadline already reached skips the sleep and starts the next turn at once.
      if (now < flow_.instant) {
        // The nanosecond parts are made signed because their difference can be negative. From 3 s
        // 900 ms to 5 s 100 ms this gives 2 s minus 800 ms, which is 1.2 s.
        const auto left = std::chrono::seconds(flow_.instant.seconds - now.seconds) +
                          std::chrono::nanoseconds(static_cast<std::int64_t>(flow_.instant.nanoseconds) -
                                                   static_cast<std::int64_t>(now.nanoseconds));
        changed_.wait_for(lock, left, ready);
      }
    }
    // Checked again after the sleep, so an exit that ended it does not start another turn.
    if (exit_) break;
  }
  // The lock was released on leaving the loop, so the handler may still call back, and the queue
  // is still being served while it does.
  handler(shell_event::LoopExiting{}, *this);
  main_queue_.end_serving();
  std::lock_guard lock(mutex_);
  running_ = false;
  return {};
}

void FakeEventLoop::set_control_flow(ControlFlow flow) {
  std::lock_guard lock(mutex_);
  flow_ = flow;
}

void FakeEventLoop::exit() {
  {
    std::lock_guard lock(mutex_);
    exit_ = true;
    changed_.notify_all();
  }
}

std::expected<std::shared_ptr<ShellWindow>, std::string> FakeEventLoop::create_window(const WindowRequest& request) {
  std::shared_ptr<FakeShellWindow> window;
  {
    std::lock_guard lock(mutex_);
    // The id is taken under the lock, so windows made from different threads cannot share one.
    window = std::make_shared<FakeShellWindow>(state_, next_id_++, request);
    // The loop keeps its own share, so a test can still inspect a window the application has let
    // go.
    windows_.push_back(window);
  }
  state_->record(fmt::format("create_window {} `{}` {}x{}", window->id(), request.title, request.inner_size.width,
                             request.inner_size.height));
  return window;
}

std::vector<ShellScreen> FakeEventLoop::screens() {
  state_->record("screens");
  std::lock_guard lock(mutex_);
  return screens_;
}

std::optional<ShellScreen> FakeEventLoop::main_screen() {
  state_->record("main_screen");
  std::lock_guard lock(mutex_);
  // front on an empty list would be undefined, so a setup without screens answers with nullopt.
  if (screens_.empty()) return std::nullopt;
  return screens_.front();
}

std::optional<ShellScreen> FakeEventLoop::primary_screen() {
  state_->record("primary_screen");
  std::lock_guard lock(mutex_);
  if (screens_.empty()) return std::nullopt;
  // The same screen as main_screen returns. Only the logged name tells the two calls apart.
  return screens_.front();
}

std::optional<PixelPoint> FakeEventLoop::pointer_location() {
  state_->record("pointer_location");
  std::lock_guard lock(mutex_);
  return pointer_;
}

void FakeEventLoop::set_activation_policy(ActivationPolicy policy) {
  // Any policy other than Regular is logged as accessory.
  state_->record(fmt::format("set_activation_policy {}", policy == ActivationPolicy::Regular ? "regular" : "accessory"));
  std::lock_guard lock(mutex_);
  policy_ = policy;
}

ActivationPolicy FakeEventLoop::activation_policy() const {
  std::lock_guard lock(mutex_);
  return policy_;
}

std::unique_ptr<FnKeyMonitorRegistration> FakeEventLoop::add_fn_key_monitor(FnKeyHandler handler) {
  return fn_monitors_.add(std::move(handler));
}

// May be called from any thread or from the handler. Events are delivered in the order they were
// queued, and the notify ends a sleeping loop's wait.
void FakeEventLoop::script(ShellEvent event) {
  {
    std::lock_guard lock(mutex_);
    scripted_.push_back(std::move(event));
    changed_.notify_all();
  }
}

// Returns a copy, so the log can grow while a test goes through the result.
std::vector<std::string> FakeEventLoop::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::vector<std::shared_ptr<FakeShellWindow>> FakeEventLoop::windows() const {
  std::lock_guard lock(mutex_);
  return windows_;
}

// The order matters: the first entry serves as both the main and the primary screen.
void FakeEventLoop::set_screens(std::vector<ShellScreen> screens) {
  std::lock_guard lock(mutex_);
  screens_ = std::move(screens);
}

void FakeEventLoop::set_pointer(std::optional<PixelPoint> pointer) {
  std::lock_guard lock(mutex_);
  pointer_ = pointer;
}

void FakeEventLoop::set_display_rate(std::uint64_t display, std::optional<std::uint32_t> millihertz) {
  std::lock_guard lock(state_->mutex);
  if (millihertz) {
    state_->display_millihertz[display] = *millihertz;
  } else {
    // Passing nullopt makes the rate unknown again. Erasing a display that has no entry does
    // nothing.
    state_->display_millihertz.erase(display);
  }
}

// Counts turns that found a wake pending, not calls to wake, so it can be lower than the number of
// calls.
std::uint64_t FakeEventLoop::wake_ups() const {
  std::lock_guard lock(mutex_);
  return wake_ups_;
}

// The thread must not already be running, since assigning over a joinable thread terminates the
// program. The lambda is mutable so that it can move the handler on into run.
void FakeEventLoop::start_main_thread(ShellHandler handler) {
  main_thread_ = std::thread([this, handler = std::move(handler)]() mutable { (void)run(std::move(handler)); });
}

// Does not ask the loop to stop, so it blocks until something calls exit. The destructor then has
// nothing left to join.
void FakeEventLoop::join_main_thread() {
  if (main_thread_.joinable()) main_thread_.join();
}

// Call this before anything can end the loop: running_ goes back to false when run returns, and a
// later call would keep waiting.
void FakeEventLoop::wait_until_running() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return running_; });
}

std::expected<std::unique_ptr<ShellEventLoop>, std::string> FakeShellPlatform::create_event_loop() {
  // The exchange lets only the first caller through, even with several at once. The flag is not
  // reset when the loop is destroyed, so a platform gives out one loop in its lifetime.
  if (loop_created_.exchange(true)) return std::unexpected(std::string(kEventLoopExists));
  return std::make_unique<FakeEventLoop>();
}

}  // namespace vesk_app
