#pragma once
// The system's reduce-motion preference, read through a source (an in-process one for tests; the
// X11 one reads XSETTINGS) into one process-wide byte: 0 not yet read, 1 off, 2 on. A change wakes
// the registered waker, which wakes the event loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "framework/base/waker.h"

namespace vesk_app {

class ReducedMotionSource {
 public:
  virtual ~ReducedMotionSource() = default;
  // Whether the system asks for reduced motion now.
  virtual bool read() = 0;
  // Calls `changed` (on any thread) whenever the preference may have changed.
  virtual void watch(std::function<void()> changed) = 0;
};

// A source whose value a test sets; `set` notifies the watcher.
class InProcessReducedMotionSource final : public ReducedMotionSource {
 public:
  bool read() override;
  void watch(std::function<void()> changed) override;
  void set(bool reduce_motion);

 private:
  std::mutex mutex_;
  bool value_ = false;
  std::function<void()> changed_;
};

enum class ReducedMotionState : std::uint8_t { NotRead = 0, Off = 1, On = 2 };

ReducedMotionState reduced_motion_state();

// The loop's waker, registered while the loop runs and cleared when it ends.
void set_reduced_motion_waker(vesk::Waker waker);
void clear_reduced_motion_waker();

// Reads the source, swaps the result into the process-wide byte and, when it changed, wakes the
// registered waker. Also the reduce-motion read of the windowed start.
void refresh_reduced_motion(ReducedMotionSource& source);

// Once per process before the loop starts: one refresh now, then one on every change the source
// reports. The source must outlive the process's use of it.
void observe_reduced_motion(std::shared_ptr<ReducedMotionSource> source);

// For tests: back to "not yet read".
void reset_reduced_motion_state_for_test();

}  // namespace vesk_app
