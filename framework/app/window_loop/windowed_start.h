#pragma once
// The windowed run: the application's product root and launch description turned into the loop's
// state (one host window per window description, "main" first), the event loop created, the
// process-wide registrations made for exactly as long as the loop runs, the loop run, and its
// outcome. Main thread only.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/accessibility/accessibility_adapter.h"
#include "framework/app/app_config.h"
#include "framework/app/host_window/presenter_choice.h"
#include "framework/app/host_window/window_styling.h"
#include "framework/app/product_root/reduced_motion.h"
#include "framework/app/run_error.h"
#include "framework/app/shell/shell.h"
#include "framework/app/window_loop/windowed_loop.h"

namespace vesk_app {

// The view surface every window registers.
inline constexpr std::string_view kWindowSurfaceName = "null-embedder";

// What a windowed run needs from the program beside the application: the platform and the parts
// of the host that live outside this library.
struct WindowedHost {
  // None: the run fails as a platform without a display would.
  ShellPlatform* platform = nullptr;
  // None: the built-in parts, with which input reaches no UI.
  std::shared_ptr<LoopPorts> ports;
  // Builds each window's presenter; none: windows show without one and draw nothing.
  std::shared_ptr<PresenterFactory> presenters;
  std::shared_ptr<MenuLibrary> menu_library;
  std::shared_ptr<NativeWindowStyling> styling;
  std::function<std::unique_ptr<AccessibilityAdapter>()> accessibility_adapters;
  std::shared_ptr<const vesk::Clock> clock = vesk::system_clock();
  // The system's reduce-motion preference, observed from the first windowed run of the process on
  // (the host keeps the source alive); none: the preference is never read.
  std::shared_ptr<ReducedMotionSource> reduced_motion;
  // The process's arguments as bytes, the program path first; none: the process's own.
  std::optional<std::vector<std::string>> arguments;
  PostedStringQueue* posted_strings = &posted_string_queue();
  // Called once the loop's state exists and the registrations are made, just before the loop runs.
  std::function<void(WindowedLoop&, ShellEventLoop&)> before_run;
};

// The process's arguments from /proc/self/cmdline, the program path first; empty when unreadable.
std::vector<std::string> process_arguments();

// One host window for a window description: its frame driver, a UI host state of the described
// size, its "null-embedder" view surface with the window capabilities and the bound profile, and
// its UI host prepared for the first frame. Errors: the configuration's, or "window `{}` host: {}".
std::expected<HostWindow, RunError> build_host_window(std::string name, WindowSpec spec, ProductRoot root,
                                                      const AppConfig& config,
                                                      std::chrono::steady_clock::time_point now);

// Steps before the event loop exists: the root window "main", then one per launch window with a
// product root named "<root>.<window>" that shares the root's control handles. Nothing is
// registered.
std::expected<WindowedLoop, RunError> build_windowed_loop(ProductRoot root, const AppConfig& config,
                                                          const WindowedHost& host);

// The whole windowed run: the exit the loop recorded (Closed when none), or the error that ended it.
std::expected<RunExit, RunError> run_windowed(ProductRoot root, const AppConfig& config, const WindowedHost& host);

// The host the run entry's windowed runs use; the program installs it once before running.
void install_windowed_host(std::shared_ptr<const WindowedHost> host);
std::shared_ptr<const WindowedHost> installed_windowed_host();

}  // namespace vesk_app
