#pragma once
// The window and event-loop shell over X11: Xlib on XCB (the GPU surface and the event code share
// one connection), one `poll` over the X connection, an eventfd for the loop proxy and the
// terminate hook's descriptor. X coordinates grow downward and are physical pixels; points are
// pixels divided by the scale, which is `Xft.dpi` / 96 (1.0 without it).
#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <utility>

#include "framework/app/shell/shell.h"

namespace vesk_app {

// The process's one X11 platform object. Its event loop can be created once per process: the
// flag is set with an atomic exchange before creation is tried, so a second windowed start fails
// without touching the first loop.
class X11ShellPlatform final : public ShellPlatform {
 public:
  static X11ShellPlatform& instance();
  // On $DISPLAY.
  std::expected<std::unique_ptr<ShellEventLoop>, std::string> create_event_loop() override;

 private:
  X11ShellPlatform() = default;
  std::atomic<bool> loop_created_{false};
};

// A loop on the named display without the once-per-process flag: what the platform object opens,
// and what the X11 tests open, each on a server of its own.
std::expected<std::unique_ptr<ShellEventLoop>, std::string> open_x11_event_loop(const std::string& display_name);

// A platform whose loops open on the named display, without the once-per-process flag: what a
// windowed run under test or benchmark uses on a server of its own.
class X11DisplayPlatform final : public ShellPlatform {
 public:
  explicit X11DisplayPlatform(std::string display_name) : display_name_(std::move(display_name)) {}
  std::expected<std::unique_ptr<ShellEventLoop>, std::string> create_event_loop() override {
    return open_x11_event_loop(display_name_);
  }

 private:
  std::string display_name_;
};

}  // namespace vesk_app
