/*
 * Mixes an outgoing and an incoming layer into a target with one WGSL program whose pipeline is
 * built asynchronously. LayerCompositeBuild makes the bind group layout first, because the
 * pipeline request is built from it, and poll hands both over together. layer_composite_pass then
 * turns the transition and the layer set into a uniform, binds it beside the textures and draws
 * once per rectangle left after cutting to the target. The program, LayerCompositeParams and the
 * bindings describe the same data, so a change to one has to be carried to the others.
 */
#include "framework/gpu_render/layer_composite.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/target_regions.h"

namespace vesk_render {
namespace {

namespace c = vesk_gpu::c;

// Scaling progress by 1 + s lets the soft edge clear the whole 0..1 range of m: with s = 0.25,
// progress 0 gives weight 0 even at m = 0, progress 1 gives (1.25 - 1) / 0.25 = 1 even at m = 1,
// and progress 0.5 at m = 0.5 gives 0.5. Layer texels outside the bounds count as transparent,
// while mask texels clamp to the mask's edge. Colour is divided by alpha before the sRGB curve and
// multiplied back after it, since the curve is meant for unpremultiplied colour.
constexpr std::string_view kLayerCompositeWgsl = R"wgsl(// The transition composite at pixel centre p; b = bounds as floats. Layers and the mask are read
// with textureLoad only, never outside the bounds (nor outside the textures).
#import vesk::fullscreen

struct Params {
  mode: u32,
  progress: f32,
  softness: f32,
  pad: f32,
  ramp: vec4<f32>,
  iris: vec4<f32>,
  bounds: vec4<i32>,
  outgoing: vec4<f32>,
  incoming: vec4<f32>,
  mask_rect: vec4<i32>,
  clip: vec4<i32>,
};

@group(0) @binding(0) var<uniform> params: Params;
@group(0) @binding(1) var outgoing: texture_2d<f32>;
@group(0) @binding(2) var incoming: texture_2d<f32>;
@group(0) @binding(3) var mask: texture_2d<f32>;
@group(0) @binding(4) var clip_page: texture_2d<f32>;

fn texel(layer: texture_2d<f32>, q: vec2<i32>) -> vec4<f32> {
  let dims = vec2<i32>(textureDimensions(layer));
  let lo = max(params.bounds.xy, vec2<i32>(0));
  let hi = min(params.bounds.zw, dims);
  if (any(q < lo) || any(q >= hi)) {
    return vec4<f32>(0.0);
  }
  return textureLoad(layer, q, 0);
}

fn bilinear(layer: texture_2d<f32>, p: vec2<f32>) -> vec4<f32> {
  let f = p - 0.5;
  let base = floor(f);
  let w = f - base;
  let i = vec2<i32>(base);
  let top = mix(texel(layer, i), texel(layer, i + vec2<i32>(1, 0)), w.x);
  let bottom = mix(texel(layer, i + vec2<i32>(0, 1)), texel(layer, i + vec2<i32>(1, 1)), w.x);
  return mix(top, bottom, w.y);
}

// placement = (scale, offset x, offset y, dim); the colour is dimmed, the alpha kept.
fn placed(layer: texture_2d<f32>, placement: vec4<f32>, p: vec2<f32>) -> vec4<f32> {
  let b = vec4<f32>(params.bounds);
  let centre = (b.xy + b.zw) * 0.5;
  let src = centre + (p - centre - placement.yz) / max(placement.x, 0.0001);
  let c = bilinear(layer, src);
  return vec4<f32>(c.rgb * placement.w, c.a);
}

fn mask_texel(q: vec2<i32>, size: vec2<i32>) -> f32 {
  let t = textureLoad(mask, clamp(q, vec2<i32>(0), size - vec2<i32>(1)) + params.mask_rect.xy, 0);
  return 0.2126 * t.r + 0.7152 * t.g + 0.0722 * t.b;
}

fn mask_value(uv: vec2<f32>) -> f32 {
  let size = max(params.mask_rect.zw, vec2<i32>(1));
  let f = uv * vec2<f32>(size) - 0.5;
  let base = floor(f);
  let w = f - base;
  let i = vec2<i32>(base);
  let top = mix(mask_texel(i, size), mask_texel(i + vec2<i32>(1, 0), size), w.x);
  let bottom = mix(mask_texel(i + vec2<i32>(0, 1), size), mask_texel(i + vec2<i32>(1, 1), size), w.x);
  return mix(top, bottom, w.y);
}

fn weight(p: vec2<f32>) -> f32 {
  if (params.mode == 0u) {
    return params.progress;
  }
  let b = vec4<f32>(params.bounds);
  let uv = (p - b.xy) / max(b.zw - b.xy, vec2<f32>(1.0));
  var m = 0.0;
  if (params.mode == 1u) {
    m = params.ramp.x * uv.x + params.ramp.y * uv.y + params.ramp.z;
  } else if (params.mode == 2u) {
    m = distance(p, params.iris.xy) / max(params.iris.z, 1.0);
  } else {
    m = mask_value(uv);
  }
  // Held as the software twin holds it, so a softness of 0 is a hard edge, not a division by 0.
  let s = max(params.softness, 1.0 / 1024.0);
  return clamp((params.progress * (1.0 + s) - m) / s, 0.0, 1.0);
}

fn srgb_encode(x: vec3<f32>) -> vec3<f32> {
  let c = clamp(x, vec3<f32>(0.0), vec3<f32>(1.0));
  return select(1.055 * pow(c, vec3<f32>(1.0 / 2.4)) - 0.055, c * 12.92, c <= vec3<f32>(0.0031308));
}

@fragment
fn fs_main(i: FullscreenOut) -> @location(0) vec4<f32> {
  let p = i.clip.xy;
  let o = placed(outgoing, params.outgoing, p);
  let n = placed(incoming, params.incoming, p);
  var out = vec4<f32>(0.0);
  if (params.mode == 4u) {
    out = n + o * (1.0 - n.a);
  } else if (params.mode == 5u) {
    out = o + n * (1.0 - o.a);
  } else {
    let w = weight(p);
    out = o * (1.0 - w) + n * w;
  }
  if (params.clip.x != 0) {
    out *= textureLoad(clip_page, vec2<i32>(floor(p)) + params.clip.yz, 0).a;
  }
#ifdef ENCODE_SRGB
  let a = max(out.a, 0.000001);
  out = vec4<f32>(srgb_encode(out.rgb / a) * out.a, out.a);
#endif
  return out;
}
)wgsl";

// The shader divides by the first value, shifts by the middle two and multiplies the colour by the
// last, so the order is fixed. With scale 2, no offset and the bounds' centre at x = 50, the pixel
// at 70 reads the layer at 50 + 20 / 2 = 60.
std::array<float, 4> placement_row(const vesk_paint::software::LayerPlacement& placement) {
  return {placement.scale, placement.offset_x, placement.offset_y, placement.dim};
}

// The numbers repeat the program's @binding values. Textures are declared unfilterable because
// textureLoad needs no sampler, which admits float formats a device cannot filter.
vesk_gpu::BindGroupLayoutHandle composite_layout(const vesk_gpu::Device& device) {
  using vesk_gpu::BindingKind;
  constexpr auto fragment = c::shader_stage::Fragment;
  return device.create_bind_group_layout({std::string(layer_composite_label),
                                          {{0, fragment, BindingKind::uniform_buffer},
                                           {1, fragment, BindingKind::unfilterable_float_texture},
                                           {2, fragment, BindingKind::unfilterable_float_texture},
                                           {3, fragment, BindingKind::unfilterable_float_texture},
                                           {4, fragment, BindingKind::unfilterable_float_texture}}});
}

// Exactly one request goes in, which is why poll takes the pipeline at index 0.
std::vector<RenderPipelineRequest> composite_requests(const vesk_gpu::Device& device,
                                                      const vesk_gpu::BindGroupLayoutHandle& layout,
                                                      vesk_gpu::TextureFormat target_format, bool encode_srgb) {
  const vesk_gpu::BindGroupLayoutHandle layouts[] = {layout};
  // Held only by the request: released once the pipeline exists.
  std::vector<RenderPipelineRequest> requests;
  requests.push_back(layer_composite_request(target_format, encode_srgb,
                                             create_pipeline_layout_for(device, layer_composite_label, layouts)));
  return requests;
}

}  // namespace

