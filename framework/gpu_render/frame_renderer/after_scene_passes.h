#pragma once
// What the scene frame draws after its colour passes and before the scene history: particle
// effect sprites and soft-particle billboards ("particles"), and spot-light beams in fog
// ("light-shafts", only on devices whose froxel volume cannot be rendered). Each frame first
// builds and uploads the rows (`prepare_after_scene`), then the graph gains a pass for each kind
// that wrote rows; a kind without rows costs neither a pass nor a bind group.
//
// Neither pass has a depth attachment: both read the single-sampled "scene-depth" as a texture
// and draw over the single-sampled "scene-color" (with multisampling, the resolved colour), so
// they run after the colour passes resolved.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/frame_renderer/after_scene_frame.h"
#include "framework/gpu_render/frame_renderer/after_scene_rows.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/frame_renderer/frame_renderer.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/particle_pass/particle_pipelines.h"
#include "framework/gpu_render/render_graph.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/render/error.h"

namespace vesk_render {

// The frame's particle effect sprites, soft particles and light shafts, from scratch: the rows are
// built from `context.list` under the frame camera (with `context.aspect`), written to the frame
// renderer's instance buffers (replaced by larger ones when they do not fit) and their frame
// blocks queue-written. The light shafts run only when the frame renderer has a light-shaft
// state; the fog is then validated first, and a failure ends the frame with
// Backend{"prepare", message} before anything is written. Sprites whose texture the scene pass
// has no handle for are left out.
std::expected<void, RenderError> prepare_after_scene(FrameRenderer& frame, AfterSceneFrame& state,
                                                     const GpuContext& gpu, const FrameEncodeContext& context);

// Writes `bytes` at offset 0 of a vertex buffer the frame renderer keeps, first replacing it with
// one of the next power of two of the bytes (bounded by the device's buffer limit, never below the
// bytes) when `capacity` is smaller; the old buffer is released, not destroyed, so a frame still in
// flight keeps reading it. Shared by every per-frame row list drawn from vertex buffers.
void write_frame_rows(const GpuContext& gpu, vesk_gpu::BufferHandle& buffer, std::uint64_t& capacity,
                      std::string_view label, std::span<const std::byte> bytes);

// The sprite pipeline of a batch's blend mode. A mode the particle state has no pipeline for is
// a programming error (blend modes are limited to the pipelines built): it stops the program with
// an index-out-of-range report.
const vesk_gpu::RenderPipelineHandle& sprite_pipeline_for(const ParticlePipelines& particles, std::uint8_t blend_mode);

// Adds "particles" when `state.particles_drawn()`: it reads `scene_depth`, writes `scene_color`
// and records the render pass "particle-sprites" (when the sprite texture array exists and there
// are batches) and then "particles" (when soft rows were written), each loading and storing the
// colour with no depth attachment. Returns the colour's new version, or `scene_color` unchanged
// when no pass was added. The pipelines, the scene pass and `state` must outlive the graph's
// execution; the batches are copied into the pass.
GraphHandle add_particle_passes(RenderGraph& graph, const ParticlePipelines& particles, const ScenePass& pass,
                                const AfterSceneFrame& state, GraphHandle scene_color, GraphHandle scene_depth);

// Adds "light-shafts" when the frame renderer has a light-shaft state and `state.shafts_drawn()`:
// it reads `scene_depth`, writes `scene_color` and draws the cone once per shaft, additively, with
// the scene's group 0 (main view) and lights group. A missing albedo group stops the program with
// "ScenePass::bind_albedo runs at presenter creation". Returns the colour's new version, or
// `scene_color` unchanged.
GraphHandle add_light_shaft_pass(RenderGraph& graph, const std::optional<LightShafts>& shafts, const ScenePass& pass,
                                 const AfterSceneFrame& state, GraphHandle scene_color, GraphHandle scene_depth);

}  // namespace vesk_render
