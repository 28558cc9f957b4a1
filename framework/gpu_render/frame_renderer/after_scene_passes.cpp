/*
 * Turns one frame's row lists into buffer writes and then into render graph passes, two stages
 * joined by a shared AfterSceneFrame. The prepare step refills the rows and counts and queues
 * their upload; the functions that add passes read those counts to decide whether a pass exists at
 * all. Pass bodies run later, when the graph executes, so they refer to the pipelines and buffers
 * but carry copies of the batches and counts. Preparing has to come before adding, or a pass would
 * be built from the counts of the frame before.
 */
#include "framework/gpu_render/frame_renderer/after_scene_passes.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/gpu_render/growable_buffer.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/scene_draw_instances.h"
#include "framework/render/sky/fog.h"

namespace vesk_render {
namespace after_scene_passes_detail {

namespace c = vesk_gpu::c;

constexpr std::string_view kAlbedoMissing = "ScenePass::bind_albedo runs at presenter creation";

// The span views the vector's own storage, so it is valid only until the list next changes; the
// callers here pass it straight into the queue write.
template <class Row>
std::span<const std::byte> bytes_of(const std::vector<Row>& rows) {
  return std::as_bytes(std::span(rows));
}

// Writes `bytes` from offset 0, first replacing `buffer` with one of the next power of two of
// the bytes (bounded by the device's buffer limit, never below the bytes) when the one held is
// smaller. The old buffer is released, not destroyed, so a frame still in flight keeps reading it.
void write_rows(const GpuContext& gpu, vesk_gpu::BufferHandle& buffer, std::uint64_t& capacity,
                std::string_view label, std::span<const std::byte> bytes) {
  // A list that exactly fills the buffer still fits, so only a strictly larger one causes a
  // replacement.
  if (bytes.size() > capacity) {
    const std::uint64_t needed = bytes.size();
    // For 5000 bytes this asks for 8192, leaving room for the list to grow without another buffer.
    // If the device limit lies between the two, the limit is used; if it lies below the bytes
    // themselves, the outer max still asks for all of them.
    const std::uint64_t size = std::max(needed, std::min(next_power_of_two(needed), gpu.limits.device.max_buffer_size));
    auto made = gpu.device.create_buffer({std::string(label), c::buffer_usage::Vertex | c::buffer_usage::CopyDst, size});
    // As with GrowableBuffer: Dawn hands back an error buffer for a refused size, so a null one
    // means the library itself is broken.
    if (!made) vesk::fatal("after-scene rows: " + made.error());
    // The handle and its capacity change together. A capacity larger than the buffer really held
    // would let a later write run past its end.
    buffer = *std::move(made);
    capacity = size;
  }
  // Rows of 64, 80 and 68 bytes keep the length a multiple of four, which WebGPU requires of a
  // queue write.
  gpu.device.write_buffer(buffer, 0, bytes);
}

// Frame blocks have a fixed size, so there is no capacity check as there is for rows: the buffer
// must already hold N floats.
template <std::size_t N>
void write_block(const GpuContext& gpu, const vesk_gpu::BufferHandle& buffer, const std::array<float, N>& block) {
  gpu.device.write_buffer(buffer, 0, std::as_bytes(std::span(block)));
}

// The single colour target both passes draw over: loaded and stored.
vesk_gpu::ColorAttachment loaded_color(const vesk_gpu::TextureViewHandle& view) {
  return {.view = view, .resolve_target = {}, .clear = std::nullopt, .store = true};
}

}  // namespace after_scene_passes_detail

std::expected<void, RenderError> prepare_after_scene(FrameRenderer& frame, AfterSceneFrame& state,
                                                     const GpuContext& gpu, const FrameEncodeContext& context) {
  namespace d = after_scene_passes_detail;
  const scene::FrameDrawList& list = context.list;
  // Everything is reset before the first early return, so a frame refused for its fog ends with
  // empty lists and zero counts, and no pass can be added from old rows. The capacities are not
  // reset, because they describe buffers that live on across frames.
  state.sprite_rows.clear();
  state.sprite_batches.clear();
  state.soft_rows.clear();
  state.soft_count = 0;
  state.shaft_rows.clear();
  state.shaft_count = 0;
  // The fog is checked before anything is written, so a refused frame leaves the buffers as the
  // last frame drew them.
  if (frame.light_shafts && list.fog) {
    if (auto fog = sky::validate_fog(*list.fog); !fog)
      return std::unexpected(RenderError(Backend{"prepare", std::move(fog.error())}));
  }
  // Works on a copy because the aspect of this frame replaces the one in the camera. All the frame
  // blocks below are built from this copy, so their matrices agree.
  camera::FrameCamera camera = context.camera;
  camera.aspect = context.aspect;

  // Without a scene pass the lookup runs against an empty map, so every sprite effect is skipped
  // as having no texture. It is static so that the reference bound below stays valid.
  static const TextureHandleMap no_textures;
  const TextureHandleMap& textures = frame.scene_pass ? frame.scene_pass->textures : no_textures;
  build_sprite_rows(list.particles, textures, camera.eye, state.sprite_rows, state.sprite_batches);
  // A batch is added only for an effect that added rows, so this test answers for the rows as
  // well.
  if (!state.sprite_batches.empty()) {
    d::write_rows(gpu, frame.particles.sprite_instances, state.sprite_capacity, "particle-sprite-instances",
                  d::bytes_of(state.sprite_rows));
    d::write_block(gpu, frame.particles.sprite_frame, sprite_frame_block(camera));
  }

  build_soft_particle_rows(list, camera.eye, state.soft_rows);
  if (!state.soft_rows.empty()) {
    d::write_rows(gpu, frame.particles.instances, state.soft_capacity, "particle-instances",
                  d::bytes_of(state.soft_rows));
    d::write_block(gpu, frame.particles.frame,
                   particle_frame_block(camera, list.soft_fade_distance, list.soft_fade_contrast));
    // This count makes particles_drawn() true and later becomes the instance count of the draw, so
    // it is set only once the rows and the block are queued.
    state.soft_count = static_cast<std::uint32_t>(state.soft_rows.size());
  }

  // The same condition as the fog check above, so fog that reaches the shaft rows and their block
  // has passed validation.
  if (frame.light_shafts && list.fog) {
    build_light_shaft_rows(list.cluster_lights, *list.fog, state.shaft_rows);
    if (!state.shaft_rows.empty()) {
      d::write_rows(gpu, frame.light_shafts->instances, state.shaft_capacity, "light-shaft-instances",
                    d::bytes_of(state.shaft_rows));
      d::write_block(gpu, frame.light_shafts->frame, shaft_frame_block(camera, *list.fog));
      state.shaft_count = static_cast<std::uint32_t>(state.shaft_rows.size());
    }
  }
  return {};
}

// The capacity must be the caller's own record for this very buffer, kept between frames, since it
// is what decides whether the buffer is replaced.
void write_frame_rows(const GpuContext& gpu, vesk_gpu::BufferHandle& buffer, std::uint64_t& capacity,
                      std::string_view label, std::span<const std::byte> bytes) {
  after_scene_passes_detail::write_rows(gpu, buffer, capacity, label, bytes);
}

const vesk_gpu::RenderPipelineHandle& sprite_pipeline_for(const ParticlePipelines& particles, std::uint8_t blend_mode) {
  // With four pipelines the modes 0 to 3 are valid, so a mode equal to the size is already
  // refused.
  if (blend_mode >= particles.sprites.size()) {
    vesk::fatal(fmt::format("index out of range: sprite blend mode {} has no pipeline (the particle state has {})",
                            blend_mode, particles.sprites.size()));
  }
  return particles.sprites[blend_mode];
}

GraphHandle add_particle_passes(RenderGraph& graph, const ParticlePipelines& particles, const ScenePass& pass,
                                const AfterSceneFrame& state, GraphHandle scene_color, GraphHandle scene_depth) {
  namespace d = after_scene_passes_detail;
  // Handing back the incoming version lets the caller chain the result on without asking whether a
  // pass was added.
  if (!state.particles_drawn()) return scene_color;
  const std::uint32_t id = graph.add_pass("particles");
  graph.read(id, scene_depth);
  const GraphHandle written = graph.write(id, scene_color);
  // Only resource ids are captured for the colour and depth; their views are looked up in the pass
  // context at execution.
  graph.set_body(id, [&particles, &pass, batches = state.sprite_batches, soft_count = state.soft_count,
                      color = scene_color.resource, depth = scene_depth.resource](PassContext& ctx) {
    // Both render passes below use this attachment. As it is loaded and stored, the soft particles
    // are drawn over the sprites.
    const vesk_gpu::ColorAttachment target = d::loaded_color(graph_bound_resource(ctx.resources, color).view);
    const vesk_gpu::TextureViewHandle& depth_view = graph_bound_resource(ctx.resources, depth).view;
    // The sprites sample the scene's albedo array, whose layers their texture handles name.
    if (pass.albedo && !batches.empty()) {
      // The binding numbers must match sprite_layout. The group is made anew at each execution
      // because the depth view comes from the graph.
      const vesk_gpu::BindEntry entries[] = {
          {0, vesk_gpu::BufferRange{particles.sprite_frame, 0, sprite_frame_size}},
          {1, depth_view},
          {2, pass.albedo->array_view},
          {3, pass.albedo->linear}};
      const vesk_gpu::BindGroupHandle group =
          create_bind_group_from_entries(ctx.device, "particle-sprites", particles.sprite_layout, entries);
      vesk_gpu::RenderPass rp = begin_render_pass_labelled(ctx.encoder, "particle-sprites", std::span(&target, 1),
                                                           std::nullopt);
      rp.set_bind_group(0, group);
      rp.set_vertex_buffer(0, particles.corners);
      rp.set_vertex_buffer(1, particles.sprite_instances);
      for (const SpriteBatch& batch : batches) {
        rp.set_pipeline(sprite_pipeline_for(particles, batch.blend_mode));
        // The first row goes in as the first instance, so one binding of the instance buffer
        // serves all batches: rows [10, 14) draw 4 instances starting at row 10, with six corner
        // vertices each.
        rp.draw(6, batch.end_row - batch.first_row, 0, batch.first_row);
      }
    }
    // Soft particles bind no texture array, so they are drawn even when a missing albedo array
    // left the sprites out.
    if (soft_count > 0) {
      const vesk_gpu::BindEntry entries[] = {{0, vesk_gpu::BufferRange{particles.frame, 0, particle_frame_size}},
                                             {1, depth_view}};
      const vesk_gpu::BindGroupHandle group =
          create_bind_group_from_entries(ctx.device, "particles", particles.soft_layout, entries);
      vesk_gpu::RenderPass rp =
          begin_render_pass_labelled(ctx.encoder, "particles", std::span(&target, 1), std::nullopt);
      rp.set_pipeline(particles.soft);
      rp.set_bind_group(0, group);
      rp.set_vertex_buffer(0, particles.corners);
      rp.set_vertex_buffer(1, particles.instances);
      rp.draw(6, soft_count);
    }
  });
  return written;
}

GraphHandle add_light_shaft_pass(RenderGraph& graph, const std::optional<LightShafts>& shafts, const ScenePass& pass,
                                 const AfterSceneFrame& state, GraphHandle scene_color, GraphHandle scene_depth) {
  namespace d = after_scene_passes_detail;
  if (!shafts || !state.shafts_drawn()) return scene_color;
  const std::uint32_t id = graph.add_pass("light-shafts");
  graph.read(id, scene_depth);
  const GraphHandle written = graph.write(id, scene_color);
  // The reference is to the value inside the optional, so the optional must keep holding that
  // value until the graph has executed.
  graph.set_body(id, [&shafts = *shafts, &pass, count = state.shaft_count, color = scene_color.resource,
                      depth = scene_depth.resource](PassContext& ctx) {
    const vesk_gpu::BindGroupHandle& lights = pass.lights_group;
    // The scene's group 0 as the scene draws choose it: with the cascade maps where they exist.
    const auto& albedo = pass.group0.shadowed ? pass.group0.shadowed : pass.group0.unshadowed;
    if (!albedo) vesk::fatal(d::kAlbedoMissing);
    const vesk_gpu::ColorAttachment target = d::loaded_color(graph_bound_resource(ctx.resources, color).view);
    const vesk_gpu::BindEntry entries[] = {{0, vesk_gpu::BufferRange{shafts.frame, 0, shaft_frame_size}},
                                           {1, graph_bound_resource(ctx.resources, depth).view}};
    const vesk_gpu::BindGroupHandle group =
        create_bind_group_from_entries(ctx.device, "light-shafts", shafts.layout, entries);
    vesk_gpu::RenderPass rp =
        begin_render_pass_labelled(ctx.encoder, "light-shafts", std::span(&target, 1), std::nullopt);
    rp.set_pipeline(shafts.pipeline);
    // WebGPU wants one offset for each dynamic binding of a group, so this array has to stay in
    // step with the layout of group 0.
    const std::uint32_t offsets[] = {main_view_offset};
    rp.set_bind_group(0, *albedo, offsets);
    rp.set_bind_group(1, group);
    rp.set_bind_group(2, lights);
    rp.set_vertex_buffer(0, shafts.cone);
    rp.set_index_buffer(shafts.indices, vesk_gpu::c::WGPUIndexFormat::Uint16);
    rp.set_vertex_buffer(1, shafts.instances);
    // Each shaft row is one instance of the shared cone mesh, starting from row 0.
    rp.draw_indexed(shaft_cone_index_count, count);
  });
  return written;
}

}  // namespace vesk_render
