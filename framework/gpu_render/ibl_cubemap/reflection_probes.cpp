/*
 * Sets up the GPU objects that turn captured cube faces into prefiltered octahedral reflection
 * maps: two array textures, a bind layout, a fullscreen pipeline and its uniform buffer. The
 * constructor makes the textures and layouts at once and starts the pipeline build; poll waits for
 * that build, then adds the views, buffer and sampler and moves the finished set out. The shader's
 * bindings, the layout entries and the 400-byte block size describe one interface and have to
 * change together.
 */
#include "framework/gpu_render/ibl_cubemap/reflection_probes.h"

#include <algorithm>
#include <string>
#include <utility>

#include "framework/gpu_render/resource_helpers.h"

namespace vesk_render {

namespace c = vesk_gpu::c;

namespace {

// Near zero roughness takes one lookup along the normal. Otherwise the loop draws GGX half vectors
// from a Hammersley sequence and averages the reflected capture samples weighted by n·l, skipping
// directions below the horizon. Each sample reads a mip whose texels roughly match the solid angle
// it stands for, which keeps small bright spots from turning into noise; the clamp holds that mip
// within the count in params.z. From x to w the params are roughness, face size, mip count and
// sample count.
constexpr std::string_view probe_prefilter_wgsl = R"wgsl(#import vesk::fullscreen
#import vesk::octahedral

const PREFILTER_PI: f32 = 3.14159265;

struct Prefilter {
  faces: array<mat4x4<f32>, 6>,
  params: vec4<f32>,
};

@group(0) @binding(0) var capture: texture_2d_array<f32>;
@group(0) @binding(1) var linear_clamp: sampler;
@group(0) @binding(2) var<uniform> pf: Prefilter;

// The face of the largest component; ties go to x, then y.
fn capture_face(d: vec3<f32>) -> u32 {
  let a = abs(d);
  if (a.x >= a.y && a.x >= a.z) {
    return select(1u, 0u, d.x >= 0.0);
  }
  if (a.y >= a.z) {
    return select(3u, 2u, d.y >= 0.0);
  }
  return select(5u, 4u, d.z >= 0.0);
}

fn capture_sample(d: vec3<f32>, lod: f32) -> vec3<f32> {
  let face = capture_face(d);
  let c = pf.faces[face] * vec4<f32>(d, 1.0);
  let p = c.xy / max(c.w, 1e-6);
  let uv = clamp(vec2<f32>(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5), vec2<f32>(0.0), vec2<f32>(1.0));
  return textureSampleLevel(capture, linear_clamp, uv, i32(face), lod).rgb;
}

fn radical_inverse(k: u32) -> f32 {
  return f32(reverseBits(k)) * 2.3283064365386963e-10;
}

@fragment
fn fs_main(in: FullscreenOut) -> @location(0) vec4<f32> {
  let n = vesk_oct_decode(in.uv);
  let roughness = pf.params.x;
  if (roughness < 1e-3) {
    return vec4<f32>(capture_sample(n, 0.0), 1.0);
  }
  let a = roughness * roughness;
  let up = select(vec3<f32>(0.0, 0.0, 1.0), vec3<f32>(1.0, 0.0, 0.0), abs(n.z) > 0.999);
  let tx = normalize(cross(up, n));
  let ty = cross(n, tx);
  let samples = u32(max(pf.params.w, 1.0));
  let size = pf.params.y;
  let texel_solid_angle = 4.0 * PREFILTER_PI / (6.0 * size * size);
  var sum = vec3<f32>(0.0);
  var weight = 0.0;
  for (var k = 0u; k < samples; k = k + 1u) {
    let xi = vec2<f32>(f32(k) / f32(samples), radical_inverse(k));
    let phi = 2.0 * PREFILTER_PI * xi.x;
    let cos_t = sqrt((1.0 - xi.y) / (1.0 + (a * a - 1.0) * xi.y));
    let sin_t = sqrt(max(1.0 - cos_t * cos_t, 0.0));
    let h = normalize(tx * sin_t * cos(phi) + ty * sin_t * sin(phi) + n * cos_t);
    let l = 2.0 * dot(n, h) * h - n;
    let nl = dot(n, l);
    if (nl > 0.0) {
      let dd = cos_t * cos_t * (a * a - 1.0) + 1.0;
      let d = a * a / (PREFILTER_PI * dd * dd);
      let sample_solid_angle = 4.0 / (f32(samples) * max(d, 1e-6));
      let lod = clamp(0.5 * log2(sample_solid_angle / texel_solid_angle) + 1.0, 0.0, pf.params.z - 1.0);
      sum = sum + capture_sample(l, lod) * nl;
      weight = weight + nl;
    }
  }
  return vec4<f32>(sum / max(weight, 1e-5), 1.0);
}
)wgsl";

}  // namespace

std::string_view probe_prefilter_shader_source() { return probe_prefilter_wgsl; }

