/*
 * Supplies the image-based-lighting fills with compute kernels and moves a kernel's result into a
 * cube. The WGSL sources expect the group-0 bindings that build_ibl_kernel declares, so a source
 * and its layout must change together. ibl_kernel builds a pipeline when a kind is first asked for
 * and keeps it in a cache stored with the context. A finished face reaches its texture in two
 * recorded steps: pack_and_copy_face dispatches a packing kernel from f32 texels into a padded
 * buffer, then copies that buffer into the chosen face and mip.
 */
#include "framework/gpu_render/ibl_cubemap/ibl_kernels.h"

#include <array>
#include <cstring>
#include <map>
#include <mutex>

namespace vesk_render {

namespace ibl_kernels_detail {

// The uniform block is one vec4 of 16 bytes: face, size, samples, unused. Near the poles, where
// |n.y| reaches 0.999, the helper axis switches from y to x because cross(up, n) would otherwise
// shrink towards zero. The size test in irradiance_face matters when a dispatch is rounded up to
// whole 8×8 groups: on a 4-texel face, column 5 of row 0 would index texel 5, which belongs to row
// 1.
constexpr std::string_view irradiance_source = R"wgsl(// Cosine convolution of an environment cube; matches ibl_irradiance_face_cpu texel for texel.
struct IrradianceParams {
  face_size_samples: vec4<u32>,
};

@group(0) @binding(0) var<uniform> params: IrradianceParams;
@group(0) @binding(1) var<storage, read_write> out_rgba: array<f32>;
@group(0) @binding(2) var env_cube: texture_cube<f32>;
@group(0) @binding(3) var env_sampler: sampler;

const TAU: f32 = 6.28318530718;

fn cubemap_face_direction(face: u32, u: f32, v: f32) -> vec3<f32> {
  let uc = 2.0 * u - 1.0;
  let vc = 2.0 * v - 1.0;
  var d: vec3<f32>;
  switch (face) {
    case 0u: { d = vec3<f32>(1.0, -vc, -uc); }
    case 1u: { d = vec3<f32>(-1.0, -vc, uc); }
    case 2u: { d = vec3<f32>(uc, 1.0, vc); }
    case 3u: { d = vec3<f32>(uc, -1.0, -vc); }
    case 4u: { d = vec3<f32>(uc, -vc, 1.0); }
    default: { d = vec3<f32>(-uc, -vc, -1.0); }
  }
  return normalize(d);
}

fn irradiance_texel(n: vec3<f32>, samples: u32) -> vec3<f32> {
  let count = max(samples, 16u);
  var up = vec3<f32>(0.0, 1.0, 0.0);
  if (abs(n.y) >= 0.999) { up = vec3<f32>(1.0, 0.0, 0.0); }
  let c = cross(up, n);
  let t = c / max(length(c), 1e-8);
  let b = cross(n, t);
  var sum = vec3<f32>(0.0);
  var weights = 0.0;
  for (var i = 0u; i < count; i = i + 1u) {
    let ti = (f32(i) + 0.5) / f32(count);
    let phi = ti * TAU;
    let cos_theta = clamp(sqrt(1.0 - ti), 0.0, 1.0);
    let sin_theta = sqrt(max(1.0 - cos_theta * cos_theta, 0.0));
    let d = cos(phi) * sin_theta * t + sin(phi) * sin_theta * b + cos_theta * n;
    let w = max(cos_theta, 0.0);
    sum = sum + textureSampleLevel(env_cube, env_sampler, d, 0.0).rgb * w;
    weights = weights + w;
  }
  var scale = 0.0;
  if (weights > 1e-8) { scale = 1.0 / weights; }
  return sum * scale;
}

@compute @workgroup_size(8, 8, 1)
fn irradiance_face(@builtin(global_invocation_id) gid: vec3<u32>) {
  let size = params.face_size_samples.y;
  if (gid.x >= size || gid.y >= size) { return; }
  let n = cubemap_face_direction(params.face_size_samples.x, (f32(gid.x) + 0.5) / f32(size),
                                 (f32(gid.y) + 0.5) / f32(size));
  let c = irradiance_texel(n, params.face_size_samples.z);
  let i = (gid.y * size + gid.x) * 4u;
  out_rgba[i] = c.r;
  out_rgba[i + 1u] = c.g;
  out_rgba[i + 2u] = c.b;
  out_rgba[i + 3u] = 1.0;
}
)wgsl";

// The uniform block is four vec4s, 64 bytes. roughness_pad.x is the roughness; roughness_pad.y at
// 0.5 or more reads the cube, below that the ground-to-sky gradient, though the cube stays in the
// layout either way. Samples are half vectors, reflected into light directions and weighted by
// N·L. Roughness 0 gives cos_theta 1 for each sample, so the light direction is n itself. At
// roughness 1, ti 0.75 gives cos_theta 0.5 and a weight of max(2·0.25 − 1, 0) = 0. If no sample
// has weight, the texel takes the environment along n.
constexpr std::string_view prefilter_source = R"wgsl(// GGX prefilter of one face and mip; matches prefilter_face_cpu texel for texel.
struct PrefilterParams {
  face_size_samples: vec4<u32>,
  roughness_pad: vec4<f32>,
  sky: vec4<f32>,
  ground: vec4<f32>,
};

@group(0) @binding(0) var<uniform> params: PrefilterParams;
@group(0) @binding(1) var<storage, read_write> out_rgba: array<f32>;
@group(0) @binding(2) var env_cube: texture_cube<f32>;
@group(0) @binding(3) var env_sampler: sampler;

const TAU: f32 = 6.28318530718;
const PI: f32 = 3.14159265359;

fn env_color(dir: vec3<f32>) -> vec3<f32> {
  return mix(params.ground.rgb, params.sky.rgb, clamp(dir.y * 0.5 + 0.5, 0.0, 1.0));
}

fn env_uses_cube() -> bool {
  return params.roughness_pad.y >= 0.5;
}

fn env_sample(dir: vec3<f32>) -> vec3<f32> {
  if (env_uses_cube()) {
    return textureSampleLevel(env_cube, env_sampler, dir, 0.0).rgb;
  }
  return env_color(dir);
}

fn cubemap_face_direction(face: u32, u: f32, v: f32) -> vec3<f32> {
  let uc = 2.0 * u - 1.0;
  let vc = 2.0 * v - 1.0;
  var d: vec3<f32>;
  switch (face) {
    case 0u: { d = vec3<f32>(1.0, -vc, -uc); }
    case 1u: { d = vec3<f32>(-1.0, -vc, uc); }
    case 2u: { d = vec3<f32>(uc, 1.0, vc); }
    case 3u: { d = vec3<f32>(uc, -1.0, -vc); }
    case 4u: { d = vec3<f32>(uc, -vc, 1.0); }
    default: { d = vec3<f32>(-uc, -vc, -1.0); }
  }
  return normalize(d);
}

fn ggx_ndf(n_dot_h: f32, roughness: f32) -> f32 {
  let a = clamp(roughness, 0.04, 1.0);
  let a4 = a * a * a * a;
  let d = n_dot_h * n_dot_h * (a4 - 1.0) + 1.0;
  return a4 / max(PI * d * d, 1e-8);
}

// The reflected direction of sample i (xyz) and its N·L weight (w).
fn ggx_sample(n: vec3<f32>, t: vec3<f32>, i: u32, count: u32, r: f32) -> vec4<f32> {
  let b = cross(n, t);
  let ti = (f32(i) + 0.5) / f32(count);
  let phi = f32(reverseBits(i)) * 2.3283064365386963e-10 * TAU;
  let a2 = r * r * r * r;
  let cos_theta = sqrt((1.0 - ti) / (1.0 + (a2 - 1.0) * ti));
  let sin_theta = sqrt(max(1.0 - cos_theta * cos_theta, 0.0));
  let h = normalize(cos(phi) * sin_theta * t + sin(phi) * sin_theta * b + cos_theta * n);
  let d = clamp(dot(n, h), 0.0, 1.0);
  let l = 2.0 * d * h - n;
  return vec4<f32>(l, max(2.0 * d * d - 1.0, 0.0));
}

fn prefilter_texel(n: vec3<f32>, roughness: f32, samples: u32) -> vec3<f32> {
  let count = max(samples, 1u);
  var up = vec3<f32>(0.0, 1.0, 0.0);
  if (abs(n.y) >= 0.999) { up = vec3<f32>(1.0, 0.0, 0.0); }
  let t = normalize(cross(up, n));
  var sum = vec3<f32>(0.0);
  var weights = 0.0;
  for (var i = 0u; i < count; i = i + 1u) {
    let s = ggx_sample(n, t, i, count, roughness);
    sum = sum + env_sample(s.xyz) * s.w;
    weights = weights + s.w;
  }
  if (weights > 1e-8) { return sum / weights; }
  return env_sample(n);
}

@compute @workgroup_size(8, 8, 1)
fn prefilter_face(@builtin(global_invocation_id) gid: vec3<u32>) {
  let size = params.face_size_samples.y;
  if (gid.x >= size || gid.y >= size) { return; }
  let n = cubemap_face_direction(params.face_size_samples.x, (f32(gid.x) + 0.5) / f32(size),
                                 (f32(gid.y) + 0.5) / f32(size));
  let c = prefilter_texel(n, params.roughness_pad.x, params.face_size_samples.z);
  let i = (gid.y * size + gid.x) * 4u;
  out_rgba[i] = c.r;
  out_rgba[i + 1u] = c.g;
  out_rgba[i + 2u] = c.b;
  out_rgba[i + 3u] = 1.0;
}
)wgsl";

