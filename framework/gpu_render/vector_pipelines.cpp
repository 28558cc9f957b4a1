/*
 * Holds the two WGSL programs of the vector layer, describes the five render pipelines made from
 * them and builds these one after another without blocking. The description functions are pure:
 * they turn layouts, a format and a sample count into requests. VectorPipelinesBuild creates the
 * layouts and the sampler in its constructor, then poll works through the requests and hands out
 * the finished VectorPipelines. Nested clips rest on the stencil, which counts the clips covering
 * a pixel; the path pipelines draw only where that count equals the reference set by the paint
 * pass.
 */
#include "framework/gpu_render/vector_pipelines.h"

#include <algorithm>

#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {

namespace {

namespace c = vesk_gpu::c;

// In a 200 × 100 layer the pixel position (50, 25) becomes clip (-0.5, 0.5), with y flipped.
// Extend mode 1 repeats and 2 mirrors, so t = 1.25 becomes 0.25 or 0.75; other modes clamp. The
// conical case prefers the larger t whose radius is not negative and solves a linear equation when
// the quadratic term almost vanishes. Ramp lookups hit texel centres at both ends, 0.5 / 256 for t
// = 0 and 255.5 / 256 for t = 1, and the row's centre vertically, so filtering never mixes
// neighbouring gradients. The output is premultiplied, as the blend states below expect.
constexpr std::string_view path_program = R"wgsl(struct Frame {
  size: vec4<f32>,
};

@group(0) @binding(0) var<uniform> frame: Frame;
@group(0) @binding(1) var ramps: texture_2d<f32>;
@group(0) @binding(2) var ramp_samp: sampler;

struct VertexIn {
  @location(0) pos: vec2<f32>,
  @location(1) local: vec2<f32>,
  @location(2) color: vec4<f32>,
  @location(3) grad: vec4<f32>,
  @location(4) grad2: vec4<f32>,
  @location(5) mode: vec2<u32>,
};

// Flat values are the same at every vertex of an instance, so any vertex may provide them:
// "either" sampling is what OpenGL ES (the compatibility feature level) can do.
struct VertexOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) local: vec2<f32>,
  @location(1) @interpolate(flat, either) color: vec4<f32>,
  @location(2) @interpolate(flat, either) grad: vec4<f32>,
  @location(3) @interpolate(flat, either) grad2: vec4<f32>,
  @location(4) @interpolate(flat, either) mode: vec2<u32>,
};

@vertex
fn vs_main(v: VertexIn) -> VertexOut {
  let size = max(frame.size.xy, vec2<f32>(1.0, 1.0));
  var out: VertexOut;
  out.clip = vec4<f32>(v.pos.x / size.x * 2.0 - 1.0, 1.0 - v.pos.y / size.y * 2.0, 0.0, 1.0);
  out.local = v.local;
  out.color = v.color;
  out.grad = v.grad;
  out.grad2 = v.grad2;
  out.mode = v.mode;
  return out;
}

// The gradient parameter at `p`, or a negative `ok` where the gradient paints nothing.
struct GradientT {
  t: f32,
  ok: bool,
};

fn conical_t(p: vec2<f32>, grad: vec4<f32>, grad2: vec4<f32>) -> GradientT {
  let c0 = grad.xy;
  let r0 = grad2.x;
  let cd = grad.zw - c0;
  let dr = grad2.y - r0;
  let pd = p - c0;
  let a = dot(cd, cd) - dr * dr;
  let b = dot(pd, cd) + r0 * dr;
  let c = dot(pd, pd) - r0 * r0;
  if (abs(a) <= 1e-6 * max(dot(cd, cd) + dr * dr, 1e-12)) {
    if (abs(b) <= 1e-12) {
      return GradientT(0.0, false);
    }
    let t = c / (2.0 * b);
    return GradientT(t, r0 + t * dr >= 0.0);
  }
  let disc = b * b - a * c;
  if (disc < 0.0) {
    return GradientT(0.0, false);
  }
  let s = sqrt(disc);
  let t1 = (b + s) / a;
  let t2 = (b - s) / a;
  let hi = max(t1, t2);
  let lo = min(t1, t2);
  if (r0 + hi * dr >= 0.0) {
    return GradientT(hi, true);
  }
  return GradientT(lo, r0 + lo * dr >= 0.0);
}

fn extend_t(t: f32, mode: u32) -> f32 {
  if (mode == 1u) {
    return t - floor(t);
  }
  if (mode == 2u) {
    let m = t - 2.0 * floor(t / 2.0);
    return select(m, 2.0 - m, m > 1.0);
  }
  return clamp(t, 0.0, 1.0);
}

