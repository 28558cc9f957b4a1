#pragma once
// The colour passes of the scene frame graph: the one "forward" pass, or "opaque", then a copy of
// the opaque colour with its mip chain ("scene-color-copy"), then "transparent" drawing what
// refracts the copy and what blends over it. Also the copies that move a scene colour into
// another texture ("capture"). The graph builder (frame_encode.h) adds the passes and declares
// their resources; these are their bodies and the rules that choose them.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/render_graph.h"
#include "framework/gpu_render/render_graph_execute.h"
#include "framework/gpu_render/scene_pass/scene_frame_lists.h"
#include "framework/gpu_render/scene_pass/scene_pass.h"
#include "framework/gpu_render/ui_composite.h"

namespace vesk_render {

struct Text3dState;

// Refraction reads blurrier levels for rougher surfaces; past eight levels the texels are too
// coarse to tell apart, so the chain stops there.
inline constexpr std::uint32_t scene_color_copy_max_mips = 8;
// min(floor(log2(max(w, h))) + 1, 8), each side taken as at least 1.
std::uint32_t scene_color_copy_mip_count(std::uint32_t width, std::uint32_t height);

// The colour passes split around a copy of the opaque colour when something this frame samples
// it: a transmissive draw of the main view or of a camera layer, or a transmissive entry or batch
// of the GPU-culled path.
bool scene_passes_split(const SceneFrameLists& lists);

enum class SceneColorPassKind : std::uint8_t { forward, opaque, transparent };
enum class SceneColorStep : std::uint8_t { opaque, sky, outlines, transmissive, translucent, text };
// What a colour pass draws, in order: "forward" everything but the transmissive set; "opaque"
// stops after the outlines; "transparent" draws the rest.
std::span<const SceneColorStep> scene_color_steps(SceneColorPassKind kind);
std::string_view scene_color_pass_label(SceneColorPassKind kind);

// n render passes "scene-color-mip" through the scene pass's colour-mip pipeline: the first from
// `scene_color` into `mips[0]`, pass k from `mips[k - 1]` into `mips[k]`. Nothing for no views.
// Every destination must be in the scene colour format.
void encode_scene_color_mip(ScenePass& pass, const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                            const vesk_gpu::TextureViewHandle& scene_color,
                            std::span<const vesk_gpu::TextureViewHandle> mips);

// The main view's "scene-lights" group with `scene_color` at the scene-colour binding (the
// refraction source) and the pass's defaults everywhere else; the pass's default group without a
// view. Through the pass's bind cache, so one frame asking twice makes one group.
vesk_gpu::BindGroupHandle scene_lights_group_with_color(ScenePass& pass, const vesk_gpu::Device& device,
                                                        const vesk_gpu::TextureViewHandle* scene_color);

// A camera layer's targets: each of colour, depth and the further view is a graph resource when
// the layer names one, else the layer's own view.
struct SceneLayerTargetSource {
  std::optional<std::uint32_t> color = std::nullopt;
  std::optional<std::uint32_t> depth = std::nullopt;
  std::optional<std::uint32_t> extra = std::nullopt;
  vesk_gpu::TextureViewHandle own_color;
  vesk_gpu::TextureViewHandle own_depth;
  vesk_gpu::TextureViewHandle own_extra;
};
struct SceneLayerViews {
  vesk_gpu::TextureViewHandle color;
  vesk_gpu::TextureViewHandle depth;
  vesk_gpu::TextureViewHandle extra;
};
// Nothing for an absent layer.
std::optional<SceneLayerViews> scene_layer_targets(const GraphResources& resources,
                                                   const std::optional<SceneLayerTargetSource>& layer);

// The graph resources a colour pass draws into (resource indices).
struct SceneColorTargets {
  std::uint32_t color = 0;
  std::uint32_t depth = 0;
  std::optional<std::uint32_t> msaa_color = std::nullopt;  // both with multisampling
  std::optional<std::uint32_t> msaa_depth = std::nullopt;
};

struct SceneColorPassInputs {
  SceneColorPassKind kind = SceneColorPassKind::forward;
  SceneColorTargets targets;
  vesk_gpu::ClearColor clear;  // "forward" and "opaque"; "transparent" loads
  // Store the multisampled colour and depth: a later pass draws into them.
  bool keep_msaa = false;
  std::optional<std::uint32_t> color_copy = std::nullopt;  // "transparent": the opaque colour's copy
  // "visibility" (visibility_graph_passes.h) when it ran this frame: the opaque draws' occlusion.
  std::optional<std::uint32_t> visibility = std::nullopt;
  vesk_gpu::TextureFormat color_format;
  vesk_gpu::TextureFormat depth_format;
  std::uint32_t samples = 1;
  const Text3dState* text = nullptr;  // world-space text, drawn last; outlives the graph's execution
};
PassBody scene_color_pass_body(ScenePass& pass, const SceneColorPassInputs& inputs);

// "scene-color-copy": every level of `copy` filled from `scene_color` down the chain.
PassBody scene_color_copy_body(ScenePass& pass, std::uint32_t scene_color, std::uint32_t copy, std::uint32_t mips);

// A one-level copy of a scene colour into `destination`: through the colour-mip pipeline when the
// destination has the scene colour format, otherwise through `convert`, a copy pipeline of the
// destination's format (the UI composite's straight copy), since a pipeline draws only into the
// format it was made for.
struct SceneColorConvert {
  vesk_gpu::RenderPipelineHandle pipeline;
  vesk_gpu::BindGroupLayoutHandle layout;
  vesk_gpu::SamplerHandle sampler;
};
// The UI composite's straight copy into its target format.
SceneColorConvert scene_color_convert_of(const UiComposite& composite);
// The converting copy records the render pass "scene-color-convert".
PassBody scene_color_single_copy_body(ScenePass& pass, std::uint32_t source, std::uint32_t destination,
                                      std::optional<SceneColorConvert> convert);

}  // namespace vesk_render
