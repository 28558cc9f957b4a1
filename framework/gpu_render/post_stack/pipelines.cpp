/*
 * Builds the fixed GPU objects of the post stack in stages that a caller polls. The constructor
 * creates the bind layouts and queues the render pipelines in one list; poll then waits for that
 * list, for the two exposure compute pipelines when compute is available, and for the UI composite
 * pipeline, before finish creates buffers, the placeholder texture and the stack itself. The order
 * of the queued requests is a contract: poll hands the finished pipelines out by position. An
 * rgba16_float scene format switches on the larger effects, and the first error ends the build.
 */
#include "framework/gpu_render/post_stack/pipelines.h"

#include <array>
#include <utility>

#include "framework/gpu_render/color_lut.h"
#include "framework/gpu_render/post_dof/dof_wgsl.h"
#include "framework/gpu_render/post_motion_blur/motion_blur_wgsl.h"
#include "framework/gpu_render/post_tilt_shift/tilt_shift_wgsl.h"
#include "framework/gpu_render/post_upscale/upscale_wgsl.h"
#include "framework/gpu_render/post_stack/post_shaders.h"
#include "framework/gpu_render/post_stack/scene_post_stack.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/screen_space/visibility_wgsl.h"

namespace vesk_render {
namespace post_pipelines_file {

namespace c = vesk_gpu::c;
using vesk_gpu::BindGroupLayoutEntry;
using vesk_gpu::BindingKind;

constexpr c::WGPUFlags kFragment = c::shader_stage::Fragment;

// Visibility defaults to the fragment stage, so the compute entries have to name theirs.
BindGroupLayoutEntry entry(std::uint32_t binding, BindingKind kind, c::WGPUFlags visibility = kFragment) {
  return {.binding = binding, .visibility = visibility, .kind = kind};
}

BindLayout layout(const vesk_gpu::Device& device, std::string_view label, std::vector<BindGroupLayoutEntry> entries) {
  return create_bind_layout(device, {.label = std::string(label), .entries = std::move(entries)});
}

vesk_gpu::PipelineLayoutHandle pipeline_layout(const vesk_gpu::Device& device, std::string_view label,
                                               const BindLayout& group0) {
  const vesk_gpu::BindGroupLayoutHandle layouts[] = {group0.handle};
  return create_pipeline_layout_for(device, label, layouts);
}

// Wraps a device failure in this module's error type, so finish can gather buffer errors in one
// place.
std::expected<vesk_gpu::BufferHandle, RenderError> make_buffer(const vesk_gpu::Device& device, std::string_view label,
                                                               std::uint64_t size, c::WGPUFlags usage) {
  auto made = device.create_buffer({.label = std::string(label), .usage = usage, .size = size});
  if (!made) return std::unexpected(RenderError(Backend{"post_stack_pipelines", std::move(made.error())}));
  return std::move(*made);
}

constexpr c::WGPUFlags kUniform = c::buffer_usage::Uniform | c::buffer_usage::CopyDst;
// CopySrc lets the storage buffers be copied out as well as written.
constexpr c::WGPUFlags kStorage = c::buffer_usage::Storage | c::buffer_usage::CopyDst | c::buffer_usage::CopySrc;

}  // namespace post_pipelines_file

using namespace post_pipelines_file;

// Reads the request without starting any work. A null gpu is tolerated here and merely turns
// compute off, but the build's constructor dereferences it. On the GL backend depth_texel_fetch is
// false, which changes both the depth binding kind and the shader defines.
PostStackInputs post_stack_inputs_of(const PostStackRequest& request) {
  return {.gpu = request.gpu,
          .shared = request.shared,
          .scene_format = request.intermediate_format,
          .output_format = request.output_format,
          .compute = request.gpu != nullptr && request.gpu->compute,
          .depth_texel_fetch = static_cast<BackendKind>(request.setting_a) != BackendKind::gl};
}

// Rounds a slot up to a multiple of the alignment, as dynamic uniform offsets require. A slot of
// 80 bytes with an alignment of 256 would give (80 + 255) / 256 × 256 = 256, and one of 300 bytes
// would give 512. An alignment of 0 counts as 1, which avoids dividing by zero.
std::uint32_t bloom_slot_stride(std::uint32_t alignment) {
  const std::uint32_t a = alignment == 0 ? 1 : alignment;
  return static_cast<std::uint32_t>((kBloomSlotBytes + a - 1) / a * a);
}

// Each key must yield its own set of defines, because the tonemap requests share label and variant
// and differ in nothing else. Curve 0, or one above 3, adds no curve define. Key {2, true} on an
// sRGB output gives AUTO_EXPOSURE and TONEMAP_AGX.
ShaderDefs tonemap_defines(ToneMapKey key, vesk_gpu::TextureFormat output_format) {
  ShaderDefs defines;
  // An sRGB target encodes on write, so the shader does it just for the other formats; doing both
  // would encode twice.
  if (!vesk_gpu::is_srgb(output_format)) defines = std::move(defines).with("ENCODE_SRGB");
  if (key.auto_exposure) defines = std::move(defines).with("AUTO_EXPOSURE");
  if (key.curve == 1) defines = std::move(defines).with("TONEMAP_ACES");
  if (key.curve == 2) defines = std::move(defines).with("TONEMAP_AGX");
  if (key.curve == 3) defines = std::move(defines).with("TONEMAP_NEUTRAL");
  return defines;
}

// Fills a request whose vertex stage is the shared full-screen one. The key identifies the
// pipeline by label, defines, variant and formats, so two requests with different fragment entries
// but the same label and defines need different variants.
RenderPipelineRequest post_fullscreen_request(std::string_view label, std::string_view wgsl, std::string_view fragment,
                                              ShaderDefs defines, vesk_gpu::PipelineLayoutHandle layout,
                                              std::uint32_t variant, std::vector<vesk_gpu::TextureFormat> formats,
                                              std::optional<vesk_gpu::BlendState> blend) {
  RenderPipelineRequest request;
  // The formats are copied rather than moved, since the loop below still reads them to create the
  // targets.
  request.key = {
      .color_formats = formats, .label = std::string(label), .defines = std::move(defines), .variant = variant};
  request.wgsl = std::string(wgsl);
  request.layout = std::move(layout);
  request.vertex_entry = "vs_fullscreen";
  request.fragment_entry = std::string(fragment);
  // One target per format, in location order, all with the same blend state.
  for (const vesk_gpu::TextureFormat format : formats) {
    request.targets.push_back(vesk_gpu::ColorTargetState{.format = format, .blend = blend});
  }
  return request;
}

// DEPTH_FLOAT must go together with the unfilterable float binding chosen in the constructor. If
// the two disagreed, the shader's declared depth type would not fit the layout.
ShaderDefs depth_defines(bool depth_texel_fetch) {
  return depth_texel_fetch ? ShaderDefs() : ShaderDefs().with("DEPTH_FLOAT");
}

RenderPipelineRequest dof_pipeline_request(std::string_view fragment, ShaderDefs defines,
                                           vesk_gpu::PipelineLayoutHandle layout, std::uint32_t variant,
                                           std::vector<vesk_gpu::TextureFormat> formats) {
  return post_fullscreen_request("dof", dof_wgsl(), fragment, std::move(defines), std::move(layout), variant,
                                 std::move(formats));
}

// Takes no defines because the tilt-shift layout binds no depth.
RenderPipelineRequest tilt_shift_pipeline_request(std::string_view fragment, vesk_gpu::PipelineLayoutHandle layout,
                                                  std::uint32_t variant, std::vector<vesk_gpu::TextureFormat> formats) {
  return post_fullscreen_request("tilt_shift", tilt_shift_wgsl(), fragment, {}, std::move(layout), variant,
                                 std::move(formats));
}

// Creates the layouts at once but only describes the pipelines; compilation is driven by poll. The
// gpu and shared pointers in the inputs must stay valid until the build ends, as poll and finish
// use them again.
ScenePostStackBuild::ScenePostStackBuild(PostStackInputs inputs)
    : inputs_(std::move(inputs)), objects_(std::make_unique<PostStackObjects>()) {
  const vesk_gpu::Device& device = inputs_.gpu->device;
  PostStackObjects& o = *objects_;
  o.inputs = inputs_;
  const vesk_gpu::TextureFormat scene = inputs_.scene_format;
  const vesk_gpu::TextureFormat output = inputs_.output_format;
  // Visibility, temporal antialiasing, upscaling, depth of field and motion blur get pipelines
  // only when this holds. Poll repeats the decision by testing o.visibility, so those blocks have
  // to stay under the same condition.
  const bool hdr = scene == vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float};
  const BindingKind depth_kind =
      inputs_.depth_texel_fetch ? BindingKind::depth_texture : BindingKind::unfilterable_float_texture;

