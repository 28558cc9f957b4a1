#pragma once
// A top-level X window of a test's own, on its own connection, standing in for the shell's window
// wherever the adapter follows the native window (its mapping, its title).
#include <memory>
#include <string>

#include "framework/app/shell/shell.h"

typedef struct _XDisplay Display;

namespace vesk_app {

class TestXWindow final : public ShellWindow {
 public:
  // Null when the display cannot be opened.
  static std::shared_ptr<TestXWindow> open(const std::string& display_name, const std::string& title);
  ~TestXWindow() override;
  TestXWindow(const TestXWindow&) = delete;
  TestXWindow& operator=(const TestXWindow&) = delete;

  // _NET_WM_NAME, as the shell sets it.
  void set_title(const std::string& title);

  ShellWindowId id() const override { return window_; }
  std::uint64_t raw_handle() const override { return window_; }
  void request_redraw() override {}
  // Maps or unmaps the window.
  void set_visible(bool visible) override;
  void set_ime_allowed(bool) override {}
  void set_ime_cursor_area(PixelRect) override {}
  PointSize content_size_points() const override { return {200, 100}; }
  double scale_factor() const override { return 1.0; }
  PixelPoint outer_position() const override { return {}; }
  void set_outer_position(PixelPoint) override {}
  PixelSize inner_size() const override { return {200, 100}; }
  void set_content_size(PointSize) override {}
  bool set_opacity(float) override { return false; }
  void order_front(bool) override { set_visible(true); }
  void order_out() override { set_visible(false); }
  bool is_visible() const override;
  bool is_key() const override { return false; }
  bool is_miniaturised() const override { return false; }
  std::optional<std::uint64_t> display_id() const override { return std::nullopt; }
  std::optional<std::uint32_t> refresh_rate_millihertz(std::uint64_t) const override { return std::nullopt; }

 private:
  TestXWindow(Display* display, unsigned long window) : display_(display), window_(window) {}

  Display* display_;
  unsigned long window_;
};

}  // namespace vesk_app
