#include "framework/app/window_loop/run_exit.h"

namespace vesk_app {

std::uint8_t exit_code_due(const AppLoop& loop) {
  if (loop.exit_requested) return 0;
  for (const HostWindow& window : loop.windows) {
    if (window.product_root.control.stop->load() != 0) return 0;
    const FrameDriver& driver = window.frame_driver;
    if (driver.frame_limit && driver.frame_counter >= *driver.frame_limit) {
      return loop.first_ready_frame_done ? 1 : kNoExitCode;
    }
  }
  return kNoExitCode;
}

}  // namespace vesk_app