  // The LUT is a 3D texture, so its entry needs a view dimension other than the helper's default.
  BindGroupLayoutEntry lut = entry(4, BindingKind::float_texture);
  lut.view_dimension = vesk_gpu::ViewDimension::d3;
  std::vector<BindGroupLayoutEntry> tonemap_entries = {
      entry(0, BindingKind::float_texture), entry(1, BindingKind::filtering_sampler),
      entry(2, BindingKind::uniform_buffer), entry(3, BindingKind::float_texture), lut};
  o.tonemap_layout = layout(device, "tonemap", tonemap_entries);
  // The entry list is extended rather than rebuilt, which keeps bindings 0 to 4 identical in both
  // tonemap layouts. Binding 5 is the exposure state that the compute pass writes.
  if (inputs_.compute) {
    tonemap_entries.push_back(entry(5, BindingKind::read_only_storage_buffer));
    o.tonemap_auto_layout = layout(device, "tonemap-auto", tonemap_entries);
  }

  std::vector<RenderPipelineRequest> requests;
  for (const bool automatic : {false, true}) {
    // Without compute there is no second layout, so 4 tonemap pipelines are queued instead of 8.
    if (automatic && !o.tonemap_auto_layout) break;
    const vesk_gpu::PipelineLayoutHandle tonemap_pipeline_layout =
        pipeline_layout(device, "tonemap", automatic ? *o.tonemap_auto_layout : o.tonemap_layout);
    for (std::uint8_t curve = 0; curve < 4; ++curve) {
      const ToneMapKey key{curve, automatic};
      // Records the key beside its request, so poll can map pipelines back to curves without
      // repeating these loops.
      tonemap_order_.push_back(key);
      requests.push_back(post_fullscreen_request("tonemap", post_tonemap_wgsl(), "fs_main",
                                                 tonemap_defines(key, output), tonemap_pipeline_layout, 0, {output},
                                                 std::nullopt));
    }
  }

