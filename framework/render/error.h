#pragma once
// The render path's one error: every failure that the GPU context, the presenters, the scene
// renderer and its upload, post and sky preparation report is a RenderError. Each kind has one
// fixed display text, given by to_string; a nested kind's text shows inside its variant's text.
//
// Two kinds keep the names the render layer gave them before the scene model joined: GpuFault
// is the `Gpu` kind's record (GpuError elsewhere), SurfaceImage the `SurfaceUnavailable` kind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "framework/render/asset_lease.h"

namespace vesk_render {

// What the device reported, through an error scope, the uncaptured-error handler or the loss of
// the device.
struct OutOfMemory {
  bool operator==(const OutOfMemory&) const = default;
};
struct DeviceLost {
  std::string message;
  bool operator==(const DeviceLost&) const = default;
};
struct Validation {
  std::string message;
  bool operator==(const Validation&) const = default;
};
// `origin` names the operation that produced the fault ("record_fault", "take", "copy_out"); it
// is not part of the text.
struct Internal {
  std::string message;
  std::string_view origin;
  bool operator==(const Internal&) const = default;
};
using GpuFault = std::variant<OutOfMemory, DeviceLost, Validation, Internal>;

namespace cluster_light_error {
struct TooMany {
  std::size_t count = 0;
  std::uint32_t limit = 0;
  bool operator==(const TooMany&) const = default;
};
struct InvalidField {
  std::size_t index = 0;
  std::string_view field;  // "color", "range", ...
  bool operator==(const InvalidField&) const = default;
};
}  // namespace cluster_light_error
using ClusterLightError = std::variant<cluster_light_error::TooMany, cluster_light_error::InvalidField>;

namespace decal_error {
struct Transform {
  std::size_t index = 0;
  bool operator==(const Transform&) const = default;
};
struct ColorOrThreshold {
  std::size_t index = 0;
  bool operator==(const ColorOrThreshold&) const = default;
};
}  // namespace decal_error
using DecalError = std::variant<decal_error::Transform, decal_error::ColorOrThreshold>;

// The cameras one frame may draw: the frame camera and its layers together.
inline constexpr std::uint32_t kMaxLayerCameras = 8;

namespace camera_layer_error {
struct TooMany {
  std::size_t count = 0;  // layers, not counting the frame camera
  bool operator==(const TooMany&) const = default;
};
struct MaskZero {
  std::size_t index = 0;
  bool operator==(const MaskZero&) const = default;
};
struct DepthRange {
  std::size_t index = 0;
  bool operator==(const DepthRange&) const = default;
};
struct NeedsClear {
  std::size_t index = 0;
  bool operator==(const NeedsClear&) const = default;
};
struct Viewport {
  std::size_t index = 0;
  bool operator==(const Viewport&) const = default;
};
}  // namespace camera_layer_error
using CameraLayerError = std::variant<camera_layer_error::TooMany, camera_layer_error::MaskZero,
                                      camera_layer_error::DepthRange, camera_layer_error::NeedsClear,
                                      camera_layer_error::Viewport>;

enum class ViewportScaleError : std::uint8_t {
  LogicalSize = 0,
  ScaleFactor = 1,
  RenderScale = 2,
  ScaledExtent = 3,
};

// Raised by the renderer's morph-target registration, which names the streams "positions",
// "normals" and "tangents". It reaches callers on its own, not inside RenderError.
namespace morph_target_error {
struct Empty {
  bool operator==(const Empty&) const = default;
};
struct TooMany {
  std::size_t count = 0;
  std::size_t limit = 0;
  bool operator==(const TooMany&) const = default;
};
struct StreamLength {
  std::size_t index = 0;
  std::string_view stream;
  std::size_t entries = 0;
  std::size_t vertices = 0;
  bool operator==(const StreamLength&) const = default;
};
struct NonFinite {
  std::size_t index = 0;
  std::string_view stream;
  bool operator==(const NonFinite&) const = default;
};
}  // namespace morph_target_error
using MorphTargetError = std::variant<morph_target_error::Empty, morph_target_error::TooMany,
                                      morph_target_error::StreamLength, morph_target_error::NonFinite>;

// The tables of the device that can fill up; the material table is the only one.
enum class RenderTable : std::uint8_t { Material = 0 };

struct TableFull {
  RenderTable table = RenderTable::Material;
  std::uint32_t limit = 0;
  bool operator==(const TableFull&) const = default;
};
// A step of the render layer that failed; only the message is shown, the operation goes to the
// caller.
struct Backend {
  std::string_view operation;  // "present_with", "color_lut", "upsert_material", "prepare", ...
  std::string message;
  bool operator==(const Backend&) const = default;
};
struct ClusteredLights {
  ClusterLightError error;
  bool operator==(const ClusteredLights&) const = default;
};
struct Decal {
  DecalError error;
  bool operator==(const Decal&) const = default;
};
struct CameraLayers {
  CameraLayerError error;
  bool operator==(const CameraLayers&) const = default;
};
struct Unavailable {
  std::string message;
  bool operator==(const Unavailable&) const = default;
};
struct TexturePending {
  bool operator==(const TexturePending&) const = default;
};
struct MeshNotUploaded {
  AssetLease lease;
  bool operator==(const MeshNotUploaded&) const = default;
};
struct TextureNotUploaded {
  AssetLease lease;
  bool operator==(const TextureNotUploaded&) const = default;
};
struct ViewportScale {
  ViewportScaleError error = ViewportScaleError::LogicalSize;
  bool operator==(const ViewportScale&) const = default;
};
struct SurfaceImage {
  bool operator==(const SurfaceImage&) const = default;
};

// The variants keep this order: a kind's index is its number.
using RenderError = std::variant<TableFull, GpuFault, Backend, ClusteredLights, Decal, CameraLayers, Unavailable,
                                 TexturePending, MeshNotUploaded, TextureNotUploaded, ViewportScale, SurfaceImage>;

std::string to_string(const GpuFault& fault);
std::string to_string(const ClusterLightError& error);
std::string to_string(const DecalError& error);
std::string to_string(const CameraLayerError& error);
std::string to_string(ViewportScaleError error);
std::string to_string(const MorphTargetError& error);
std::string to_string(const RenderError& error);

}  // namespace vesk_render
