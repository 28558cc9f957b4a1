/*
 * Records Gaussian blurs as render passes of one shader program, whose uniform picks the work:
 * averaging blocks of source texels, box filtering along one axis, or copying out. A build object
 * is polled until the pipeline is ready, then hands over a blur object holding the pipeline, its
 * bind group layout and, once sized, a pair of work textures. For each blur the caller sizes the
 * pair first, then records the gather and box passes, which alternate between the two textures and
 * end in the first. A copy pass can then write the result out at full resolution.
 */
#include "framework/gpu_render/gaussian_blur.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "framework/gpu_render/resource_helpers.h"
#include "framework/ui/paint/blur.h"

namespace vesk_render {
namespace {

namespace c = vesk_gpu::c;

// The gather weights keep the divisor at f x f even for a block cut off by the region's edge. A
// region 10 wide at factor 4 gives target texel 2 the values first = 8 and hi = 9, so inside is 2
// and its two texels weigh 1 and 3, which add up to 4. The mode numbers and the two vec4 fields
// are repeated in C++ as the MODE constants and BlurPassUniform, so both sides must change
// together.
constexpr std::string_view kGaussianBlurWgsl = R"wgsl(// One pass of the blur, per texel p of the pass's target, with size = blur.a.zw and
// hi = size - 1. Layers hold premultiplied colour, read with textureLoad only.
struct Pass {
  a: vec4<i32>,
  b: vec4<i32>,
};

const MODE_GATHER: i32 = 0;
const MODE_BOX: i32 = 1;
const MODE_COPY: i32 = 2;

@group(0) @binding(0) var<uniform> blur: Pass;
@group(0) @binding(1) var src: texture_2d<f32>;

@vertex
fn vs_main(@builtin(vertex_index) vi: u32) -> @builtin(position) vec4<f32> {
  let p = vec2<f32>(f32((vi << 1u) & 2u), f32(vi & 2u)) * 2.0 - 1.0;
  return vec4<f32>(p, 0.0, 1.0);
}

fn clamped(q: vec2<i32>, hi: vec2<i32>) -> vec4<f32> {
  return textureLoad(src, clamp(q, vec2<i32>(0), hi), 0);
}

@fragment
fn fs_main(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
  let p = vec2<i32>(floor(position.xy));
  let hi = max(blur.a.zw - vec2<i32>(1), vec2<i32>(0));
  let mode = blur.b.x;
  if (mode == MODE_COPY) {
    let f = max(blur.b.y, 1);
    if (f == 1) {
      // A plain copy; outside the source it is transparent black, never a repeated edge.
      let q = blur.a.xy + p;
      let dims = vec2<i32>(textureDimensions(src));
      if (any(q < vec2<i32>(0)) || any(q >= dims)) {
        return vec4<f32>(0.0);
      }
      return textureLoad(src, q, 0);
    }
    // Reconstruction at full resolution: texel centres of the downsampled result sit at
    // (i + 0.5) × f, so full-resolution texel p reads at (p + 0.5) / f - 0.5.
    let q = (vec2<f32>(p) + 0.5) / f32(f) - 0.5;
    let base = floor(q);
    let w = q - base;
    let i = vec2<i32>(base);
    let top = mix(clamped(i, hi), clamped(i + vec2<i32>(1, 0), hi), w.x);
    let bottom = mix(clamped(i + vec2<i32>(0, 1), hi), clamped(i + vec2<i32>(1, 1), hi), w.x);
    return mix(top, bottom, w.y);
  }
  if (mode == MODE_GATHER) {
    // The f x f texels from p x f, those past the region's edge repeating the edge texel. Each
    // axis reads its texels inside the region once and gives the edge texel the weight of its
    // repeats, so a texel costs no more than the region holds however large the factor.
    let f = max(blur.b.y, 1);
    let first = p * f;
    let inside = clamp(hi - first + vec2<i32>(1), vec2<i32>(1), vec2<i32>(f));
    var sum = vec4<f32>(0.0);
    for (var dy = 0; dy < inside.y; dy++) {
      let wy = select(1.0, f32(f - inside.y + 1), dy == inside.y - 1);
      for (var dx = 0; dx < inside.x; dx++) {
        let wx = select(1.0, f32(f - inside.x + 1), dx == inside.x - 1);
        sum += wx * wy * textureLoad(src, blur.a.xy + clamp(first + vec2<i32>(dx, dy), vec2<i32>(0), hi), 0);
      }
    }
    return sum / (f32(f) * f32(f));
  }
  // MODE_BOX: the edge texels extend past the work region, so a constant stays constant.
  let axis = blur.a.xy;
  let reach = blur.b.y;
  var sum = vec4<f32>(0.0);
  for (var k = -reach; k <= reach; k++) {
    sum += clamped(p + axis * k, hi);
  }
  return sum / f32(2 * reach + 1);
}
)wgsl";

// The factor as the program reads it, a signed 32-bit number: 0 is 1, and one above 2^31 - 1 is
// held there rather than wrapped negative. The result of such a factor is 1 x 1 texel either way.
std::uint32_t effective_factor(std::uint32_t factor) {
  return std::clamp<std::uint32_t>(factor, 1, std::numeric_limits<std::int32_t>::max());
}

// Rounds up in 64 bits, so adding f - 1 to a large extent cannot overflow. An extent of 10 with f
// = 4 gives 13 / 4 = 3; an empty or reversed extent gives 1. f must not be 0, which is why callers
// take it from effective_factor.
std::uint32_t ceil_div_at_least_one(std::int64_t extent, std::uint32_t f) {
  const std::int64_t size = std::max<std::int64_t>(extent, 0);
  return static_cast<std::uint32_t>(std::max<std::int64_t>((size + f - 1) / f, 1));
}

std::vector<RenderPipelineRequest> blur_requests(const vesk_gpu::Device& device,
                                                 const vesk_gpu::BindGroupLayoutHandle& layout,
                                                 vesk_gpu::TextureFormat work_format) {
  const vesk_gpu::BindGroupLayoutHandle layouts[] = {layout};
  // Held only by the request: released once the pipeline exists.
  std::vector<RenderPipelineRequest> requests;
  requests.push_back(
      gaussian_blur_request(work_format, create_pipeline_layout_for(device, gaussian_blur_label, layouts)));
  return requests;
}

// The binding numbers must match those in the WGSL and the entries in record_pass. Only the
// fragment stage is named because the vertex stage reads neither binding. The texture can be
// unfilterable since the program uses textureLoad without a sampler, blending by hand where it
// needs to.
vesk_gpu::BindGroupLayoutHandle blur_layout(const vesk_gpu::Device& device) {
  using vesk_gpu::BindingKind;
  return device.create_bind_group_layout({std::string(gaussian_blur_label),
                                          {{0, c::shader_stage::Fragment, BindingKind::uniform_buffer},
                                           {1, c::shader_stage::Fragment, BindingKind::unfilterable_float_texture}}});
}

}  // namespace