  o.fxaa_layout =
      layout(device, "fxaa", {entry(0, BindingKind::float_texture), entry(1, BindingKind::filtering_sampler)});
  requests.push_back(post_fullscreen_request("fxaa", post_fxaa_wgsl(), "fs_main", {},
                                             pipeline_layout(device, "fxaa", o.fxaa_layout), 0, {output}));

  // If the limits cannot be read, 256 is used. It is WebGPU's default for this limit, and a
  // multiple of the smaller power-of-two alignments a device may report.
  if (auto limits = device.limits())
    o.bloom.slot_stride = bloom_slot_stride(limits->min_uniform_buffer_offset_alignment);
  else
    o.bloom.slot_stride = bloom_slot_stride(256);
  BindGroupLayoutEntry bloom_uniform = entry(2, BindingKind::uniform_buffer);
  // With a dynamic offset one bind group serves many slots. The minimum size equals the range that
  // bloom_step binds.
  bloom_uniform.has_dynamic_offset = true;
  bloom_uniform.min_binding_size = kBloomSlotBytes;
  o.bloom.layout = layout(
      device, "bloom", {entry(0, BindingKind::float_texture), entry(1, BindingKind::filtering_sampler), bloom_uniform});
  const vesk_gpu::PipelineLayoutHandle bloom_layout = pipeline_layout(device, "bloom", o.bloom.layout);
  using F = c::WGPUBlendFactor;
  // Colour is added to what the target level already holds, while alpha is replaced by the
  // source's. This relies on bloom_step loading the level instead of clearing it.
  const vesk_gpu::BlendState additive{{F::One, F::One}, {F::One, F::Zero}};
  // The three bloom requests share label, formats and defines, so the variants 0, 1 and 2 keep
  // their keys apart.
  requests.push_back(post_fullscreen_request("bloom", post_bloom_wgsl(), "fs_prefilter", {}, bloom_layout, 0, {scene}));
  requests.push_back(
      post_fullscreen_request("bloom", post_bloom_wgsl(), "fs_downsample", {}, bloom_layout, 1, {scene}));
  requests.push_back(
      post_fullscreen_request("bloom", post_bloom_wgsl(), "fs_upsample", {}, bloom_layout, 2, {scene}, additive));

