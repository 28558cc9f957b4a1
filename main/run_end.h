#pragma once
// How a run without windows ends: the main thread waits, with no frame loop, until the dictation
// service asks the host to exit or the system asks the application to quit (SIGTERM, SIGINT).
#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "app/service/host_control.h"
#include "app/service/service_event.h"
#include "main/log_line.h"
#include "main/service_thread.h"

namespace murmel_main {

// Blocks SIGTERM and SIGINT in the calling thread and so in every thread it starts later: only
// the main thread's wait takes them, never a worker by chance. Call before the first thread.
void block_quit_signals();

class RunEnd {
 public:
  enum class Reason { HostExit, SystemQuit };

  // Needs the quit signals blocked already.
  static std::expected<std::shared_ptr<RunEnd>, std::string> create();
  ~RunEnd();
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

  // From any thread; a later wait returns at once.
  void request_exit();
  Reason wait();

 private:
  RunEnd(int exit_fd, int signal_fd) : exit_fd_(exit_fd), signal_fd_(signal_fd) {}
  int exit_fd_;
  int signal_fd_;
};

// The host as the dictation service sees it in this run: a user interface is attached (so the
// service keeps the microphone's pre-roll), but there is no window, overlay or Dock to act on;
// the service's exit ends the main thread's wait.
class HeadlessHostControl final : public murmel_app::HostControl {
 public:
  explicit HeadlessHostControl(std::shared_ptr<RunEnd> end) : end_(std::move(end)) {}
  bool attached() override { return true; }
  void show_overlay() override {}
  void hide_overlay() override {}
  void open_main_window() override {}
  void set_interface_language(murmel::InterfaceLanguage) override {}
  void set_dock_icon_visible(bool) override {}
  void refresh_menu(bool, murmel::InterfaceLanguage) override {}
  void service_ended() override { end_->request_exit(); }

 private:
  std::shared_ptr<RunEnd> end_;
};

inline constexpr std::chrono::seconds kSystemQuitLimit{2};

// Said once the run waits: without a window or tray there is no Quit item to find.
inline constexpr std::string_view kHowToQuitLine = "startup: running; press Ctrl+C or send SIGTERM to quit";

// The system asked the application to quit: tell the service, and give it at most `limit` to
// finish before the run ends anyway.
void quit_requested_by_system(const murmel_app::ServiceSender& service, const ServiceFinished& finished,
                              const LogLine& log, std::chrono::nanoseconds limit = kSystemQuitLimit);

}  // namespace murmel_main