// Rows are addressed in 32-bit words because the output is array<u32>; a half-float texel takes
// two words, an RGBA8 texel one. With size 64 and a pitch of 512 bytes (128 words), half-float
// texel (3, 2) starts at word 2·128 + 2·3 = 262. The RGBA8 path truncates rather than rounds, so
// 0.5 becomes floor(127.5) = 127, and red sits in the lowest byte. The size test keeps the spare
// invocations of a partly used group from writing into padding or later rows.
constexpr std::string_view pack_source = R"wgsl(// Packs RGBA f32 texels into padded rows of a cube face, as the CPU packers do.
struct PackParams {
  size: u32,
  pitch_words: u32,
  pad0: u32,
  pad1: u32,
};

@group(0) @binding(0) var<uniform> params: PackParams;
@group(0) @binding(1) var<storage, read> texels: array<f32>;
@group(0) @binding(2) var<storage, read_write> packed: array<u32>;

fn texel_at(gid: vec3<u32>) -> vec4<f32> {
  let i = (gid.y * params.size + gid.x) * 4u;
  return vec4<f32>(texels[i], texels[i + 1u], texels[i + 2u], texels[i + 3u]);
}

@compute @workgroup_size(8, 8, 1)
fn pack_rgba16f(@builtin(global_invocation_id) gid: vec3<u32>) {
  if (gid.x >= params.size || gid.y >= params.size) { return; }
  let c = texel_at(gid);
  let word = gid.y * params.pitch_words + 2u * gid.x;
  packed[word] = pack2x16float(c.xy);
  packed[word + 1u] = pack2x16float(c.zw);
}