  const vesk_gpu::TextureFormat half{vesk_gpu::FormatKind::rgba16_float};
  const ShaderDefs depth_define = depth_defines(inputs_.depth_texel_fetch);
  if (hdr) {
    PostVisibilityObjects visibility;
    // Binding numbers follow the shared WGSL, hence the gaps: a layout lists what its own entry
    // point reads, so visibility skips 2 and denoise skips 3.
    visibility.layout = layout(device, "visibility",
                               {entry(0, depth_kind), entry(1, BindingKind::uniform_buffer),
                                entry(3, BindingKind::float_texture)});
    visibility.denoise_layout = layout(device, "visibility-denoise",
                                       {entry(0, depth_kind), entry(1, BindingKind::uniform_buffer),
                                        entry(2, BindingKind::float_texture)});
    requests.push_back(post_fullscreen_request("visibility", visibility_wgsl(), "fs_visibility", depth_define,
                                               pipeline_layout(device, "visibility", visibility.layout), 0, {half}));
    requests.push_back(post_fullscreen_request("visibility", visibility_wgsl(), "fs_denoise", depth_define,
                                               pipeline_layout(device, "visibility-denoise", visibility.denoise_layout),
                                               1, {half}));
    o.visibility = std::move(visibility);
  }

  std::vector<BindGroupLayoutEntry> taa_entries = {
      entry(0, BindingKind::float_texture),     entry(1, BindingKind::float_texture),
      entry(2, BindingKind::float_texture),     entry(3, depth_kind),
      entry(4, BindingKind::filtering_sampler), entry(5, BindingKind::uniform_buffer)};
  // Both layouts are created for any scene format, but the pipelines below are not, so having a
  // layout does not mean that the effect can run.
  o.taa.layout = layout(device, "taa", taa_entries);
  taa_entries.push_back(entry(6, BindingKind::uint_texture));
  o.taa.layers_layout = layout(device, "taa-layers", taa_entries);
  if (hdr) {
    requests.push_back(post_fullscreen_request("taa", post_taa_wgsl(), "fs_main",
                                               depth_defines(inputs_.depth_texel_fetch),
                                               pipeline_layout(device, "taa", o.taa.layout), 0, {scene}));
    // Two targets of the scene format: the image first, then the history, in the order that
    // taa_body attaches them. The separate label also keeps this key apart from the plain one.
    requests.push_back(post_fullscreen_request(
        "taa-layers", post_taa_wgsl(), "fs_main", depth_defines(inputs_.depth_texel_fetch).with("LAYERS"),
        pipeline_layout(device, "taa-layers", o.taa.layers_layout), 0, {scene, scene}));
  }

