#pragma once
// A private X server for tests: Xvfb on a display it picks itself (-displayfd), so tests running
// in parallel never collide, stopped when the value is dropped. The clipboard, insertion,
// selection and service tests start one each.
//
//   auto xvfb = vesk_testing::XvfbServer::start();
//   VESK_END_TEST_WITHOUT(xvfb);
//   Display* d = XOpenDisplay((*xvfb)->display().c_str());
#include <sys/types.h>

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "framework/testing/real_components.h"

namespace vesk_testing {


// Xvfb's `-screen` geometry: width x height x depth.
inline constexpr std::string_view kXvfbScreen = "640x480x24";

class XvfbServer {
 public:
  // Fails with a text when Xvfb is missing, does not start, or names no display within `limit`.
  // A test that lays out monitors of its own asks for a screen large enough to hold them.
  static std::expected<std::unique_ptr<XvfbServer>, std::string> start(
      std::chrono::milliseconds limit = std::chrono::seconds(20), std::string_view screen = kXvfbScreen);

  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  // Stops the server and waits for it.
  ~XvfbServer();

  // The display name, such as ":3".
  const std::string& display() const { return display_; }
  // Ends the server at once, as a crash would (for tests of a lost connection).
  void kill_now();

 private:
  XvfbServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  void reap(int signal);

  pid_t pid_;
  std::string display_;
};

}  // namespace vesk_testing
