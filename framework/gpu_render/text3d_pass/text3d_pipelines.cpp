/*
 * Builds the shader module and the two render pipelines that draw world-space glyph quads, and
 * turns what the device refuses into a returned error. build_text3d_pipelines makes the module
 * first, then walks the requests from text3d_pipeline_requests and makes one pipeline from each
 * over that module. These creations run through text3d_scoped, which blocks until the error scopes
 * have answered, so a refused object stops the build at once. The WGSL, the bind layout and the
 * vertex attributes describe the same bindings and the same 96-byte row, and have to change
 * together.
 */
#include "framework/gpu_render/text3d_pass/text3d_pipelines.h"

#include <optional>
#include <string>
#include <utility>

#include "framework/base/waker.h"
#include "framework/gpu/request.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/text3d_pass/text3d_rows.h"

namespace vesk_render {
namespace text3d_pipelines_detail {

constexpr std::string_view kText3dModule = "text3d-shader";

// The three scopes' pops as a future block_on can wait for.
struct Text3dScopeWait {
  // Borrowed: the scopes live on text3d_scoped's stack, and block_on returns before they go.
  StageScopes* scopes;
  std::optional<bool> poll(const vesk::Waker& waker) {
    // The value only says that the wait is over; what was caught is read afterwards through
    // classify. An empty optional means the pops are still pending.
    if (scopes->poll(waker)) return true;
    return std::nullopt;
  }
};

// `make` inside the out-of-memory, internal and validation scopes; what they caught, named `label`.
template <class Make>
std::optional<PipelineError> text3d_scoped(const vesk_gpu::Device& device, std::string_view label, Make&& make) {
  // The push has to come before make and the StageScopes object after it, because a scope catches
  // only errors raised while it is open. Classifying before the wait ends would miss an error
  // still on its way.
  StageScopes::push(device);
  make();
  StageScopes scopes(device);
  vesk_gpu::block_on(Text3dScopeWait{&scopes});
  return scopes.classify(label);
}

}  // namespace text3d_pipelines_detail

// Bit 0 of the vertex index picks left or right, bit 1 bottom or top; v runs the other way, so the
// top corners (cy = 1) read uv.y. Mode 0 takes the atlas alpha as coverage, mode 1 the median of
// r, g and b as a distance with its edge at 0.5. With range 4, glyph size 32 and a longer
// half-extent of 16 pixels, spr is 4 * 32 / 32 = 4, so a median of 0.6 gives 4 * 0.1 + 0.5 = 0.9.
const std::string_view text3d_wgsl = R"wgsl(// Vesk world-space text (text3d) shader.
struct FrameUniforms {
  view_proj: mat4x4<f32>,
  viewport: vec2<f32>,
};

@group(0) @binding(0) var samp: sampler;
@group(0) @binding(1) var atlas: texture_2d<f32>;
@group(0) @binding(3) var<uniform> frame: FrameUniforms;

struct Glyph {
  @location(0) center: vec3<f32>,
  @location(1) right: vec3<f32>,
  @location(2) up: vec3<f32>,
  @location(3) uv: vec4<f32>,
  @location(4) color: vec4<f32>,
  @location(5) params: vec3<f32>,
};

struct VsOut {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) color: vec4<f32>,
  @location(2) @interpolate(flat) spr: f32,
  @location(3) @interpolate(flat) mode: f32,
};

// A point in pixels; a clip w at 0 is held just off it so a glyph behind the camera stays finite.
fn to_pixels(world: vec3<f32>, size: vec2<f32>) -> vec2<f32> {
  let clip = frame.view_proj * vec4<f32>(world, 1.0);
  var w = clip.w;
  if (abs(w) < 1e-9) {
    w = select(1e-9, -1e-9, w < 0.0);
  }
  let ndc = clip.xy / w;
  return vec2<f32>((ndc.x * 0.5 + 0.5) * size.x, (1.0 - (ndc.y * 0.5 + 0.5)) * size.y);
}

@vertex
fn vs_main(@builtin(vertex_index) index: u32, g: Glyph) -> VsOut {
  let cx = select(-1.0, 1.0, (index & 1u) != 0u);
  let cy = select(-1.0, 1.0, (index & 2u) != 0u);
  let world = g.center + g.right * cx + g.up * cy;
  var out: VsOut;
  out.position = frame.view_proj * vec4<f32>(world, 1.0);
  out.uv = mix(g.uv.xy, g.uv.zw, vec2<f32>(cx * 0.5 + 0.5, 0.5 - cy * 0.5));
  out.color = g.color;
  let size = max(frame.viewport, vec2<f32>(1.0, 1.0));
  let pc = to_pixels(g.center, size);
  let pr = to_pixels(g.center + g.right, size);
  let pu = to_pixels(g.center + g.up, size);
  let half = max(length(pr - pc), length(pu - pc));
  out.spr = g.params.y * (2.0 * half) / max(g.params.x, 1e-6);
  out.mode = g.params.z;
  return out;
}

@fragment
fn fs_main(in: VsOut) -> @location(0) vec4<f32> {
  let t = textureSample(atlas, samp, in.uv);
  var a = t.a * in.color.a;
  if (in.mode > 0.5) {
    let m = max(min(t.r, t.g), min(max(t.r, t.g), t.b));
    a = clamp(max(in.spr, 0.1) * (m - 0.5) + 0.5, 0.0, 1.0) * in.color.a;
  }
  return vec4<f32>(in.color.rgb * a, a);
}
)wgsl";