  if (hdr) {
    PostUpscalerObjects upscaler;
    // The three upscale steps use one shader with a layout each. Just the uniform at binding 7 is
    // common to them, so a pass does not have to fill bindings it does not read.
    upscaler.prepare_layout = layout(device, "upscale-prepare",
                                     {entry(0, depth_kind), entry(1, BindingKind::float_texture),
                                      entry(2, BindingKind::float_texture), entry(7, BindingKind::uniform_buffer)});
    upscaler.accumulate_layout =
        layout(device, "upscale-accumulate",
               {entry(3, BindingKind::float_texture), entry(4, BindingKind::float_texture),
                entry(5, BindingKind::float_texture), entry(6, BindingKind::filtering_sampler),
                entry(7, BindingKind::uniform_buffer)});
    upscaler.sharpen_layout = layout(device, "upscale-sharpen",
                                     {entry(8, BindingKind::float_texture), entry(7, BindingKind::uniform_buffer)});
    requests.push_back(post_fullscreen_request("asr", asr_wgsl(), "fs_prepare", depth_define,
                                               pipeline_layout(device, "upscale-prepare", upscaler.prepare_layout), 0,
                                               {scene}));
    requests.push_back(post_fullscreen_request("asr", asr_wgsl(), "fs_accumulate", depth_define,
                                               pipeline_layout(device, "upscale-accumulate", upscaler.accumulate_layout),
                                               1, {scene}));
    requests.push_back(post_fullscreen_request("asr", asr_wgsl(), "fs_rcas", depth_define,
                                               pipeline_layout(device, "upscale-sharpen", upscaler.sharpen_layout), 2,
                                               {scene}));
    o.upscaler = std::move(upscaler);

    PostDofObjects dof;
    // All the depth-of-field steps share this layout, so a pass must bind something at 4 and 5
    // even when its shader ignores them.
    dof.layout = layout(device, "dof",
                        {entry(0, BindingKind::float_texture), entry(1, depth_kind),
                         entry(2, BindingKind::uniform_buffer), entry(3, BindingKind::filtering_sampler),
                         entry(4, BindingKind::float_texture), entry(5, BindingKind::float_texture)});
    const vesk_gpu::PipelineLayoutHandle dof_layout = pipeline_layout(device, "dof", dof.layout);
    // Starts from a copy of depth_define, which the requests below still need without DOF_HALF.
    // Half and full prefilter share variant 0, and this define is what tells their keys apart.
    requests.push_back(dof_pipeline_request("fs_prefilter", ShaderDefs(depth_define).with("DOF_HALF"), dof_layout, 0,
                                            {half}));
    requests.push_back(dof_pipeline_request("fs_prefilter", depth_define, dof_layout, 0, {half}));
    // The gather writes the far field to target 0 and the near field to target 1.
    requests.push_back(dof_pipeline_request("fs_gather", depth_define, dof_layout, 1, {half, half}));
    requests.push_back(dof_pipeline_request("fs_composite", depth_define, dof_layout, 2, {scene}));
    o.depth_of_field = std::move(dof);

    PostMotionBlurObjects blur;
    blur.layout = layout(device, "motion-blur",
                         {entry(0, BindingKind::float_texture), entry(1, BindingKind::float_texture),
                          entry(2, depth_kind), entry(3, BindingKind::filtering_sampler),
                          entry(4, BindingKind::uniform_buffer), entry(5, BindingKind::float_texture)});
    const vesk_gpu::PipelineLayoutHandle blur_layout = pipeline_layout(device, "motion-blur", blur.layout);
    // Numbers the entry points 0 to 3, the same order in which poll assigns tile, column, neighbor
    // and reconstruct.
    std::uint32_t variant = 0;
    for (const std::string_view fragment : {"fs_tile", "fs_column", "fs_neighbor", "fs_reconstruct"}) {
      requests.push_back(post_fullscreen_request("motion-blur", motion_blur_wgsl(), fragment, depth_define,
                                                 blur_layout, variant++, {scene}));
    }
    o.motion_blur = std::move(blur);
  }

  o.tilt_shift.layout = layout(device, "tilt-shift",
                               {entry(0, BindingKind::float_texture), entry(1, BindingKind::uniform_buffer),
                                entry(2, BindingKind::filtering_sampler)});
  const vesk_gpu::PipelineLayoutHandle tilt_layout = pipeline_layout(device, "tilt-shift", o.tilt_shift.layout);
  // Queued last and outside the rgba16_float block, so these two end the list whatever the scene
  // format is.
  requests.push_back(tilt_shift_pipeline_request("fs_horizontal", tilt_layout, 0, {scene}));
  requests.push_back(tilt_shift_pipeline_request("fs_vertical", tilt_layout, 1, {scene}));

  if (inputs_.compute) {
    const c::WGPUFlags compute = c::shader_stage::Compute;
    PostExposureObjects exposure;
    // One layout serves both compute entry points, which lets the exposure body set its bind group
    // once for two dispatches.
    exposure.layout = layout(
        device, "exposure",
        {entry(0, BindingKind::unfilterable_float_texture, compute), entry(1, BindingKind::uniform_buffer, compute),
         entry(2, BindingKind::storage_buffer, compute), entry(3, BindingKind::storage_buffer, compute)});
    const vesk_gpu::PipelineLayoutHandle exposure_layout = pipeline_layout(device, "exposure", exposure.layout);
    // Both requests are kept as members and started from poll. The presence of histogram_request_
    // is also what tells poll to enter the compute stages.
    histogram_request_ = ComputePipelineRequest{.key = {.label = "exposure", .entry_point = "histogram"},
                                                .wgsl = std::string(post_exposure_wgsl()),
                                                .layout = exposure_layout};
    adapt_request_ = ComputePipelineRequest{.key = {.label = "exposure", .entry_point = "adapt"},
                                            .wgsl = std::string(post_exposure_wgsl()),
                                            .layout = exposure_layout};
    o.exposure = std::move(exposure);
  }

