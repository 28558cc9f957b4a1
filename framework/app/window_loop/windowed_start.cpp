/*
 * Turns a product root and its launch description into running windows and takes them down when
 * the loop ends. run_windowed drives it: it picks out the link arguments, builds the loop state,
 * creates the event loop, hands each shell event to on_shell_event, and maps the recorded outcome
 * to a RunExit or a RunError. build_windowed_loop calls build_host_window once per window and
 * gives each the same fonts. Scope objects hold process-wide registrations, so the order of
 * declaration sets the reverse order of teardown. The installed host sits in a slot behind a
 * mutex.
 */
#include "framework/app/window_loop/windowed_start.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

#include "framework/app/font_manifest_loader.h"
#include "framework/app/product_root/frame_driver.h"
#include "framework/app/product_root/surface_capabilities.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/app/app_loop/terminate_hook.h"
#include "framework/app/url_arguments.h"
#include "framework/app/window_loop/built_in_ports.h"
#include "framework/app/window_loop/frame_schedule.h"
#include "framework/app/paint_images/paint_image_assets.h"
#include "framework/app/paint_images/server_paint_image_assets.h"
#include "framework/app/window_loop/loop_handler.h"
#include "framework/app/window_loop/loop_waker.h"
#include "framework/app/window_loop/window_launch.h"

