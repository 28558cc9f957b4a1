/*
 * Converts directions to cube faces, samples an environment cube on the CPU, integrates irradiance
 * for a face, and packs and uploads face texels. CPU faces are row-major with four floats per
 * texel. A CubeMipLayout links packing to upload: pack_cube_regions places each face and mip at
 * the plan's offsets and write_face_regions reads them back from there, so both need the same
 * plan. The plan's format also sets the texel size, 4 bytes for cube_format_rgba8 and 8 otherwise.
 */
#include "framework/gpu_render/ibl_cubemap/cubemap_gen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "framework/gpu_render/sky/sky_cube.h"

namespace vesk_render {

namespace cubemap_gen_detail {

// Float to index saturating at 0 and the u32 maximum, as a shader's u32() conversion does.
std::uint32_t saturating_index(float value) {
  // The negated comparison also sends NaN to 0; casting NaN or an out-of-range float to an integer
  // is undefined in C++.
  if (!(value > 0.0f)) return 0;
  // The bound is 2^32 because the u32 maximum itself has no exact float value.
  if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

constexpr float cubemap_gen_two_pi = 6.28318530718f;

}  // namespace cubemap_gen_detail

FaceUv dir_to_cubemap_face_uv(const std::array<float, 3>& d) {
  const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
  FaceUv out;
  float uc = 0.0f, vc = 0.0f;
  // The axis of largest magnitude picks the face and its sign picks the side. Ties go to x, then
  // y, so (1, 1, 0) lands on face 0.
  if (ax >= ay && ax >= az) {
    // The floor avoids a division by zero: a zero vector ends up in the centre of face 0.
    const float inv = 1.0f / std::max(ax, 1e-8f);
    if (d[0] >= 0.0f) {
      out.face = 0, uc = -d[2] * inv, vc = -d[1] * inv;
    } else {
      out.face = 1, uc = d[2] * inv, vc = -d[1] * inv;
    }
  } else if (ay >= az) {
    const float inv = 1.0f / std::max(ay, 1e-8f);
    if (d[1] >= 0.0f) {
      out.face = 2, uc = d[0] * inv, vc = d[2] * inv;
    } else {
      out.face = 3, uc = d[0] * inv, vc = -d[2] * inv;
    }
  } else {
    const float inv = 1.0f / std::max(az, 1e-8f);
    if (d[2] >= 0.0f) {
      out.face = 4, uc = d[0] * inv, vc = -d[1] * inv;
    } else {
      out.face = 5, uc = -d[0] * inv, vc = -d[1] * inv;
    }
  }
  // Moves face coordinates from -1..1 to 0..1: direction (2, 1, 0) is on face 0 with uc 0 and vc
  // -0.5, giving u 0.5 and v 0.25.
  out.u = uc * 0.5f + 0.5f;
  out.v = vc * 0.5f + 0.5f;
  return out;
}

Rgb sample_env_cube_cpu(const EnvironmentCube& cube, const std::array<float, 3>& direction) {
  const FaceUv at = dir_to_cubemap_face_uv(direction);
  const std::uint32_t n = std::max<std::uint32_t>(1, cube.face_size);
  const float s = std::clamp(at.u, 0.0f, 1.0f), t = std::clamp(at.v, 0.0f, 1.0f);
  // Picks the texel containing the point, without filtering. A coordinate of exactly 1 would index
  // one past the end: with n = 4 it gives 4, which is cut to column 3.
  const std::uint32_t column = std::min(n - 1, cubemap_gen_detail::saturating_index(std::floor(s * float(n))));
  const std::uint32_t row = std::min(n - 1, cubemap_gen_detail::saturating_index(std::floor(t * float(n))));
  const CpuFace& face = cube.faces[at.face];
  const std::size_t i = (std::size_t{row} * n + column) * 4;
  return {face[i], face[i + 1], face[i + 2]};
}

CubeMipLayout plan_face_regions_single_mip(std::uint32_t face_size, bool rgba8) {
  return cube_mip_layout(face_size, 1, rgba8 ? cube_format_rgba8 : 0);
}

std::uint32_t cube_layout_format(vesk_gpu::c::WGPUTextureFormat format) {
  // Each format other than RGBA16Float is laid out with 4-byte texels.
  return format == vesk_gpu::c::WGPUTextureFormat::RGBA16Float ? 0 : cube_format_rgba8;
}

// For each texel, averages `env` over directions in the hemisphere around the texel's own
// direction. At least 16 samples are taken, so a `samples` of 0 still works.
CpuFace ibl_irradiance_face_cpu(std::uint8_t face, std::uint32_t size, std::uint32_t samples, const EnvFunction& env) {
  CpuFace out(std::size_t{size} * size * 4, 0.0f);
  const std::uint32_t count = std::max<std::uint32_t>(samples, 16);
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      const auto n = cubemap_face_direction(face, (float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
      // The cross product with `up` vanishes when both are parallel, so directions close to the y
      // axis use the x axis instead.
      const std::array<float, 3> up = std::fabs(n[1]) < 0.999f ? std::array<float, 3>{0, 1, 0}
                                                                : std::array<float, 3>{1, 0, 0};
      std::array<float, 3> t{up[1] * n[2] - up[2] * n[1], up[2] * n[0] - up[0] * n[2], up[0] * n[1] - up[1] * n[0]};
      const float tl = std::max(std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]), 1e-8f);
      for (float& c : t) c /= tl;
      const std::array<float, 3> b{n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
      float sum[3] = {0, 0, 0};
      float weights = 0.0f;
      for (std::uint32_t i = 0; i < count; ++i) {
        // Sampling at interval midpoints keeps `ti` strictly between 0 and 1. With 16 samples,
        // cos_theta runs from about 0.98 down to 0.18 while phi makes one turn around the normal.
        const float ti = (float(i) + 0.5f) / float(count);
        const float phi = ti * cubemap_gen_detail::cubemap_gen_two_pi;
        const float cos_theta = std::clamp(std::sqrt(1.0f - ti), 0.0f, 1.0f);
        const float sin_theta = std::sqrt(std::max(1.0f - cos_theta * cos_theta, 0.0f));
        const float cp = std::cos(phi) * sin_theta, sp = std::sin(phi) * sin_theta;
        // Turns the sample from the local frame t, b, n into the cube's space before `env` sees
        // it.
        const std::array<float, 3> d{cp * t[0] + sp * b[0] + cos_theta * n[0], cp * t[1] + sp * b[1] + cos_theta * n[1],
                                     cp * t[2] + sp * b[2] + cos_theta * n[2]};
        const float w = std::max(cos_theta, 0.0f);
        const Rgb c = env(d);
        for (int k = 0; k < 3; ++k) sum[k] += c[k] * w;
        weights += w;
      }
      // Dividing by the summed weights returns a constant environment as the same colour, with no
      // factor of pi.
      const float scale = weights > 1e-8f ? 1.0f / weights : 0.0f;
      float* texel = out.data() + (std::size_t{y} * size + x) * 4;
      texel[0] = sum[0] * scale, texel[1] = sum[1] * scale, texel[2] = sum[2] * scale, texel[3] = 1.0f;
    }
  }
  return out;
}

void write_face_regions(const vesk_gpu::Device& device, const vesk_gpu::TextureHandle& cube,
                        const CubeMipLayout& plan, std::span<const std::uint8_t> bytes) {
  const std::uint32_t texel_bytes = plan.format == cube_format_rgba8 ? 4 : 8;
  for (const FaceMipEntry& region : plan.entries) {
    // A region that does not fit within `bytes` is skipped and its texels stay unwritten; the
    // others are still uploaded.
    if (region.offset + region.bytes > bytes.size()) continue;
    // The shift is capped at 31 because shifting a 32-bit value by 32 or more is undefined, and
    // small mips stop at one texel: size 8 at mip 5 gives 1.
    const std::uint32_t size = std::max<std::uint32_t>(1, plan.size >> std::min<std::uint32_t>(region.mip, 31));
    device.write_texture_at(cube, region.mip, 0, 0, region.face,
                            std::as_bytes(bytes.subspan(region.offset, region.bytes)), size * texel_bytes, size, size,
                            size, 1);
  }
}

// Appends the faces in array order with nothing between them; a face of size 2 takes 16 bytes as
// rgba8 and 32 as half floats.
std::vector<std::uint8_t> pack_environment_cube_faces(const EnvironmentCube& cube, bool rgba8) {
  const std::size_t face_bytes = std::size_t{cube.face_size} * cube.face_size * (rgba8 ? 4 : 8);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(face_bytes * cube.faces.size());
  for (const CpuFace& face : cube.faces) {
    const auto packed = rgba8 ? pack_face_rgba8(face, cube.face_size) : pack_face_rgba16f(face, cube.face_size);
    bytes.insert(bytes.end(), packed.begin(), packed.end());
  }
  return bytes;
}

std::vector<std::uint8_t> pack_cube_regions(
    const CubeMipLayout& plan, const std::function<CpuFace(std::uint8_t, std::uint32_t, std::uint32_t)>& face_mip) {
  // Starts zeroed, so bytes that no packed face covers stay 0.
  std::vector<std::uint8_t> bytes(plan.total_bytes, 0);
  for (const FaceMipEntry& region : plan.entries) {
    const std::uint32_t size = std::max<std::uint32_t>(1, plan.size >> std::min<std::uint32_t>(region.mip, 31));
    // The callback gets the face, the mip and that mip's edge length, and its texels are packed as
    // a square of that size.
    const CpuFace texels = face_mip(region.face, region.mip, size);
    const auto packed = plan.format == cube_format_rgba8 ? pack_face_rgba8(texels, size) : pack_face_rgba16f(texels, size);
    // Copying the smaller of the two sizes keeps a packed face from spilling into the next region.
    std::memcpy(bytes.data() + region.offset, packed.data(), std::min<std::size_t>(region.bytes, packed.size()));
  }
  return bytes;
}

}  // namespace vesk_render
