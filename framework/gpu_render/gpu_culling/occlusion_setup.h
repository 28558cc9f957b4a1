#pragma once
// The per-frame CPU set-up of two-phase occlusion culling: the candidates (opaque ones, then the
// two sorted sets), the indirect argument list (one record per batch, then per sorted set one
// record per entry and pipeline), the two per-phase `Cull` blocks and what the draw recording
// reads back of it. `build_occlusion_setup` is a pure function of the frame's draw table so that
// it can be checked without a device; `prepare_occlusion_culling` uploads it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_culling/cull_records.h"
#include "framework/gpu_render/gpu_culling/culled_draws.h"
#include "framework/gpu_render/gpu_culling/culling_tables.h"
#include "framework/gpu_render/scene_draws/gpu_table/gpu_draw_table.h"
#include "framework/math/spatial.h"
#include "framework/math/vector.h"

namespace vesk_render {

// Last and this frame's view-projections, this frame's planes, the eye and the forward axis.
struct OcclusionCamera {
  vesk_math::Mat4 previous_view_proj = vesk_math::Mat4::identity();
  vesk_math::Mat4 view_proj = vesk_math::Mat4::identity();
  vesk_math::FrustumPlanes planes{};
  vesk_math::Vec3 eye;
  vesk_math::Vec3 forward;
};

// The culling's forward axis: target - eye scaled by 1 / length when that is a normal positive
// float, else zero; an all-zero axis (eye on the target) looks down -z so that depth keys stay
// finite.
vesk_math::Vec3 view_cull_forward(const vesk_math::Vec3& eye, const vesk_math::Vec3& target);

// What the depth pyramid offers the kernels this frame.
struct OcclusionPyramid {
  bool exists = false;
  bool kept = false;             // it survived from last frame: phase 1 may trust it
  bool history_recorded = false;  // a frame was recorded before
  std::uint32_t mips = 1;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};

// One distinct pipeline of a sorted set; the mesh takes part only for morphing meshes.
struct SortedPipeline {
  gpu_table::PipelineKey key;
  bool index_u32 = false;
  bool morph = false;
  std::uint32_t mesh = 0;
  friend bool operator==(const SortedPipeline&, const SortedPipeline&) = default;
};

// Per sorted set: its candidates [first, end), its first indirect record and pipeline count.
struct SortedSpan {
  std::uint32_t first_candidate = 0;
  std::uint32_t end_candidate = 0;
  std::uint32_t first_draw = 0;
  std::uint32_t pipelines = 0;
  std::uint32_t first_static_row = 0;
  std::uint32_t first_skinned_row = 0;
};

struct OcclusionSetup {
  bool active = false;  // culling enabled and at least one candidate
  std::vector<std::byte> candidates;  // 48 bytes each
  std::vector<IndirectDrawArgs> args;
  std::array<std::array<std::byte, 288>, 2> blocks{};  // phase 1, phase 2
  // One per record: 1 for sorted-set draws and opaque batches (the draws the recording issues
  // from this list), 0 for the others.
  std::vector<std::uint8_t> draw_flags;
  std::array<std::vector<SortedPipeline>, 2> pipelines;
  std::array<SortedSpan, 2> sorted;
  // What the draws read: one entry per batch record, and the two sets' pipelines and layout.
  std::vector<CullBatch> batches;
  std::array<SortedSet, 2> sorted_sets;
  std::uint32_t candidate_count = 0;
  std::uint32_t batch_count = 0;
};

// The compacted rows the opaque and outline batches fill: the summed counts of the static and
// the skinned non-shadow batches. The sorted sets' rows follow them.
std::array<std::uint32_t, 2> occlusion_first_free_rows(std::span<const BatchRow> batches);

struct OcclusionInputs {
  const GpuDrawTable* table = nullptr;
  std::span<const CullBatchMesh> meshes = {};  // one per batch of the table
  OcclusionCamera camera = {};
  OcclusionPyramid pyramid = {};
  bool enabled = false;
  bool first_instance = false;
};

// A batch, outline batch or pipeline key index out of range is a fault of the draw preparation
// and stops the program.
OcclusionSetup build_occlusion_setup(const OcclusionInputs& inputs);

// The culling of the frame as the passes read it.
struct OcclusionCullState {
  OcclusionSetup setup;
};

// Uploads the set-up: the tables, candidates and argument lists into the culling buffers, the
// per-phase compacted rows reserved, the two blocks written; the bytes the four diffing uploads
// wrote. Nothing and 0 without culling objects.
std::uint64_t prepare_occlusion_culling(GpuCullingObjects* objects, OcclusionCullState& state,
                                        const vesk_gpu::Device& device, const OcclusionInputs& inputs);

}  // namespace vesk_render