fn shade(in: VertexOut) -> vec4<f32> {
  let kind = in.mode.x;
  if (kind == 0u) {
    return in.color;
  }
  var g = GradientT(0.0, true);
  if (kind == 1u) {
    let d = in.grad.zw - in.grad.xy;
    let dd = dot(d, d);
    if (dd <= 1e-12) {
      return vec4<f32>(0.0);
    }
    g.t = dot(in.local - in.grad.xy, d) / dd;
  } else if (kind == 2u) {
    g = conical_t(in.local, in.grad, in.grad2);
  } else {
    let d = in.local - in.grad.xy;
    let u = (atan2(d.y, d.x) - in.grad.z) / 6.283185307179586;
    g.t = u - floor(u);
  }
  if (!g.ok) {
    return vec4<f32>(0.0);
  }
  let t = extend_t(g.t, in.mode.y);
  let rows = f32(textureDimensions(ramps).y);
  let uv = vec2<f32>((t * 255.0 + 0.5) / 256.0, (in.grad2.z + 0.5) / rows);
  return textureSampleLevel(ramps, ramp_samp, uv, 0.0);
}

@fragment
fn fs_main(in: VertexOut) -> @location(0) vec4<f32> {
  let c = clamp(shade(in), vec4<f32>(0.0), vec4<f32>(1.0));
  return vec4<f32>(c.rgb * c.a, c.a);
}
)wgsl";

// Reads the layer texel at the target's own pixel coordinates, so the layer is laid over unscaled
// from the top left corner. Colour is divided by alpha because the blend state multiplies by it
// again: premultiplied red 0.25 at alpha 0.5 leaves as 0.5 and is blended as 0.25. The discard
// also keeps alpha 0 out of that division.
constexpr std::string_view composite_program = R"wgsl(#import vesk::fullscreen

@group(0) @binding(0) var layer: texture_2d<f32>;

@fragment
fn fs_main(@builtin(position) frag: vec4<f32>) -> @location(0) vec4<f32> {
  let c = textureLoad(layer, vec2<i32>(frag.xy), 0);
  if (c.a <= 0.0) {
    discard;
  }
  var rgb = clamp(c.rgb / c.a, vec3<f32>(0.0), vec3<f32>(1.0));
#ifdef SRGB_TARGET
  // The target encodes on store; decoding first keeps the layer's sRGB values as they are.
  rgb = select(pow((rgb + 0.055) / 1.055, vec3<f32>(2.4)), rgb / 12.92, rgb <= vec3<f32>(0.04045));
#endif
  return vec4<f32>(rgb, c.a);
}
)wgsl";

// These have to match the textures made in vector_layer_resources, or the pipelines do not fit the
// paint pass's attachments.
const vesk_gpu::TextureFormat kLayerFormat{vesk_gpu::FormatKind::rgba8_unorm};
const vesk_gpu::TextureFormat kStencilFormat{vesk_gpu::FormatKind::depth24_plus_stencil8};

bool multisamples_4x(const vesk_gpu::FormatCapabilities& caps) {
  return std::find(caps.sample_counts.begin(), caps.sample_counts.end(), 4u) != caps.sample_counts.end();
}

// Mirrors VectorVertex byte by byte: each entry is format, offset, shader location. A field that
// moves there has to move here and in the shader's VertexIn too; the static_assert on the struct
// notices only a changed size.
vesk_gpu::VertexBufferLayout path_vertex_layout() {
  using F = c::WGPUVertexFormat;
  return {72, c::WGPUVertexStepMode::Vertex,
          {{F::Float32x2, 0, 0}, {F::Float32x2, 8, 1}, {F::Float32x4, 16, 2}, {F::Float32x4, 32, 3},
           {F::Float32x4, 48, 4}, {F::Uint32x2, 64, 5}}};
}