std::string_view layer_composite_wgsl() { return kLayerCompositeWgsl; }

LayerCompositeParams layer_composite_params(const vesk_paint::software::TransitionParams& transition,
                                            const LayerSet& layers) {
  LayerCompositeParams params;
  // Without the limit a mode of 7 would miss the branches for 4 and 5 in fs_main and end in the
  // last branch of weight, which reads the mask.
  params.mode = std::min<std::uint32_t>(transition.mode, 5);
  params.progress = transition.progress;
  params.softness = vesk_paint::software::ramp_softness(transition.softness);
  params.ramp = {transition.ramp_a, transition.ramp_b, transition.ramp_c, 0.0f};
  params.iris = {transition.iris_x, transition.iris_y, transition.iris_radius, 0.0f};
  // Two corners, the second one exclusive, unlike mask_rect, which is an origin and a size.
  params.bounds = {transition.x0, transition.y0, transition.x1, transition.y1};
  params.outgoing = placement_row(transition.outgoing);
  params.incoming = placement_row(transition.incoming);
  params.mask_rect = layers.mask_rect;
  // Without a clip the row stays zero and the program skips the page. The leading 1 is a flag of
  // its own because a real page may well have the offset 0, 0.
  if (layers.clip) params.clip = {1, layers.clip->offset_x, layers.clip->offset_y, 0};
  return params;
}