@compute @workgroup_size(8, 8, 1)
fn pack_rgba8(@builtin(global_invocation_id) gid: vec3<u32>) {
  if (gid.x >= params.size || gid.y >= params.size) { return; }
  // select() turns a NaN into 0, as the CPU packer does; clamp alone would keep it.
  let raw = texel_at(gid);
  let c = clamp(select(vec4<f32>(0.0), raw, raw == raw), vec4<f32>(0.0), vec4<f32>(1.0));
  let b = vec4<u32>(floor(c * 255.0));
  packed[gid.y * params.pitch_words + gid.x] = b.r | (b.g << 8u) | (b.b << 16u) | (b.a << 24u);
}
)wgsl";

// One instance lives in the context's object store; the mutex guards the map, while the kernels
// are shared and const.
struct IblKernelCache {
  std::mutex mutex;
  std::map<IblKernelKind, ComputeKernel> kernels;
};

// The message is read under its own mutex, and its presence is what marks the loss. A context with
// no device_lost record counts as alive.
bool context_device_lost(const GpuContext& gpu) {
  if (!gpu.device_lost) return false;
  std::lock_guard lock(gpu.device_lost->mutex);
  return gpu.device_lost->message.has_value();
}

// Binding numbers, buffer access and texture dimension have to agree with the @group(0)
// declarations in the matching source, or pipeline creation fails validation.
LabelledComputePipeline build_ibl_kernel(const GpuContext& gpu, IblKernelKind kind) {
  namespace c = vesk_gpu::c;
  using vesk_gpu::BindingKind;
  const c::WGPUFlags compute = c::shader_stage::Compute;
  if (kind == IblKernelKind::pack_rgba16f || kind == IblKernelKind::pack_rgba8) {
    // The texels are read-only here, whereas the fill kernels bind their output at the same slot
    // as read-write storage.
    const vesk_gpu::BindGroupLayoutEntry entries[] = {
        {.binding = 0, .visibility = compute, .kind = BindingKind::uniform_buffer},
        {.binding = 1, .visibility = compute, .kind = BindingKind::read_only_storage_buffer},
        {.binding = 2, .visibility = compute, .kind = BindingKind::storage_buffer},
    };
    // Both packing entry points live in one source, so only the label and the entry point name
    // differ.
    const bool half = kind == IblKernelKind::pack_rgba16f;
    return create_compute_pipeline(gpu.device, half ? "ibl-pack-rgba16f" : "ibl-pack-rgba8", pack_source,
                                   half ? "pack_rgba16f" : "pack_rgba8", entries);
  }
  // Irradiance and prefilter declare identical bindings, which lets them share one layout
  // description.
  const vesk_gpu::BindGroupLayoutEntry entries[] = {
      {.binding = 0, .visibility = compute, .kind = BindingKind::uniform_buffer},
      {.binding = 1, .visibility = compute, .kind = BindingKind::storage_buffer},
      {.binding = 2, .visibility = compute, .kind = BindingKind::float_texture, .view_dimension = vesk_gpu::ViewDimension::cube},
      {.binding = 3, .visibility = compute, .kind = BindingKind::filtering_sampler},
  };
  if (kind == IblKernelKind::irradiance) {
    return create_compute_pipeline(gpu.device, "ibl-irradiance", irradiance_source, "irradiance_face", entries);
  }
  // Reached by whatever kind is left after the tests above, so a newly added kind needs its own
  // branch or it silently becomes a prefilter pipeline.
  return create_compute_pipeline(gpu.device, "ibl-prefilter", prefilter_source, "prefilter_face", entries);
}

}  // namespace ibl_kernels_detail