// The variants share shader, layout and stencil test, and differ in what a fragment does to colour
// and to the stencil.
RenderPipelineRequest path_request(const vesk_gpu::PipelineLayoutHandle& layout, VectorPathVariant variant,
                                   std::uint32_t sample_count) {
  using B = c::WGPUBlendFactor;
  vesk_gpu::ColorTargetState target{kLayerFormat};
  c::WGPUStencilOperation pass = c::WGPUStencilOperation::Keep;
  switch (variant) {
    case VectorPathVariant::paint:
      // The source is already premultiplied, so it is added at factor One over what its alpha
      // leaves of the layer.
      target.blend = vesk_gpu::BlendState{{B::One, B::OneMinusSrcAlpha}, {B::One, B::OneMinusSrcAlpha}};
      break;
    case VectorPathVariant::erase:
      // Only the source's alpha counts: at alpha 0.25 the layer keeps 75 % of its colour and
      // alpha, whatever colour the paint has.
      target.blend = vesk_gpu::BlendState{{B::Zero, B::OneMinusSrcAlpha}, {B::Zero, B::OneMinusSrcAlpha}};
      break;
    case VectorPathVariant::clip_push:
      // A push leaves colour alone and raises the count from n to n + 1 where it equals the
      // reference n. Overlapping triangles of one clip mesh raise a pixel once, since after the
      // first it no longer equals n.
      target.write_mask = 0;
      pass = c::WGPUStencilOperation::IncrementClamp;
      break;
    case VectorPathVariant::clip_pop:
      // The reverse of a push: with the inner depth as reference, 2 say, the pixels at 2 go back
      // to 1. Drawing the same mesh as the push restores the stencil for the paths that follow.
      target.write_mask = 0;
      pass = c::WGPUStencilOperation::DecrementClamp;
      break;
  }
  // Pixels that fail the test keep their count. Front and back use the same state, so the winding
  // of the tessellated triangles does not matter.
  const vesk_gpu::StencilFaceState face{c::WGPUCompareFunction::Equal, c::WGPUStencilOperation::Keep,
                                        c::WGPUStencilOperation::Keep, pass};
  // Depth neither rejects nor is written: records paint in list order and only the stencil clips.
  vesk_gpu::DepthStencilState depth{kStencilFormat, false, c::WGPUCompareFunction::Always, face, face, 0xff, 0xff};
  RenderPipelineRequest request;
  // The variant and the sample count belong to the key, as the name, formats and program are the
  // same for the four pipelines and could not tell them apart.
  request.key = {{kLayerFormat}, "vector-path", {}, kStencilFormat, static_cast<std::uint32_t>(variant), sample_count};
  request.wgsl = std::string(path_program);
  request.layout = layout;
  request.vertex_buffers = {path_vertex_layout()};
  request.targets = {target};
  request.depth_stencil = depth;
  return request;
}

RenderPipelineRequest composite_request(const vesk_gpu::PipelineLayoutHandle& layout,
                                        vesk_gpu::TextureFormat format) {
  using B = c::WGPUBlendFactor;
  RenderPipelineRequest request;
  ShaderDefs defines;
  // An sRGB target needs the decoding branch of the shader. The define goes into the key as well,
  // so the two programs are kept as separate pipelines.
  if (vesk_gpu::is_srgb(format)) defines = std::move(defines).with("SRGB_TARGET");
  // The sample count is 1 whatever the layer uses: the composite reads the resolved layer and
  // draws into a single-sampled target.
  request.key = {{format}, "vector-composite", defines, std::nullopt, 0, 1};
  request.wgsl = std::string(composite_program);
  request.layout = layout;
  // The program itself defines only fs_main; the vertex entry comes from the imported
  // vesk::fullscreen.
  request.vertex_entry = "vs_fullscreen";
  // Colour arrives straight and is multiplied by alpha here, but alpha is added at factor One.
  // Alpha 0.5 over an opaque target gives 0.5 + 0.5 = 1, where SrcAlpha would give 0.75 and make
  // the target translucent.
  request.targets = {vesk_gpu::ColorTargetState{
      format, vesk_gpu::BlendState{{B::SrcAlpha, B::OneMinusSrcAlpha}, {B::One, B::OneMinusSrcAlpha}}}};
  return request;
}

}  // namespace

std::string_view vector_path_wgsl() { return path_program; }
std::string_view vector_composite_wgsl() { return composite_program; }

std::uint32_t vector_sample_count(const vesk_gpu::FormatCapabilities& colour,
                                  const vesk_gpu::FormatCapabilities& stencil) {
  // Both formats are attached to the same pass and must share one sample count, so a single format
  // without 4× brings both down to 1.
  return multisamples_4x(colour) && multisamples_4x(stencil) ? 4 : 1;
}

std::uint32_t vector_sample_count(const vesk_gpu::Adapter& adapter) {
  return vector_sample_count(adapter.format_capabilities(kLayerFormat), adapter.format_capabilities(kStencilFormat));
}

// The order is relied on twice: poll files requests 0 to 3 under the same index in `paths`, and
// the paint pass picks from there by variant number.
std::array<RenderPipelineRequest, 5> vector_pipeline_requests(const vesk_gpu::PipelineLayoutHandle& paint,
                                                              const vesk_gpu::PipelineLayoutHandle& composite,
                                                              vesk_gpu::TextureFormat composite_format,
                                                              std::uint32_t sample_count) {
  return {path_request(paint, VectorPathVariant::paint, sample_count),
          path_request(paint, VectorPathVariant::erase, sample_count),
          path_request(paint, VectorPathVariant::clip_push, sample_count),
          path_request(paint, VectorPathVariant::clip_pop, sample_count),
          composite_request(composite, composite_format)};
}

