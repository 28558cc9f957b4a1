#pragma once
// One X11 window of the shell.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/app/shell/shell.h"
#include "framework/app/shell_x11/x11_input_method.h"
#include "framework/app/shell_x11/x11_visual.h"

typedef struct _XDisplay Display;

namespace vesk_app::x11_shell {

class X11Connection;

// A logical size in the pixels of `scale`, at least one pixel each way.
PixelSize pixel_size_of(PointSize size, double scale);
// A window that is not resizable keeps the window manager to exactly this size.
void hold_window_size(Display* display, std::uint64_t window, PixelSize size);

class X11Window final : public ShellWindow {
 public:
  // The window keeps the connection open while a caller still holds it after the loop ends.
  X11Window(std::shared_ptr<X11Connection> connection, std::uint64_t window, WindowRequest request,
            WindowVisual visual);
  ~X11Window() override;

  ShellWindowId id() const override { return window_; }
  std::uint64_t raw_handle() const override { return window_; }
  void request_redraw() override { redraw_requested_ = true; }
  void set_visible(bool visible) override;
  // Allowing the IME gives the window an input context (reported as IME enabled) when an input
  // method runs; disallowing it drops the context (IME disabled).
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

  // The loop's side.
  bool take_redraw_request() { return redraw_requested_.exchange(false); }
  bool redraw_pending() const { return redraw_requested_; }
  // A new size cuts the window's rounded outline again.
  void note_size(PixelSize size);
  PixelSize last_size() const { return size_; }
  void note_mapped(bool mapped) { mapped_ = mapped; }
  const WindowRequest& request() const { return request_; }
  // Skip-taskbar follows the activation policy on ordinary windows.
  void apply_activation_policy(ActivationPolicy policy);
  // The window's input context while its IME is allowed and a method runs: made again once a
  // method appears, dropped when the method's server goes away.
  X11InputContext* input_context();
  void note_focus(bool focused);
  // IME events in the order they came: enabled and disabled, then the method's preedits.
  std::vector<ImeEvent> take_ime_events();
  bool ime_events_pending() const { return !ime_events_.empty(); }
  bool ime_allowed() const { return ime_allowed_; }
  PixelRect ime_cursor_area() const { return ime_area_; }
  // Where the input context has its spot; none without a context.
  std::optional<PixelPoint> ime_spot() const;
  bool has_alpha_visual() const { return visual_.has_alpha(); }
  const WindowVisual& visual() const { return visual_; }
  // Cuts the window to a rectangle with corners of `radius` points (its bounding shape), now and
  // at every later size.
  void round_corners(float radius);
  // For the window's styling (the overlay panel properties and its input region).
  X11Connection& connection() const { return *connection_; }

 private:
  std::shared_ptr<X11Connection> connection_;
  std::uint64_t window_;
  WindowRequest request_;
  std::atomic<bool> redraw_requested_{false};
  bool ime_allowed_ = false;
  PixelRect ime_area_;
  PixelSize size_;
  bool mapped_ = false;
  WindowVisual visual_;
  std::optional<float> corner_radius_;
  PixelSize shaped_size_;
  std::vector<ImeEvent> ime_events_;
  std::unique_ptr<X11InputContext> input_context_;
  // The method generation that last refused a context: not asked again until a new one appears.
  std::optional<std::uint64_t> refused_generation_;
  void drop_input_context();
  void apply_corner_shape(PixelSize size);
};

}  // namespace vesk_app::x11_shell
