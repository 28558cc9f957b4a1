/*
 * Builds the object that puts frames into an X11 window, either by software drawing or through a
 * GPU surface. The software path only wires a surface to the window. The GPU path runs a chain in
 * which each step needs the one before: library, instance, a separate X connection, surface,
 * adapter, device context, configuration, compositor. The first step that fails ends the chain
 * with a PresentError, and the locals made so far are released in reverse order. Nothing here
 * falls back from GPU to software; the caller sees the error and decides.
 */
#include "framework/app/shell_x11/x11_presenter_factory.h"

#include <fmt/format.h>

#include <array>
#include <atomic>

#include "framework/app/present/window_surface_choice.h"
#include "framework/app/shell_x11/x11_connection.h"
#include "framework/app/shell_x11/x11_software_surface.h"
#include "framework/app/shell_x11/x11_window.h"
#include "framework/gpu/request.h"
#include "framework/gpu/surface.h"
#include "framework/gpu_render/compositor_targets.h"
#include "framework/gpu_render/device_status.h"
#include "framework/gpu_render/frame_compositor.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/platform/linux/x11_errors.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace vesk_app::x11_shell {
namespace {

// The GPU errors built here all carry this one operation name; which step failed is told by the
// text alone.
constexpr std::string_view kCreateOperation = "with_backends";

// Returns a bare std::unexpected, which converts to the expected type of the calling method, so a
// failing step can return it directly.
std::unexpected<PresentError> gpu_failure(std::string text) {
  return std::unexpected(PresentError{present_error::Gpu{std::move(text), kCreateOperation}});
}
std::unexpected<PresentError> presenter_failure(const vesk_render::RenderError& error) {
  return gpu_failure(fmt::format("gpu presenter: {}", vesk_render::to_string(error)));
}

// The report's backend names, by the render layer's backend index.
std::string_view backend_name(vesk_render::BackendKind kind) {
  // The position is the meaning: index 1 is "vulkan", so the order must follow the values of
  // BackendKind. An index past the end reads as "noop".
  static constexpr std::array<std::string_view, 6> names{"noop", "vulkan", "metal", "dx12", "gl", "webgpu"};
  const auto index = static_cast<std::size_t>(kind);
  return index < names.size() ? names[index] : names[0];
}

// The GPU surface's own connection to the server. The driver's presenting threads wait for
// replies and events on the surface's connection; on the shell's, a server that went away while
// one of them was reading left the main thread waiting for a reply inside Xlib for good, so the
// program never learnt that its display was gone.
struct SurfaceConnection {
  Display* display = nullptr;
  // Handed to both the opening and the closing of the connection, so it must stay at one address
  // in between. The atomic member makes the struct impossible to copy or move, which is why it is
  // created in place by make_shared.
  std::atomic<bool> lost{false};
  // Members are destroyed after the destructor's body, so the flag still exists while the
  // connection closes.
  ~SurfaceConnection() { vesk_platform::x11::close_display(display, lost); }
};

}  // namespace

// Only stores its arguments: the library is opened by each GPU creation, so a wrong path shows up
// there and not here.
X11PresenterFactory::X11PresenterFactory(MainQueue& queue, std::filesystem::path library,
                                         vesk_render::GpuOptions options)
    : queue_(queue), library_path_(std::move(library)), options_(std::move(options)) {}

std::expected<WindowPresenter, PresentError> X11PresenterFactory::create_window_presenter(
    const NativeWindow& window, bool gpu, std::uint8_t present_mode, const RateSettings& settings) {
  // The present mode and the rate settings matter to the GPU path only.
  return gpu ? create_gpu(window, present_mode, settings) : create_cpu(window);
}

std::expected<WindowPresenter, PresentError> X11PresenterFactory::create_cpu(const NativeWindow& window) {
  // The cast gives null for another kind of window and also for an empty handle; both end in the
  // error below.
  auto* x11 = dynamic_cast<X11Window*>(window.get());
  if (x11 == nullptr) {
    return std::unexpected(PresentError{present_error::Software{"the window is not an X11 window", "new"}});
  }
  auto presenter = std::make_shared<CpuPresenter>();
  presenter->window = window;
  presenter->geometry_source = window;
  presenter->surface = std::make_unique<X11SoftwareSurface>(x11->connection().display(), x11->raw_handle(),
                                                            x11->visual().visual(), x11->visual().depth(),
                                                            x11->has_alpha_visual(), shared_memory,
                                                            // The copy of the window keeps `x11` alive.
                                                            [window, x11] { return x11->connection().lost(); });
  // Asks for the geometry anew at each call, for the window passed in. The queue is captured by
  // reference and must outlive the presenter.
  presenter->geometry = [&queue = queue_](const NativeWindow& source) { return query_window_geometry(queue, source); };
  return CpuPresenterUnsized{std::move(presenter)};
}

