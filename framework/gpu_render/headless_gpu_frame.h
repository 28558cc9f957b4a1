#pragma once
// The headless run's GPU frame: no window, yet every surface's frame is rendered on the GPU as a
// window's would be (the per-frame prepare, then present_with) into an offscreen compositor, and
// handed to the host's capture step, which can write it to an image file.
//
// The GPU objects are made on the first frame that has something to draw, so a run whose
// surfaces never paint needs no adapter. A failed set-up stores nothing and the next frame tries
// again; objects once made stay for the run, whatever later frames do.
//
// The host's side (its surfaces, their captures, its error type) comes through HeadlessHost.
// Everything runs on the headless loop's thread; GPU requests are driven to completion on it.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/clock.h"
#include "framework/gpu_render/frame_compositor.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/host_frame.h"
#include "framework/gpu_render/live_render.h"
#include "framework/gpu_render/render_config.h"
#include "framework/render/error.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

// What a surface painted this frame.
struct SurfacePaint {
  std::vector<vesk_ui::PaintOp> ops;   // layout units, drawn at scale 1
  std::array<float, 4> clear_color{};  // stored sRGB values
  std::vector<SceneViewportRequest> scene_viewports;
  std::vector<SceneImageRequest> scene_images;
};

// Where the run asked a surface's frame to be written.
struct CaptureRequest {
  std::string path;
};

// One surface of this frame, as the host lists them.
struct SurfaceFrame {
  std::string name;
  std::optional<SurfacePaint> paint;      // none: the surface has no frame and is skipped
  std::optional<CaptureRequest> capture;  // none: not captured this frame
};

// The host's error: its text is what the run ends with.
struct HeadlessHostError {
  std::string message;
  bool operator==(const HeadlessHostError&) const = default;
};

// The GPU objects of a headless run, made together.
struct HeadlessRenderer {
  std::shared_ptr<GpuContext> gpu;
  SurfacePresenter compositor;
};

// The headless loop's GPU state.
struct HeadlessGpu {
  std::optional<HeadlessRenderer> renderer;  // none until the first drawable frame
  PresenterSettings settings;                // headless_presenter_settings
  std::uint32_t width = 1;                   // each side at least 1
  std::uint32_t height = 1;
  // Surface name → where its frames go; the host's surface step reads it.
  std::map<std::string, CaptureRequest, std::less<>> capture_requests;
  // The GPU library the context is made through; null: the default one (default_library_path).
  std::shared_ptr<const vesk_gpu::Library> library;
};

// The settings as the headless frame uses them: the ladder off, and a tier of 255 (chosen from
// the adapter) replaced by 1, so that a headless run renders alike on every machine.
PresenterSettings headless_presenter_settings(PresenterSettings settings);
// A headless state of `width` × `height` (0 taken as 1) without GPU objects.
HeadlessGpu headless_gpu_new(std::uint32_t width, std::uint32_t height, const PresenterSettings& settings,
                             std::map<std::string, CaptureRequest, std::less<>> capture_requests = {});

// The host's side of the headless frame.
class HeadlessHost {
 public:
  virtual ~HeadlessHost() = default;
  // This frame's surfaces, in the order they are rendered.
  virtual std::vector<SurfaceFrame> surface_frames(const HeadlessGpu& headless) = 0;
  // After a surface's frame was presented into `compositor`'s host frame: when the surface
  // carries a capture request, reads the frame back (read_host_frame) and writes it as PNG.
  virtual std::expected<void, HeadlessHostError> capture_surface_frame(SurfacePresenter& compositor,
                                                                       const SurfaceFrame& surface) = 0;
  // The host's error carrying the render error's text (no prefix of its own).
  virtual HeadlessHostError render_error_to_host_error(const RenderError& error) const;
};

// The host frame's pixels: straight RGBA8 rows of width × height, in stored sRGB values.
struct HostFramePixels {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// The compositor's host frame read back on this thread (copy, then the device polled between
// map steps until the rows come out).
std::expected<HostFramePixels, RenderError> read_host_frame(const SurfacePresenter& compositor);

// The prepare for `frame`, then present_with: one frame as every host renders it.
std::expected<PresentStatus, RenderError> prepare_and_present(SurfacePresenter& presenter, const HostFrame& frame,
                                                              const vesk::Clock& clock);

// The per-surface frame input: the surface's paint data, no post block, scale 1.
HostFrame headless_host_frame(const SurfacePaint& paint);

// One headless frame: for each listed surface with paint data, in order, the GPU objects made
// when missing (default GpuOptions, the adapter without a surface, the device, the offscreen
// compositor at the headless size, configured with the settings), then the prepare, present_with
// and the host's capture step. The first error ends the frame, leaving the remaining surfaces
// unrendered, as the host error "screenshot: " followed by its text.
std::expected<void, HeadlessHostError> render_headless_gpu_frame(HeadlessGpu& headless, HeadlessHost& host,
                                                                 const vesk::Clock& clock);
std::expected<void, HeadlessHostError> render_headless_gpu_frame(HeadlessGpu& headless, HeadlessHost& host);

}  // namespace vesk_render
