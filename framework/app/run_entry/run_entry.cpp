/*
 * Checks the configuration, chooses a path by surface kind and, for a headless surface, drives
 * frames until a stop flag, the frame limit or a rendering error ends the loop. Headless setup
 * runs in a fixed order: surface, profile binding, frame driver, stepped flag, GPU and host, then
 * the loop; a setup step that fails once the surface exists releases it before returning. The two
 * loops share one exit check and one frame routine, and differ in where dt comes from and whether
 * they wait.
 */
#include "framework/app/run_entry/run_entry.h"

#include <algorithm>
#include <string>
#include <variant>
#include <optional>
#include <utility>

#include "framework/app/frame_drivers/ui_frame_drivers.h"
#include "framework/app/product_root/frame_driver.h"
#include "framework/app/product_root/root_shutdown.h"
#include "framework/app/product_root/surface_capabilities.h"
#include "framework/app/product_root/surface_registry.h"
#include "framework/app/run_entry/headless_surface_host.h"
#include "framework/app/window_loop/windowed_start.h"
#include "framework/base/saturating.h"
#include "framework/gpu_render/headless_gpu_frame.h"

namespace vesk_app {

namespace {

using Instant = std::chrono::steady_clock::time_point;

vesk_render::PresenterSettings presenter_settings(const PresentSettings& present) {
  vesk_render::PresenterSettings settings;
  settings.target_fps = present.frames_per_second;
  return vesk_render::headless_presenter_settings(settings);
}

// Why a loop stopped before the frame, if it did.
std::optional<RunExit> exit_before_frame(const ProductRoot& root, const FrameDriver& driver) {
  // Stop is tested first, so a run that is both stopped and out of frames reports StopRequested.
  if (root.control.stop->load() != 0) return RunExit::StopRequested;
  // Tested ahead of the frame: a limit of 0 ends the run with no frame drawn.
  if (driver.frame_limit && driver.frame_counter >= *driver.frame_limit) return RunExit::FrameLimit;
  return std::nullopt;
}

// Holds the root, driver and timing by reference, so it must not outlive the locals of
// run_headless; the GPU and host are its own.
struct HeadlessRun {
  ProductRoot& root;
  FrameDriver& driver;
  vesk_render::HeadlessGpu gpu;
  HeadlessSurfaceHost host;
  const RunTiming& timing;
  PumpOptions pump;
};

// The caller must stop at an error here: the pump and the UI update have already run by the time
// rendering can fail.
std::expected<void, RunError> run_frame(HeadlessRun& run, double dt) {
  pump_async_work(run.root, dt, run.pump);
  update_ui_frame(run.driver, run.root, dt);
  std::expected<void, vesk_render::HeadlessHostError> rendered =
      vesk_render::render_headless_gpu_frame(run.gpu, run.host, *run.timing.clock);
  if (!rendered) return std::unexpected(RunError{PresentRunError{rendered.error().message}});
  return {};
}

// Frames run back to back with the same dt; the loop itself neither reads the clock nor waits.
std::expected<RunExit, RunError> stepped_loop(HeadlessRun& run, double fixed_dt) {
  for (;;) {
    if (std::optional<RunExit> exit = exit_before_frame(run.root, run.driver)) return *exit;
    if (auto frame = run_frame(run, fixed_dt); !frame) return std::unexpected(std::move(frame.error()));
  }
}

std::expected<RunExit, RunError> paced_loop(HeadlessRun& run, std::chrono::nanoseconds period) {
  const vesk::Clock& clock = *run.timing.clock;
  Instant previous = clock.now();
  // The cadence counts from the loop's start, not from the first frame. With a period of 33 ms and
  // a first frame that begins at 2 ms, the second is due at 33 ms, not 35.
  Instant deadline = previous;
  for (;;) {
    if (std::optional<RunExit> exit = exit_before_frame(run.root, run.driver)) return *exit;
    const Instant reading = clock.now();
    // A clock that steps backwards gives a dt of 0, never a negative one.
    const double dt = reading < previous ? 0.0 : std::chrono::duration<double>(reading - previous).count();
    previous = reading;
    if (auto frame = run_frame(run, dt); !frame) return std::unexpected(std::move(frame.error()));
    // Saturates because the period can be the largest duration, and a plain sum would overflow.
    deadline = vesk::add_saturating(deadline, period);
    const Instant after = clock.now();
    // A late frame resets the cadence instead of rushing the next ones to catch up.
    if (deadline > after) {
      run.timing.wait_until(deadline);
    } else {
      // With a 33 ms period, a frame due to end by 66 ms that ends at 133 makes the next deadline
      // 166, not 99.
      deadline = after;
    }
  }
}

std::expected<RunExit, RunError> run_headless(ProductRoot& root, const AppConfig& config, const RunTiming& timing) {
  std::expected<ViewSurface, SurfaceError> surface =
      create_view_surface(root.registry, kHeadlessSurfaceName, headless_capabilities());
  if (!surface) return std::unexpected(RunError{HostRunError{"headless surface: " + surface_error_message(surface.error())}});
  if (auto bound = bind_surface_profile(root, surface->profile); !bound) {
    release_view_surface(std::move(*surface));
    return std::unexpected(RunError{HostRunError{"headless surface: " + bound.error()}});
  }
  std::expected<FrameDriver, AppConfigError> driver = FrameDriver::create(config, root);
  if (!driver) {
    release_view_surface(std::move(*surface));
    return std::unexpected(RunError{driver.error()});
  }
  // Stepping needs a frame limit and no target rate. A limit with a rate is paced at that rate,
  // and no limit and no rate is paced at fixed_dt.
  const bool stepped = config.frame_limit.has_value() && !config.target_fps.has_value();
  // Must precede the loop, so that the first pump already sees the mode.
  mark_run_stepped(root, stepped);

  // A configured width or height of 0 becomes 1, so the GPU is never asked for an empty target.
  HeadlessRun run{root, *driver,
                  vesk_render::headless_gpu_new(std::max<std::uint32_t>(config.width, 1),
                                                std::max<std::uint32_t>(config.height, 1),
                                                presenter_settings(config.present_settings)),
                  HeadlessSurfaceHost(root), timing, PumpOptions{timing.clock}};
  std::expected<RunExit, RunError> result =
      stepped ? stepped_loop(run, config.fixed_dt) : paced_loop(run, headless_frame_period(config));
  // After a GPU failure the root is released without its shutdown: the frame that failed may have
  // left it half way.
  if (result) (void)shutdown_product_root(root);
  // Reached after success and failure alike, and after the root's shutdown when there is one.
  release_view_surface(std::move(*surface));
  return result;
}

}  // namespace

void mark_run_stepped(ProductRoot& root, bool stepped) {
  root.frame_clock.borrow_mut()->stepped = stepped;
  root.setup_arena->async_schedule().deterministic = stepped;
}

std::chrono::nanoseconds headless_frame_period(const AppConfig& config) {
  const double seconds = config.target_fps ? 1.0 / *config.target_fps : config.fixed_dt;
  // 30 frames per second gives 33,333,333 ns, the fraction being cut. At 1e-300 the product
  // overflows to infinity, which the cast clamps to the largest count.
  return std::chrono::nanoseconds(vesk::saturating_cast<std::chrono::nanoseconds::rep>(seconds * 1e9));
}

std::expected<RunExit, RunError> run_app_entry(ProductRoot root, AppConfig config, const RunTiming& timing) {
  // Both are owned by this frame and dropped before it returns, whichever way the run ends.
  ProductRoot product = std::move(root);
  const AppConfig owned_config = std::move(config);
  // Runs before the surface is looked at, so a bad configuration is reported even for a surface
  // that would be refused.
  if (std::optional<AppConfigError> invalid = validate_app_config(owned_config)) return std::unexpected(RunError{*invalid});
  switch (owned_config.surface_kind) {
    case SurfaceKind::Web:
      return std::unexpected(RunError{SurfaceUnavailableError{SurfaceKind::Web, std::string(kWebSurfaceHint)}});
    case SurfaceKind::Terminal:
      return std::unexpected(
          RunError{SurfaceUnavailableError{SurfaceKind::Terminal, std::string(kTerminalSurfaceHint)}});
    case SurfaceKind::Headless:
      return run_headless(product, owned_config, timing);
    case SurfaceKind::Window:
      break;
  }
  // Null when no host is installed; the run then gets a default-constructed WindowedHost.
  const std::shared_ptr<const WindowedHost> host = installed_windowed_host();
  return run_windowed(std::move(product), owned_config, host ? *host : WindowedHost{});
}

}  // namespace vesk_app
