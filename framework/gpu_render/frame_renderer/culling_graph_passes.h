#pragma once
// The scene graph's "prepass": the depth (and motion) pass before any colour, and with GPU
// occlusion culling the two culling phases around it. The first phase culls against last frame's
// depth pyramid and draws what passed; the pyramid is rebuilt from that depth; the second phase
// culls what the first rejected against it and draws what became visible, loading the depth. The
// final pyramid, built from the whole depth, is what the next frame's first phase tests.
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/render_graph.h"

namespace vesk_render {

struct ScenePass;

// One invocation per candidate in workgroups of 64.
std::uint32_t occlusion_cull_workgroups(std::uint32_t candidates);

// Builds the view's pyramid from `depth` when the pass has the builder and a target this frame;
// the passes recorded.
std::uint32_t record_prepass_pyramid(const ScenePass& pass, const vesk_gpu::Device& device,
                                     vesk_gpu::CommandEncoder& encoder, const vesk_gpu::TextureViewHandle& depth);

// What decides the prepass's shape this frame.
struct PrepassFacts {
  bool culling = false;      // culling on, the pyramid texture exists and there are candidates
  bool two_phase = false;    // the scene pass's culling switch
  bool pyramid_builder = false;
  bool sorted_draws = false;  // a sorted set has pipelines this frame
  bool counters = false;      // batches to count (a busy pool skips the copies)
};
enum class PrepassStep : std::uint8_t {
  early_cull,
  rank,
  early_depth,  // depth cleared
  pyramid,
  late_cull,
  counters,
  late_depth,  // depth loaded
  final_pyramid,
};
std::vector<PrepassStep> prepass_steps(const PrepassFacts& facts);

// The "prepass" body: `depth` is "scene-depth", `motion` the motion-vector target when the frame
// writes one.
struct PrepassTargets {
  std::uint32_t depth = 0;
  std::optional<std::uint32_t> motion;
  vesk_gpu::TextureFormat depth_format{vesk_gpu::FormatKind::depth32_float};
};
PassBody scene_prepass_body(ScenePass& pass, const PrepassTargets& targets);

}  // namespace vesk_render
