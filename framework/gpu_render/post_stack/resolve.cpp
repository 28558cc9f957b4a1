/*
 * Builds the post chain by threading one handle, `current`, through the enabled effects: an effect
 * that changes the picture reads it and replaces it with the handle its last write returned, while
 * a skipped effect leaves it untouched. Exposure and bloom are side branches that meet the chain
 * again in the tone map. The choices come from `stack.state` and `stack.objects`, so
 * `post_stack_prepare` has to fill the state for this frame first. Graph reads and writes use
 * versioned handles, which tie a reader to the write it needs; the pass bodies receive plain
 * resource ids. Output sizes start at the render size and switch to the display size only when the
 * upscaler passes are added.
 */
#include "framework/gpu_render/post_stack/resolve.h"

#include <algorithm>
#include <string>

#include "framework/gpu_render/custom_post/custom_post_passes.h"
#include "framework/gpu_render/post_dof/dof_passes.h"
#include "framework/gpu_render/post_motion_blur/motion_blur_passes.h"
#include "framework/gpu_render/post_stack/bodies.h"
#include "framework/gpu_render/post_tilt_shift/tilt_shift_passes.h"
#include "framework/gpu_render/post_upscale/upscale_passes.h"

namespace vesk_render {
namespace post_resolve_file {

namespace c = vesk_gpu::c;

// Textures made with these flags can be drawn into and then sampled by a later pass, and nothing
// else: a pass that needs storage or copy access cannot use them.
constexpr c::WGPUFlags kTransientUsage = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding;

// Each side is raised to at least 1 because a zero-sized texture is invalid; a 1-pixel-wide view
// halved for bloom would otherwise ask for width 0.
GraphHandle transient(RenderGraph& graph, std::string name, vesk_gpu::TextureFormat format, std::uint32_t width,
                      std::uint32_t height, std::uint32_t mips = 1) {
  return graph.add_resource(std::move(name), TransientResource{GraphTextureDesc{.width = std::max(width, 1u),
                                                                                .height = std::max(height, 1u),
                                                                                .mip_level_count = mips,
                                                                                .format = format,
                                                                                .usage = kTransientUsage}});
}

// Registers a texture that lives outside the graph, such as a history that has to survive into the
// next frame. The view is bound by resource id, so it holds for whatever version of the handle a
// pass later reads or writes.
GraphHandle imported(RenderGraph& graph, std::string name, const vesk_gpu::TextureViewHandle& view) {
  const GraphHandle handle = graph.add_resource(std::move(name), ImportedResource{});
  graph.bind(handle.resource, view);
  return handle;
}

// Depth of field at the current size: prefilter, gather, composite; C becomes "dof-scene-color".
GraphHandle add_dof_passes(ScenePostStack& stack, RenderGraph& graph, GraphHandle current, GraphHandle depth,
                           std::uint32_t width, std::uint32_t height) {
  const DofState& dof = stack.state.dof;
  // Leaves before any resource is declared, so a disabled effect adds nothing to the graph and the
  // caller goes on with the same colour handle.
  if (dof.resolution == 2 || !stack.objects.depth_of_field) return current;
  const vesk_gpu::TextureFormat half{vesk_gpu::FormatKind::rgba16_float};
  const GraphHandle prefiltered = transient(graph, "dof-prefiltered", half, dof.gather_width, dof.gather_height);
  const GraphHandle far_field = transient(graph, "dof-far", half, dof.gather_width, dof.gather_height);
  const GraphHandle near_field = transient(graph, "dof-near", half, dof.gather_width, dof.gather_height);
  const GraphHandle output = transient(graph, "dof-scene-color", stack.objects.inputs.scene_format, width, height);
  // The ids can be gathered before any pass is added because a write changes a handle's version
  // and not its resource. The same struct therefore serves all three bodies, while the reads below
  // must use the versioned handles.
  const DofPassInputs inputs{.scene = current.resource,
                             .depth = depth.resource,
                             .prefiltered = prefiltered.resource,
                             .far_field = far_field.resource,
                             .near_field = near_field.resource,
                             .output = output.resource};
  std::uint32_t pass = graph.add_pass("dof-prefilter");
  graph.read(pass, current);
  graph.read(pass, depth);
  graph.set_body(pass, dof_prefilter_body(stack, dof.resolution == 0, inputs));
  const GraphHandle prefiltered_v = graph.write(pass, prefiltered);
  // Reading `prefiltered_v`, the handle returned by the prefilter's write, is what orders this
  // pass after the prefilter; the original `prefiltered` handle would not name the written
  // contents. The gather has two outputs, far and near, and the composite reads both in the same
  // way.
  pass = graph.add_pass("dof-gather");
  graph.read(pass, current);
  graph.read(pass, depth);
  graph.read(pass, prefiltered_v);
  graph.set_body(pass, dof_gather_body(stack, inputs));
  const GraphHandle far_v = graph.write(pass, far_field);
  const GraphHandle near_v = graph.write(pass, near_field);
  pass = graph.add_pass("dof-composite");
  graph.read(pass, current);
  graph.read(pass, depth);
  graph.read(pass, far_v);
  graph.read(pass, near_v);
  graph.set_body(pass, dof_composite_body(stack, inputs));
  return graph.write(pass, output);
}

// The four motion-blur passes at the current size; C becomes "motion-reconstruct".
GraphHandle add_motion_blur_passes(ScenePostStack& stack, RenderGraph& graph, GraphHandle current, GraphHandle depth,
                                   GraphHandle motion, std::uint32_t width, std::uint32_t height) {
  const vesk_gpu::TextureFormat format = stack.objects.inputs.scene_format;
  // Tiles are 16 pixels a side, rounded up so that a partial tile at the edge still gets a texel:
  // 1920 x 1080 gives 120 columns and (1080 + 15) / 16 = 68 rows. The first output shrinks only
  // the width (120 x 1080), the second then shrinks the height (120 x 68).
  const std::uint32_t columns = (width + 15) / 16, rows = (height + 15) / 16;
  // The array is indexed by the step number, which is also cast to `MotionBlurStep`, so its order
  // must match that enum.
  const GraphHandle outputs[] = {transient(graph, "motion-row-max", format, columns, height),
                                 transient(graph, "motion-tile-max", format, columns, rows),
                                 transient(graph, "motion-neighbor-max", format, columns, rows),
                                 transient(graph, "motion-reconstruct", format, width, height)};
  GraphHandle previous = current;
  // Steps 0 to 2 form a chain in which each takes the previous result as input, starting from the
  // scene colour. Step 3 goes back to the scene colour as input and takes the output of step 2 as
  // its neighbours, which is why `a` and `b` swap roles there.
  for (std::uint32_t step = 0; step < 4; ++step) {
    const GraphHandle a = step == 0 || step == 3 ? current : previous;
    const GraphHandle b = step == 3 ? previous : current;
    const std::uint32_t pass = graph.add_pass(std::string(motion_blur_step_label(MotionBlurStep(step))));
    graph.read(pass, a);
    graph.read(pass, motion);
    graph.read(pass, depth);
    // At step 0 both handles are the scene colour, and this test keeps the pass from declaring the
    // same read twice.
    if (b.resource != a.resource) graph.read(pass, b);
    const MotionBlurStepInputs inputs{.input = a.resource,
                                      .motion = motion.resource,
                                      .depth = depth.resource,
                                      .neighbors = step == 3 ? std::optional(b.resource) : std::nullopt,
                                      .output = outputs[step].resource};
    graph.set_body(pass, motion_blur_step_body(stack, MotionBlurStep(step), inputs));
    previous = graph.write(pass, outputs[step]);
  }
  return previous;
}

}  // namespace post_resolve_file

using namespace post_resolve_file;

// Returns indices and not copies because `add_custom_post_pass` is given a position in the full
// list, not in the filtered one. With phases {1, 0, 1}, phase 1 yields {0, 2}; no match yields an
// empty vector.
std::vector<std::size_t> custom_passes_of_phase(const std::vector<CustomPostPass>& passes, std::uint8_t phase) {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < passes.size(); ++i) {
    if (passes[i].phase == phase) indices.push_back(i);
  }
  return indices;
}