std::string_view gaussian_blur_wgsl() { return kGaussianBlurWgsl; }

vesk_gpu::TextureFormat gaussian_blur_work_format(const vesk_gpu::FormatCapabilities& rgba16_float,
                                                  vesk_gpu::TextureFormat requested) {
  constexpr c::WGPUFlags needed = c::texture_usage::TextureBinding | c::texture_usage::RenderAttachment;
  // Both usages are required, since each work texture is a render target in one pass and a source
  // in the next; one usage alone does not qualify.
  if ((rgba16_float.usages & needed) == needed) return vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float};
  return requested;
}

RenderPipelineRequest gaussian_blur_request(vesk_gpu::TextureFormat work_format,
                                            vesk_gpu::PipelineLayoutHandle layout) {
  RenderPipelineRequest request;
  // The key and the colour target must carry the same format, because a pipeline can only draw
  // into attachments of the format it was built for.
  request.key = {.color_formats = {work_format}, .label = std::string(gaussian_blur_label), .variant = 0};
  request.wgsl = std::string(kGaussianBlurWgsl);
  request.layout = std::move(layout);
  request.vertex_entry = "vs_main";
  request.fragment_entry = "fs_main";
  request.targets = {vesk_gpu::ColorTargetState{.format = work_format}};
  return request;
}

std::pair<std::uint32_t, std::uint32_t> gaussian_blur_work_size(const PixelRect& region, std::uint32_t factor) {
  const std::uint32_t f = effective_factor(factor);
  return {ceil_div_at_least_one(std::int64_t{region.x1} - region.x0, f),
          ceil_div_at_least_one(std::int64_t{region.y1} - region.y0, f)};
}