  o.custom.globals_layout = layout(device, "custom-post-globals", {entry(0, BindingKind::uniform_buffer)});
  o.custom.resources_layout =
      layout(device, "custom-post-resources",
             {entry(0, BindingKind::float_texture), entry(1, BindingKind::filtering_sampler),
              entry(2, BindingKind::unfilterable_float_texture), entry(3, BindingKind::uniform_buffer)});
  // The position in this array is the group index: globals are group 0 and per-effect resources
  // group 1.
  const vesk_gpu::BindGroupLayoutHandle custom_layouts[] = {o.custom.globals_layout.handle,
                                                            o.custom.resources_layout.handle};
  o.custom.layout = create_pipeline_layout_for(device, "custom-post", custom_layouts);

  // Comes last because the batch takes the finished list. With rgba16_float and compute it holds 8
  // tonemap, 1 fxaa, 3 bloom, 15 format-dependent and 2 tilt-shift requests, 29 in all; with
  // neither it holds 10.
  render_.emplace(inputs_.shared->pipelines, device, std::move(requests));
}

ScenePostStackBuild::~ScenePostStackBuild() = default;

// Drops pending builds and half-built objects and moves to the done stage, so a later poll reports
// an error instead of touching freed objects. Calling it again does no harm, since resetting empty
// members has no effect.
void ScenePostStackBuild::release() {
  render_.reset();
  compute_.reset();
  composite_.reset();
  histogram_request_.reset();
  adapt_request_.reset();
  objects_.reset();
  stage_ = Stage::done;
}

