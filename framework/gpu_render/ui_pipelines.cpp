/*
 * Builds the UI program's pipelines without blocking. UiPipelinesBuild first makes the bind group
 * layout, then the pipeline layout on top of it, then five requests that differ only in defines,
 * variant and blending, and hands these to a sequence. Each poll drives that sequence; once it
 * delivers, the first pipeline becomes the replace one and the other four fill the blend array.
 * Request order is therefore a contract between ui_pipeline_requests, poll and
 * UiPipelines::for_mode, which indexes by blend mode.
 */
#include "framework/gpu_render/ui_pipelines.h"

#include <iterator>
#include <string>
#include <vector>

#include "framework/gpu_render/pipeline_sequence.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/ui_program.h"

namespace vesk_render {

namespace {

namespace c = vesk_gpu::c;
using B = c::WGPUBlendFactor;

const vesk_gpu::TextureFormat kDepthFormat{vesk_gpu::FormatKind::depth24_plus};

}  // namespace

// The factors expect premultiplied source colour, which is what the fragment stage returns.
// Multiply, for example, with straight colour 0.5 at alpha 0.5 (premultiplied 0.25) over 0.8 gives
// 0.25 * 0.8 + 0.8 * (1 - 0.5) = 0.6, halfway between 0.8 and the full product 0.4. Feeding
// straight colour would count too much of the source.
vesk_gpu::BlendState ui_blend_state(vesk_ui::BlendMode mode) {
  const vesk_gpu::BlendComponent alpha{B::One, B::OneMinusSrcAlpha};
  switch (mode) {
    case vesk_ui::BlendMode::Add:
      return {{B::One, B::One}, alpha};
    case vesk_ui::BlendMode::Multiply:
      return {{B::Dst, B::OneMinusSrcAlpha}, alpha};
    case vesk_ui::BlendMode::Screen:
      return {{B::One, B::OneMinusSrc}, alpha};
    case vesk_ui::BlendMode::Normal:
      break;
  }
  // Normal arrives here through its break, so a value outside the enumerators also blends as
  // source-over.
  return {{B::One, B::OneMinusSrcAlpha}, alpha};
}

RenderPipelineRequest ui_pipeline_request(const vesk_gpu::PipelineLayoutHandle& layout, vesk_gpu::TextureFormat format,
                                          ShaderDefs defines, std::uint32_t variant,
                                          std::optional<vesk_gpu::BlendState> blend) {
  const vesk_gpu::StencilFaceState unused{};
  RenderPipelineRequest r;
  // The blend state is not in the key; the variant number stands for it. Add and Multiply share
  // format, label and defines, and only 2 against 3 keeps their keys apart, so a caller with
  // another blend state needs a variant of its own.
  r.key = {{format}, "ui", std::move(defines), kDepthFormat, variant, 1};
  r.wgsl = std::string(ui_program_wgsl());
  r.layout = layout;
  r.vertex_buffers = {ui_instance_layout()};
  r.targets = {vesk_gpu::ColorTargetState{format, blend}};
  // LessEqual lets an instance at the same depth as an earlier one still draw over it. A discarded
  // pixel writes no depth, but a covered pixel with alpha 0 does.
  r.depth_stencil =
      vesk_gpu::DepthStencilState{kDepthFormat, true, c::WGPUCompareFunction::LessEqual, unused, unused, 0, 0};
  return r;
}

vesk_gpu::VertexBufferLayout ui_instance_layout() {
  using F = c::WGPUVertexFormat;
  // The stride is seven 16-byte attributes plus one 4-byte float: 7 * 16 + 4 = 116. Offsets follow
  // UiInstance and the last number of each entry is the @location in the shader's InstanceIn, so
  // all three change together.
  return {116, c::WGPUVertexStepMode::Instance,
          {{F::Float32x4, 0, 0},
           {F::Float32x4, 16, 1},
           {F::Float32x4, 32, 2},
           {F::Float32x4, 48, 3},
           {F::Float32x4, 64, 4},
           {F::Float32x4, 80, 5},
           {F::Uint32x4, 96, 6},
           {F::Float32, 112, 7}}};
}

vesk_gpu::BindGroupLayoutHandle create_ui_bind_group_layout(const vesk_gpu::Device& device) {
  using vesk_gpu::BindingKind;
  namespace stage = c::shader_stage;
  // Binding numbers match the @binding numbers in the shader. The uniform is visible to the vertex
  // stage alone, so a fragment function that reads `frame` needs its visibility widened here.
  // Unfilterable textures suffice because the program reads them with textureLoad and no sampler.
  return device.create_bind_group_layout({"ui",
                                          {{0, stage::Vertex, BindingKind::uniform_buffer},
                                           {1, stage::Fragment, BindingKind::unfilterable_float_texture},
                                           {2, stage::Fragment, BindingKind::unfilterable_float_texture},
                                           {3, stage::Fragment, BindingKind::unfilterable_float_texture},
                                           {4, stage::Fragment, BindingKind::unfilterable_float_texture},
                                           {5, stage::Fragment, BindingKind::unfilterable_float_texture},
                                           {6, stage::Fragment, BindingKind::unfilterable_float_texture},
                                           {7, stage::Fragment, BindingKind::unfilterable_float_texture}}});
}

std::array<RenderPipelineRequest, 5> ui_pipeline_requests(const vesk_gpu::PipelineLayoutHandle& layout,
                                                          vesk_gpu::TextureFormat format, const ShaderDefs& defines) {
  using vesk_ui::BlendMode;
  // Replace comes first because poll takes the front element for it. K_BACKDROP and K_TILT have
  // their rules only under REPLACE; in the four blend pipelines they fall through to a flat
  // colour.
  return {ui_pipeline_request(layout, format, defines.with("REPLACE"), kUiReplaceVariant, std::nullopt),
          ui_pipeline_request(layout, format, defines, kUiBlendVariants[0], ui_blend_state(BlendMode::Normal)),
          ui_pipeline_request(layout, format, defines, kUiBlendVariants[1], ui_blend_state(BlendMode::Add)),
          ui_pipeline_request(layout, format, defines, kUiBlendVariants[2], ui_blend_state(BlendMode::Multiply)),
          ui_pipeline_request(layout, format, defines, kUiBlendVariants[3], ui_blend_state(BlendMode::Screen))};
}

namespace {
constexpr const char* kOnePerBlendMode = "one UI pipeline per blend mode";
}  // namespace

std::expected<std::array<vesk_gpu::RenderPipelineHandle, 4>, RenderError> ui_blend_pipelines(
    std::vector<vesk_gpu::RenderPipelineHandle> built) {
  std::array<vesk_gpu::RenderPipelineHandle, 4> blend;
  // Checked before the loop, which indexes `built` by the array's size.
  if (built.size() != blend.size()) {
    return std::unexpected(to_render_error(PipelineError{PipelineError::Kind::invalid, kOnePerBlendMode}));
  }
  for (std::size_t i = 0; i < blend.size(); ++i) blend[i] = std::move(built[i]);
  return blend;
}

// The sequence is optional because it can only be made after the layouts its requests refer to.
struct UiPipelinesBuild::State {
  UiPipelines result;
  std::optional<PipelineSequenceBuild> sequence;
};

UiPipelinesBuild::UiPipelinesBuild(const GpuContext& context, vesk_gpu::TextureFormat format, ShaderDefs defines)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.result.bind_group_layout = create_ui_bind_group_layout(context.device);
  s.result.pipeline_layout =
      create_pipeline_layout_for(context.device, "ui", std::span(&s.result.bind_group_layout, 1));
  auto requests = ui_pipeline_requests(s.result.pipeline_layout, format, defines);
  // Move iterators hand over each request with its own copy of the shader text instead of
  // duplicating it.
  s.sequence.emplace(device_pipeline_cache(context), context.device,
                     std::vector<RenderPipelineRequest>(std::make_move_iterator(requests.begin()),
                                                        std::make_move_iterator(requests.end())));
}

