#pragma once
// The two presenters a window's slot can hold. Both keep the native window and the function that
// reads its geometry; the CPU presenter shows the software canvas's pixels through a software
// surface, the GPU presenter draws the paint operations through the frame compositor.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/app/host_window/presenter_slot.h"
#include "framework/app/paint_images/paint_image_state.h"
#include "framework/app/present/software_surface.h"
#include "framework/app/shell/window_queries.h"
#include "framework/gpu_render/frame_compositor.h"

namespace vesk_app {

// The names a present result and the presenters' messages carry.
inline constexpr std::string_view kCpuPresenterName = "cpu";
inline constexpr std::string_view kGpuPresenterName = "gpu";

using WindowPresenter = PresenterSlot;
using GeometryFunction = std::function<WindowGeometry(const NativeWindow&)>;

class CpuPresenter {
 public:
  NativeWindow window;
  NativeWindow geometry_source;
  std::unique_ptr<SoftwareSurface> surface;
  GeometryFunction geometry;
  // Saturates at the maximum.
  std::uint64_t presented_frames = 0;
  // The size last given to the surface; whether it was given one is the slot's state.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The surface's words as last shown, so that a frame that changed a little converts and puts
  // only its damage; the frame sequence they show.
  std::vector<std::uint32_t> words;
  // None when the window's pixels are not known to be the words (before the first show, after a
  // failed one or an exposure): the next frame is then put whole.
  std::optional<std::uint64_t> shown_sequence;
};

class GpuSurfacePresenter {
 public:
  // What the surface presents through, where the platform needs one of its own (a connection to
  // the X server): first, so that it outlives everything below.
  std::shared_ptr<void> native_connection;
  NativeWindow window;
  GeometryFunction geometry;
  vesk_render::SurfacePresenter compositor;
  // Whether the configured present mode is FIFO.
  bool fifo = false;
  // The adapter and backend names of the device, for the presenter report.
  std::string adapter_name;
  std::string_view backend_name;
  // The compositor's own paint-image bookkeeping, apart from the window's CPU one.
  PaintImageState paint_images;
};

// The geometry through the presenter's own function; none without a presenter.
std::optional<WindowGeometry> presenter_geometry(const PresenterSlot& slot);
// Whether the slot holds a presenter at all.
bool has_presenter(const PresenterSlot& slot);

}  // namespace vesk_app