RenderPipelineRequest layer_composite_request(vesk_gpu::TextureFormat target_format, bool encode_srgb,
                                              vesk_gpu::PipelineLayoutHandle layout) {
  using F = c::WGPUBlendFactor;
  RenderPipelineRequest request;
  ShaderDefs defines;
  // The define is part of the key, so the plain and the encoding program for one format are told
  // apart there.
  if (encode_srgb) defines = std::move(defines).with("ENCODE_SRGB");
  request.key = {.color_formats = {target_format},
                 .label = std::string(layer_composite_label),
                 .defines = std::move(defines),
                 .variant = 0};
  request.wgsl = std::string(kLayerCompositeWgsl);
  request.layout = std::move(layout);
  request.vertex_entry = "vs_fullscreen";
  request.fragment_entry = "fs_main";
  // The program's output is premultiplied, hence One for the source. With opaque layers and a clip
  // coverage of 0.25, a quarter of the composite is added to three quarters of the target; an
  // alpha of 1 replaces the target.
  request.targets = {vesk_gpu::ColorTargetState{
      .format = target_format, .blend = vesk_gpu::BlendState{{F::One, F::OneMinusSrcAlpha}, {F::One, F::OneMinusSrcAlpha}}}};
  return request;
}

// Members are initialised in declaration order, so layout_ must stay declared ahead of pipeline_,
// whose request reads it.
LayerCompositeBuild::LayerCompositeBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                         vesk_gpu::TextureFormat target_format, bool encode_srgb)
    : layout_(composite_layout(device)),
      pipeline_(std::move(cache), device, composite_requests(device, layout_, target_format, encode_srgb)) {}

// Returns nullopt while the pipeline is pending. Success and failure both take layout_ away from
// the build, so a finished build has nothing left to hand out.
std::optional<std::expected<LayerComposite, RenderError>> LayerCompositeBuild::poll(const vesk::Waker& waker) {
  auto built = pipeline_.poll(waker);
  if (!built) return std::nullopt;
  if (!*built) {
    layout_.reset();
    return std::unexpected(to_render_error(built->error()));
  }
  return LayerComposite{std::move((**built)[0]), std::exchange(layout_, {})};
}

LayerCompositeBuild layer_composite_new(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                        vesk_gpu::TextureFormat target_format, bool encode_srgb) {
  return LayerCompositeBuild(std::move(cache), device, target_format, encode_srgb);
}

