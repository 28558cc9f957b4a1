#pragma once
// What the host tells the parts of an application that follow its lifecycle: the first presented
// frame, the GPU presenter's adapter, each presented frame, suspension, user input in a window,
// and the number of drawable windows whenever it changes. The operations are declared in the
// order of their slots; the ones most observers ignore do nothing unless overridden.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vesk_app {

// The adapter a GPU presenter runs on, and the quality tier of its render configuration (0 to 3).
struct PresenterReport {
  std::string adapter_name;
  std::string backend_name;
  std::uint8_t quality = 0;
  bool operator==(const PresenterReport&) const = default;
};

class LifecycleHook {
 public:
  virtual ~LifecycleHook() = default;
  virtual void first_frame() = 0;
  virtual void presenter_report(const PresenterReport& report) { (void)report; }
  virtual void first_ready_frame() {}
  virtual void frame_presented(std::size_t window, bool has_interval, double interval_seconds) {
    (void)window;
    (void)has_interval;
    (void)interval_seconds;
  }
  virtual void suspended() {}
  virtual void user_activity() = 0;
  virtual void drawable_windows_changed(std::uint64_t count) = 0;
};

}  // namespace vesk_app
