/*
 * Renders the painted surfaces of a headless run one after another through a single offscreen
 * compositor. For each one, the paint data becomes a HostFrame, the blocking prepare and the
 * present run, and the host's capture step follows before the next surface takes its turn. The
 * renderer is stored in HeadlessGpu, so its set-up cost falls on the first painted surface only.
 * Render errors pass through the host's conversion, and one place adds the prefix.
 */
#include "framework/gpu_render/headless_gpu_frame.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/gpu_render/frame_prepare.h"
#include "framework/gpu_render/readback.h"

namespace vesk_render {

namespace {

constexpr std::string_view kHostErrorPrefix = "screenshot: ";

// The context and the configured compositor, or the first error; nothing is kept on failure.
std::expected<HeadlessRenderer, RenderError> make_renderer(const HeadlessGpu& headless) {
  const GpuOptions options;
  // A copy of the shared pointer, so moving it into the instance below leaves `headless.library`
  // set for another attempt.
  std::shared_ptr<const vesk_gpu::Library> library = headless.library;
  if (!library) {
    auto opened = vesk_gpu::Library::open(vesk_gpu::default_library_path());
    if (!opened) return std::unexpected(RenderError(Unavailable{std::move(opened.error())}));
    library = std::move(*opened);
  }
  auto instance = vesk_gpu::Instance::create(std::move(library));
  if (!instance) return std::unexpected(RenderError(Unavailable{std::move(instance.error())}));
  auto adapter = gpu_request_adapter(*instance, options);
  if (!adapter) return std::unexpected(std::move(adapter.error()));
  auto gpu = gpu_context_new(*instance, *adapter, options);
  if (!gpu) return std::unexpected(std::move(gpu.error()));
  auto compositor = frame_compositor_new(*gpu, headless.width, headless.height);
  if (!compositor) return std::unexpected(std::move(compositor.error()));
  // The settings are applied before the renderer is handed out, so the first prepare already runs
  // with them.
  frame_compositor_reconfigure(*compositor, headless.settings);
  // The context is moved out only here, since the compositor above is created from it.
  return HeadlessRenderer{std::move(*gpu), std::move(*compositor)};
}

}  // namespace

PresenterSettings headless_presenter_settings(PresenterSettings settings) {
  settings.ladder = false;
  // Only the adapter-chosen tier is replaced; an explicitly set tier passes through unchanged.
  if (settings.tier == tier_from_adapter) settings.tier = 1;
  return settings;
}

HeadlessGpu headless_gpu_new(std::uint32_t width, std::uint32_t height, const PresenterSettings& settings,
                             std::map<std::string, CaptureRequest, std::less<>> capture_requests) {
  HeadlessGpu headless;
  headless.settings = headless_presenter_settings(settings);
  headless.width = std::max(width, 1u);
  headless.height = std::max(height, 1u);
  headless.capture_requests = std::move(capture_requests);
  return headless;
}

HeadlessHostError HeadlessHost::render_error_to_host_error(const RenderError& error) const {
  return {to_string(error)};
}

std::expected<HostFramePixels, RenderError> read_host_frame(const SurfacePresenter& compositor) {
  // The copy only starts the readback; the wait below blocks until the bytes can be read. Either
  // step can fail, and its error is returned as it is.
  auto pending = gpu_readback_copy(*compositor.gpu, compositor.target.texture);
  if (!pending) return std::unexpected(std::move(pending.error()));
  auto bytes = gpu_readback_wait(*pending);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // The byte vector is sized by what the readback delivered, while width and height come from the
  // compositor's target, so the memcpy cannot run past `rgba`.
  HostFramePixels pixels{std::vector<std::uint8_t>(bytes->size()), compositor.target_size.width,
                         compositor.target_size.height};
  std::memcpy(pixels.rgba.data(), bytes->data(), bytes->size());
  return pixels;
}

std::expected<PresentStatus, RenderError> prepare_and_present(SurfacePresenter& presenter, const HostFrame& frame,
                                                              const vesk::Clock& clock) {
  // The prepare has to finish before present_with uses the presenter for this frame; if it fails,
  // nothing is presented.
  if (auto prepared = frame_compositor_prepare_blocking(presenter, frame); !prepared) {
    return std::unexpected(std::move(prepared.error()));
  }
  return present_with(presenter, frame, clock);
}

HostFrame headless_host_frame(const SurfacePaint& paint) {
  HostFrame frame;
  frame.post_block = std::nullopt;
  // The paint is const and its lists are copied, so the surface still holds its full paint data
  // when the capture step receives it. The colour LUT list stays empty.
  frame.scene_viewports = paint.scene_viewports;
  frame.scene_images = paint.scene_images;
  frame.clear_color = paint.clear_color;
  frame.ops = paint.ops;
  frame.scale = 1;
  return frame;
}

std::expected<void, HeadlessHostError> render_headless_gpu_frame(HeadlessGpu& headless, HeadlessHost& host,
                                                                 const vesk::Clock& clock) {
  // The prefix goes on here, once, whichever side the error came from.
  const auto fail = [](HeadlessHostError error) {
    // Host errors arrive without the prefix: "no adapter" leaves here as "screenshot: no adapter".
    error.message.insert(0, kHostErrorPrefix);
    return std::unexpected(std::move(error));
  };
  const std::vector<SurfaceFrame> surfaces = host.surface_frames(headless);
  for (const SurfaceFrame& surface : surfaces) {
    if (!surface.paint) continue;
    // Checked after the paint test, so surfaces without paint never trigger the set-up. A failed
    // set-up leaves `renderer` empty, which makes the next call try again.
    if (!headless.renderer) {
      auto made = make_renderer(headless);
      if (!made) return fail(host.render_error_to_host_error(made.error()));
      headless.renderer.emplace(std::move(*made));
    }
    SurfacePresenter& compositor = headless.renderer->compositor;
    const HostFrame frame = headless_host_frame(*surface.paint);
    if (auto presented = prepare_and_present(compositor, frame, clock); !presented) {
      return fail(host.render_error_to_host_error(presented.error()));
    }
    // The next surface is presented through the same compositor, so this one's pixels must be
    // captured before the loop goes on.
    if (auto captured = host.capture_surface_frame(compositor, surface); !captured) {
      return fail(std::move(captured.error()));
    }
  }
  return {};
}

std::expected<void, HeadlessHostError> render_headless_gpu_frame(HeadlessGpu& headless, HeadlessHost& host) {
  return render_headless_gpu_frame(headless, host, *vesk::system_clock());
}

}  // namespace vesk_render
