#pragma once
// One X11 window of the shell.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "framework/app/shell/shell.h"

typedef struct _XDisplay Display;

namespace vesk_app::x11_shell {

class X11Connection;

class X11Window final : public ShellWindow {
 public:
  // The window keeps the connection open while a caller still holds it after the loop ends.
  X11Window(std::shared_ptr<X11Connection> connection, std::uint64_t window, WindowRequest request);
  ~X11Window() override;

  ShellWindowId id() const override { return window_; }
  std::uint64_t raw_handle() const override { return window_; }
  void request_redraw() override { redraw_requested_ = true; }
  void set_visible(bool visible) override;
  void set_ime_allowed(bool allowed) override { ime_allowed_ = allowed; }
  void set_ime_cursor_area(PixelRect area) override { ime_area_ = area; }
  PointSize content_size_points() const override;
  double scale_factor() const override;
  PixelPoint outer_position() const override;
  void set_outer_position(PixelPoint position) override;
  PixelSize inner_size() const override;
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
  void note_size(PixelSize size) { size_ = size; }
  PixelSize last_size() const { return size_; }
  void note_mapped(bool mapped) { mapped_ = mapped; }
  const WindowRequest& request() const { return request_; }
  // Skip-taskbar follows the activation policy on ordinary windows.
  void apply_activation_policy(ActivationPolicy policy);

 private:
  std::shared_ptr<X11Connection> connection_;
  std::uint64_t window_;
  WindowRequest request_;
  std::atomic<bool> redraw_requested_{false};
  bool ime_allowed_ = false;
  PixelRect ime_area_;
  PixelSize size_;
  bool mapped_ = false;
};

}  // namespace vesk_app::x11_shell