// Progress of the set-up: `next` is the request being worked on and `current` its running build,
// empty between two requests. It lives on the heap, so moving the VectorPipelinesBuild does not
// move it.
struct VectorPipelinesBuild::State {
  std::shared_ptr<PipelineCache> cache;
  // Not owned: it points into the GpuContext given to the constructor, which has to stay alive and
  // in place until the last poll.
  const vesk_gpu::Device* device;
  VectorPipelines result;
  vesk_gpu::PipelineLayoutHandle paint_pipeline_layout;
  vesk_gpu::PipelineLayoutHandle composite_pipeline_layout;
  std::array<RenderPipelineRequest, 5> requests;
  std::size_t next = 0;
  std::optional<RenderPipelineBuild> current;
};

VectorPipelinesBuild::VectorPipelinesBuild(const GpuContext& context, vesk_gpu::TextureFormat composite_format,
                                           std::uint32_t sample_count)
    : state_(std::make_unique<State>()) {
  using vesk_gpu::BindingKind;
  namespace stage = c::shader_stage;
  State& s = *state_;
  s.cache = device_pipeline_cache(context);
  s.device = &context.device;
  s.result.sample_count = sample_count;
  // Binding numbers and stages follow the @binding declarations of path_program;
  // vector_paint_bind_group fills the same three slots.
  s.result.paint_layout = context.device.create_bind_group_layout(
      {"vector-paint",
       {{0, stage::Vertex, BindingKind::uniform_buffer},
        {1, stage::Fragment, BindingKind::float_texture},
        {2, stage::Fragment, BindingKind::filtering_sampler}}});
  s.result.composite_layout =
      context.device.create_bind_group_layout({"vector-composite", {{0, stage::Fragment, BindingKind::float_texture}}});
  s.paint_pipeline_layout =
      create_pipeline_layout_for(context.device, "vector-paint", std::span(&s.result.paint_layout, 1));
  s.composite_pipeline_layout =
      create_pipeline_layout_for(context.device, "vector-composite", std::span(&s.result.composite_layout, 1));
  s.result.sampler = create_sampler_labeled(context.device, "vector-ramps");
  s.requests =
      vector_pipeline_requests(s.paint_pipeline_layout, s.composite_pipeline_layout, composite_format, sample_count);
}

// Defaulted here and not in the header because destroying the unique_ptr needs the complete State.
VectorPipelinesBuild::VectorPipelinesBuild(VectorPipelinesBuild&&) noexcept = default;
VectorPipelinesBuild& VectorPipelinesBuild::operator=(VectorPipelinesBuild&&) noexcept = default;
VectorPipelinesBuild::~VectorPipelinesBuild() = default;

// Returns nullopt while a pipeline is pending, and goes through several requests in one call when
// they are ready. Once it has returned the pipelines the result is moved out, so a caller stops
// polling there.
std::optional<std::expected<VectorPipelines, RenderError>> VectorPipelinesBuild::poll(const vesk::Waker& waker) {
  State& s = *state_;
  while (s.next < s.requests.size()) {
    // Created only on reaching the request, so one pipeline is in flight at a time; a later poll
    // resumes the same build instead of starting another.
    if (!s.current) s.current.emplace(create_pipeline_checked(s.cache, *s.device, s.requests[s.next]));
    auto done = s.current->poll(waker);
    if (!done) return std::nullopt;
    s.current.reset();
    // `next` is not advanced on failure, so polling again would start the failed request anew.
    if (!*done) return std::unexpected(to_render_error(done->error()));
    // Requests 0 to 3 are the path variants, 4 is the composite.
    if (s.next < 4) {
      s.result.paths[s.next] = std::move(**done);
    } else {
      s.result.composite = std::move(**done);
    }
    ++s.next;
  }
  return std::move(s.result);
}

VectorPipelinesBuild build_vector_pipelines(const GpuContext& context, vesk_gpu::TextureFormat composite_format) {
  // The chosen count is kept in the result, where vector_layer_resources reads it to give its
  // attachments the same one.
  return VectorPipelinesBuild(context, composite_format, vector_sample_count(context.adapter));
}

vesk_gpu::BindGroupHandle vector_paint_bind_group(const vesk_gpu::Device& device, const VectorPipelines& pipelines,
                                                  const vesk_gpu::BufferHandle& frame_uniform,
                                                  const vesk_gpu::TextureHandle& ramps) {
  // The group holds a view of exactly this ramp texture, so a layer that replaces its ramps has to
  // call this again.
  const vesk_gpu::BindEntry entries[] = {
      {0, vesk_gpu::BufferRange{frame_uniform}},
      {1, vesk_gpu::create_view(ramps)},
      {2, pipelines.sampler},
  };
  return create_bind_group_from_entries(device, "vector-paint", pipelines.paint_layout, entries);
}

}  // namespace vesk_render