void layer_composite_pass(const LayerComposite& composite, const vesk_gpu::Device& device,
                          vesk_gpu::CommandEncoder& encoder, const vesk_gpu::TextureViewHandle& target,
                          const vesk_paint::software::TransitionParams& transition, const LayerSet& layers,
                          std::span<const PixelRect> rectangles) {
  // The right and bottom edges go uncut with this size, so the caller must keep them inside the
  // target. Negative left and top edges are still cut: x from -10 to 50 becomes 0 to 50.
  constexpr std::uint32_t unbounded = std::numeric_limits<std::int32_t>::max();
  layer_composite_pass(composite, device, encoder, target, transition, layers, rectangles, unbounded, unbounded);
}

void layer_composite_pass(const LayerComposite& composite, const vesk_gpu::Device& device,
                          vesk_gpu::CommandEncoder& encoder, const vesk_gpu::TextureViewHandle& target,
                          const vesk_paint::software::TransitionParams& transition, const LayerSet& layers,
                          std::span<const PixelRect> rectangles, std::uint32_t target_width,
                          std::uint32_t target_height) {
  // A scissor must lie inside the attachment on every side; the part of a rectangle inside stays.
  constexpr std::uint32_t largest = std::numeric_limits<std::int32_t>::max();
  // Limited before the cast, since a size above the int32 maximum would turn negative.
  const PixelRect bounds{0, 0, static_cast<std::int32_t>(std::min(target_width, largest)),
                         static_cast<std::int32_t>(std::min(target_height, largest))};
  // In a target 100 wide, a rectangle from x = 80 to 130 is kept as 80 to 100, and one from 100 to
  // 130 is dropped.
  std::vector<PixelRect> kept;
  for (const PixelRect& r : rectangles) {
    if (const auto inside = overlap(r, bounds)) kept.push_back(*inside);
  }
  if (kept.empty()) return;
  const LayerCompositeParams params = layer_composite_params(transition, layers);
  // Made anew for each call: queue writes land before command buffers submitted after them, so two
  // composites recorded into one encoder over a shared buffer would both draw with the later
  // parameters.
  auto buffer = device.create_buffer({std::string(layer_composite_label),
                                      c::buffer_usage::Uniform | c::buffer_usage::CopyDst, sizeof params});
  // Nothing has been recorded at this point, so the target keeps its contents.
  if (!buffer) return;
  std::array<std::byte, sizeof params> bytes{};
  std::memcpy(bytes.data(), &params, sizeof params);
  device.write_buffer(*buffer, 0, bytes);
  // Without a clip the mask stands in at binding 4: the layout needs a texture there.
  const vesk_gpu::BindEntry entries[] = {{0, vesk_gpu::BufferRange{*buffer}},
                                         {1, layers.outgoing},
                                         {2, layers.incoming},
                                         {3, layers.mask},
                                         {4, layers.clip ? layers.clip->view : layers.mask}};
  const vesk_gpu::BindGroupHandle group =
      create_bind_group_from_entries(device, layer_composite_label, composite.layout, entries);
  // No clear is asked for: pixels outside the rectangles have to survive, and the blend needs
  // those beneath a partial alpha.
  const vesk_gpu::ColorAttachment colours[] = {{.view = target, .clear = std::nullopt}};
  vesk_gpu::RenderPass render = begin_render_pass_labelled(encoder, layer_composite_label, colours, std::nullopt);
  render.set_pipeline(composite.pipeline);
  render.set_bind_group(0, group);
  // The program works from the target pixel, not from the rectangle, so the rectangles show parts
  // of one image and share a bind group. Where two overlap, the blend runs twice, which shows if
  // alpha is below 1. The cut above left no negative edge for the unsigned casts.
  for (const PixelRect& r : kept) {
    render.set_scissor(static_cast<std::uint32_t>(r.x0), static_cast<std::uint32_t>(r.y0),
                       static_cast<std::uint32_t>(r.x1 - r.x0), static_cast<std::uint32_t>(r.y1 - r.y0));
    render.draw(3);
  }
}

}  // namespace vesk_render