std::string_view ibl_irradiance_wgsl() { return ibl_kernels_detail::irradiance_source; }
std::string_view ibl_prefilter_wgsl() { return ibl_kernels_detail::prefilter_source; }
std::string_view ibl_pack_wgsl() { return ibl_kernels_detail::pack_source; }

// Looks the kind up under the lock, builds it unlocked on a miss, then takes the lock again to
// publish it. The returned shared pointer keeps the pipeline alive even if the cache is cleared
// later.
ComputeKernel ibl_kernel(const GpuContext& gpu, IblKernelKind kind) {
  auto cache = gpu.objects.get_or_create<ibl_kernels_detail::IblKernelCache>(
      [] { return std::make_shared<ibl_kernels_detail::IblKernelCache>(); });
  // Read once, before the cache lock is taken, so the two mutexes are never held together here and
  // both later decisions use the same answer.
  const bool lost = ibl_kernels_detail::context_device_lost(gpu);
  {
    std::lock_guard lock(cache->mutex);
    // Clearing first makes the lookup below miss, so no kernel cached before the loss is returned.
    if (lost) cache->kernels.clear();
    if (auto it = cache->kernels.find(kind); it != cache->kernels.end()) return it->second;
  }
  // Built outside the lock: creation talks to the device.
  auto made = std::make_shared<const LabelledComputePipeline>(ibl_kernels_detail::build_ibl_kernel(gpu, kind));
  std::lock_guard lock(cache->mutex);
  // Built on a device already known to be lost, so it is handed out without being stored; each
  // call repeats the build while the loss is recorded.
  if (lost) return made;
  // Another thread may have built the same kind while the lock was released. try_emplace keeps the
  // first entry, this thread's duplicate is dropped, and both callers receive the same kernel.
  return cache->kernels.try_emplace(kind, std::move(made)).first->second;
}

std::size_t ibl_kernels_cached(const GpuContext& gpu) {
  // Uses find rather than get_or_create, so asking for the count does not itself create a cache.
  auto cache = gpu.objects.find<ibl_kernels_detail::IblKernelCache>();
  if (!cache) return 0;
  std::lock_guard lock(cache->mutex);
  return cache->kernels.size();
}

// Nearest filtering makes a fetch return one unblended texel, which is what lets the CPU twins
// reproduce the kernels' results; linear filtering would mix neighbours.
vesk_gpu::SamplerHandle create_prefilter_sampler(const vesk_gpu::Device& device) {
  return device.create_sampler({.label = "ibl-env-cube-prefilter-sampler",
                                .address_u = vesk_gpu::AddressMode::clamp_to_edge,
                                .address_v = vesk_gpu::AddressMode::clamp_to_edge,
                                .address_w = vesk_gpu::AddressMode::clamp_to_edge,
                                .mag_filter = vesk_gpu::FilterMode::nearest,
                                .min_filter = vesk_gpu::FilterMode::nearest,
                                .mipmap_filter = vesk_gpu::FilterMode::nearest,
                                .lod_min_clamp = 0.0f,
                                .lod_max_clamp = 32.0f});
}

