/*
 * Packs the frame's batches, shadow-cull rows and view planes into the byte layouts the
 * shadow-cull kernel reads, then uploads them and fills the state for the shadow pass. Shadow
 * batches get their own dense numbering, shared by the candidates' batch ids, the argument
 * template and the batch list in the state, so all three must follow the same order. The bind
 * group is made after the uploads and reserves, so that it names the buffers those calls leave in
 * place.
 */
#include "framework/gpu_render/shadow_culling/shadow_cull_setup.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/base/fatal.h"
#include "framework/gpu_render/gpu_culling/occlusion_cull.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/shadow_culling/shadow_cull.h"

namespace vesk_render {
namespace shadow_cull_setup_detail {

// Batches carry their kind as a plain number, so the enum value is cast once here for both places
// that compare it.
constexpr std::uint8_t shadow_kind = static_cast<std::uint8_t>(BatchKind::shadow);

// Copies the raw bytes of `value`, which must be trivially copyable. Nothing is checked or grown
// here: the caller must already have sized `out` to at least offset + sizeof(T).
template <class T>
void shadow_setup_put(std::vector<std::byte>& out, std::size_t offset, const T& value) {
  std::memcpy(out.data() + offset, &value, sizeof(T));
}

// Appends one record in the layout of the kernel's `Candidate`: the sphere at byte 0, the four ids
// at byte 16.
void shadow_setup_candidate(std::vector<std::byte>& out, const ShadowCullRow& row, std::uint32_t shadow_batch,
                            std::uint32_t first_row) {
  const std::size_t at = out.size();
  out.resize(at + shadow_cull_candidate_size);
  shadow_setup_put(out, at, row.sphere);
  // The kernel reads these as ids.x to ids.w: the arguments to count into, the table row to copy,
  // the base of the output slots, and which pair of tables to use.
  const std::array<std::uint32_t, 4> ids{shadow_batch, row.slot, first_row, row.skinned != 0 ? 1u : 0u};
  shadow_setup_put(out, at + 16, ids);
}

}  // namespace shadow_cull_setup_detail

ShadowCullSetup build_shadow_cull_setup(const ShadowCullInputs& in) {
  namespace d = shadow_cull_setup_detail;
  ShadowCullSetup out;
  out.remap.assign(in.batches.size(), 0);
  for (std::size_t i = 0; i < in.batches.size(); ++i) {
    if (in.batches[i].kind != d::shadow_kind) continue;
    // With four batches of which 1 and 3 are shadow batches, remap becomes {0, 0, 0, 1} and
    // shadow_batches {1, 3}. The index is taken before the push, so it is the position the batch
    // is about to get.
    out.remap[i] = static_cast<std::uint32_t>(out.shadow_batches.size());
    out.shadow_batches.push_back(static_cast<std::uint32_t>(i));
  }
  out.candidates.reserve(in.rows.size() * shadow_cull_candidate_size);
  for (const ShadowCullRow& row : in.rows) {
    // Has to come before the two lookups below, which index by row.batch without a check of their
    // own.
    if (row.batch >= in.batches.size() || row.batch >= out.remap.size()) {
      vesk::fatal("gpu_culling: shadow-cull row names batch " + std::to_string(row.batch) + " of " +
                  std::to_string(in.batches.size()));
    }
    d::shadow_setup_candidate(out.candidates, row, out.remap[row.batch], in.batches[row.batch].first_row);
  }
  out.candidate_count = static_cast<std::uint32_t>(in.rows.size());
  for (const std::uint32_t b : out.shadow_batches) {
    // A mesh list shorter than the batch list yields a default mesh instead of a read past the
    // span. One record is still pushed, which keeps the template aligned with the shadow batch
    // numbering.
    const CullBatchMesh mesh = b < in.meshes.size() ? in.meshes[b] : CullBatchMesh{};
    out.arg_template.push_back(batch_draw_args(mesh, in.first_instance ? in.batches[b].first_row : 0));
  }
  out.view_count = static_cast<std::uint32_t>(in.planes.size());
  // A stride of 256 with three views gives 768 bytes, with view 2 at byte 512; with no views, one
  // zeroed block of 256 bytes remains.
  const std::uint64_t stride = std::max(in.view_stride, shadow_cull_view_size);
  // A frame without shadow views still binds one block: the group's binding never dangles.
  out.views.assign(stride * std::max<std::uint64_t>(out.view_count, 1), std::byte{0});
  for (std::size_t k = 0; k < in.planes.size(); ++k) {
    const std::size_t at = k * stride;
    for (std::size_t p = 0; p < 6; ++p) {
      const vesk_math::Plane& plane = in.planes[k][p];
      const std::array<float, 4> words{plane.a, plane.b, plane.c, plane.d};
      d::shadow_setup_put(out.views, at + p * 16, words);
    }
    // Six planes of 16 bytes end at byte 96, where `counts` begins; its other three words stay
    // zero. The kernel uses the count to turn back surplus invocations: 100 candidates take two
    // groups of 64, and the last 28 return at once.
    d::shadow_setup_put(out.views, at + 96, out.candidate_count);
  }
  return out;
}

// Element 0 sums static batches and element 1 skinned ones: static counts 10 and 5 with a skinned
// 7 give {15, 7}. This covers a view in which every candidate survives, and it is not multiplied
// by the view count because views reuse the rows.
std::array<std::uint32_t, 2> shadow_output_rows(std::span<const BatchRow> batches) {
  std::array<std::uint32_t, 2> rows{};
  for (const BatchRow& batch : batches) {
    if (batch.kind == shadow_cull_setup_detail::shadow_kind) rows[batch.skinned != 0 ? 1 : 0] += batch.count;
  }
  return rows;
}

std::uint64_t prepare_shadow_culling(ShadowCullingObjects& objects, ShadowCullState& state,
                                     const vesk_gpu::Device& device, const ShadowCullInputs& inputs,
                                     const vesk_gpu::BufferHandle& table_rows,
                                     const vesk_gpu::BufferHandle& skinned_table) {
  const ShadowCullSetup setup = build_shadow_cull_setup(inputs);
  const vesk_gpu::Limits limits = device.limits().value_or(vesk_gpu::Limits{});
  // Only this upload's byte count is returned; the results of the other uploads are not added.
  const std::uint64_t written = objects.candidates.upload_diff(device, setup.candidates);
  const auto template_bytes = std::as_bytes(std::span(setup.arg_template));
  objects.arg_template.upload_diff(device, template_bytes);
  // The working arguments are only reserved, since their contents come from the template. The
  // floor of one record, like the floor of one row below, keeps the size above zero in a frame
  // without shadow batches.
  objects.args.reserve(device, limits, std::max<std::uint64_t>(template_bytes.size(), indirect_draw_size));
  const std::array<std::uint32_t, 2> rows = shadow_output_rows(inputs.batches);
  objects.rows.reserve(device, limits, std::max<std::uint64_t>(rows[0], 1) * instance_row_size);
  objects.skinned_rows.reserve(device, limits, std::max<std::uint64_t>(rows[1], 1) * skinned_row_size);
  objects.views.upload_diff(device, setup.views);

  using vesk_gpu::BufferRange;
  // The view binding spans one 112-byte block, not the whole buffer, because a dynamic offset of k
  // times the stride moves it to view k. The last block still fits, as the stride is never below
  // 112.
  const vesk_gpu::BindEntry entries[] = {
      {0, BufferRange{objects.views.buffer(), 0, shadow_cull_view_size}},
      {1, BufferRange{objects.candidates.buffer()}},
      {2, BufferRange{table_rows}},
      {3, BufferRange{skinned_table}},
      {4, BufferRange{objects.args.buffer()}},
      {5, BufferRange{objects.rows.buffer()}},
      {6, BufferRange{objects.skinned_rows.buffer()}},
  };
  // Starts from an empty state because the batches are appended below; entries from an earlier
  // frame would otherwise remain in front of them.
  state = ShadowCullState{};
  state.views_group = create_bind_group_from_entries(device, "shadow-cull", objects.layout.handle, entries);
  state.candidate_count = setup.candidate_count;
  state.view_count = setup.view_count;
  // Must be the same maximum that build_shadow_cull_setup used to place the blocks, or the offsets
  // would miss them.
  state.view_stride = static_cast<std::uint32_t>(std::max(inputs.view_stride, shadow_cull_view_size));
  state.pipeline = objects.pipeline;
  // Walks the shadow batches in template order, so entry j here belongs to argument record j.
  for (const std::uint32_t b : setup.shadow_batches) {
    const BatchRow& batch = inputs.batches[b];
    const CullBatchMesh mesh = b < inputs.meshes.size() ? inputs.meshes[b] : CullBatchMesh{};
    state.batches.push_back(ShadowCullBatch{.mesh = batch.mesh,
                                            .features = batch.features,
                                            .index_u32 = mesh.location && mesh.location->index_u32,
                                            .first_row = batch.first_row,
                                            .skinned = batch.skinned != 0});
  }
  state.argument_template = objects.arg_template.buffer();
  state.arguments = objects.args.buffer();
  state.static_rows = objects.rows.buffer();
  state.skinned_rows = objects.skinned_rows.buffer();
  state.first_instance = inputs.first_instance;
  return written;
}

}  // namespace vesk_render
