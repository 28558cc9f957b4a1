#pragma once
// The per-draw record of a frame: one per instance and per skinned draw of the draw list (instances
// first, each kind in list order), from which batching, the per-view lists, shadow culling and the
// GPU draw table are made. The index of a record in the frame's list is its draw index, and the
// draw index is also its identity in the GPU draw table. Plus the view a batching call sorts and
// culls for.
#include <array>
#include <cstdint>
#include <optional>

#include "framework/gpu_render/instance_table/instance_rows.h"
#include "framework/math/vector.h"
#include "framework/render/camera/bend.h"

namespace vesk_render {

// Render classes; the sorted sets use the same numbers.
enum class DrawClass : std::uint8_t { opaque = 0, transmissive = 1, translucent = 2 };

inline constexpr std::uint32_t kFeatureBlend = 0x4;
inline constexpr std::uint32_t kFeatureTransmission = 0x40;
inline constexpr std::uint32_t kFeatureOutline = 0x200;
// Flag word bit 0 keeps the outline off; bit 1 keeps the draw out of the shadow casters.
inline constexpr std::uint32_t kFlagNoOutline = 0x1;
inline constexpr std::uint32_t kFlagNoShadow = 0x2;

struct PreparedDraw {
  // Last frame's model matrix, column-major: the current one for a draw without history.
  vesk_math::Mat4 previous_model = vesk_math::Mat4::identity();
  // The GpuInstance; a skinned draw's pose vector after it (zero for a static draw).
  SkinnedInstanceRow row;
  std::uint64_t identity = 0;
  std::uint32_t mesh = 0;
  std::uint32_t material_row = 0;
  std::uint32_t features = 0;
  vesk_math::Vec3 centre;
  float radius = 0.0f;
  std::uint32_t flags = 0;
  // Bit 0: casts shadows.
  std::uint32_t shadow = 1;
  std::uint32_t layers = 1;
  DrawClass kind = DrawClass::opaque;
  std::uint8_t skinned = 0;
  // 1 when the mesh has a vertex colour stream.
  std::uint8_t variant = 0;
  // 1 when the draw may take the GPU-culled path: GPU culling runs and the mesh store placed it.
  std::uint8_t gpu_culled = 0;
  friend bool operator==(const PreparedDraw&, const PreparedDraw&) = default;
};

// Transmission makes a draw transmissive; alpha blending or an opacity below 0.999 translucent.
DrawClass render_class(std::uint32_t features, float opacity);

// One inward plane: a point p is inside when dot(n, p) + w >= 0.
using DrawPlane = std::array<float, 4>;

struct DrawView {
  std::array<DrawPlane, 6> planes{};
  vesk_math::Vec3 eye;
  vesk_math::Vec3 forward;
  // The view's bend; spheres are tested and entered bent when it has one.
  std::optional<camera::BendGpuParams> bend;
};

struct DrawSphere {
  vesk_math::Vec3 centre;
  float radius = 0.0f;
};

// The draw's sphere, bent by the view's bend when it has one.
DrawSphere view_sphere(const PreparedDraw& draw, const DrawView& view);
// False as soon as one plane has dot(n, centre) + w < -radius; a NaN in that comparison culls too.
bool sphere_visible(const DrawView& view, const DrawSphere& sphere);
// dot(centre - eye, forward), from the unbent centre.
float view_depth(const PreparedDraw& draw, const DrawView& view);

}  // namespace vesk_render