BindLayout text3d_bind_group_layout(const vesk_gpu::Device& device) {
  namespace c = vesk_gpu::c;
  using vesk_gpu::BindingKind;
  // The numbers follow the shader's @binding values, which skip 2, and prepare_text3d fills its
  // bind groups with the same 0, 1 and 3.
  return create_bind_layout(
      device, {"text3d-bgl",
               {{0, c::shader_stage::Fragment, BindingKind::filtering_sampler},
                {1, c::shader_stage::Fragment, BindingKind::float_texture},
                {3, c::shader_stage::Vertex | c::shader_stage::Fragment, BindingKind::uniform_buffer}}});
}

std::vector<RenderPipelineRequest> text3d_pipeline_requests(const vesk_gpu::Device& device,
                                                            const vesk_gpu::BindGroupLayoutHandle& layout,
                                                            vesk_gpu::TextureFormat color_format,
                                                            vesk_gpu::TextureFormat depth_format,
                                                            std::uint32_t sample_count) {
  namespace c = vesk_gpu::c;
  using c::WGPUBlendFactor;
  // Group 0 is the only group, and both requests share this layout, so a batch's bind group fits
  // whichever pipeline the batch is drawn with.
  const vesk_gpu::BindGroupLayoutHandle layouts[] = {layout};
  const vesk_gpu::PipelineLayoutHandle pipeline_layout = create_pipeline_layout_for(device, "text3d-pl", layouts);
  std::vector<RenderPipelineRequest> requests;
  // Bitmap first, then MSDF: build_text3d_pipelines tells its results apart by this position
  // alone.
  for (const bool msdf : {false, true}) {
    RenderPipelineRequest request;
    request.key = {.color_formats = {color_format},
                   .label = msdf ? "text3d-msdf-pipe" : "text3d-bitmap-pipe",
                   .depth_format = depth_format,
                   .sample_count = sample_count};
    request.wgsl = std::string(text3d_wgsl);
    request.layout = pipeline_layout;
    // The buffer steps once per instance, so the four strip vertices of a glyph read the same row.
    // Each attribute is format, byte offset and shader location; the first three are 16 bytes
    // apart and leave the fourth word of their slot unread. The offsets must match the word order
    // text3d_row writes: the atlas rectangle starts at word 12, which is byte 48.
    request.vertex_buffers = {{text3d_row_size,
                               c::WGPUVertexStepMode::Instance,
                               {{c::WGPUVertexFormat::Float32x3, 0, 0},
                                {c::WGPUVertexFormat::Float32x3, 16, 1},
                                {c::WGPUVertexFormat::Float32x3, 32, 2},
                                {c::WGPUVertexFormat::Float32x4, 48, 3},
                                {c::WGPUVertexFormat::Float32x4, 64, 4},
                                {c::WGPUVertexFormat::Float32x3, 80, 5}}}};
    // The fragment shader has already multiplied colour by alpha, so the source factor is One;
    // SrcAlpha would apply alpha twice. White at alpha 0.5 over 0.2 gives 0.5 + 0.2 * 0.5 = 0.6.
    request.targets = {vesk_gpu::ColorTargetState{
        color_format, vesk_gpu::BlendState{{WGPUBlendFactor::One, WGPUBlendFactor::OneMinusSrcAlpha},
                                           {WGPUBlendFactor::One, WGPUBlendFactor::OneMinusSrcAlpha}}}};
    request.primitive.topology = c::WGPUPrimitiveTopology::TriangleStrip;
    // A fragment at exactly the stored depth still passes, so a bitmap glyph is not rejected by a
    // neighbour that wrote the same depth.
    request.depth_stencil = vesk_gpu::DepthStencilState{
        .format = depth_format, .depth_write_enabled = !msdf, .depth_compare = c::WGPUCompareFunction::LessEqual};
    requests.push_back(std::move(request));
  }
  return requests;
}

std::expected<Text3dPipelines, RenderError> build_text3d_pipelines(const GpuContext& gpu,
                                                                   const vesk_gpu::BindGroupLayoutHandle& layout,
                                                                   vesk_gpu::TextureFormat color_format,
                                                                   vesk_gpu::TextureFormat depth_format,
                                                                   std::uint32_t sample_count) {
  namespace d = text3d_pipelines_detail;
  const vesk_gpu::Device& device = gpu.device;
  std::expected<vesk_gpu::ShaderModuleHandle, std::string> module;
  std::optional<PipelineError> failure = d::text3d_scoped(device, d::kText3dModule, [&] {
    module = pipeline_cache_shader_module(*device_pipeline_cache(gpu), device, d::kText3dModule, text3d_wgsl, {});
  });
  // What the scopes caught comes first; if they caught nothing, the module can still hold an error
  // text of its own. Past these two checks it holds a handle, which the dereference in the loop
  // below relies on.
  if (!failure && !module) failure = PipelineError{PipelineError::Kind::invalid, module.error()};
  if (failure) return std::unexpected(to_render_error(*failure));
  std::vector<vesk_gpu::RenderPipelineHandle> made;
  for (const RenderPipelineRequest& request :
       text3d_pipeline_requests(device, layout, color_format, depth_format, sample_count)) {
    vesk_gpu::RenderPipelineHandle pipeline;
    failure = d::text3d_scoped(device, request.key.label,
                               [&] { pipeline = render_pipeline_create(device, request, *module); });
    // Returning here drops the handles already in made, so the caller gets both pipelines or
    // neither.
    if (failure) return std::unexpected(to_render_error(*failure));
    made.push_back(std::move(pipeline));
  }
  // The sample count is kept so that text3d_ensure_objects can tell when the pair no longer fits
  // the scene.
  return Text3dPipelines{.bitmap = std::move(made[0]), .msdf = std::move(made[1]), .sample_count = sample_count};
}

}  // namespace vesk_render
