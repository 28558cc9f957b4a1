#pragma once
// The post stack's frame-size-independent GPU objects: every layout, pipeline and long-lived
// buffer of tone mapping (with histogram auto-exposure), bloom, FXAA and TAA, the "post" sampler,
// the black "bloom-off" texture, the identity grading table and the custom-pass layouts. Built once
// per owner, in full or not at all; a frame only picks among the variants built here.
//
// What the device decides once, at build time: without compute there is no auto-exposure (four
// tone-map pipelines instead of eight); TAA needs an Rgba16Float scene colour (its layouts exist
// regardless); without depth texel fetch (GL) every depth reader binds depth as an unfilterable
// float texture and is built with "DEPTH_FLOAT".
//
// Visibility, the temporal upscaler, depth of field and motion blur need an Rgba16Float scene
// colour: with any other scene format they are absent and the per-frame side skips them. The
// tilt-shift pipelines read no depth and exist for every scene format.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/bind_cache.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/gpu_util.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/pipeline_sequence.h"
#include "framework/gpu_render/post_stack_port.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/gpu_render/ui_composite.h"
#include "framework/render/error.h"

namespace vesk_render {

struct PostStackInputs {
  std::shared_ptr<GpuContext> gpu;
  std::shared_ptr<DeviceSharedState> shared;  // the pipeline cache; kept for later pipeline work
  vesk_gpu::TextureFormat scene_format{vesk_gpu::FormatKind::rgba16_float};
  vesk_gpu::TextureFormat output_format{vesk_gpu::FormatKind::bgra8_unorm};
  bool compute = false;           // false: no auto-exposure
  bool depth_texel_fetch = true;  // false on GL back ends
};

// The request of a presenter's post port: compute from the context, depth texel fetch unless the
// back end (setting_a) is GL.
PostStackInputs post_stack_inputs_of(const PostStackRequest& request);

inline constexpr std::uint32_t kBloomSlots = 12;
inline constexpr std::uint64_t kBloomSlotBytes = 32;
inline constexpr std::uint64_t kTonemapBytes = 64;
inline constexpr std::uint64_t kTaaBytes = 80;
inline constexpr std::uint64_t kTiltShiftBytes = 48;
inline constexpr std::uint64_t kVisibilityBytes = 192;
inline constexpr std::uint64_t kUpscaleBytes = 192;
inline constexpr std::uint64_t kDofBytes = 48;
inline constexpr std::uint64_t kMotionBlurBytes = 160;
inline constexpr std::uint64_t kExposureParamsBytes = 32;
inline constexpr std::uint64_t kExposureBinsBytes = 1024;
inline constexpr std::uint64_t kExposureStateBytes = 16;
inline constexpr std::uint64_t kCustomPostGlobalsBytes = 80;

// 32 bytes rounded up to the device's minimum uniform-buffer offset alignment.
std::uint32_t bloom_slot_stride(std::uint32_t min_uniform_offset_alignment);

// (tone curve 0..3, auto exposure) of one "tonemap" pipeline.
struct ToneMapKey {
  std::uint8_t curve = 0;
  bool auto_exposure = false;
  auto operator<=>(const ToneMapKey&) const = default;
};

// ENCODE_SRGB for a non-sRGB output, AUTO_EXPOSURE, then TONEMAP_ACES / _AGX / _NEUTRAL for
// curves 1 / 2 / 3, added in that order.
ShaderDefs tonemap_defines(ToneMapKey key, vesk_gpu::TextureFormat output_format);
// The request of one full-screen post pass: "vs_fullscreen" without vertex buffers, a triangle
// list without culling, no depth, one sample, one target per format (all channels, `blend` on
// each), keyed by the label, defines, variant and formats. The effects built later use it too.
RenderPipelineRequest post_fullscreen_request(std::string_view label, std::string_view wgsl, std::string_view fragment,
                                              ShaderDefs defines, vesk_gpu::PipelineLayoutHandle layout,
                                              std::uint32_t variant, std::vector<vesk_gpu::TextureFormat> formats,
                                              std::optional<vesk_gpu::BlendState> blend = std::nullopt);

// "DEPTH_FLOAT" without depth texel fetch, else nothing.
ShaderDefs depth_defines(bool depth_texel_fetch);

// The depth-of-field builder's request: label "dof", its source, one target per format, no blend.
RenderPipelineRequest dof_pipeline_request(std::string_view fragment, ShaderDefs defines,
                                           vesk_gpu::PipelineLayoutHandle layout, std::uint32_t variant,
                                           std::vector<vesk_gpu::TextureFormat> formats);
// The tilt-shift builder's request: label "tilt_shift", its source, no defines, the caller's targets.
RenderPipelineRequest tilt_shift_pipeline_request(std::string_view fragment, vesk_gpu::PipelineLayoutHandle layout,
                                                  std::uint32_t variant, std::vector<vesk_gpu::TextureFormat> formats);

struct PostBloomObjects {
  BindLayout layout;                          // 0 source, 1 sampler, 2 uniform (dynamic offset, at least 32 bytes)
  vesk_gpu::RenderPipelineHandle prefilter;   // variant 0
  vesk_gpu::RenderPipelineHandle downsample;  // variant 1
  vesk_gpu::RenderPipelineHandle upsample;    // variant 2, additive
  vesk_gpu::BufferHandle buffer;              // kBloomSlots slots
  std::uint32_t slot_stride = 0;
  std::uint64_t buffer_bytes = 0;
};

struct PostTaaObjects {
  BindLayout layout;                                              // "taa"
  BindLayout layers_layout;                                       // "taa-layers"
  std::optional<vesk_gpu::RenderPipelineHandle> pipeline;         // Rgba16Float scenes only
  std::optional<vesk_gpu::RenderPipelineHandle> layers_pipeline;  // two targets
  vesk_gpu::BufferHandle buffer;
};

struct PostTiltShiftObjects {
  BindLayout layout;  // 0 texture, 1 uniform, 2 sampler
  vesk_gpu::RenderPipelineHandle horizontal;  // "tilt_shift" variant 0
  vesk_gpu::RenderPipelineHandle vertical;    // variant 1, then the saturation
  vesk_gpu::BufferHandle buffer;
};

// Ambient occlusion with indirect diffuse: the raw march and its denoise.
struct PostVisibilityObjects {
  BindLayout layout;          // "visibility": 0 depth, 1 uniform, 3 last frame's image
  BindLayout denoise_layout;  // "visibility-denoise": 0 depth, 1 uniform, 2 raw terms
  vesk_gpu::RenderPipelineHandle visibility;
  vesk_gpu::RenderPipelineHandle denoise;
  vesk_gpu::BufferHandle buffer;  // "visibility"
};

// The temporal upscaler's three passes ("asr" variants 0, 1, 2).
struct PostUpscalerObjects {
  BindLayout prepare_layout;     // "upscale-prepare"
  BindLayout accumulate_layout;  // "upscale-accumulate"
  BindLayout sharpen_layout;     // "upscale-sharpen"
  vesk_gpu::RenderPipelineHandle prepare;
  vesk_gpu::RenderPipelineHandle accumulate;
  vesk_gpu::RenderPipelineHandle sharpen;
  vesk_gpu::BufferHandle buffer;  // "upscale-uniforms"
};

struct PostDofObjects {
  BindLayout layout;                             // 0 scene, 1 depth, 2 uniform, 3 sampler, 4 field, 5 near field
  vesk_gpu::RenderPipelineHandle prefilter_half;  // "DOF_HALF"
  vesk_gpu::RenderPipelineHandle prefilter_full;
  vesk_gpu::RenderPipelineHandle gather;  // far and near fields
  vesk_gpu::RenderPipelineHandle composite;
  vesk_gpu::BufferHandle buffer;  // "dof"
};

struct PostMotionBlurObjects {
  BindLayout layout;  // 0 scene or tiles, 1 motion, 2 depth, 3 sampler, 4 uniform, 5 neighbourhood maxima
  vesk_gpu::RenderPipelineHandle tile;
  vesk_gpu::RenderPipelineHandle column;
  vesk_gpu::RenderPipelineHandle neighbor;
  vesk_gpu::RenderPipelineHandle reconstruct;
  vesk_gpu::BufferHandle buffer;  // "motion-blur"
};

struct PostExposureObjects {
  BindLayout layout;  // compute-visible
  vesk_gpu::ComputePipelineHandle histogram;
  vesk_gpu::ComputePipelineHandle adapt;
  vesk_gpu::BufferHandle params;  // "exposure"
  vesk_gpu::BufferHandle bins;    // "exposure-bins"
  vesk_gpu::BufferHandle state;   // "exposure-state", zero-filled: no exposure yet
};

struct PostCustomObjects {
  BindLayout globals_layout;              // "custom-post-globals"
  BindLayout resources_layout;            // "custom-post-resources"
  vesk_gpu::PipelineLayoutHandle layout;  // "custom-post": globals as group 0, resources as 1
  vesk_gpu::BufferHandle globals;
  vesk_gpu::BindGroupHandle globals_group;
  // By (source key, target format), built by the frame that first runs the source in that format.
  std::map<std::pair<std::uint64_t, vesk_gpu::c::WGPUTextureFormat>, vesk_gpu::RenderPipelineHandle> pipelines;
};

// The stack's objects as one record (ScenePostStack puts the compositor's `PostStack` interface
// over it).
struct PostStackObjects {
  BindLayout tonemap_layout;
  std::optional<BindLayout> tonemap_auto_layout;  // with compute
  std::map<ToneMapKey, vesk_gpu::RenderPipelineHandle> tonemap_pipelines;
  BindLayout fxaa_layout;
  vesk_gpu::RenderPipelineHandle fxaa;
  PostBloomObjects bloom;
  PostTaaObjects taa;
  PostTiltShiftObjects tilt_shift;
  std::optional<PostExposureObjects> exposure;  // with compute
  vesk_gpu::SamplerHandle sampler;              // "post"
  TextureWithView bloom_off;                    // 1 × 1 black, scene format
  vesk_gpu::BufferHandle tonemap_buffer;
  PostCustomObjects custom;
  UiComposite ui_composite;  // the UI paint layer onto the HDR target (decodes sRGB)
  // Rgba16Float scenes only; the per-frame side skips an absent effect.
  std::optional<PostVisibilityObjects> visibility;
  std::optional<PostUpscalerObjects> upscaler;
  std::optional<PostDofObjects> depth_of_field;
  std::optional<PostMotionBlurObjects> motion_blur;
  bool tilt_shift_pipelines = false;  // set once the build has them
  PostStackInputs inputs;
};

class ScenePostStack;

// The build as a poll-and-wake future; the first failing pipeline ends it with that pipeline's
// error ("pipeline {} invalid: {}", ...) and releases everything made so far.
class ScenePostStackBuild {
 public:
  explicit ScenePostStackBuild(PostStackInputs inputs);
  ScenePostStackBuild(ScenePostStackBuild&&) = default;
  ~ScenePostStackBuild();
  std::optional<std::expected<std::unique_ptr<ScenePostStack>, RenderError>> poll(const vesk::Waker& waker);

 private:
  enum class Stage : std::uint8_t { render, histogram, adapt, composite, done };
  void release();
  std::expected<std::unique_ptr<ScenePostStack>, RenderError> finish(const vesk_gpu::Device& device);
  PostStackInputs inputs_;
  std::unique_ptr<PostStackObjects> objects_;
  std::vector<ToneMapKey> tonemap_order_;
  std::optional<PipelineSequenceBuild> render_;
  std::optional<ComputePipelineRequest> histogram_request_;
  std::optional<ComputePipelineRequest> adapt_request_;
  std::optional<ComputePipelineBuild> compute_;
  std::optional<UiCompositeBuild> composite_;
  Stage stage_ = Stage::render;
};

// `post_stack_pipelines`: the build of a stack for these inputs.
ScenePostStackBuild post_stack_pipelines(PostStackInputs inputs);

// The presenter port that builds the real stack.
class ScenePostStackPort final : public PostStackPort {
 public:
  std::unique_ptr<PostStackBuild> post_stack_pipelines(const PostStackRequest& request) const override;
};

}  // namespace vesk_render
