#pragma once
// What a reader is told of the native X window itself: whether it is mapped (a window that is not
// on the screen shows nothing) and its title (the frame's name). The host's tree carries neither,
// so the adapter follows the window through an X connection of its own, which only the thread
// that serves the readers uses once the watch is handed to it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

typedef struct _XDisplay Display;

namespace vesk_app {

struct WatchedWindow {
  bool mapped = false;
  std::string title;
  bool operator==(const WatchedWindow&) const = default;
};

class AtspiWindowWatch {
 public:
  // None when the X server cannot be reached or `window` is not one of its windows (a shell
  // without X windows): the adapter then knows nothing of the window but its tree.
  static std::unique_ptr<AtspiWindowWatch> open(const std::string& display_name, std::uint64_t window);
  ~AtspiWindowWatch();
  AtspiWindowWatch(const AtspiWindowWatch&) = delete;
  AtspiWindowWatch& operator=(const AtspiWindowWatch&) = delete;

  // The connection's descriptor, readable when events arrive.
  int descriptor() const;
  const WatchedWindow& window() const { return window_; }
  // Reads every event that arrived and gives whether the window's facts changed.
  bool read_events();
  // The server went away: nothing more will change.
  bool lost() const { return lost_.load(); }

 private:
  AtspiWindowWatch(Display* display, unsigned long window);
  std::string read_title() const;

  std::atomic<bool> lost_{false};
  Display* display_ = nullptr;
  unsigned long window_id_ = 0;
  WatchedWindow window_;
};

}  // namespace vesk_app
