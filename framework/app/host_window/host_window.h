#pragma once
// One window of the windowed loop and the loop's own state. The key monitor, whose operations come
// with a later part of the loop, is an empty record here so that the loop's shape is fixed once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/accessibility/accessibility_adapter.h"
#include "framework/app/accessibility/accessibility_export.h"
#include "framework/app/app_config.h"
#include "framework/app/app_loop/event_sink.h"
#include "framework/app/host_window/frame_rest.h"
#include "framework/app/host_window/present_health.h"
#include "framework/app/host_window/presenter_slot.h"
#include "framework/app/host_window/window_fade.h"
#include "framework/app/host_window/window_styling.h"
#include "framework/app/host_window/window_input_state.h"
#include "framework/app/key_monitor/key_monitor_records.h"
#include "framework/app/launch_description.h"
#include "framework/app/lifecycle_hook.h"
#include "framework/app/mailbox/host_mailbox.h"
#include "framework/app/menu_description.h"
#include "framework/app/menus/live_menus.h"
#include "framework/app/product_root/frame_driver.h"
#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/window_text_records.h"
#include "framework/app/shell/window_queries.h"
#include "framework/app/surface_frame/surface_frame.h"
#include "framework/app/window_description.h"
#include "framework/host_services/host_fed_services.h"

namespace vesk_app {

// The pixels a window last presented, for captures and for a CPU presenter that draws again.
struct PresentedFrameStore {
  std::uint8_t pixel_source = 0;
  std::vector<std::uint8_t> pixels;
  PixelSize size;
};

// Set by the metrics refresh: what the window's display reported last.
struct WindowMetrics {
  double scale = 1.0;
  double refresh_hz = 0.0;
  PixelSize size;
};

// Present-mode flag values: 1 lets the presenter choose a mode that keeps the window's alpha,
// 0 asks for an opaque one (a backdrop window whose material could not be applied).
inline constexpr std::uint8_t kPresentModeTranslucent = 1;
inline constexpr std::uint8_t kPresentModeOpaque = 0;

class PresenterFactory;

struct HostWindow {
  ProductRoot product_root;
  SurfaceFrameState surface_frame;
  FrameDriver frame_driver;
  WindowSpec spec;
  WindowInputState input;
  // The native text field bound to at most one text input of the tree; input translation reads
  // whether a composition is open in it.
  WindowTextField text_field;
  // The drag selection over the document outside text inputs, with the window's copy buffer.
  WindowDocumentState document;
  PresentSettings present_settings;
  PresentHealth present_health;
  std::string name;
  std::optional<AccessibilityAdapterSlot> accessibility;
  PresenterSlot presenter = NoPresenter{};
  // The window's registered view surface, which its frames are produced for.
  std::optional<ViewSurface> view_surface;
  std::chrono::steady_clock::time_point next_tick;
  std::optional<std::chrono::steady_clock::time_point> last_tick;
  std::optional<std::chrono::nanoseconds> redraw_interval;
  std::chrono::steady_clock::time_point next_paced_redraw;
  WindowFadeSlot fade;
  // Whether the window's content stopped changing, so that the schedule asks for no frames.
  FrameRest rest;
  // The line that last said which presenter draws the window: a presenter made again (after a
  // suspension, a lost surface) says so only when that changed.
  std::string presenter_reported;
  std::optional<std::chrono::steady_clock::time_point> last_present;
  // Presents of this window that failed in a row, drawing or showing a frame; a present that
  // succeeds sets it back to 0.
  std::uint32_t failed_presents_in_a_row = 0;
  // The window's host services state; its inbox is the window's completion inbox, which results
  // of asynchronous host work reach from any thread.
  vesk_host_services::HostServicesDriver services;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> auto_size_cache;
  NativeWindow native_window;
  bool visible = false;
  bool hidden_event_pending = false;
  bool occluded = false;
  bool click_through = false;
  // Set when the native window is made. Frame production reads it through the
  // `SurfaceFrameWindow` its presenter builds from this window for every frame, so the frame
  // never holds a second copy that could fall out of step.
  bool clear_background = false;
  // Set when the native window is made and its backdrop was refused: the colour painted in its
  // place, asked at every frame.
  BackdropFallback refused_backdrop;
  bool ime_allowed = false;

  // ---- What the presenters and the frame read. ----
  std::uint8_t present_mode = kPresentModeTranslucent;
  bool gpu_pass_timing = false;
  RateSettings render_settings;
  float ui_scale = 1.0F;
  WindowGeometry stored_geometry;
  std::optional<WindowMetrics> metrics;
  // The window's own IME flag, beside the one last pushed to the shell.
  bool own_ime = false;
  PresentedFrameStore presented_frame;
  // The laid-out roots the last frame kept, by name, so an unchanged frame reuses them.
  std::vector<std::string> retained_ui_roots;
};

// A window not shown yet: named after its description, visible when it opens at start, and an
// overlay's click-through taken from its description.
HostWindow new_host_window(WindowSpec spec);


struct AppLoop {
  AppConfig config;
  // "main" first, then the launch windows in launch order; the index is the window's identity.
  std::vector<HostWindow> windows;
  std::vector<std::shared_ptr<LifecycleHook>> hooks;
  std::optional<TraySpec> tray_spec;
  std::optional<std::vector<MenuSpec>> menu_bar_spec;
  // The live menu-bar item and main menu, and whether the item failed (it is not retried).
  LiveMenus menus;
  std::optional<std::string> run_error;
  // Native window id to window index, filled on every show.
  std::map<std::uint64_t, std::size_t> window_map;
  AppEventSink command_queue;
  std::shared_ptr<LoopProxy> proxy;
  std::optional<DesktopEventHandler> desktop_events;
  std::uint64_t drawable_count = 0;
  std::optional<MailboxSink> mailbox_sink;
  std::optional<KeyMonitor> key_monitor;
  bool exit_requested = false;
  bool suspended = false;
  bool first_frame_done = false;
  bool first_ready_frame_done = false;
  bool finished = false;
  std::uint8_t exit_code = 255;
  // Builds the accessibility adapter of each new native window (the platform's, or a test's).
  std::function<std::unique_ptr<AccessibilityAdapter>()> accessibility_adapters;
  // The overlay panel and backdrop of the platform; none: windows keep the shell's look.
  std::shared_ptr<NativeWindowStyling> styling;
  // Builds each window's presenter at its first show (the platform's, or a test's); none: windows
  // get their presenter from the host later.
  std::shared_ptr<PresenterFactory> presenters;
};

}  // namespace vesk_app