GaussianBlur::GaussianBlur(vesk_gpu::RenderPipelineHandle pipeline, vesk_gpu::BindGroupLayoutHandle layout,
                           vesk_gpu::TextureFormat work_format)
    : pipeline_(std::move(pipeline)), layout_(std::move(layout)), work_format_(work_format) {}

const vesk_gpu::TextureViewHandle& GaussianBlur::ensure_work_textures(const vesk_gpu::Device& device,
                                                                      std::uint32_t width, std::uint32_t height) {
  // A pair larger than the request can be reused as it is: the viewport limits what is written and
  // the box passes clamp their reads to the work size, so old texels beyond it never reach the
  // result.
  if (work_ && allocated_width_ >= width && allocated_height_ >= height) return work_->a_view;
  // Each axis grows on its own: with 100 x 50 allocated, a request for 80 x 60 makes a pair of 100
  // x 60.
  const std::uint32_t new_width = std::max({width, allocated_width_, 1u});
  const std::uint32_t new_height = std::max({height, allocated_height_, 1u});
  const auto format = vesk_gpu::to_c(work_format_);
  const auto make = [&] {
    return device.create_texture({.label = std::string(gaussian_blur_label),
                                  .usage = c::texture_usage::CopySrc | c::texture_usage::TextureBinding |
                                           c::texture_usage::RenderAttachment,
                                  .width = new_width,
                                  .height = new_height,
                                  .format = format.value_or(c::WGPUTextureFormat::RGBA8Unorm)});
  };
  // The new pair exists before the old one is released (the assignment below).
  WorkPair pair;
  pair.a = make();
  pair.a_view = vesk_gpu::create_view(pair.a);
  pair.b = make();
  pair.b_view = vesk_gpu::create_view(pair.b);
  work_ = std::move(pair);
  allocated_width_ = new_width;
  allocated_height_ = new_height;
  return work_->a_view;
}

void GaussianBlur::record_pass(const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                               const vesk_gpu::TextureViewHandle& source, const vesk_gpu::TextureViewHandle& target,
                               std::uint32_t width, std::uint32_t height, const BlurPassUniform& pass) const {
  // An empty viewport is invalid and would fail the whole command buffer.
  if (width == 0 || height == 0) return;
  // Each pass needs a buffer of its own. Queue writes take effect before the command buffer that
  // is submitted later, so passes sharing one buffer would all read the values written last.
  auto buffer = device.create_buffer(
      {"gaussian-blur-pass", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, sizeof(BlurPassUniform)});
  if (!buffer) return;
  std::array<std::byte, sizeof(BlurPassUniform)> bytes{};
  std::memcpy(bytes.data(), &pass, sizeof pass);
  device.write_buffer(*buffer, 0, bytes);
  const vesk_gpu::BindEntry entries[] = {{0, vesk_gpu::BufferRange{*buffer}}, {1, source}};
  const vesk_gpu::BindGroupHandle group =
      create_bind_group_from_entries(device, gaussian_blur_label, layout_, entries);
  const vesk_gpu::ColorAttachment colours[] = {{.view = target, .clear = std::nullopt}};
  vesk_gpu::RenderPass render = begin_render_pass_labelled(encoder, gaussian_blur_label, colours, std::nullopt);
  render.set_pipeline(pipeline_);
  render.set_bind_group(0, group);
  // The viewport starts at (0, 0), so the shader's position.xy counts target texels from 0, as its
  // texel arithmetic expects.
  set_pass_viewport(render, ViewportRect{0, 0, width, height});
  // Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), one triangle that covers the whole
  // viewport without a vertex buffer.
  render.draw(3);
}

