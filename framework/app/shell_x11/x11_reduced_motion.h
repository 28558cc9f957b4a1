#pragma once
// The system's reduce-motion preference on X11: the XSETTINGS value `Gtk/EnableAnimations`, else
// `Net/EnableAnimations` (0 asks for reduced motion), read from the settings manager's property and
// watched through its property changes and through managers coming and going. Without a manager
// the answer is false.
#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "framework/app/product_root/reduced_motion.h"

typedef struct _XDisplay Display;

namespace vesk_app {

// The integer settings of an `_XSETTINGS_SETTINGS` value; none when it is malformed.
std::optional<std::map<std::string, std::int32_t>> parse_xsettings_integers(std::span<const std::uint8_t> bytes);

// Reduced motion from the integer settings: false when neither name is set.
bool reduce_motion_of(const std::map<std::string, std::int32_t>& integers);

class X11ReducedMotionSource final : public ReducedMotionSource {
 public:
  // On its own connection to `display_name`; none when the server cannot be reached.
  static std::expected<std::shared_ptr<X11ReducedMotionSource>, std::string> open(const std::string& display_name);
  X11ReducedMotionSource(const X11ReducedMotionSource&) = delete;
  X11ReducedMotionSource& operator=(const X11ReducedMotionSource&) = delete;
  ~X11ReducedMotionSource() override;

  bool read() override;
  // `changed` runs on the watcher thread of this source.
  void watch(std::function<void()> changed) override;

 private:
  X11ReducedMotionSource() = default;
  void watch_loop();
  // Under the mutex: follows the current manager, selecting its property changes.
  unsigned long follow_manager();

  std::mutex mutex_;
  Display* display_ = nullptr;
  std::atomic<bool> lost_{false};
  unsigned long selection_ = 0;
  unsigned long settings_atom_ = 0;
  unsigned long manager_atom_ = 0;
  unsigned long manager_window_ = 0;
  int stop_fd_ = -1;
  std::function<void()> changed_;
  std::thread watcher_;
};

}  // namespace vesk_app