// x, y and z count workgroups, not texels: a 16-texel face with 8×8 groups takes 2, 2, 1. The
// entries must cover the bindings of the kernel's layout, from which the group is created.
void dispatch_compute_kernel(const LabelledComputePipeline& kernel, const vesk_gpu::Device& device,
                             vesk_gpu::CommandEncoder& encoder, std::span<const vesk_gpu::BindEntry> entries,
                             std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  vesk_gpu::BindGroupDescriptor descriptor{"compute-kernel", kernel.layout, {}};
  descriptor.entries.assign(entries.begin(), entries.end());
  const vesk_gpu::BindGroupHandle group = device.create_bind_group(descriptor);
  vesk_gpu::ComputePass pass = encoder.begin_compute_pass({});
  pass.set_pipeline(kernel.pipeline);
  pass.set_bind_group(0, group);
  pass.dispatch(x, y, z);
}

// WebGPU requires the row pitch of a buffer-to-texture copy to be a multiple of 256. A 33-texel
// half-float row holds 264 bytes and is padded to 512; a 16-texel RGBA8 row holds 64 and is padded
// to 256. Groups round up as well, so 33 texels need 5 groups per side and a single texel still
// gets 1.
FacePackShape face_pack_shape(std::uint32_t size, bool rgba8) {
  const std::uint32_t row = size * (rgba8 ? 4u : 8u);
  return {.pitch = (row + 255u) / 256u * 256u, .groups = (size + 7u) / 8u};
}

// Only records work: the caller still has to submit the encoder. The commands that fill `texels`
// must come earlier in queue order, and `size` must be the edge of the given mip, not of mip 0.
void pack_and_copy_face(const GpuContext& gpu, vesk_gpu::CommandEncoder& encoder, const vesk_gpu::BufferHandle& texels,
                        std::uint8_t face, std::uint32_t mip, std::uint32_t size, const vesk_gpu::TextureHandle& cube,
                        vesk_gpu::c::WGPUTextureFormat format) {
  namespace c = vesk_gpu::c;
  // Any format other than RGBA16Float is packed as RGBA8.
  const bool half = format == c::WGPUTextureFormat::RGBA16Float;
  const ComputeKernel kernel = ibl_kernel(gpu, half ? IblKernelKind::pack_rgba16f : IblKernelKind::pack_rgba8);
  const FacePackShape shape = face_pack_shape(size, !half);
  // Both buffers are new for each call. The parameter write goes through the queue and lands
  // before the encoder's commands run, so a parameter buffer shared by several recorded faces
  // would show them all the last values written.
  auto packed = gpu.device.create_buffer(
      {"ibl-packed-face", c::buffer_usage::Storage | c::buffer_usage::CopySrc, std::uint64_t{size} * shape.pitch});
  auto params = gpu.device.create_buffer({"ibl-pack-params", c::buffer_usage::Uniform | c::buffer_usage::CopyDst, 16});
  // A refused buffer has already gone to the device's fault recorder; nothing to record then.
  if (!packed || !params) return;
  // The shader counts the pitch in words, so 256 bytes become 64. The two zeros fill the struct's
  // padding up to 16 bytes.
  const std::array<std::uint32_t, 4> words{size, shape.pitch / 4, 0, 0};
  gpu.device.write_buffer(*params, 0, std::as_bytes(std::span(words)));
  const vesk_gpu::BindEntry entries[] = {
      {0, vesk_gpu::BufferRange{*params}}, {1, vesk_gpu::BufferRange{texels}}, {2, vesk_gpu::BufferRange{*packed}}};
  dispatch_compute_kernel(*kernel, gpu.device, encoder, entries, shape.groups, shape.groups, 1);
  // Recorded after the dispatch in the same encoder, so the copy reads finished rows. The shader's
  // row stride and this pitch come from the same shape and have to stay equal.
  encoder.copy_buffer_to_texture(*packed, {.texture = cube, .mip_level = mip, .first_layer = face}, shape.pitch, size,
                                 size, 1);
}

}  // namespace vesk_render
