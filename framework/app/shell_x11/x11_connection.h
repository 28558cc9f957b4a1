#pragma once
// The shell's X connection and what its windows and loop share: atoms, the scale, the keymap
// state and the screens (RandR monitors, the window manager's work area and the mode rates).
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/shell/shell.h"

typedef struct _XDisplay Display;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace vesk_app::x11_shell {

class X11InputMethod;

struct MonitorInfo {
  ShellScreen screen;
  bool primary = false;
  // The RandR output's current mode rate, none when unknown.
  std::optional<std::uint32_t> millihertz;
};

class X11Connection {
 public:
  static std::expected<std::unique_ptr<X11Connection>, std::string> open(const std::string& display_name);
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;
  ~X11Connection();

  Display* display() const { return display_; }
  // True once the server has gone away (a logout, a crash, a dropped forwarding): from then on
  // nothing is asked of it, as every call would only fail, and some would crash inside Xlib.
  bool lost() const { return lost_.load(std::memory_order_relaxed); }
  // The display as Xlib named it at the start (":1"), for messages about it.
  const std::string& display_name() const { return display_name_; }
  std::uint64_t root() const { return root_; }
  unsigned long atom(const char* name) const;
  double scale() const { return scale_; }
  // Re-reads `Xft.dpi` from the resource database on the root window.
  void refresh_scale();
  xkb_state* keyboard_state() const { return state_; }
  std::vector<MonitorInfo> monitors() const;
  std::optional<MonitorInfo> monitor_at(PixelPoint point) const;
  // The monitor under the window's centre; none when it is on none or no longer exists.
  std::optional<MonitorInfo> monitor_of_window(std::uint64_t window) const;
  std::uint64_t focus() const;
  // Always there; its method is absent while no input method runs.
  X11InputMethod& input_method() const { return *input_method_; }
  // The XInput extension's opcode when the server has smooth scrolling (XInput 2.1 or newer);
  // the windows' pointer input then comes through it.
  std::optional<int> xinput_opcode() const { return xinput_opcode_; }
  // XInput 2.2 or newer: touches.
  bool xinput_touches() const { return xinput_touches_; }
  ActivationPolicy policy = ActivationPolicy::Regular;

 private:
  X11Connection() = default;
  void query_xinput();
  Display* display_ = nullptr;
  std::atomic<bool> lost_{false};
  std::string display_name_;
  std::uint64_t root_ = 0;
  double scale_ = 1.0;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  std::unique_ptr<X11InputMethod> input_method_;
  std::optional<int> xinput_opcode_;
  bool xinput_touches_ = false;
};

// The scale of an `Xft.dpi` value: dpi / 96, 1.0 when absent or not positive.
double scale_of_dpi(std::optional<double> dpi);
// A monitor's visible frame: its rectangle intersected with the work area when one is set.
PixelRect visible_frame_of(PixelRect monitor, std::optional<PixelRect> work_area);

}  // namespace vesk_app::x11_shell