namespace vesk_app {
namespace {

constexpr std::string_view kRootWindowName = "main";

RunError host_error(std::string message) { return RunError{HostRunError{std::move(message)}}; }

WindowSpec root_window_spec(const AppConfig& config) {
  WindowSpec spec;
  spec.name = std::string(kRootWindowName);
  spec.title = config.title;
  spec.width = config.width;
  spec.height = config.height;
  spec.resizable = config.root_window_resizable;
  spec.visible_at_start = config.root_window_visible;
  // 255 leaves the backdrop at WindowSpec's own default; another value is cast to BackdropStyle as
  // it stands.
  if (config.root_window_backdrop != 255) spec.backdrop = static_cast<BackdropStyle>(config.root_window_backdrop);
  spec.backdrop_fallback = config.root_window_backdrop_fallback;
  return spec;
}

// The arguments that are links, in order. Each is passed on as the bytes it came as.
std::vector<std::string> launch_urls(const std::vector<std::string>& arguments) {
  // The pointers borrow from `arguments`, which must stay unchanged until url_arguments returns.
  std::vector<const char*> argv;
  argv.reserve(arguments.size());
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return url_arguments(static_cast<int>(argv.size()), argv.data());
}

std::mutex& host_slot_mutex() {
  // A function-local static is built on first use, so the slot works even when reached during
  // static initialization.
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const WindowedHost>& host_slot() {
  static std::shared_ptr<const WindowedHost> host;
  return host;
}

// Whether the application configured the root's fonts itself; a new root's stack has nothing.
bool has_own_fonts(const vesk_text::FontStack& fonts) {
  // One of the four is enough, so a root with only a fallback list still skips the manifest.
  return fonts.primary_faces || fonts.system_ui_fallback || !fonts.families.empty() || !fonts.fallbacks.empty();
}

// The fonts every window of the run measures, breaks, hit-tests and paints its text with: the
// root's own, or else the application's font manifest, whose stack falls back to the system UI
// faces and the system's fallback chains. Without them text would be drawn in the cell font.
std::expected<vesk_text::FontStack, RunError> window_fonts(const ProductRoot& root, const AppConfig& config) {
  // Checked first, so an application with its own fonts never depends on a readable manifest.
  if (has_own_fonts(root.fonts)) return root.fonts;
  std::expected<vesk_text::FontStack, FontError> loaded = load_font_manifest();
  if (!loaded) return std::unexpected(host_error(fmt::format("{}'s fonts: {}", config.title, loaded.error())));
  return std::move(*loaded);
}

// Codes above 1 all end as Closed; 7, for example, is no error here.
RunExit exit_for_code(std::uint8_t code) {
  switch (code) {
    case 0:
      return RunExit::StopRequested;
    case 1:
      return RunExit::FrameLimit;
    default:
      return RunExit::Closed;
  }
}

}  // namespace

std::vector<std::string> process_arguments() {
  // The kernel ends each argument with a NUL. The bytes `app\0\0x\0` give "app", "" and "x": an
  // empty argument is kept, and the last NUL opens no further one because `start` then equals the
  // size. An unreadable file gives no bytes and so no arguments.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    // A last argument without its NUL runs to the end of the bytes.
    if (end == std::string::npos) end = bytes.size();
    arguments.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

std::expected<HostWindow, RunError> build_host_window(std::string name, WindowSpec spec, ProductRoot root,
                                                      const AppConfig& config,
                                                      std::chrono::steady_clock::time_point now) {
  // Created before the view surface, so that a configuration error can return with nothing to
  // release.
  std::expected<FrameDriver, AppConfigError> driver = FrameDriver::create(config, root);
  if (!driver) return std::unexpected(RunError{driver.error()});
  root.ui_host = ui_host_state_new(static_cast<float>(spec.width), static_cast<float>(spec.height));

  std::expected<ViewSurface, SurfaceError> surface =
      create_view_surface(root.registry, kWindowSurfaceName, window_capabilities());
  if (!surface) return std::unexpected(host_error(fmt::format("window `{}` host: {}", name, surface_error_message(surface.error()))));
  if (auto bound = bind_surface_profile(root, surface->profile); !bound) {
    // The surface has no owner yet but this function, so it is released by hand before the error
    // returns.
    release_view_surface(std::move(*surface));
    return std::unexpected(host_error(fmt::format("window `{}` host: {}", name, bound.error())));
  }

  // These steps work on `root` in place, so they come before it is moved into the window. The size
  // is set before the UI is built.
  ui_host_refresh_text_context(root);
  set_logical_size(root);
  ui_host_ensure_built(root);

  spec.name = name;
  HostWindow window = new_host_window(std::move(spec));
  window.product_root = std::move(root);
  window.frame_driver = std::move(*driver);
  window.present_settings = config.present_settings;
  // Read through window.spec, because `spec` was moved into the window above.
  window.clear_background = window.spec.overlay.has_value();
  window.view_surface = std::move(*surface);
  // Both schedules start from the caller's time, the same clock the loop runs on, and not from a
  // zero time point.
  window.next_tick = now;
  window.next_paced_redraw = now;
  return window;
}

std::expected<WindowedLoop, RunError> build_windowed_loop(ProductRoot root, const AppConfig& config,
                                                          const WindowedHost& host) {
  // The launch, the name and the control handles are taken out first, because `root` is moved into
  // the main window below while later windows still need them.
  const std::shared_ptr<const WindowLaunch> given = root.launch;
  const WindowLaunch launch = given ? *given : WindowLaunch{};
  const std::string root_name = root.name;
  const AppControlHandles control = root.control;

  WindowedLoop loop;
  loop.clock = host.clock;
  loop.ports = host.ports ? host.ports : std::make_shared<BuiltInLoopPorts>();
  loop.menu_library = host.menu_library;
  loop.posted_strings = host.posted_strings;
  AppLoop& app = loop.app;
  app.config = config;
  app.hooks = launch.lifecycle_hooks;
  app.tray_spec = launch.tray;
  app.menu_bar_spec = launch.menu_bar;
  app.command_queue = launch.command_queue;
  app.desktop_events = launch.event_handler;
  app.styling = host.styling;
  app.presenters = host.presenters;
  app.accessibility_adapters = host.accessibility_adapters;

  // Loaded once and copied into each root, so all windows measure and paint text with the same
  // stack.
  std::expected<vesk_text::FontStack, RunError> fonts = window_fonts(root, config);
  if (!fonts) return std::unexpected(std::move(fonts.error()));
  root.fonts = *fonts;
  auto main = build_host_window(std::string(kRootWindowName), root_window_spec(config), std::move(root), config,
                                loop.clock->now());
  if (!main) return std::unexpected(std::move(main.error()));
  app.windows.push_back(std::move(*main));

  for (const WindowSpec& spec : launch.windows) {
    // A root named "shop" with a window "about" gives the product root "shop.about".
    ProductRoot window_root = product_root_new(root_name + "." + spec.name);
    window_root.control = control;
    window_root.fonts = *fonts;
    // Both the holder and the callable in it are checked before the call; a window without a root
    // view keeps its plain product root.
    if (spec.root_view && *spec.root_view) window_root = product_root_with_element(std::move(window_root), (*spec.root_view)());
    auto window = build_host_window(spec.name, spec, std::move(window_root), config, loop.clock->now());
    if (!window) return std::unexpected(std::move(window.error()));
    app.windows.push_back(std::move(*window));
  }
  return loop;
}

// A system quit that arrives while the windows are still being built is kept as a quit request
// for the loop to answer once it runs. Without the sink and the hook in place that early, the
// signal's default action would end the process before its quit sequence.
class EarlyQuitRequests {
 public:
  // An empty sink registers nothing, and the flag then keeps the destructor from removing a sink
  // this object did not put there.
  explicit EarlyQuitRequests(const AppEventSink& sink) : registered_(static_cast<bool>(sink)) {
    if (!registered_) return;
    register_process_sink(sink);
    install_terminate_hook();
  }
  ~EarlyQuitRequests() {
    if (registered_) unregister_process_sink();
  }
  // Not copyable: a copy's destructor would unregister the sink while the first object still
  // counts on it.
  EarlyQuitRequests(const EarlyQuitRequests&) = delete;
  EarlyQuitRequests& operator=(const EarlyQuitRequests&) = delete;

 private:
  bool registered_;
};

// Paint images come from the asset files beside the executable while the loop runs; a source
// installed before the run (a test's, an embedder's) is kept, and the process is left as found.
class PaintImagesDuringRun {
 public:
  // Remembers whether this object did the installing, since the destructor may only clear a source
  // of its own.
  PaintImagesDuringRun() : installed_(global_paint_image_assets() == nullptr) {
    if (installed_) install_default_paint_image_assets();
  }
  ~PaintImagesDuringRun() {
    if (installed_) install_paint_image_assets(nullptr);
  }
  PaintImagesDuringRun(const PaintImagesDuringRun&) = delete;
  PaintImagesDuringRun& operator=(const PaintImagesDuringRun&) = delete;

 private:
  bool installed_;
};

std::expected<RunExit, RunError> run_windowed(ProductRoot root, const AppConfig& config, const WindowedHost& host) {
  const std::vector<std::string> urls = launch_urls(host.arguments ? *host.arguments : process_arguments());
  // Reads root.launch before the next statement moves `root` away. Being declared ahead of the
  // loop state, it also outlives that state.
  const EarlyQuitRequests early_quits(root.launch ? root.launch->command_queue : AppEventSink{});
  std::expected<WindowedLoop, RunError> built = build_windowed_loop(std::move(root), config, host);
  if (!built) return std::unexpected(std::move(built.error()));
  WindowedLoop& loop = *built;

  // A null platform takes the same error path as one that fails to create its loop.
  std::expected<std::unique_ptr<ShellEventLoop>, std::string> created =
      host.platform ? host.platform->create_event_loop()
                    : std::unexpected(std::string("no windowing system is installed in this program"));
  if (!created) {
    return std::unexpected(host_error(fmt::format(
        "cannot open the windowing system ({}); run with a display or use SurfaceKind::Headless", created.error())));
  }
  ShellEventLoop& event_loop = **created;
  event_loop.set_activation_policy(config.show_in_dock ? ActivationPolicy::Regular : ActivationPolicy::Accessory);
  // Queued once the loop exists, so that a start refused here leaves the queue to the run that has it.
  for (const std::string& url : urls) (void)post_string_for_main(url, *loop.posted_strings);

  // The flag is spent only by a run that has a source, so a first run without one does not stop a
  // later run from observing. Once it is spent, the sources of later runs are not observed.
  if (host.reduced_motion) {
    static std::once_flag observed;
    std::call_once(observed, [&host] { observe_reduced_motion(host.reduced_motion); });
  }
  const PaintImagesDuringRun paint_images;
  // The proxy comes from the event loop, so the registrations that use it can be made only now.
  loop.app.proxy = event_loop.proxy();
  LoopRegistrations registrations(loop.app.proxy, loop.app.command_queue);
  refresh_host_environment(loop, event_loop);
  if (host.before_run) host.before_run(loop, event_loop);

  std::expected<void, std::string> ran =
      event_loop.run([&loop](const ShellEvent& event, ShellEventLoop& target) { on_shell_event(loop, event, target); });
  // Teardown runs before `ran` is looked at, so a failed loop is cleaned up just as a finished one
  // is. The final callbacks in finish_run still find the windows with their view surfaces.
  finish_run(loop);
  registrations.clear();
  for (HostWindow& window : loop.app.windows) {
    // The exchange empties the window's optional, so the window no longer claims a surface that
    // has been released.
    if (window.view_surface) release_view_surface(std::move(*std::exchange(window.view_surface, std::nullopt)));
  }

  // An error from the platform's loop wins over one recorded by the application loop, and either
  // wins over the exit code.
  if (!ran) return std::unexpected(host_error("event loop: " + ran.error()));
  if (loop.app.run_error) return std::unexpected(host_error(*loop.app.run_error));
  return exit_for_code(loop.app.exit_code);
}

void install_windowed_host(std::shared_ptr<const WindowedHost> host) {
  std::lock_guard lock(host_slot_mutex());
  host_slot() = std::move(host);
}

std::shared_ptr<const WindowedHost> installed_windowed_host() {
  // The caller gets its own shared pointer, so a host in use stays alive when another is
  // installed.
  std::lock_guard lock(host_slot_mutex());
  return host_slot();
}

}  // namespace vesk_app