std::expected<WindowPresenter, PresentError> X11PresenterFactory::create_gpu(const NativeWindow& window,
                                                                             std::uint8_t present_mode,
                                                                             const RateSettings& settings) {
  auto* x11 = dynamic_cast<X11Window*>(window.get());
  if (x11 == nullptr) return gpu_failure("window surface: the window is not an X11 window");
  auto library = vesk_gpu::Library::open(library_path_);
  if (!library) return gpu_failure(fmt::format("gpu presenter: {}", library.error()));
  auto instance = vesk_gpu::Instance::create(*library);
  if (!instance) return gpu_failure(fmt::format("gpu presenter: {}", instance.error()));
  const WindowGeometry geometry = query_window_geometry(queue_, window);

  // Declared before the surface, so an early return destroys the surface first and closes the
  // connection under it afterwards.
  auto connection = std::make_shared<SurfaceConnection>();
  // Reuses the name of the shell's display to reach the same server. Window ids are valid across a
  // server's connections, so the shell's window id can be used on this one.
  connection->display = vesk_platform::x11::open_display(DisplayString(x11->connection().display()), connection->lost);
  if (connection->display == nullptr) return gpu_failure("window surface: the X server took no connection for the surface");
  auto surface = vesk_gpu::Surface::create_xlib(*instance, connection->display, x11->raw_handle(), "window");
  if (!surface) return gpu_failure(fmt::format("window surface: {}", surface.error()));
  // The request is not given the surface; whether the chosen adapter can present to it shows only
  // in the capabilities below.
  auto adapter = vesk_render::gpu_request_adapter(*instance, options_);
  if (!adapter) return presenter_failure(adapter.error());
  auto context = vesk_render::gpu_context_new(*instance, *adapter, options_);
  if (!context) return presenter_failure(context.error());
  std::shared_ptr<vesk_render::GpuContext> gpu = std::move(*context);

  // Needs the device's texture limit, so the size cannot be settled before the context exists.
  const vesk_render::TargetSize size = vesk_render::host_frame_size(geometry.width_px, geometry.height_px,
                                                                    gpu->limits.device.max_texture_dimension_2d);
  auto capabilities = surface->capabilities(gpu->adapter);
  if (!capabilities) return gpu_failure(fmt::format("window surface: {}", capabilities.error()));
  const auto format_code = choose_surface_format(capabilities->formats);
  // Empty in two cases: no offered format was chosen, or the chosen one has no counterpart in the
  // render layer. Past the check below, `format_code` therefore holds a value too.
  const auto format = format_code ? texture_format_of(*format_code) : std::nullopt;
  if (!format) {
    return presenter_failure(vesk_render::Unavailable{"the surface offers no format this GPU can present"});
  }
  const PresentModeChoice mode = choose_present_mode(present_mode != 0, capabilities->present_modes);
  const vesk_gpu::SurfaceConfiguration configuration{*format_code,
                                                     vesk_gpu::c::texture_usage::RenderAttachment,
                                                     size.width,
                                                     size.height,
                                                     choose_alpha_mode(capabilities->alpha_modes),
                                                     configured_present_mode(mode)};
  // The configure call's outcome is read from the device's error scope, so the scope has to be
  // open before the call and popped right after it.
  gpu->device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  surface->configure(gpu->device, configuration);
  auto popped = vesk_gpu::block_on(gpu->device.pop_error_scope());
  // Two separate failures: here the pop itself failed, below it succeeded and delivered a
  // validation error from configuring.
  if (!popped) return presenter_failure(vesk_render::Backend{"configure", popped.error()});
  if (popped->has_value()) {
    return presenter_failure(vesk_render::Backend{
        "configure", fmt::format("surface configure: {}: {}", (*popped)->error_class, (*popped)->message)});
  }

  // Taken from the alpha mode actually configured, so that the compositor's output matches what
  // the surface was told to expect.
  const bool premultiplied = configuration.alpha_mode == vesk_gpu::c::WGPUCompositeAlphaMode::Premultiplied;
  auto parts = vesk_gpu::block_on(vesk_render::frame_compositor_build({gpu, *format, premultiplied}));
  if (!parts) return presenter_failure(parts.error());
  const vesk_render::PresenterSettings presenter_settings{settings.fixed_rate, false, vesk_render::tier_from_adapter};
  const vesk_render::TargetSize target = size;
  auto presenter = std::make_shared<GpuSurfacePresenter>();
  // The surface handed over below works on this connection, so the presenter has to keep it for as
  // long as it keeps the surface.
  presenter->native_connection = std::move(connection);
  presenter->window = window;
  presenter->geometry = [&queue = queue_](const NativeWindow& source) { return query_window_geometry(queue, source); };
  // Takes over the compositor parts and the surface, which must not be used here afterwards. The
  // configuration goes along, so the target describes the surface as it was configured above.
  presenter->compositor = vesk_render::surface_presenter_assemble(
      gpu, *format, std::move(*parts), target,
      vesk_render::WindowSurfaceTarget{*std::move(surface), configuration, target}, presenter_settings);
  vesk_render::frame_compositor_reconfigure(presenter->compositor);
  // Read from the configured mode, not from the requested one, as the choice also depends on what
  // the surface offers.
  presenter->fifo = configuration.present_mode == vesk_gpu::c::WGPUPresentMode::Fifo;
  // Missing adapter information is no failure; the name just keeps its initial value.
  if (auto info = gpu->adapter.info()) presenter->adapter_name = info->name;
  presenter->backend_name = backend_name(gpu->backend);
  return GpuPresenterState{std::move(presenter), window};
}

}  // namespace vesk_app::x11_shell