// `scene_color` is the start of the chain. `target` is a bare resource id, wrapped below as
// version 0, and exactly one pass added here writes it: the tone map, FXAA or the last phase-1
// custom pass, whichever comes last.
GraphHandle post_stack_resolve(ScenePostStack& stack, RenderGraph& graph, GraphHandle scene_color,
                               std::optional<GraphHandle> depth, std::optional<GraphHandle> motion,
                               std::optional<GraphHandle> layer_ids, std::optional<GraphHandle> bloom_source,
                               std::uint32_t target, std::uint32_t render_width, std::uint32_t render_height) {
  const PostStackObjects& o = stack.objects;
  PostStackState& st = stack.state;
  const PostFrame& frame = st.frame;
  const vesk_gpu::TextureFormat scene_format = o.inputs.scene_format;
  const vesk_gpu::TextureFormat display_format = o.inputs.output_format;
  GraphHandle current = scene_color;
  // The clamp matters beyond texture creation, since these sizes are also handed directly to the
  // exposure body and the custom passes.
  const std::uint32_t width = std::max(render_width, 1u);
  const std::uint32_t height = std::max(render_height, 1u);
  const GraphHandle target_handle{target, 0};

  // 1. TAA.
  if (st.taa.textures && st.taa.runs && depth && motion && o.taa.pipeline) {
    // The two textures of the pair swap between reading and writing through the indices kept in
    // the state; index 0 means the first, any other value the second.
    const auto& pair = *st.taa.textures;
    const TextureWithView& read = st.taa.read_index == 0 ? pair.first : pair.second;
    const TextureWithView& write = st.taa.write_index == 0 ? pair.first : pair.second;
    const GraphHandle previous = imported(graph, "taa-history-previous", read.view);
    const GraphHandle history = imported(graph, "taa-history", write.view);
    // The layered variant needs the frame's flag, its own pipeline and the layer ids; if one is
    // absent, the pass still runs in its plain form.
    const bool layers = frame.taa_layers != 0 && o.taa.layers_pipeline && layer_ids;
    std::optional<GraphHandle> image;
    if (layers) image = transient(graph, "taa-image", scene_format, width, height);
    const std::uint32_t pass = graph.add_pass("taa");
    graph.read(pass, current);
    graph.read(pass, previous);
    graph.read(pass, *motion);
    graph.read(pass, *depth);
    if (layers) graph.read(pass, *layer_ids);
    TaaBodyInputs inputs{.current = current.resource,
                         .history_previous = previous.resource,
                         .history = history.resource,
                         .motion = motion->resource,
                         .depth = depth->resource};
    if (layers) {
      inputs.layer_ids = layer_ids->resource;
      inputs.image = image->resource;
    }
    graph.set_body(pass, taa_body(stack, inputs));
    const GraphHandle written_history = graph.write(pass, history);
    // In the plain form the history texture itself carries the picture onward. In the layered form
    // the pass writes two targets and the chain follows the separate image, so the history may
    // differ from what is shown.
    current = layers ? graph.write(pass, *image) : written_history;
  }

  // 2. The upscaler (with depth of field before it at the render size), or 3. motion blur and
  // depth of field at the render size. (W, H) becomes the display size once the upscaler ran.
  std::uint32_t out_width = width;
  std::uint32_t out_height = height;
  const UpscaleHistory& up = st.upscale;
  // Depth of field is added in this branch even when motion vectors are missing. In that case the
  // upscaler and motion blur are both left out and the output size stays at the render size.
  if (frame.upscale != 0 && o.upscaler && depth && up.runs && up.history && up.prepared) {
    current = add_dof_passes(stack, graph, current, *depth, out_width, out_height);
    if (motion) {
      const auto pick = [](const std::pair<TextureWithView, TextureWithView>& pair, std::uint32_t index) {
        return index == 0 ? pair.first.view : pair.second.view;
      };
      const GraphHandle prepared_previous =
          imported(graph, "upscale-prepared-previous", pick(*up.prepared, up.read_index));
      const GraphHandle history_previous =
          imported(graph, "upscale-history-previous", pick(*up.history, up.read_index));
      const GraphHandle prepared = imported(graph, "upscale-prepared", pick(*up.prepared, up.write_index));
      const GraphHandle history = imported(graph, "upscale-history", pick(*up.history, up.write_index));
      const GraphHandle upscaled =
          transient(graph, "upscaled", scene_format, up.sizes[2], up.sizes[3]);
      // Three passes: prepare writes this frame's prepared texture, accumulate blends through the
      // history, sharpen produces the visible image. The same read and write indices select from
      // both texture pairs, so prepared data and history always come from the same frame.
      std::uint32_t pass = graph.add_pass("upscale-prepare");
      graph.read(pass, *depth);
      graph.read(pass, *motion);
      graph.read(pass, prepared_previous);
      graph.set_body(pass, upscale_prepare_body(stack, {.depth = depth->resource,
                                                        .motion = motion->resource,
                                                        .prepared_previous = prepared_previous.resource,
                                                        .prepared = prepared.resource}));
      const GraphHandle prepared_v = graph.write(pass, prepared);
      pass = graph.add_pass("upscale");
      graph.read(pass, current);
      graph.read(pass, history_previous);
      graph.read(pass, prepared_v);
      graph.set_body(pass, upscale_accumulate_body(stack, {.scene_color = current.resource,
                                                           .history_previous = history_previous.resource,
                                                           .prepared = prepared.resource,
                                                           .history = history.resource}));
      const GraphHandle history_v = graph.write(pass, history);
      pass = graph.add_pass("upscale-sharpen");
      graph.read(pass, history_v);
      // The sharpened result goes into a transient and the history keeps the unsharpened one, so
      // sharpening does not build up from frame to frame.
      graph.set_body(pass, upscale_sharpen_body(stack, history.resource, upscaled.resource));
      current = graph.write(pass, upscaled);
      // `sizes[2]` and `sizes[3]` are the display width and height. They must be set before motion
      // blur, whose tile counts and output follow the colour it is given, while depth and motion
      // are still the textures passed in by the caller.
      out_width = up.sizes[2];
      out_height = up.sizes[3];
      if (o.motion_blur && frame.motion_blur) {
        current = add_motion_blur_passes(stack, graph, current, *depth, *motion, out_width, out_height);
      }
    }
  } else if (depth) {
    // Without upscaling, motion blur comes before depth of field; with it, the order is reversed
    // because depth of field runs at the render size. Here motion blur is skipped when there are
    // no motion vectors, but depth of field needs only depth.
    if (o.motion_blur && motion && frame.motion_blur) {
      current = add_motion_blur_passes(stack, graph, current, *depth, *motion, out_width, out_height);
    }
    current = add_dof_passes(stack, graph, current, *depth, out_width, out_height);
  }

  // 4. Tilt-shift.
  if (st.tilt_shift_runs && o.tilt_shift_pipelines) {
    // The vertical pass reads the horizontal pass's output, so the two always run as a pair in
    // this order.
    for (const bool vertical : {false, true}) {
      const char* name = vertical ? "tilt-shift-vertical" : "tilt-shift-horizontal";
      const GraphHandle output = transient(graph, name, scene_format, out_width, out_height);
      const std::uint32_t pass = graph.add_pass(name);
      graph.read(pass, current);
      graph.set_body(pass, tilt_shift_body(stack, vertical, current.resource, output.resource));
      current = graph.write(pass, output);
    }
  }

  // 5. Custom passes of phase 0, each into its own transient.
  for (const std::size_t index : custom_passes_of_phase(st.custom_passes, 0)) {
    current = add_custom_post_pass(stack, graph, index, current, depth, o.bloom_off.view, o.sampler, std::nullopt,
                                   out_width, out_height);
  }

  // 6. Automatic exposure.
  std::optional<GraphHandle> exposure_state;
  if (o.exposure && frame.auto_exposure) {
    // No view is bound to this resource here, and the bodies get no id for it. The handle serves
    // to order the tone map after the exposure pass, and its presence tells the tone map that
    // automatic exposure is on.
    exposure_state = graph.add_resource("exposure-state", ImportedResource{});
    const std::uint32_t pass = graph.add_pass("exposure");
    graph.read(pass, current);
    graph.set_body(pass, exposure_body(stack, current.resource, out_width, out_height));
    exposure_state = graph.write(pass, *exposure_state);
  }

  // 7. Bloom.
  std::optional<GraphHandle> bloom;
  if (frame.bloom_mips > 0) {
    // The base level is half the output size, 960 x 540 for 1920 x 1080. The level count comes
    // from the prepared frame while the size is computed here, so the two must stay compatible: a
    // texture cannot have more levels than its larger side allows.
    const GraphHandle made =
        transient(graph, "bloom", scene_format, std::max(out_width / 2, 1u), std::max(out_height / 2, 1u), frame.bloom_mips);
    // A separate bloom source, when supplied, replaces the chain's colour as the input of bloom
    // only. `current` is not changed by this pass.
    const GraphHandle source = bloom_source.value_or(current);
    const std::uint32_t pass = graph.add_pass("bloom");
    graph.read(pass, source);
    graph.set_body(pass, bloom_body(stack, source.resource, made.resource, frame.bloom_mips));
    bloom = graph.write(pass, made);
  }

  // 8. Tone map.
  const std::vector<std::size_t> display_passes = custom_passes_of_phase(st.custom_passes, 1);
  const bool phase1 = !display_passes.empty();
  const bool fxaa = frame.fxaa != 0;
  // The target is written directly only if nothing follows. With FXAA and two phase-1 passes the
  // path is "display", "display-aa", a transient of the first custom pass, then the target; with
  // FXAA alone it is "display", then the target. From here on the intermediates use the display
  // format instead of the scene format.
  const GraphHandle tonemap_output =
      fxaa || phase1 ? transient(graph, "display", display_format, out_width, out_height) : target_handle;
  {
    const std::uint32_t pass = graph.add_pass("tonemap");
    graph.read(pass, current);
    // These reads are declared only for branches that ran, and match the optional fields given to
    // the body below.
    if (bloom) graph.read(pass, *bloom);
    if (exposure_state) graph.read(pass, *exposure_state);
    TonemapBodyInputs inputs{.scene = current.resource,
                             .bloom = bloom ? std::optional(bloom->resource) : std::nullopt,
                             .exposure = exposure_state.has_value(),
                             .output = tonemap_output.resource,
                             .curve = frame.tonemap};
    graph.set_body(pass, tonemap_body(stack, inputs));
    current = graph.write(pass, tonemap_output);
  }

  // 9. FXAA.
  if (fxaa) {
    const GraphHandle output = phase1 ? transient(graph, "display-aa", display_format, out_width, out_height) : target_handle;
    const std::uint32_t pass = graph.add_pass("fxaa");
    graph.read(pass, current);
    graph.set_body(pass, fxaa_body(stack, current.resource, output.resource));
    current = graph.write(pass, output);
  }

  // 10. Custom passes of phase 1; the last one writes the target.
  for (std::size_t k = 0; k < display_passes.size(); ++k) {
    // Only the final pass receives the target; an earlier one gets no output handle, and its
    // result is read by the next pass through `current`.
    const bool last = k + 1 == display_passes.size();
    current = add_custom_post_pass(stack, graph, display_passes[k], current, depth, o.bloom_off.view, o.sampler,
                                   last ? std::optional(target_handle) : std::nullopt, out_width, out_height);
  }
  return current;
}

}  // namespace vesk_render
