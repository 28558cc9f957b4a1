#pragma once
// A scene frame's point and spot lights, projected decals and reflection probes as the lit
// shaders read them: one list of 64-byte rows (the lights, then two rows per decal), then either
// the froxel grid of the frame camera with its view uniform and the rows in a storage buffer (the
// "light-assign" compute pass fills the records from them), or, without compute, one uniform
// array of at most 64 rows; and the frame block's probe part.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/material_table/material_row.h"
#include "framework/gpu_render/scene_pass/cluster_assign.h"
#include "framework/gpu_render/scene_pass/scene_frame_block.h"
#include "framework/gpu_render/shadows/shadow_views.h"
#include "framework/math/vector.h"
#include "framework/render/camera/frame_camera.h"
#include "framework/render/error.h"
#include "framework/render/scene/cluster_light.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

inline constexpr std::uint32_t cluster_grid_columns = 16;
inline constexpr std::uint32_t cluster_grid_rows = 9;
inline constexpr std::uint32_t cluster_grid_slices = 24;
inline constexpr std::uint32_t cluster_uniform_rows = 64;
inline constexpr std::uint32_t probes_per_frame = 16;

// Each light's checked row or its first invalid field, in list order, computed as it is read.
class ClusterLightValidation {
 public:
  using Result = std::expected<scene::ClusterLightGpu, cluster_light_error::InvalidField>;
  class iterator {
   public:
    using value_type = Result;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(std::span<const scene::ClusterLight> lights, std::size_t index) : lights_(lights), index_(index) {}
    Result operator*() const { return scene::cluster_light_to_gpu(lights_[index_], index_); }
    iterator& operator++() {
      ++index_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const iterator& other) const { return index_ == other.index_; }

   private:
    std::span<const scene::ClusterLight> lights_;
    std::size_t index_ = 0;
  };
  explicit ClusterLightValidation(std::span<const scene::ClusterLight> lights) : lights_(lights) {}
  iterator begin() const { return {lights_, 0}; }
  iterator end() const { return {lights_, lights_.size()}; }

 private:
  std::span<const scene::ClusterLight> lights_;
};
ClusterLightValidation validate_cluster_lights(std::span<const scene::ClusterLight> lights);

// The rows of the lights (with their local shadow slots: outer_kind.z = slot + 1) and decals; the
// first failing light or decal ends it.
std::expected<std::vector<scene::ClusterLightGpu>, RenderError> build_cluster_rows(
    std::span<const scene::ClusterLight> lights, std::span<const scene::Decal> decals,
    std::span<const LocalShadow> local_shadows, const TextureHandleMap& textures);

// The 4112-byte `ClusterLightArray`: the rows padded to 64, then (lights, decals, 0, 0). More
// than 64 rows is the clustered-lights "too many" error.
std::expected<std::vector<std::byte>, RenderError> uniform_light_array(std::span<const scene::ClusterLightGpu> rows,
                                                                       std::uint32_t lights, std::uint32_t decals);

// How view depth maps to the 24 slices: slice = f(d) × scale + bias, f = ln (perspective) or
// the identity (orthographic).
struct ClusterSlicing {
  float near = 0.0f;
  float far = 0.0f;
  float scale = 0.0f;
  float bias = 0.0f;
  bool orthographic = false;
};
ClusterSlicing cluster_slicing(const camera::FrameCamera& camera);

struct FroxelBounds {
  vesk_math::Vec3 min;
  vesk_math::Vec3 max;
};
// The 16 × 9 × 24 view-space boxes, index (slice × 9 + row) × 16 + column, row 0 at the top.
std::vector<FroxelBounds> build_froxel_boxes(const vesk_math::Mat4& projection, const ClusterSlicing& slicing);

// The grid a scene pass keeps until the camera's projection changes.
struct ClusterGrid {
  vesk_math::Mat4 projection;
  ClusterSlicing slicing;
  std::vector<FroxelBounds> boxes;
};

// The 112-byte `ClusterView`.
std::array<std::byte, 112> cluster_view_bytes(const camera::FrameCamera& camera, const ClusterSlicing& slicing,
                                              std::uint32_t rows, std::uint32_t first_decal_row,
                                              std::uint32_t width, std::uint32_t height);

// Kept with the scene pass across frames.
struct ClusterLightingState {
  std::optional<ClusterGrid> grid;
  std::vector<std::byte> staged_rows;
};

struct ClusterLightInputs {
  std::span<const scene::ClusterLight> lights;
  std::span<const scene::Decal> decals;
  std::span<const LocalShadow> local_shadows;  // this frame's, already assigned
  const TextureHandleMap* textures = nullptr;
  camera::FrameCamera camera;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};

struct ClusterLightOutcome {
  std::uint32_t rows = 0;
  bool grid_rebuilt = false;
  // The light-row buffer was recreated: the scene lights group must be made anew (the
  // "cluster-assign" group already was).
  bool rows_recreated = false;
};

// Rows, then the uniform array or the grid, rows and view uniform; a failure writes nothing.
std::expected<ClusterLightOutcome, RenderError> prepare_clustered_lights(ClusterLightingState& state,
                                                                         SceneLightBuffers& buffers,
                                                                         const vesk_gpu::Device& device,
                                                                         const vesk_gpu::Limits& limits,
                                                                         const ClusterLightInputs& inputs);

// An entry of the presenter's probe table; baked unless its state word is 0 or 2.
struct ReflectionProbeEntry {
  std::uint32_t state = 0;
  vesk_math::Vec3 position;
  vesk_math::Vec3 box_min;
  vesk_math::Vec3 box_max;
  float blend_distance = 0.0f;
};

struct ProbePlacement {
  vesk_math::Vec3 position;
  vesk_math::Vec3 box_min;
  vesk_math::Vec3 box_max;
  float blend_distance = 0.0f;
  std::uint32_t map_layer = 0;  // the probe id
  friend bool operator==(const ProbePlacement&, const ProbePlacement&) = default;
};

// The table is indexed by probe id. At most 16 ids, each naming a baked entry.
std::expected<std::vector<ProbePlacement>, RenderError> gather_probe_placements(
    std::span<const ReflectionProbeEntry> table, std::span<const std::uint32_t> ids);

// Zeroes the 48 vectors, then probe k at 3k .. 3k + 2: (position, blend), (box min, layer), (box max, 0).
void write_probe_block(std::array<FrameVec4, frame_layout::probe_vectors>& block,
                       std::span<const ProbePlacement> placements);

}  // namespace vesk_render