std::uint32_t GaussianBlur::run(const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                                const vesk_gpu::TextureViewHandle& source, const PixelRect& region,
                                std::uint32_t factor, float sigma) const {
  if (!work_ || region.empty()) return 0;
  const std::uint32_t f = effective_factor(factor);
  const auto [width, height] = gaussian_blur_work_size(region, f);
  // A work region larger than the pair would put the viewport outside the attachment, which
  // invalidates the whole command buffer; the caller sizes the pair first.
  if (width > allocated_width_ || height > allocated_height_) return 0;
  const auto w = static_cast<std::int32_t>(std::int64_t{region.x1} - region.x0);
  const auto h = static_cast<std::int32_t>(std::int64_t{region.y1} - region.y0);
  const auto fi = static_cast<std::int32_t>(f);
  const auto W = static_cast<std::int32_t>(width), H = static_cast<std::int32_t>(height);
  // The gather pass is given the region's full size while its viewport has the reduced size: the
  // shader clamps in source texels here, but in work texels during the box passes.
  record_pass(device, encoder, source, work_->a_view, width, height,
              {{region.x0, region.y0, w, h}, {MODE_GATHER, fi, 0, 0}});
  std::uint32_t passes = 1;
  // The box passes run on downsampled texels, so sigma shrinks by the same factor: 12 at factor 4
  // becomes 3.
  const vesk_ui::BoxWidths boxes = vesk_ui::gaussian_box_sizes(sigma / static_cast<float>(f));
  for (const std::uint32_t n : boxes.widths) {
    // A box of width 1 would only copy each texel, and a width of 0 would wrap in the unsigned n -
    // 1 below.
    if (n < 3) continue;
    const auto reach = static_cast<std::int32_t>((n - 1) / 2);
    // Horizontal into B, then vertical back into A. A pass cannot sample the texture it renders
    // to, hence the second texture, and recording the passes in pairs leaves the result in A
    // whichever boxes were skipped. A width of 5 gives reach 2, so the shader averages 2 x 2 + 1 =
    // 5 texels.
    record_pass(device, encoder, work_->a_view, work_->b_view, width, height, {{1, 0, W, H}, {MODE_BOX, reach, 0, 0}});
    record_pass(device, encoder, work_->b_view, work_->a_view, width, height, {{0, 1, W, H}, {MODE_BOX, reach, 0, 0}});
    passes += 2;
  }
  return passes;
}

// At factor 1 the shader adds the region's origin to the read position. Above 1 it ignores the
// origin and reads from texel (0, 0), where run leaves its result. For a region 10 wide at factor
// 4, target texel 5 reads at 5.5 / 4 - 0.5 = 0.875, so work texel 1 weighs 0.875 and texel 0 the
// rest. The target must have the work format and must not be the source texture.
void GaussianBlur::copy_region(const vesk_gpu::Device& device, vesk_gpu::CommandEncoder& encoder,
                               const vesk_gpu::TextureViewHandle& source, const vesk_gpu::TextureViewHandle& target,
                               const PixelRect& region, std::uint32_t factor) const {
  const std::uint32_t f = effective_factor(factor);
  const auto [width, height] = gaussian_blur_work_size(region, f);
  // An empty or reversed region becomes size 0 here, which record_pass turns into no pass at all;
  // the work size could not signal this, as it is never below 1.
  const auto full_width = static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t{region.x1} - region.x0, 0));
  const auto full_height = static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t{region.y1} - region.y0, 0));
  record_pass(device, encoder, source, target, full_width, full_height,
              {{region.x0, region.y0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)},
               {MODE_COPY, static_cast<std::int32_t>(f), 0, 0}});
}

// layout_ has to stay declared before pipeline_, since members are initialised in declaration
// order and the requests are built from it.
GaussianBlurBuild::GaussianBlurBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                     vesk_gpu::TextureFormat work_format)
    : layout_(blur_layout(device)),
      work_format_(work_format),
      pipeline_(std::move(cache), device, blur_requests(device, layout_, work_format)) {}

// Returns nullopt while the pipeline is pending. Either outcome empties layout_, so a build
// delivers its result once and should not be polled after that.
std::optional<std::expected<GaussianBlur, RenderError>> GaussianBlurBuild::poll(const vesk::Waker& waker) {
  auto built = pipeline_.poll(waker);
  if (!built) return std::nullopt;
  if (!*built) {
    layout_.reset();
    return std::unexpected(to_render_error(built->error()));
  }
  // Element 0 is the only pipeline, as blur_requests makes a single request.
  return GaussianBlur(std::move((**built)[0]), std::exchange(layout_, {}), work_format_);
}

GaussianBlurBuild gaussian_blur_new(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                    const vesk_gpu::Adapter& adapter, vesk_gpu::TextureFormat requested) {
  return gaussian_blur_new(std::move(cache), device,
                           adapter.format_capabilities(vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float}),
                           requested);
}

GaussianBlurBuild gaussian_blur_new(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                    const vesk_gpu::FormatCapabilities& rgba16_float,
                                    vesk_gpu::TextureFormat requested) {
  return GaussianBlurBuild(std::move(cache), device, gaussian_blur_work_format(rgba16_float, requested));
}

}  // namespace vesk_render
