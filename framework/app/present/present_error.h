#pragma once
// The error of everything that turns a window's or a view surface's frame into pixels: presenter
// creation, window presents, surface frame production and the view-surface registry. Its display
// texts are what the host writes when a present fails, so each is fixed here.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "framework/app/view_surface/graph_error.h"
#include "framework/app/view_surface/surface_error.h"

namespace vesk_app {

// How a submitted surface frame ended; the names are its display texts.
enum class SurfaceCompletion : std::uint8_t { Presented = 0, Superseded = 1, Failed = 2 };

std::string_view to_string(SurfaceCompletion completion);

// Why a 3D scene could not be shown or captured.
namespace scene_error {
struct NeedsGpu {
  std::string message;
  bool operator==(const NeedsGpu&) const = default;
};
struct RenderFailed {
  std::uint8_t category = 0;
  std::string label = "scene_error";
  std::string message;
  bool operator==(const RenderFailed&) const = default;
};
struct Screenshot {
  std::string path;
  std::string error;
  bool operator==(const Screenshot&) const = default;
};
}  // namespace scene_error

using SceneError = std::variant<scene_error::NeedsGpu, scene_error::RenderFailed, scene_error::Screenshot>;

std::string to_string(const SceneError& error);

namespace present_error {
struct PaintPresentUnsupported {
  bool operator==(const PaintPresentUnsupported&) const = default;
};
struct RgbaLength {
  std::uint64_t length = 0;
  std::uint64_t expected = 0;
  bool operator==(const RgbaLength&) const = default;
};
struct RuntimeView {
  std::string message;
  bool operator==(const RuntimeView&) const = default;
};
struct RenderGraph {
  ViewGraphError error;
  bool operator==(const RenderGraph&) const = default;
};
struct Surface {
  SurfaceError error;
  bool operator==(const Surface&) const = default;
};
struct CompletionMissing {
  bool operator==(const CompletionMissing&) const = default;
};
struct Completion {
  SurfaceCompletion completion = SurfaceCompletion::Presented;
  bool operator==(const Completion&) const = default;
};
struct ZeroSize {
  std::string_view what;
  bool operator==(const ZeroSize&) const = default;
};
struct SoftwareBaseSize {
  bool operator==(const SoftwareBaseSize&) const = default;
};
struct SoftwarePackMissing {
  bool operator==(const SoftwarePackMissing&) const = default;
};
// The operations whose failure is one frame's drawing or showing, which the next frame may pass
// (the window loop tries again); the producers and the loop name them through these.
inline constexpr std::string_view kGpuDrawOperation = "draw_host_frame";
inline constexpr std::string_view kSurfacePresentOperation = "present";

struct Software {
  std::string error;
  std::string_view operation;
  bool operator==(const Software&) const = default;
};
struct Gpu {
  std::string error;
  std::string_view operation;
  bool operator==(const Gpu&) const = default;
};
struct NoGpuBackend {
  std::string vulkan;
  std::string gles;
  bool operator==(const NoGpuBackend&) const = default;
};
struct PresenterTakesRaster {
  std::string presenter;
  bool operator==(const PresenterTakesRaster&) const = default;
};
struct GpuPresenterDrawsOps {
  bool operator==(const GpuPresenterDrawsOps&) const = default;
};
struct FeatureDisabled {
  std::string_view feature;
  bool operator==(const FeatureDisabled&) const = default;
};
struct DisplayMetrics {
  std::string error;
  bool operator==(const DisplayMetrics&) const = default;
};
struct Scene {
  SceneError error;
  bool operator==(const Scene&) const = default;
};
struct GpuOutOfMemory {
  bool operator==(const GpuOutOfMemory&) const = default;
};
}  // namespace present_error

// The alternatives are in variant order; the host tells the out-of-memory one from the others.
using PresentError =
    std::variant<present_error::PaintPresentUnsupported, present_error::RgbaLength, present_error::RuntimeView,
                 present_error::RenderGraph, present_error::Surface, present_error::CompletionMissing,
                 present_error::Completion, present_error::ZeroSize, present_error::SoftwareBaseSize,
                 present_error::SoftwarePackMissing, present_error::Software, present_error::Gpu,
                 present_error::NoGpuBackend, present_error::PresenterTakesRaster,
                 present_error::GpuPresenterDrawsOps, present_error::FeatureDisabled,
                 present_error::DisplayMetrics, present_error::Scene, present_error::GpuOutOfMemory>;

// The display text; a surface error inside is written in its debug form.
std::string to_string(const PresentError& error);

}  // namespace vesk_app