UiPipelinesBuild::UiPipelinesBuild(UiPipelinesBuild&&) noexcept = default;
UiPipelinesBuild& UiPipelinesBuild::operator=(UiPipelinesBuild&&) noexcept = default;
// Defined here, where State is complete, since unique_ptr needs the full type to delete it.
UiPipelinesBuild::~UiPipelinesBuild() = default;

// Returns nullopt while pipelines are pending, then an error or the finished set. The set is moved
// out of the state, so it is delivered once, and a moved-from build has no state to poll.
std::optional<std::expected<UiPipelines, RenderError>> UiPipelinesBuild::poll(const vesk::Waker& waker) {
  State& s = *state_;
  auto done = s.sequence->poll(waker);
  if (!done) return std::nullopt;
  if (!*done) return std::unexpected(to_render_error(done->error()));
  std::vector<vesk_gpu::RenderPipelineHandle>& built = **done;
  // Guards front() and begin() + 1, which are undefined on an empty vector. Any other wrong count
  // is caught by ui_blend_pipelines: three built leaves two, not four.
  if (built.empty()) {
    return std::unexpected(to_render_error(PipelineError{PipelineError::Kind::invalid, kOnePerBlendMode}));
  }
  s.result.replace = std::move(built.front());
  auto blend = ui_blend_pipelines(std::vector(std::make_move_iterator(built.begin() + 1),
                                              std::make_move_iterator(built.end())));
  if (!blend) return std::unexpected(std::move(blend.error()));
  s.result.blend = std::move(*blend);
  // `s.result` is a member reached through a reference, so without the explicit move the handles
  // would be copied.
  return std::move(s.result);
}

}  // namespace vesk_render
