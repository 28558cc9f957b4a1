/*
 * Records the GPU work of one shadow view. For GPU culling, dispatch_shadow_cull resets the
 * indirect records and runs the compute pass, and draw_shadow_view then issues one indirect draw
 * per batch from those records. CPU caster lists go through caster_slice and shadow_draw_list
 * instead, and both paths get pipeline and group 1 from shadow_recipe. The indirect records are
 * shared by all views, so a view's dispatch and its draws have to be recorded before the next
 * view's dispatch overwrites them.
 */
#include "framework/gpu_render/shadows/shadow_view_draws.h"

#include <optional>
#include <string>

#include "framework/base/fatal.h"

namespace vesk_render {

namespace shadow_view_draws_detail {

// The index format last bound: none, 16-bit or 32-bit.
enum class BoundIndex : std::uint8_t { none, u16, u32 };

// What one run of draws has bound so far, used to leave out repeated binds. It knows nothing of
// binds made elsewhere on the sink, so each list starts with a fresh one.
struct ShadowDrawState {
  BoundIndex index = BoundIndex::none;
  // Unset until the list's first draw sets them.
  std::optional<const void*> pipeline;
  std::optional<const void*> group1;
};

void shadow_bind_index(DrawSink& sink, const ShadowDrawSources& sources, ShadowDrawState& state, bool index_u32) {
  const BoundIndex wanted = index_u32 ? BoundIndex::u32 : BoundIndex::u16;
  if (state.index == wanted) return;
  namespace c = vesk_gpu::c;
  sink.set_index_buffer(index_u32 ? sources.indices_u32 : sources.indices_u16,
                        index_u32 ? c::WGPUIndexFormat::Uint32 : c::WGPUIndexFormat::Uint16, 0, c::WGPU_WHOLE_SIZE);
  state.index = wanted;
}

void shadow_bind_vertices(DrawSink& sink, const ShadowMeshKind& kind) {
  sink.set_vertex_buffer(0, kind.vertices, 0, vesk_gpu::c::WGPU_WHOLE_SIZE);
  // Slot 3 is left alone when the kind has no colours.
  if (kind.colours) sink.set_vertex_buffer(3, kind.colours, 0, vesk_gpu::c::WGPU_WHOLE_SIZE);
}

// The mesh's shadow pipeline, asked again without the colour flag when the coloured form is
// missing, and its group 1 (the morph record's shadow member, else the kind's default).
struct ShadowRecipe {
  vesk_gpu::RenderPipelineHandle pipeline;
  // Points into the sources (the morph map or the kind's default), so it is valid only while those
  // stay unchanged.
  const vesk_gpu::BindGroupHandle* group1 = nullptr;
};
std::optional<ShadowRecipe> shadow_recipe(const ShadowDrawSources& sources, std::uint32_t mesh, bool skinned,
                                          std::uint32_t features) {
  const vesk_gpu::BindGroupHandle* morph_group = nullptr;
  if (sources.morph_shadow_groups != nullptr) {
    if (const auto found = sources.morph_shadow_groups->find(mesh); found != sources.morph_shadow_groups->end()) {
      morph_group = &found->second;
    }
  }
  const bool colours = sources.colour_meshes != nullptr && sources.colour_meshes->contains(mesh);
  // A skinned mesh with a morph record gives 1 | 256 = 257; the coloured form asked for first adds
  // 65536, giving 65793.
  const std::uint32_t kind_bits = (skinned ? 1u : 0u) | (morph_group != nullptr ? 1u << 8 : 0u);
  std::optional<vesk_gpu::RenderPipelineHandle> pipeline;
  if (sources.pipeline) {
    if (colours) pipeline = sources.pipeline(kind_bits | 1u << 16, features);
    if (!pipeline) pipeline = sources.pipeline(kind_bits, features);
  }
  // With no pipeline in either form the mesh casts no shadow in this view; callers skip it and go
  // on.
  if (!pipeline) return std::nullopt;
  return ShadowRecipe{*std::move(pipeline),
                      morph_group != nullptr ? morph_group : &sources.kinds[skinned ? 1 : 0].shadow_group1};
}

void shadow_draw_list(DrawSink& sink, const ShadowDrawSources& sources, std::span<const DrawRange> entries,
                      bool skinned) {
  if (entries.empty()) return;
  const ShadowMeshKind& kind = sources.kinds[skinned ? 1 : 0];
  shadow_bind_vertices(sink, kind);
  ShadowDrawState state;
  for (const DrawRange& entry : entries) {
    const std::optional<MeshLocation> location =
        sources.locate ? sources.locate(entry.mesh, skinned) : std::nullopt;
    // An entry whose mesh can't be located is dropped before any state changes, so the binds of
    // the entry before it still hold for the next one.
    if (!location) continue;
    const std::optional<ShadowRecipe> recipe = shadow_recipe(sources, entry.mesh, skinned, entry.features);
    if (!recipe) continue;
    // An unset optional differs from every pointer, null included, so the first drawn entry always
    // binds its pipeline and group.
    if (state.pipeline != recipe->pipeline.get()) {
      sink.set_pipeline(recipe->pipeline);
      state.pipeline = recipe->pipeline.get();
    }
    if (state.group1 != recipe->group1->get()) {
      sink.set_bind_group(1, *recipe->group1, {});
      state.group1 = recipe->group1->get();
    }
    shadow_bind_index(sink, sources, state, location->index_u32);
    draw_mesh_instances(sink, kind.rows, *location, entry.first, entry.count, skinned);
  }
}

}  // namespace shadow_view_draws_detail

// Rounds up in whole numbers: 64 candidates give 127 / 64 = 1 group, 65 give 128 / 64 = 2.
std::uint32_t shadow_cull_workgroups(std::uint32_t candidates) { return (candidates + 63) / 64; }

bool dispatch_shadow_cull(const ShadowCullState& state, vesk_gpu::CommandEncoder& encoder, std::uint32_t view) {
  if (state.candidate_count == 0 || view >= state.view_count || !state.views_group) return false;
  const std::uint64_t bytes = shadow_indirect_record_bytes * state.batches.size();
  // Has to come before the compute pass begins, since WebGPU allows no copies on an encoder while
  // a pass is open on it.
  if (bytes > 0) encoder.copy_buffer_to_buffer(state.argument_template, 0, state.arguments, 0, bytes);
  vesk_gpu::ComputePass pass = encoder.begin_compute_pass("");
  pass.set_pipeline(state.pipeline);
  const std::uint32_t offsets[] = {view * state.view_stride};
  pass.set_bind_group(0, state.views_group, offsets);
  pass.dispatch(shadow_cull_workgroups(state.candidate_count));
  return true;
}

std::span<const DrawRange> caster_slice(const ShadowCasters& casters, std::uint32_t view) {
  if (view >= casters.views.size()) return {};
  const IndexRange range = casters.views[view];
  // Checked before subspan, for which a range outside the list is undefined behaviour. An empty
  // range with start equal to end passes.
  if (range.start > range.end || range.end > casters.draws.size()) {
    vesk::fatal("caster_slice: view " + std::to_string(view) + " ranges [" + std::to_string(range.start) + ", " +
                std::to_string(range.end) + ") over a caster list of " + std::to_string(casters.draws.size()));
  }
  return casters.draws.subspan(range.start, range.count());
}

void draw_shadow_view(DrawSink& sink, const ShadowDrawSources& sources, const ShadowCasters& statics,
                      const ShadowCasters& skinned, std::uint32_t view) {
  using namespace shadow_view_draws_detail;
  const std::uint32_t zero[] = {0};
  sink.set_bind_group(0, sources.group0 != nullptr ? *sources.group0 : vesk_gpu::BindGroupHandle{}, zero);
  // The dynamic offset picks this view's matrix, so the stride must be the one shadow_view_bytes
  // laid the matrices out with.
  const std::uint32_t view_offset[] = {view * sources.shadow_view_stride};
  sink.set_bind_group(2, sources.shadow_view != nullptr ? *sources.shadow_view : vesk_gpu::BindGroupHandle{},
                      view_offset);

  if (const ShadowCullState* culling = sources.culling; culling != nullptr && culling->candidate_count != 0) {
    ShadowDrawState state;
    for (std::size_t d = 0; d < culling->batches.size(); ++d) {
      const ShadowCullBatch& batch = culling->batches[d];
      const std::optional<ShadowRecipe> recipe = shadow_recipe(sources, batch.mesh, batch.skinned, batch.features);
      // Skipping a batch still advances d, which keeps each later batch paired with its own
      // indirect record: batch 3 reads at byte 60 whatever happened to batches 0 to 2.
      if (!recipe) continue;
      sink.set_pipeline(recipe->pipeline);
      shadow_bind_vertices(sink, sources.kinds[batch.skinned ? 1 : 0]);
      shadow_bind_index(sink, sources, state, batch.index_u32);
      sink.set_bind_group(1, *recipe->group1, {});
      const std::uint64_t stride = batch.skinned ? skinned_instance_stride : static_instance_stride;
      const vesk_gpu::BufferHandle& rows = batch.skinned ? culling->skinned_rows : culling->static_rows;
      // When indirect draws honour the first instance, the rows are bound from the start.
      // Otherwise the offset selects the batch's rows: first row 10 starts at byte 640 for static
      // rows of 64 bytes and at 800 for skinned rows of 80.
      sink.set_vertex_buffer(1, rows, culling->first_instance ? 0 : batch.first_row * stride,
                             vesk_gpu::c::WGPU_WHOLE_SIZE);
      sink.draw_indexed_indirect(culling->arguments, shadow_indirect_record_bytes * d);
    }
  }
  // Both lists bind everything they need again, because the indirect draws above have replaced the
  // vertex buffers, pipeline and group 1.
  shadow_draw_list(sink, sources, caster_slice(statics, view), false);
  shadow_draw_list(sink, sources, caster_slice(skinned, view), true);
}

}  // namespace vesk_render
