#pragma once
// The CPU side of the image-based-lighting cubes: the direction-to-texel mapping a nearest cube
// fetch resolves, nearest sampling of a CPU cube, the irradiance convolution's CPU twin and the
// queue writes that upload a cube computed on the CPU. Every rule here is the one the compute
// kernels run, so a device without compute fills the same texels.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/cube_face_packing.h"

namespace vesk_render {

// size × size texels of four floats (R, G, B, A), row-major; rows run along v (down), columns
// along u.
using CpuFace = std::vector<float>;

// Six faces (+X, −X, +Y, −Y, +Z, −Z) of face_size² texels each; sampling relies on that.
struct EnvironmentCube {
  std::vector<CpuFace> faces;
  std::uint32_t face_size = 0;
};

struct FaceUv {
  std::uint8_t face = 0;
  float u = 0.5f;
  float v = 0.5f;
};

using Rgb = std::array<float, 3>;
using EnvFunction = std::function<Rgb(const std::array<float, 3>&)>;

// The major axis wins, ties to the earlier axis (x, then y); a zero component counts as positive.
FaceUv dir_to_cubemap_face_uv(const std::array<float, 3>& direction);
// The nearest texel at LOD 0, as the IBL fills' nearest sampler returns it.
Rgb sample_env_cube_cpu(const EnvironmentCube& cube, const std::array<float, 3>& direction);

// The faces and mips of one cube laid out in one buffer: cube_mip_layout over one mip.
CubeMipLayout plan_face_regions_single_mip(std::uint32_t face_size, bool rgba8);
// The layout format of a target: RGBA8 unless the target is half float.
std::uint32_t cube_layout_format(vesk_gpu::c::WGPUTextureFormat format);

// One face of the cosine convolution; at least 16 samples whatever `samples` says.
CpuFace ibl_irradiance_face_cpu(std::uint8_t face, std::uint32_t size, std::uint32_t samples, const EnvFunction& env);

// One queue write per region into (mip, layer = face); a region ending past `bytes` is skipped.
void write_face_regions(const vesk_gpu::Device& device, const vesk_gpu::TextureHandle& cube,
                        const CubeMipLayout& plan, std::span<const std::uint8_t> bytes);

// Every face of `cube` packed for an RGBA8 or a half-float texture, face after face: the upload
// of a registered cube as the prefilter's input.
std::vector<std::uint8_t> pack_environment_cube_faces(const EnvironmentCube& cube, bool rgba8);

// The packed bytes of every region of `plan`, each face mip computed by `face_mip(face, mip,
// size)`; the CPU twins' upload buffer.
std::vector<std::uint8_t> pack_cube_regions(const CubeMipLayout& plan,
                                            const std::function<CpuFace(std::uint8_t, std::uint32_t, std::uint32_t)>& face_mip);

}  // namespace vesk_render
