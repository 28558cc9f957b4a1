/*
 * Records the colour passes of a scene frame and the copies between scene colours. A frame draws
 * either in one pass or in an opaque and a transparent pass around a mip chain of the opaque
 * colour; `scene_passes_split` tells whether the second form is needed. The body factories only
 * capture indices and settings: when the graph runs a body, it looks up the bound views, and a
 * colour pass then opens its render pass and walks the step list of its kind. The bodies hold the
 * ScenePass by reference, so it must outlive them.
 */
#include "framework/gpu_render/frame_renderer/scene_color_passes.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "framework/base/fatal.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/frame_renderer/visibility_graph_passes.h"
#include "framework/gpu_render/post_stack/bodies.h"
#include "framework/gpu_render/render_bundle/draw_sink.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/scene_pass/cluster_assign.h"
#include "framework/gpu_render/scene_pass/scene_bind_groups.h"
#include "framework/gpu_render/scene_pass/scene_draw.h"
#include "framework/gpu_render/text3d_pass/text3d_state.h"

namespace vesk_render {
namespace scene_color_passes_detail {

constexpr std::string_view kAlbedoMissing = "ScenePass::bind_albedo runs at presenter creation";

// Opaque geometry and sky come before the blended steps, since blending needs the finished colour
// beneath it. A step added to this list also has to go into one of the two lists below, or it
// vanishes from split frames.
constexpr std::array kForwardSteps{SceneColorStep::opaque, SceneColorStep::sky, SceneColorStep::outlines,
                                   SceneColorStep::translucent, SceneColorStep::text};
constexpr std::array kOpaqueSteps{SceneColorStep::opaque, SceneColorStep::sky, SceneColorStep::outlines};
constexpr std::array kTransparentSteps{SceneColorStep::transmissive, SceneColorStep::translucent,
                                       SceneColorStep::text};

const vesk_gpu::TextureViewHandle& view_of(const PassContext& context, std::uint32_t resource) {
  return graph_bound_resource(context.resources, resource).view;
}

// One full-screen copy: `source` sampled at the fragment's uv into `destination`, loaded first.
void copy_pass(const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder, std::string_view label,
               const vesk_gpu::RenderPipelineHandle& pipeline, const vesk_gpu::BindGroupLayoutHandle& layout,
               const vesk_gpu::SamplerHandle& sampler, const vesk_gpu::TextureViewHandle& source,
               const vesk_gpu::TextureViewHandle& destination) {
  // Bindings 0 and 1 must match the layout passed in, which must be the one the pipeline uses. The
  // group is made anew on every call, outside the pass's bind cache.
  const vesk_gpu::BindEntry entries[] = {{0, source}, {1, sampler}};
  const vesk_gpu::BindGroupHandle group = create_bind_group_from_entries(device, label, layout, entries);
  const vesk_gpu::ColorAttachment colours[] = {{.view = destination, .clear = std::nullopt}};
  vesk_gpu::RenderPass render = begin_render_pass_labelled(encoder, label, colours, {});
  render.set_pipeline(pipeline);
  render.set_bind_group(0, group);
  render.draw(3);
}

const vesk_gpu::SamplerHandle& scene_sampler_of(const ScenePass& pass) {
  if (!pass.screen_space) vesk::fatal(kAlbedoMissing);
  return pass.screen_space->inputs.scene_color_sampler;
}

// The sky behind the opaque scene, when this frame prepared a sky or wrote the froxel volume and
// a sky pipeline exists for the pass's sample count.
void draw_sky(const ScenePass& pass, const SceneDrawSources& sources, vesk_gpu::RenderPass& render,
              std::uint32_t samples) {
  if (!pass.sky || !pass.sky_bindings) return;
  const SkyFlags& flags = pass.sky_state.flags;
  if (!flags.sky_prepared && !flags.volume_written) return;
  if (sources.albedo == nullptr || !*sources.albedo) vesk::fatal(kAlbedoMissing);
  const auto pipeline = pass.sky->by_sample_count.find(samples);
  // A sample count without a pipeline skips the sky quietly, while the missing group above stops
  // the program.
  if (pipeline == pass.sky->by_sample_count.end()) return;
  render.set_pipeline(pipeline->second);
  const std::uint32_t offsets[] = {main_view_offset};
  render.set_bind_group(0, *sources.albedo, offsets);
  // Entry 1 is bound when the froxel volume was written this frame, entry 0 when only the sky was
  // prepared.
  render.set_bind_group(1, pass.sky_bindings->groups[flags.volume_written ? 1 : 0]);
  render.draw(3);
}

}  // namespace scene_color_passes_detail

std::uint32_t scene_color_copy_mip_count(std::uint32_t width, std::uint32_t height) {
  // bit_width is floor(log2) + 1, so 1920 x 1080 gives bit_width(1920) = 11, cut to 8, and 100 x
  // 50 gives 7. The 1u in the list keeps a zero size at one level instead of none.
  const std::uint32_t side = std::max({width, height, 1u});
  return std::min(static_cast<std::uint32_t>(std::bit_width(side)), scene_color_copy_max_mips);
}

bool scene_passes_split(const SceneFrameLists& lists) {
  if (!lists.main.transmissive.empty()) return true;
  for (const ViewDrawRanges& layer : lists.layers) {
    if (!layer.transmissive.empty()) return true;
  }
  // The GPU table counts only while GPU culling is on; with it off, rows in the table cannot force
  // a split.
  if (!lists.gpu_culling) return false;
  if (!lists.gpu_table.sets[0].candidates.empty()) return true;
  return std::ranges::any_of(lists.gpu_table.batches, [](const BatchRow& batch) {
    return batch.kind == static_cast<std::uint8_t>(BatchKind::transmissive);
  });
}

std::span<const SceneColorStep> scene_color_steps(SceneColorPassKind kind) {
  namespace d = scene_color_passes_detail;
  switch (kind) {
    case SceneColorPassKind::forward: return d::kForwardSteps;
    case SceneColorPassKind::opaque: return d::kOpaqueSteps;
    case SceneColorPassKind::transparent: return d::kTransparentSteps;
  }
  // Reached only by a value outside the enum: such a pass draws no steps, though its label falls
  // back to "forward".
  return {};
}

std::string_view scene_color_pass_label(SceneColorPassKind kind) {
  switch (kind) {
    case SceneColorPassKind::forward: return "forward";
    case SceneColorPassKind::opaque: return "opaque";
    case SceneColorPassKind::transparent: return "transparent";
  }
  return "forward";
}

void encode_scene_color_mip(ScenePass& pass, const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                            const vesk_gpu::TextureViewHandle& scene_color,
                            std::span<const vesk_gpu::TextureViewHandle> mips) {
  namespace d = scene_color_passes_detail;
  if (mips.empty()) return;
  if (!pass.color_mip) vesk::fatal(d::kAlbedoMissing);
  const SceneColorMip& mip = *pass.color_mip;
  const vesk_gpu::SamplerHandle& sampler = d::scene_sampler_of(pass);
  for (std::size_t level = 0; level < mips.size(); ++level) {
    // Each level gets its own render pass because a texture level cannot be sampled while it is
    // being drawn into. Going up by index means the source is already filled when it is read.
    const vesk_gpu::TextureViewHandle& source = level == 0 ? scene_color : mips[level - 1];
    d::copy_pass(device, encoder, "scene-color-mip", mip.pipeline, mip.layout, sampler, source, mips[level]);
  }
}

vesk_gpu::BindGroupHandle scene_lights_group_with_color(ScenePass& pass, const vesk_gpu::Device& device,
                                                        const vesk_gpu::TextureViewHandle* scene_color) {
  // The default group is returned as it is, so this path needs none of the state checked below.
  if (scene_color == nullptr) return pass.lights_group;
  if (!pass.lights || !pass.screen_space || !pass.probes) vesk::fatal(scene_color_passes_detail::kAlbedoMissing);
  return scene_lights_bind_group(pass.bind_cache, device, pass.layouts.lights, scene_light_sources(*pass.lights),
                                 scene_pass_light_views(pass, *scene_color));
}

std::optional<SceneLayerViews> scene_layer_targets(const GraphResources& resources,
                                                   const std::optional<SceneLayerTargetSource>& layer) {
  if (!layer) return std::nullopt;
  // Each view is chosen on its own, so a layer can mix graph resources with its own views. The
  // lambda returns the handle by value, so the result does not refer back to the layer.
  const auto pick = [&resources](const std::optional<std::uint32_t>& resource,
                                 const vesk_gpu::TextureViewHandle& own) {
    return resource ? graph_bound_resource(resources, *resource).view : own;
  };
  return SceneLayerViews{.color = pick(layer->color, layer->own_color),
                         .depth = pick(layer->depth, layer->own_depth),
                         .extra = pick(layer->extra, layer->own_extra)};
}

PassBody scene_color_pass_body(ScenePass& pass, const SceneColorPassInputs& inputs) {
  // The inputs are copied because the body runs later, when the caller's struct may be gone. The
  // pass and the text behind the inputs' pointer are only referred to.
  return [&pass, inputs](PassContext& context) {
    namespace d = scene_color_passes_detail;
    if (!pass.albedo || !pass.group0.unshadowed) vesk::fatal(d::kAlbedoMissing);
    SceneAttachmentViews views{.color = d::view_of(context, inputs.targets.color),
                               .depth = d::view_of(context, inputs.targets.depth)};
    // Both multisampled targets must be named; with just one, neither view is set.
    if (inputs.targets.msaa_color && inputs.targets.msaa_depth) {
      views.msaa_color = d::view_of(context, *inputs.targets.msaa_color);
      views.msaa_depth = d::view_of(context, *inputs.targets.msaa_depth);
    }
    // The opaque pass and the single pass clear; the transparent pass draws over what they left.
    const bool loads = inputs.kind == SceneColorPassKind::transparent;
    vesk_gpu::RenderPass render =
        begin_scene_pass(context.encoder, scene_color_pass_label(inputs.kind), views,
                         loads ? std::nullopt : std::optional(inputs.clear), inputs.keep_msaa);
    const SceneDrawSources sources = scene_draw_sources(pass);
    const vesk_gpu::BindGroupHandle& lights = pass.lights_group;
    // Only opaque geometry is in the prepass depth the screen-space terms came from.
    const vesk_gpu::BindGroupHandle opaque_lights =
        inputs.visibility
            ? scene_lights_group_with_visibility(pass, context.device, d::view_of(context, *inputs.visibility))
            : lights;
    // Refraction samples the copy of the opaque colour through the lights group.
    vesk_gpu::BindGroupHandle refracting;
    // The handle stays empty when no copy was named; the transmissive step tests it and falls back
    // to the plain lights group.
    if (inputs.color_copy) {
      refracting = scene_lights_group_with_color(pass, context.device, &d::view_of(context, *inputs.color_copy));
    }
    RenderPassSink sink(render);
    for (const SceneColorStep step : scene_color_steps(inputs.kind)) {
      switch (step) {
        case SceneColorStep::opaque: {
          auto record = [&sources, &opaque_lights](DrawSink& to) {
            record_opaque_draws(OpaqueRecording{.sources = sources, .lights = opaque_lights}, to);
          };
          // The attachments must describe the render pass opened above, because a render bundle
          // can run only in a pass with the same formats and sample count. The recording must draw
          // through the sink it is handed, not through `render`.
          pass.bundles.draw("opaque", context.device,
                            PassAttachments{.colors = {inputs.color_format},
                                            .depth = inputs.depth_format,
                                            .sample_count = inputs.samples},
                            render, record);
          break;
        }
        // The sky sets its own pipeline and groups, so it does not depend on what the opaque step
        // left bound.
        case SceneColorStep::sky: d::draw_sky(pass, sources, render, inputs.samples); break;
        case SceneColorStep::outlines: draw_view_outlines(sources, sink, opaque_lights); break;
        case SceneColorStep::transmissive:
          // This is the first step of the transparent pass, so nothing is bound yet and the groups
          // must be set before the draws below.
          bind_view_groups(sources, sink, refracting ? refracting : lights, main_view_offset);
          if (sources.main != nullptr) {
            draw_class_list(sources, sink, sources.main->transmissive, DrawClass::transmissive);
          }
          draw_sorted_set(sources, sink, 1, DrawClass::transmissive);
          break;
        case SceneColorStep::translucent: draw_view_lists(sources, sink, lights); break;
        case SceneColorStep::text:
          if (inputs.text != nullptr) draw_text3d(*inputs.text, render);
          break;
      }
    }
  };
}

PassBody scene_color_copy_body(ScenePass& pass, std::uint32_t scene_color, std::uint32_t copy, std::uint32_t mips) {
  return [&pass, scene_color, copy, mips](PassContext& context) {
    std::vector<vesk_gpu::TextureViewHandle> levels;
    levels.reserve(mips);
    // The views are looked up when the body runs, since the graph's resources reach it only
    // through the context. `mips` must not exceed the levels `copy` has; 0 records no pass.
    for (std::uint32_t level = 0; level < mips; ++level) {
      levels.push_back(bloom_mip_view(context.resources, copy, level));
    }
    encode_scene_color_mip(pass, context.device, context.encoder,
                           scene_color_passes_detail::view_of(context, scene_color), levels);
  };
}

// The handles are copied into the result, so a body that captures it does not refer to the
// composite.
SceneColorConvert scene_color_convert_of(const UiComposite& composite) {
  return {.pipeline = composite.pipelines[ui_composite_copy_straight],
          .layout = composite.layout,
          .sampler = composite.sampler};
}

PassBody scene_color_single_copy_body(ScenePass& pass, std::uint32_t source, std::uint32_t destination,
                                      std::optional<SceneColorConvert> convert) {
  return [&pass, source, destination, convert = std::move(convert)](PassContext& context) {
    namespace d = scene_color_passes_detail;
    const vesk_gpu::TextureViewHandle& from = d::view_of(context, source);
    const vesk_gpu::TextureViewHandle& into = d::view_of(context, destination);
    if (!convert) {
      const vesk_gpu::TextureViewHandle levels[] = {into};
      encode_scene_color_mip(pass, context.device, context.encoder, from, levels);
      return;
    }
    // This path uses nothing of the ScenePass, so it does not need the colour-mip pipeline that
    // the branch above requires.
    d::copy_pass(context.device, context.encoder, "scene-color-convert", convert->pipeline, convert->layout,
                 convert->sampler, from, into);
  };
}

}  // namespace vesk_render