// Returns nullopt while a stage is pending, otherwise the stack or an error, once. Stages run one
// after another, and the loop lets a finished stage start the next in the same call, so the newly
// started build gets polled with the waker before control returns.
std::optional<std::expected<std::unique_ptr<ScenePostStack>, RenderError>> ScenePostStackBuild::poll(
    const vesk::Waker& waker) {
  const vesk_gpu::Device& device = inputs_.gpu->device;
  const auto fail = [&](RenderError error) {
    release();
    return std::unexpected(std::move(error));
  };
  while (true) {
    switch (stage_) {
      case Stage::render: {
        auto built = render_->poll(waker);
        if (!built) return std::nullopt;
        // The result was already moved into a local, so the batch can go before success is
        // checked; failure and success then clean up alike.
        render_.reset();
        if (!*built) return fail(to_render_error(built->error()));
        std::vector<vesk_gpu::RenderPipelineHandle>& pipelines = **built;
        PostStackObjects& o = *objects_;
        // A running index over the pipelines in request order. Adding, removing or reordering a
        // request in the constructor needs the same change here, or the effects silently receive
        // each other's pipelines.
        std::size_t next = 0;
        // Consumes 4 or 8 entries, depending on whether the automatic keys were queued.
        for (const ToneMapKey key : tonemap_order_) o.tonemap_pipelines[key] = std::move(pipelines[next++]);
        o.fxaa = std::move(pipelines[next++]);
        o.bloom.prefilter = std::move(pipelines[next++]);
        o.bloom.downsample = std::move(pipelines[next++]);
        o.bloom.upsample = std::move(pipelines[next++]);
        // Stands for the whole rgba16_float group: the upscaler, depth of field and motion blur
        // optionals were filled under the same condition, so they can be dereferenced inside. When
        // it is false, tilt shift follows bloom directly.
        if (o.visibility) {
          o.visibility->visibility = std::move(pipelines[next++]);
          o.visibility->denoise = std::move(pipelines[next++]);
          o.taa.pipeline = std::move(pipelines[next++]);
          o.taa.layers_pipeline = std::move(pipelines[next++]);
          o.upscaler->prepare = std::move(pipelines[next++]);
          o.upscaler->accumulate = std::move(pipelines[next++]);
          o.upscaler->sharpen = std::move(pipelines[next++]);
          o.depth_of_field->prefilter_half = std::move(pipelines[next++]);
          o.depth_of_field->prefilter_full = std::move(pipelines[next++]);
          o.depth_of_field->gather = std::move(pipelines[next++]);
          o.depth_of_field->composite = std::move(pipelines[next++]);
          o.motion_blur->tile = std::move(pipelines[next++]);
          o.motion_blur->column = std::move(pipelines[next++]);
          o.motion_blur->neighbor = std::move(pipelines[next++]);
          o.motion_blur->reconstruct = std::move(pipelines[next++]);
        }
        o.tilt_shift.horizontal = std::move(pipelines[next++]);
        o.tilt_shift.vertical = std::move(pipelines[next++]);
        // The tilt-shift objects are not optional, so this flag records that their pipelines have
        // arrived.
        o.tilt_shift_pipelines = true;
        stage_ = histogram_request_ ? Stage::histogram : Stage::composite;
        break;
      }
      case Stage::histogram:
      // Both compute stages share this code and the single compute_ slot; the stage picks the
      // request and the destination.
      case Stage::adapt: {
        const ComputePipelineRequest& request = stage_ == Stage::histogram ? *histogram_request_ : *adapt_request_;
        // Started on the first visit to a stage and kept across pending polls, so that waiting
        // does not restart the compilation.
        if (!compute_) compute_.emplace(pipeline_build_poll(inputs_.shared->pipelines, device, request));
        auto built = compute_->poll(waker);
        if (!built) return std::nullopt;
        // Must be emptied before the stage changes, otherwise adapt would poll the finished
        // histogram build instead of starting its own.
        compute_.reset();
        if (!*built) return fail(to_render_error(built->error()));
        if (stage_ == Stage::histogram) {
          objects_->exposure->histogram = std::move(**built);
          stage_ = Stage::adapt;
        } else {
          objects_->exposure->adapt = std::move(**built);
          histogram_request_.reset();
          adapt_request_.reset();
          stage_ = Stage::composite;
        }
        break;
      }
      case Stage::composite: {
        if (!composite_) {
          // Built for the scene format and not the output format, so the composite pipeline fits
          // passes that draw into the scene colour.
          composite_.emplace(ui_composite_new(inputs_.shared->pipelines, device, inputs_.scene_format,
                                              /*target_premultiplied=*/false, /*decode_srgb=*/true));
        }
        auto built = composite_->poll(waker);
        if (!built) return std::nullopt;
        composite_.reset();
        if (!*built) return fail(std::move(built->error()));
        objects_->ui_composite = std::move(**built);
        // Set before finish runs, so the build counts as used up whether finish succeeds or fails.
        stage_ = Stage::done;
        return finish(device);
      }
      case Stage::done:
        return fail(RenderError(Backend{"post_stack_pipelines", "the post stack build was polled after it completed"}));
    }
  }
}

