#pragma once
// The running program's well-known name on the session bus, through which a second start on the
// same data folder brings the main window forward instead of running beside it (on Linux nothing
// else keeps an application to one copy). The one method shows the window and takes nothing; the
// bus refuses every other call on the object.
#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "framework/platform/linux/session_bus.h"
#include "main/log_line.h"

namespace murmel_main {

// The bus name is the bundle identifier (kBundleId); the interface is named after it too.
inline constexpr const char* kMainWindowObjectPath = "/ai/murmel/app";
inline constexpr const char* kShowMainWindowMethod = "ShowMainWindow";
// How long a second start waits for the bus and for the running program's answer, each.
inline constexpr std::chrono::milliseconds kShowCallLimit{2000};

class MainWindowBusName {
 public:
  // Owns the name on its own connection to `bus_address` (the environment's session bus when
  // none) and calls `show` on the name's own thread for each ShowMainWindow. The failure says why
  // no later start can reach this run.
  static std::expected<std::unique_ptr<MainWindowBusName>, std::string> start(
      std::function<void()> show, const std::optional<std::string>& bus_address = std::nullopt);
  ~MainWindowBusName();
  MainWindowBusName(const MainWindowBusName&) = delete;
  MainWindowBusName& operator=(const MainWindowBusName&) = delete;

 private:
  explicit MainWindowBusName(std::function<void()> show) : show_(std::move(show)) {}
  std::expected<void, std::string> serve(const std::optional<std::string>& bus_address);
  static void method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                          GVariant*, GDBusMethodInvocation* invocation, gpointer self);

  std::function<void()> show_;
  vesk_platform::GObjectPtr<GDBusConnection> bus_;
  vesk_platform::GMainContextPtr context_;
  vesk_platform::GDBusNodeInfoPtr info_;
  guint object_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Asks the run that owns the name to show its main window; each step bounded by `limit`. The
// failure is the reason, fit for a log line.
std::expected<void, std::string> ask_running_to_show_main_window(
    const std::optional<std::string>& bus_address = std::nullopt, std::chrono::milliseconds limit = kShowCallLimit);

// What a start that found another run on its data folder does before it ends: with a display it
// asks that run for its main window and logs "another Murmel is running; showing its window" (or
// why it could not, on the same line); without one it only logs "another Murmel is running".
void hand_over_to_running(bool has_display, const LogLine& log);

}  // namespace murmel_main
