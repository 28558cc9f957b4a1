#pragma once
// What the host tells the parts of an application that follow its lifecycle: the first presented
// frame, user input in a window, and the number of drawable windows whenever it changes.
#include <cstdint>

namespace vesk_app {

class LifecycleHook {
 public:
  virtual ~LifecycleHook() = default;
  virtual void first_frame() = 0;
  virtual void user_activity() = 0;
  virtual void drawable_windows_changed(std::uint64_t count) = 0;
};

}  // namespace vesk_app