// Creates what needs no compilation and moves everything into the stack. Buffers exist only for
// effects whose objects are present. On failure the partly built objects are released and the
// first error is returned.
std::expected<std::unique_ptr<ScenePostStack>, RenderError> ScenePostStackBuild::finish(
    const vesk_gpu::Device& device) {
  PostStackObjects& o = *objects_;
  const auto buffer = [&](std::string_view label, std::uint64_t size, c::WGPUFlags usage) {
    return make_buffer(device, label, size, usage);
  };
  std::expected<void, RenderError> ok;
  // Stores a buffer, or remembers the first error and ignores later results. The argument is
  // evaluated before the call, so buffers after a failure are still created and then dropped; the
  // check after the last keep is what stops the build.
  const auto keep = [&](vesk_gpu::BufferHandle& slot, std::expected<vesk_gpu::BufferHandle, RenderError> made) {
    if (!ok) return;
    if (!made)
      ok = std::unexpected(std::move(made.error()));
    else
      slot = std::move(*made);
  };
  if (o.visibility) keep(o.visibility->buffer, buffer("visibility", kVisibilityBytes, kUniform));
  if (o.upscaler) keep(o.upscaler->buffer, buffer("upscale-uniforms", kUpscaleBytes, kUniform));
  if (o.depth_of_field) keep(o.depth_of_field->buffer, buffer("dof", kDofBytes, kUniform));
  if (o.motion_blur) keep(o.motion_blur->buffer, buffer("motion-blur", kMotionBlurBytes, kUniform));
  keep(o.tilt_shift.buffer, buffer("tilt-shift", kTiltShiftBytes, kUniform));
  if (o.exposure) {
    keep(o.exposure->bins, buffer("exposure-bins", kExposureBinsBytes, kStorage));
    keep(o.exposure->state, buffer("exposure-state", kExposureStateBytes, kStorage));
    keep(o.exposure->params, buffer("exposure", kExposureParamsBytes, kUniform));
  }
  const vesk_gpu::TextureFormat scene = inputs_.scene_format;
  o.bloom_off =
      texture_with_view(device, {.label = "bloom-off",
                                 .usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding,
                                 .format = vesk_gpu::to_c(scene).value_or(c::WGPUTextureFormat::RGBA16Float)});
  // The upload must match the placeholder's format, so its size is derived from it. The fallback
  // of 8 bytes is the texel size of rgba16_float, the same format that the texture falls back to.
  const std::uint32_t texel_bytes = vesk_gpu::format_block_copy_size(scene).value_or(8);
  const std::vector<std::byte> black(texel_bytes, std::byte{0});
  // One texel in one row, so the bytes per row equal the texel size. The pixels are zero, which
  // makes a tonemap without bloom read black at that binding.
  device.write_texture(o.bloom_off.texture, black, texel_bytes, 1, 1);
  o.sampler = create_sampler_labeled(device, "post");
  keep(o.tonemap_buffer, buffer("tonemap", kTonemapBytes, kUniform));
  // Widened to 64 bits before multiplying. The stride is the padded slot size, so the last slot
  // still lies inside the buffer at its dynamic offset.
  o.bloom.buffer_bytes = std::uint64_t{kBloomSlots} * o.bloom.slot_stride;
  keep(o.bloom.buffer, buffer("bloom", o.bloom.buffer_bytes, kUniform));
  keep(o.taa.buffer, buffer("taa", kTaaBytes, kUniform));
  keep(o.custom.globals, buffer("custom-post-globals", kCustomPostGlobalsBytes, kUniform));
  // Has to come before the bind group below, which would otherwise be made with an empty buffer
  // handle.
  if (!ok) {
    RenderError error = std::move(ok.error());
    release();
    return std::unexpected(std::move(error));
  }
  const vesk_gpu::BindEntry globals[] = {{0, vesk_gpu::BufferRange{o.custom.globals}}};
  o.custom.globals_group =
      create_bind_group_from_entries(device, "custom-post-globals", o.custom.globals_layout.handle, globals);

  // From here on o is moved from, and the reset on the next line leaves it dangling, so the
  // remaining steps must go through stack.
  auto stack = std::make_unique<ScenePostStack>(std::move(o));
  objects_.reset();
  // Two entries per axis are enough for an identity table, because linear filtering between the
  // corners 0 and 1 returns the input: 0.3 reads back as 0.3.
  stack->identity_lut = create_color_lut(*inputs_.gpu, 2, identity_color_lut_entries(2));
  return stack;
}

ScenePostStackBuild post_stack_pipelines(PostStackInputs inputs) { return ScenePostStackBuild(std::move(inputs)); }

namespace post_pipelines_file {

// Adapts the concrete build to the PostStackBuild interface by polling it and widening the result
// type.
class PortBuild final : public PostStackBuild {
 public:
  explicit PortBuild(PostStackInputs inputs) : build_(std::move(inputs)) {}
  std::optional<std::expected<std::unique_ptr<PostStack>, RenderError>> poll(const vesk::Waker& waker) override {
    auto done = build_.poll(waker);
    if (!done) return std::nullopt;
    if (!*done) return std::unexpected(std::move(done->error()));
    // Ownership passes to the caller through a pointer to the base type; the wrapped build keeps
    // nothing and reports an error if polled again.
    return std::unique_ptr<PostStack>(std::move(**done));
  }

 private:
  ScenePostStackBuild build_;
};

}  // namespace post_pipelines_file

// The request needs a gpu and shared objects, because constructing the build already creates
// layouts on that device. Errors from compiling pipelines or creating buffers come out of poll.
std::unique_ptr<PostStackBuild> ScenePostStackPort::post_stack_pipelines(const PostStackRequest& request) const {
  return std::make_unique<PortBuild>(post_stack_inputs_of(request));
}

// Takes over the built objects by move; finish sets the identity LUT afterwards.
ScenePostStack::ScenePostStack(PostStackObjects built) : objects(std::move(built)) {}

}  // namespace vesk_render
