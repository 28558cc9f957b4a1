#pragma once
// Every view a scene frame renders shadows from: up to four cascades of the key light's cascaded
// map and, for up to 64 local lights, one (spot) or six (point) views packed into tiles of the
// local shadow atlas. Plain CPU work over explicit inputs; the draw preparation publishes the
// result (shadow-view buffer, local shadow matrix texture, frame block) and the cascade cache
// decides which cascades a static scene can skip.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/growable_buffer.h"
#include "framework/gpu_render/scene_pass/scene_frame_block.h"
#include "framework/math/spatial.h"
#include "framework/math/vector.h"
#include "framework/render/camera/frame_camera.h"
#include "framework/render/error.h"
#include "framework/render/scene/cluster_light.h"
#include "framework/render/scene/frame.h"
#include "framework/render/shadow/shadow_settings.h"

namespace vesk_render {

inline constexpr std::uint32_t shadow_max_cascades = 4;
inline constexpr std::uint32_t local_shadow_max_slots = 64;
inline constexpr std::uint32_t local_shadow_table_width = 30;  // texels per slot row: six faces of five

// The settings as a debug record: "ShadowSettings { enabled: true, map_size: 1024, ... }".
std::string shadow_settings_debug(const shadow::ShadowSettings& settings);

// Near and far finite with 0 < near < far, every bias and radius finite, contact length >= 0,
// contact thickness > 0, a PCSS light angle finite in [0, 1.5). A failure is a Backend error of
// "validate_shadow_settings" carrying the settings' debug form.
std::expected<void, RenderError> validate_shadow_settings(const shadow::ShadowSettings& settings);

// The cascaded range and its splits: n cascades (0 asks for 1, more than 4 get 4), near' =
// max(near, 0.0001), far' = max(far, near' + 0.001), split i blends the uniform and logarithmic
// schemes by the clamped lambda.
struct CascadeSplits {
  std::uint32_t count = 1;
  float near = 0.0f;
  float far = 0.0f;
  std::array<float, shadow_max_cascades> splits{};  // the far end of each cascade
};
CascadeSplits cascade_splits(const shadow::ShadowSettings& settings);

// (0, 0, 1) for a direction within about 18 degrees of vertical (|y| > 0.95), else (0, 1, 0),
// so a look-at along it never degenerates.
vesk_math::Vec3 shadow_view_up(vesk_math::Vec3 direction);

struct CascadeView {
  vesk_math::Mat4 view_proj;
  std::uint32_t index = 0;  // also the map layer
  float near = 0.0f;        // camera distance where the slice starts
  float far = 0.0f;         // and where it ends
  float texel_size = 0.0f;
  float depth_range = 0.0f;
  friend bool operator==(const CascadeView&, const CascadeView&) = default;
};

// One cascade per split, each a sphere around its slice of the camera frustum, snapped to whole
// texels of a map of `map_edge` texels (1 without a map) so a still camera repeats its matrices
// bit for bit.
std::vector<CascadeView> cascade_views(const shadow::ShadowSettings& settings, const camera::FrameCamera& camera,
                                       vesk_math::Vec3 key_direction, std::uint32_t map_edge);

// A spot light's field of view from its outer cone: clamp(2 acos(cos) + 0.05, 0.1, 3.0).
float spot_shadow_fov(float outer_cone_cos);

// True when the light casts shadows, has a positive range and its sphere is not outside any of
// the six planes. An index beyond the list is a caller's fault and stops the program.
bool local_shadow_selected(std::span<const scene::ClusterLight> lights, std::size_t index,
                           const vesk_math::FrustumPlanes& planes);

// Nearer lights first (squared distance to the eye, NaN after every number), ties by index.
struct LocalShadowOrder {
  std::span<const scene::ClusterLight> lights;
  vesk_math::Vec3 eye;
  bool operator()(std::size_t a, std::size_t b) const;
};
LocalShadowOrder local_shadow_order(std::span<const scene::ClusterLight> lights, vesk_math::Vec3 eye);

struct LocalShadowView {
  vesk_math::Mat4 view_proj;
  std::uint32_t atlas_x = 0;  // the tile's top-left texel
  std::uint32_t atlas_y = 0;
  friend bool operator==(const LocalShadowView&, const LocalShadowView&) = default;
};

struct LocalShadow {
  std::vector<LocalShadowView> views;  // one for a spot, six for a point light (+X, -X, +Y, -Y, +Z, -Z)
  std::uint64_t light = 0;             // index into the light list
  std::uint32_t slot = 0;              // consecutive in allocation order
  friend bool operator==(const LocalShadow&, const LocalShadow&) = default;
};

// The views of one light (without atlas places): spot or point by its kind.
std::vector<vesk_math::Mat4> local_light_views(const scene::ClusterLight& light);

struct LocalShadowPlan {
  std::vector<LocalShadow> shadows;
  std::uint32_t tile = 0;
  std::uint32_t atlas_size = 0;
  std::uint32_t skipped = 0;  // selected lights that found no room or no slot
};
// Tiles of clamp(local_tile_size, 16, max(16, atlas edge)) texels, row by row; a light whose
// views do not fit in the tiles left, or that would be the 65th, is skipped and counted.
LocalShadowPlan plan_local_shadows(std::span<const scene::ClusterLight> lights, std::uint32_t local_tile_size,
                                   std::uint32_t atlas_edge, const vesk_math::FrustumPlanes& camera_planes,
                                   vesk_math::Vec3 eye);

struct ShadowMapInfo {
  std::uint32_t edge = 0;
  std::uint32_t layers = 0;
};

struct ShadowViewInputs {
  shadow::ShadowSettings settings;
  camera::FrameCamera camera;
  vesk_math::Vec3 key_direction;
  std::span<const scene::ClusterLight> lights;
  bool shadow_capable = false;            // the scene pass can render shadows at all
  std::optional<ShadowMapInfo> map;       // the cascaded map; none: absent
  std::optional<std::uint32_t> atlas_edge;  // the local atlas; none: absent
};

struct ShadowViews {
  bool enabled = false;
  CascadeSplits splits;
  std::vector<CascadeView> cascades;  // computed also with shadows off
  std::uint32_t rendered_cascades = 0;
  float blend_band = 0.0f;
  LocalShadowPlan local;
  // The rendered cascades' view-projections, then every local view in slot and face order, and
  // their six frustum planes each.
  std::vector<vesk_math::Mat4> views;
  std::vector<vesk_math::FrustumPlanes> planes;
};
// Settings are validated only when shadows are on (capability and `enabled`).
std::expected<ShadowViews, RenderError> compute_shadow_views(const ShadowViewInputs& inputs);

// stride × max(1, views) bytes, zero but view i's 64-byte matrix at i × stride. A stride below 64
// is a programming error.
std::vector<std::byte> shadow_view_bytes(std::span<const vesk_math::Mat4> views, std::uint64_t stride);

// The local shadow matrix texture's RGBA32Float texels, 30 per slot row: texels 5v .. 5v + 3 the
// columns of view v, texel 5v + 4 (atlas x, atlas y, tile) / max(1, atlas size).
std::vector<float> local_shadow_table_texels(const LocalShadowPlan& plan);

// The GPU side of the views: the view matrices into the shadow-view buffer (a new
// "scene-shadow-view" group, binding 0 the buffer's first 64 bytes, when the write recreated it)
// and, with at least one slot, the slots' rows into the local shadow matrix texture (empty: not
// written). True when the group was made anew.
bool publish_shadow_views(const vesk_gpu::Device& device, const vesk_gpu::Limits& limits, const ShadowViews& views,
                          GrowableBuffer& view_buffer, std::uint64_t view_stride,
                          const vesk_gpu::BindGroupLayoutHandle& view_layout, vesk_gpu::BindGroupHandle& view_group,
                          const vesk_gpu::TextureHandle& local_table);

// What the frame block reads of the views: the computed cascades, whether any is rendered, the
// clamped range, the band and the map and atlas sizes.
FrameBlockShadows frame_block_shadows(const ShadowViews& views, const ShadowViewInputs& inputs, bool pcss_supported);

// The cascade cache, kept across frames.
struct CascadeCache {
  bool last_static = false;
  bool last_gpu_culling = false;
  bool maps_rendered = false;  // set by the cascade pass; cleared by an asset upload and below
  std::vector<scene::Instance> instances;
  std::vector<vesk_math::Mat4> matrices;
  std::vector<std::uint8_t> rerender;  // one per rendered cascade
};

// A frame is static without skinned draws, without instances that morph, and without a static
// shadow batch flagged as animated this frame.
bool shadow_frame_static(const scene::FrameDrawList& draws, bool animated_shadow_batch);

struct CascadeFrame {
  bool is_static = false;
  bool gpu_shadow_culling = false;
  std::span<const scene::Instance> instances;
  std::span<const vesk_math::Mat4> rendered;  // this frame's rendered cascade matrices
};
// Sets and returns the re-render flags: all cascades unless this and the last frame are static
// with the maps rendered, the same culling form and equal instances; then cascade 0 and every
// cascade whose matrix changed.
const std::vector<std::uint8_t>& update_cascade_cache(CascadeCache& cache, const CascadeFrame& frame);

}  // namespace vesk_render