// Rounds the block up to a multiple of the alignment, because a uniform binding has to start on
// one. With 256 a slot is (400 + 255) / 256 * 256 = 512 bytes. An alignment of 0 counts as 1,
// which avoids dividing by zero and gives 400.
std::uint64_t prefilter_slot_size(std::uint32_t uniform_offset_alignment) {
  const std::uint64_t alignment = std::max<std::uint32_t>(uniform_offset_alignment, 1);
  return (prefilter_block_size + alignment - 1) / alignment * alignment;
}

// With an alignment of 256 this is 6 * 512 = 3072 bytes.
std::uint64_t prefilter_buffer_size(std::uint32_t uniform_offset_alignment) {
  return prefilter_slots * prefilter_slot_size(uniform_offset_alignment);
}

// Numbers, kinds and the array view mirror the WGSL bindings. The block is 400 bytes because six
// 4×4 float matrices take 384 and the vec4 another 16.
LayoutEntries probe_prefilter_layout_entries() {
  using vesk_gpu::BindingKind;
  constexpr c::WGPUFlags fragment = c::shader_stage::Fragment;
  return {
      {.binding = 0,
       .visibility = fragment,
       .kind = BindingKind::float_texture,
       .view_dimension = vesk_gpu::ViewDimension::d2_array},
      {.binding = 1, .visibility = fragment, .kind = BindingKind::filtering_sampler},
      {.binding = 2, .visibility = fragment, .kind = BindingKind::uniform_buffer, .min_binding_size = prefilter_block_size},
  };
}

ReflectionProbesBuild::ReflectionProbesBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                             std::uint32_t uniform_offset_alignment)
    : device_(&device), alignment_(uniform_offset_alignment) {
  constexpr c::WGPUFlags usage = c::texture_usage::RenderAttachment | c::texture_usage::TextureBinding;
  probes_.maps = device.create_texture({.label = "reflection-probes",
                                        .usage = usage,
                                        .width = reflection_probe_size,
                                        .height = reflection_probe_size,
                                        .format = c::WGPUTextureFormat::RGBA16Float,
                                        .mip_level_count = reflection_probe_mips,
                                        .depth_or_array_layers = reflection_probe_max});
  // Seven mips run from 128 down to 2 texels a side, one level past the maps' 4, so wide lobes
  // have coarse texels to read.
  probes_.capture = device.create_texture({.label = "reflection-probe-capture",
                                           .usage = usage,
                                           .width = reflection_probe_size,
                                           .height = reflection_probe_size,
                                           .format = c::WGPUTextureFormat::RGBA16Float,
                                           .mip_level_count = reflection_capture_mips,
                                           .depth_or_array_layers = 6});
  probes_.layout = create_bind_layout(device, {"probe-prefilter", probe_prefilter_layout_entries()});
  const vesk_gpu::BindGroupLayoutHandle groups[] = {probes_.layout.handle};
  probes_.pipeline_layout = create_pipeline_layout_for(device, "probe-prefilter", groups);
  FullscreenPipelineDesc desc;
  desc.vertex_entry = "vs_fullscreen";
  desc.fragment_entry = "fs_main";
  desc.label = "probe-prefilter";
  desc.wgsl = std::string(probe_prefilter_shader_source());
  desc.layout = probes_.pipeline_layout;
  desc.target = {vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba16_float}};
  // The cache moves into the pipeline build, while the device is kept as a plain pointer that poll
  // dereferences later.
  build_.emplace(build_fullscreen_pipeline(std::move(cache), device, desc));
}

// An empty result means the pipeline is still building, and the waker has been passed on to that
// build. Once a value comes back the future is spent: success moves probes_ out, so it must not be
// polled again.
std::optional<std::expected<ReflectionProbes, PipelineError>> ReflectionProbesBuild::poll(const vesk::Waker& waker) {
  auto done = build_->poll(waker);
  if (!done) return std::nullopt;
  if (!*done) return std::unexpected(std::move(done->error()));
  probes_.pipeline = std::move(**done);
  const vesk_gpu::Device& device = *device_;
  probes_.maps_view = vesk_gpu::create_view(probes_.maps, {.dimension = vesk_gpu::ViewDimension::d2_array});
  probes_.capture_view = vesk_gpu::create_view(probes_.capture, {.dimension = vesk_gpu::ViewDimension::d2_array});
  probes_.slot_size = prefilter_slot_size(alignment_);
  auto uniform = device.create_buffer(
      {"probe-prefilter", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, prefilter_buffer_size(alignment_)});
  // A refused buffer is reported as an out-of-memory pipeline error, so the caller deals with a
  // single error type.
  if (!uniform) return std::unexpected(PipelineError{PipelineError::Kind::out_of_memory, {}});
  probes_.uniform = *uniform;
  probes_.sampler = create_sampler_labeled(device, "probe-prefilter");
  return std::move(probes_);
}

ReflectionProbesBuild build_reflection_probes(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                              std::uint32_t uniform_offset_alignment) {
  return ReflectionProbesBuild(std::move(cache), device, uniform_offset_alignment);
}

}  // namespace vesk_render
