/*
 * Turns the frame's draw table into the bytes and draw lists that the culling kernels and the
 * scene passes share, then uploads them. Candidates are packed with the opaque ones first and the
 * two sorted sets after them; the arguments follow the same plan, one per batch and then a grid of
 * draws for each sorted set. The spans recorded on the way go into the uniform block of each
 * phase, so the blocks are filled last. Uploading also sizes the row buffers for the largest
 * number of rows the kernels can write.
 */
#include "framework/gpu_render/gpu_culling/occlusion_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "framework/base/fatal.h"
#include "framework/gpu_render/gpu_culling/occlusion_cull.h"
#include "framework/gpu_render/instance_table/instance_rows.h"

namespace vesk_render {
namespace occlusion_setup_detail {

constexpr std::uint8_t kind_opaque = static_cast<std::uint8_t>(BatchKind::opaque);
constexpr std::uint8_t kind_outline = static_cast<std::uint8_t>(BatchKind::outline);
constexpr std::uint8_t kind_transmissive = static_cast<std::uint8_t>(BatchKind::transmissive);
constexpr std::uint8_t kind_translucent = static_cast<std::uint8_t>(BatchKind::translucent);
constexpr std::uint8_t kind_shadow = static_cast<std::uint8_t>(BatchKind::shadow);

// Copies through memcpy because the byte buffer promises no alignment for T. Nothing checks the
// range: the caller makes sure that offset + sizeof(T) fits, and T has to be trivially copyable.
template <class T>
void occlusion_put(std::span<std::byte> out, std::size_t offset, const T& value) {
  std::memcpy(out.data() + offset, &value, sizeof(T));
}

// Appends one 48-byte record in the layout of the WGSL Candidate: the sphere at 0, ids at 16 and
// more at 32.
void occlusion_candidate(std::vector<std::byte>& out, const CandidateRecord& record, std::array<std::uint32_t, 4> ids,
                         std::array<std::uint32_t, 4> more) {
  const std::size_t at = out.size();
  out.resize(at + cull_candidate_size);
  const std::array<float, 4> sphere{record.centre[0], record.centre[1], record.centre[2], record.radius};
  occlusion_put(out, at, sphere);
  occlusion_put(out, at + 16, ids);
  occlusion_put(out, at + 32, more);
}

// Has to run before the batch number is used as an index, since the span access itself is
// unchecked.
void occlusion_check_batch(std::uint32_t batch, std::size_t count, const char* what) {
  if (batch >= count) {
    vesk::fatal(std::string("gpu_culling: ") + what + " " + std::to_string(batch) + " past " + std::to_string(count) +
                " batches");
  }
}

// Writes the WGSL Cull struct at fixed byte offsets, so a field moved there has to move here as
// well. It reads the candidate count and the sorted spans, which must be final by then.
void occlusion_block(std::span<std::byte> block, const OcclusionInputs& in, const OcclusionSetup& setup,
                     std::uint32_t phase) {
  std::fill(block.begin(), block.end(), std::byte{0});
  const OcclusionCamera& camera = in.camera;
  const OcclusionPyramid& pyramid = in.pyramid;
  // Phase 1 tests against last frame's pyramid and so projects with last frame's matrix. The
  // frustum planes are the current camera's in both phases.
  occlusion_put(block, 0, phase == 1 ? camera.previous_view_proj : camera.view_proj);
  for (std::size_t p = 0; p < 6; ++p) {
    const vesk_math::Plane& plane = camera.planes[p];
    occlusion_put(block, 64 + p * 16, std::array<float, 4>{plane.a, plane.b, plane.c, plane.d});
  }
  // Without any recorded history the pyramid holds nothing: 1 x 1, one level, never trusted.
  const bool usable = pyramid.history_recorded && pyramid.exists;
  // In phase 1 the pyramid also has to be kept from the previous frame; otherwise the kernel skips
  // the occlusion test and only the frustum culls.
  const bool valid = usable && (phase == 1 ? pyramid.kept : true);
  const std::uint32_t mips = usable ? std::max(pyramid.mips, 1u) : 1u;
  const std::array<std::uint32_t, 4> params{setup.candidate_count, phase, valid ? 1u : 0u, mips};
  occlusion_put(block, 160, params);
  const std::array<float, 4> size{usable ? static_cast<float>(pyramid.width) : 1.0f,
                                  usable ? static_cast<float>(pyramid.height) : 1.0f, 0.0f, 0.0f};
  occlusion_put(block, 176, size);
  occlusion_put(block, 192, std::array<float, 4>{camera.eye.x, camera.eye.y, camera.eye.z, 1.0f});
  occlusion_put(block, 208, std::array<float, 4>{camera.forward.x, camera.forward.y, camera.forward.z, 0.0f});
  for (std::size_t s = 0; s < 2; ++s) {
    const SortedSpan& span = setup.sorted[s];
    occlusion_put(block, 224 + s * 16,
                  std::array<std::uint32_t, 4>{span.first_candidate, span.end_candidate, span.first_draw,
                                               span.pipelines});
    occlusion_put(block, 256 + s * 16,
                  std::array<std::uint32_t, 4>{span.first_static_row, span.first_skinned_row,
                                               in.first_instance ? 1u : 0u, 0u});
  }
}

SortedDrawState occlusion_draw_state(std::uint32_t features, bool skinned, bool vertex_colors,
                                     const CullBatchMesh& mesh, std::uint32_t mesh_id) {
  return SortedDrawState{.features = features,
                         .skinned = skinned,
                         .vertex_colors = vertex_colors,
                         .index_u32 = mesh.location && mesh.location->index_u32,
                         .morph = mesh.morph ? std::optional(mesh_id) : std::nullopt};
}

}  // namespace occlusion_setup_detail

// Gives the unit direction along which the sorted sets measure depth. From eye (0, 0, 5) to target
// (0, 0, 0) the difference is (0, 0, -5), r is 0.2 and the result is (0, 0, -1).
vesk_math::Vec3 view_cull_forward(const vesk_math::Vec3& eye, const vesk_math::Vec3& target) {
  const vesk_math::Vec3 d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
  const float r = 1.0f / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  vesk_math::Vec3 forward;
  // Equal points make r infinite, and a squared length that overflows makes it zero. Neither is a
  // normal number, so the direction falls through to -Z, as it does for NaN input.
  if (std::isnormal(r) && r > 0.0f) forward = vesk_math::Vec3{d.x * r, d.y * r, d.z * r};
  if (forward == vesk_math::Vec3{}) forward = vesk_math::Vec3{0.0f, 0.0f, -1.0f};
  return forward;
}

// Returns the first static and the first skinned row behind all batches, where the ranked rows
// begin. Static batches of 10 and 4 rows and a skinned one of 3 give {14, 3}; shadow batches take
// no part.
std::array<std::uint32_t, 2> occlusion_first_free_rows(std::span<const BatchRow> batches) {
  std::array<std::uint32_t, 2> rows{};
  for (const BatchRow& batch : batches) {
    if (batch.kind != occlusion_setup_detail::kind_shadow) rows[batch.skinned != 0 ? 1 : 0] += batch.count;
  }
  return rows;
}

OcclusionSetup build_occlusion_setup(const OcclusionInputs& in) {
  namespace d = occlusion_setup_detail;
  const GpuDrawTable& table = *in.table;
  const std::span<const BatchRow> batches = table.batches;
  // A batch without a mesh entry gets an empty one instead of being skipped, so that an argument's
  // index stays equal to its batch number.
  const auto mesh_of = [&](std::uint32_t b) { return b < in.meshes.size() ? in.meshes[b] : CullBatchMesh{}; };
  OcclusionSetup out;
  out.batch_count = static_cast<std::uint32_t>(batches.size());
  const std::size_t sorted_entries = table.sets[0].candidates.size() + table.sets[1].candidates.size();
  out.active = in.enabled && table.opaque.size() + sorted_entries > 0;

  for (const CandidateRecord& record : table.opaque) {
    d::occlusion_check_batch(record.batch, batches.size(), "batch");
    // The first word is the outline batch plus one, leaving 0 to mean that there is no outline.
    // The third is that batch's first row, where the kernel emits the same instance a second time.
    std::array<std::uint32_t, 4> more{0, record.skinned != 0 ? 1u : 0u, 0, 0};
    if (record.has_outline != 0) {
      d::occlusion_check_batch(record.outline_batch, batches.size(), "outline batch");
      more[0] = record.outline_batch + 1;
      more[2] = batches[record.outline_batch].first_row;
    }
    d::occlusion_candidate(out.candidates, record, {record.batch, record.slot, batches[record.batch].first_row, 0},
                           more);
  }

  for (std::size_t b = 0; b < batches.size(); ++b) {
    const BatchRow& batch = batches[b];
    // The sorted sets' batch records only lend their mesh to the ranked draws.
    const bool sorted_kind = batch.kind == d::kind_transmissive || batch.kind == d::kind_translucent;
    // Where the device lacks the feature, WebGPU drops an indirect draw with a nonzero first
    // instance, so 0 is written. The real first row stays available in the CullBatch below.
    const std::uint32_t first = in.first_instance && !sorted_kind ? batch.first_row : 0;
    const CullBatchMesh mesh = mesh_of(static_cast<std::uint32_t>(b));
    out.args.push_back(batch_draw_args(mesh, first));
    out.draw_flags.push_back(batch.kind == d::kind_opaque ? 1 : 0);
    out.batches.push_back(CullBatch{.state = d::occlusion_draw_state(batch.features, batch.skinned != 0,
                                                                     batch.variant != 0, mesh, batch.mesh),
                                    .first_row = batch.first_row,
                                    .batch_class = batch.kind == d::kind_opaque    ? CullBatchClass::shaded
                                                   : batch.kind == d::kind_outline ? CullBatchClass::outline
                                                                                   : CullBatchClass::other});
  }

  std::array<std::uint32_t, 2> rows = occlusion_first_free_rows(batches);
  for (std::uint32_t s = 0; s < 2; ++s) {
    const SortedCandidateSet& set = table.sets[s];
    std::vector<SortedPipeline>& pipelines = out.pipelines[s];
    SortedSpan& span = out.sorted[s];
    // Opaque candidates and any earlier set are already packed, so the byte size divided by 48 is
    // this set's first index. The set must stay contiguous, because the ranking loop compares keys
    // over the whole span.
    span.first_candidate = static_cast<std::uint32_t>(out.candidates.size() / cull_candidate_size);
    for (const CandidateRecord& record : set.candidates) {
      d::occlusion_check_batch(record.batch, batches.size(), "sorted batch");
      if (record.pipeline >= set.keys.size()) {
        vesk::fatal("gpu_culling: pipeline key " + std::to_string(record.pipeline) + " past " +
                    std::to_string(set.keys.size()) + " keys");
      }
      const CullBatchMesh mesh = mesh_of(record.batch);
      // The mesh number counts only for morphed meshes. Two plain meshes with equal keys and index
      // width share one entry, while two morphed ones get an entry each.
      SortedPipeline pipeline{.key = set.keys[record.pipeline],
                              .index_u32 = mesh.location && mesh.location->index_u32,
                              .morph = mesh.morph,
                              .mesh = mesh.morph ? batches[record.batch].mesh : 0};
      auto found = std::find(pipelines.begin(), pipelines.end(), pipeline);
      if (found == pipelines.end()) found = pipelines.insert(pipelines.end(), pipeline);
      const auto index = static_cast<std::uint32_t>(found - pipelines.begin());
      // Bit 0 marks a skinned candidate and the two bits above it hold the set number plus one, as
      // 0 stands for unsorted. A skinned candidate of the second set gets 1 | 2 << 1 = 5.
      const std::uint32_t flags = (record.skinned != 0 ? 1u : 0u) | (s + 1) << 1;
      d::occlusion_candidate(out.candidates, record, {record.batch, record.slot, index, 0}, {0, flags, 0, 0});
    }
    span.end_candidate = static_cast<std::uint32_t>(out.candidates.size() / cull_candidate_size);
    span.first_draw = static_cast<std::uint32_t>(out.args.size());
    span.pipelines = static_cast<std::uint32_t>(pipelines.size());
    span.first_static_row = rows[0];
    span.first_skinned_row = rows[1];
    // Each rank gets one draw per pipeline, because which pipeline a rank needs is known only
    // after sorting on the GPU. Three candidates and two pipelines behind 5 batches take draws 5
    // to 10, and the next set starts at 11. The new arguments are value-initialised and await the
    // ranking kernel.
    const std::size_t draws = set.candidates.size() * pipelines.size();
    out.args.resize(out.args.size() + draws);
    out.draw_flags.resize(out.draw_flags.size() + draws, 1);
    const auto entries = static_cast<std::uint32_t>(set.candidates.size());
    SortedSet& drawn = out.sorted_sets[s];
    for (const SortedPipeline& p : pipelines) {
      drawn.pipelines.push_back(SortedDrawState{.features = p.key.features(),
                                                .skinned = p.key.skinned() != 0,
                                                .vertex_colors = p.key.variant() != 0,
                                                .index_u32 = p.index_u32,
                                                .morph = p.morph ? std::optional(p.mesh) : std::nullopt});
    }
    drawn.static_row_base = rows[0];
    drawn.skinned_row_base = rows[1];
    drawn.first_draw = span.first_draw;
    drawn.ranks = entries;
    // Both bases advance by the whole set, since a rank counts static and skinned candidates
    // together and either kind may hold the last one. From {14, 3} a set of three moves them to
    // {17, 6}.
    rows[0] += entries;
    rows[1] += entries;
  }
  out.candidate_count = static_cast<std::uint32_t>(out.candidates.size() / cull_candidate_size);
  d::occlusion_block(out.blocks[0], in, out, 1);
  d::occlusion_block(out.blocks[1], in, out, 2);
  return out;
}

std::uint64_t prepare_occlusion_culling(GpuCullingObjects* objects, OcclusionCullState& state,
                                        const vesk_gpu::Device& device, const OcclusionInputs& inputs) {
  // Clearing comes before the null check, so a frame without culling objects doesn't keep the
  // batches of the last one.
  state = OcclusionCullState{};
  if (objects == nullptr) return 0;
  state.setup = build_occlusion_setup(inputs);
  const OcclusionSetup& setup = state.setup;
  const GpuDrawTable& table = *inputs.table;
  OcclusionCullingObjects& o = objects->occlusion;
  const vesk_gpu::Limits limits = device.limits().value_or(vesk_gpu::Limits{});
  std::uint64_t written = o.table.upload_diff(device, row_bytes(std::span(table.rows)));
  written += o.prev_table.upload_diff(device, row_bytes(std::span(table.previous_models)));
  written += o.skinned_table.upload_diff(device, row_bytes(std::span(table.skinned_rows)));
  // The kernels change ids.w in this buffer, but phase 1 rewrites that word for each candidate
  // before anything reads it, so a value left from an earlier frame does no harm.
  written += o.candidates.upload_diff(device, setup.candidates);
  const auto args = std::as_bytes(std::span(setup.args));
  // The kernels raise the instance counts on the GPU, so the arguments of both phases are written
  // in full each frame to start from the CPU's values again.
  for (GrowableBuffer& buffer : o.args) buffer.write(device, limits, 0, args);
  const std::array<std::uint32_t, 2> free_rows = occlusion_first_free_rows(table.batches);
  const std::uint64_t sorted = table.sets[0].candidates.size() + table.sets[1].candidates.size();
  // Room for the batch rows plus one row per sorted candidate matches the bases handed to the
  // kernels. At least one row is kept because WebGPU doesn't allow an empty buffer binding.
  const std::uint64_t static_rows = std::max<std::uint64_t>(free_rows[0] + sorted, 1);
  const std::uint64_t skinned_rows = std::max<std::uint64_t>(free_rows[1] + sorted, 1);
  for (std::size_t phase = 0; phase < 2; ++phase) {
    // These buffers are only sized here; their rows come from the kernels. Each phase gets the
    // full size, as either one may draw all the opaque candidates.
    o.rows[phase].reserve(device, limits, static_rows * instance_row_size);
    o.prev_rows[phase].reserve(device, limits, static_rows * previous_model_size);
    o.skinned_rows[phase].reserve(device, limits, skinned_rows * skinned_row_size);
    o.uniforms[phase].write(device, limits, 0, setup.blocks[phase]);
  }
  return written;
}

}  // namespace vesk_render
