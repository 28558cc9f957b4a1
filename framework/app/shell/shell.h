#pragma once
// The window and event-loop shell: one platform object, which creates the event loop once; the
// loop runs one handler and creates windows on request. The X11 shell (shell_x11/) and the
// in-process fake (fake_shell.h) implement it.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/shell/fn_key_monitors.h"
#include "framework/app/shell/main_queue.h"
#include "framework/app/shell/shell_events.h"

namespace vesk_app {

struct PixelPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PixelPoint&) const = default;
};
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PixelSize&) const = default;
};
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PixelRect&) const = default;
};
struct PointSize {
  double width = 0.0;
  double height = 0.0;
  bool operator==(const PointSize&) const = default;
};

enum class WindowLevel : std::uint8_t { Normal, AlwaysOnTop };

// What a window request carries; the defaults are the shell's.
struct WindowRequest {
  std::string title;
  // Logical points.
  PointSize inner_size{800.0, 600.0};
  bool visible = true;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  // Focused when shown.
  bool active = true;
  WindowLevel level = WindowLevel::Normal;
  bool operator==(const WindowRequest&) const = default;
};

// The attribute sets of the host's ordinary and overlay windows, sized in points.
WindowRequest ordinary_window_request(std::string title, PointSize size, bool resizable, bool transparent);
WindowRequest overlay_window_request(std::string title, PointSize size);

// One native window. Calls are made on the loop's main thread (the main-queue rule brings other
// threads there).
class ShellWindow {
 public:
  virtual ~ShellWindow() = default;
  virtual ShellWindowId id() const = 0;
  // The native handle for a GPU surface (the X window id on X11).
  virtual std::uint64_t raw_handle() const = 0;
  virtual void request_redraw() = 0;
  virtual void set_visible(bool visible) = 0;
  virtual void set_ime_allowed(bool allowed) = 0;
  virtual void set_ime_cursor_area(PixelRect area) = 0;
  virtual PointSize content_size_points() const = 0;
  // As the platform reports it; `backing_scale` cleans it.
  virtual double scale_factor() const = 0;
  virtual PixelPoint outer_position() const = 0;
  virtual void set_outer_position(PixelPoint position) = 0;
  virtual PixelSize inner_size() const = 0;
  // Logical points, converted with the window's scale as a window request's size is.
  virtual void set_content_size(PointSize size) = 0;
  // False when the platform cannot make the window translucent.
  virtual bool set_opacity(float alpha) = 0;
  virtual void order_front(bool activate) = 0;
  virtual void order_out() = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_key() const = 0;
  virtual bool is_miniaturised() const = 0;
  // The display the window is on, none when it has none.
  virtual std::optional<std::uint64_t> display_id() const = 0;
  // The display's refresh rate in millihertz, none when unknown.
  virtual std::optional<std::uint32_t> refresh_rate_millihertz(std::uint64_t display) const = 0;
};

struct ShellScreen {
  std::uint64_t display_id = 0;
  PixelRect frame;
  // The frame less what panels and docks take.
  PixelRect visible_frame;
  bool operator==(const ShellScreen&) const = default;
};

// Regular shows the application in the task bar; accessory keeps its ordinary windows out of it.
enum class ActivationPolicy : std::uint8_t { Regular, Accessory };

// Wakes the loop from any thread: the loop reports a `shell_event::WakeUp`.
class LoopProxy {
 public:
  virtual ~LoopProxy() = default;
  virtual void wake() = 0;
};

class ShellEventLoop;
using ShellHandler = std::function<void(const ShellEvent&, ShellEventLoop&)>;

class ShellEventLoop {
 public:
  virtual ~ShellEventLoop() = default;
  virtual std::shared_ptr<LoopProxy> proxy() = 0;
  // The queue that runs operations of other threads on this loop's thread (the creating thread
  // until `run` starts, then the running one).
  virtual MainQueue& main_queue() = 0;
  // Runs until `exit` is called from the handler; the calling thread becomes the main thread.
  virtual std::expected<void, std::string> run(ShellHandler handler) = 0;
  virtual void set_control_flow(ControlFlow flow) = 0;
  virtual void exit() = 0;
  virtual std::expected<std::shared_ptr<ShellWindow>, std::string> create_window(const WindowRequest& request) = 0;
  virtual std::vector<ShellScreen> screens() = 0;
  // The screen of the window that holds the input focus; the primary screen while none does.
  virtual std::optional<ShellScreen> main_screen() = 0;
  // The system's primary screen (RandR's primary monitor on X11), else the first one.
  virtual std::optional<ShellScreen> primary_screen() = 0;
  virtual std::optional<PixelPoint> pointer_location() = 0;
  virtual void set_activation_policy(ActivationPolicy policy) = 0;
  virtual ActivationPolicy activation_policy() const = 0;
  // Fn goes to the monitors installed here, never to a window as a key of its own.
  virtual std::unique_ptr<FnKeyMonitorRegistration> add_fn_key_monitor(FnKeyHandler handler) = 0;
};

// The text of a second event-loop creation.
inline constexpr std::string_view kEventLoopExists = "the event loop can only be created once per process";

class ShellPlatform {
 public:
  virtual ~ShellPlatform() = default;
  // Once per platform object (the X11 one is one per process); a second call fails.
  virtual std::expected<std::unique_ptr<ShellEventLoop>, std::string> create_event_loop() = 0;
};

}  // namespace vesk_app
