#pragma once
// The compute kernels of the image-based-lighting fills and what every fill shares on the device:
// the kernel sources, a per-device cache that builds each kernel kind once, the nearest sampler
// the fills sample their sources with, one compute dispatch, and the device-side packing of a
// kernel's f32 texels into one face and mip of a cube.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/compute_pipeline.h"
#include "framework/gpu_render/gpu_context.h"

namespace vesk_render {

// A compute pipeline and its group-0 layout, shared by every fill on one device.
using ComputeKernel = std::shared_ptr<const LabelledComputePipeline>;

enum class IblKernelKind : std::uint8_t { irradiance, prefilter, pack_rgba16f, pack_rgba8 };

std::string_view ibl_irradiance_wgsl();
std::string_view ibl_prefilter_wgsl();
std::string_view ibl_pack_wgsl();

// The cached kernel of `kind`, built on first use. A device that was lost drops what it cached:
// the kernels of a lost device are unusable and would be handed out again otherwise.
ComputeKernel ibl_kernel(const GpuContext& gpu, IblKernelKind kind);
// How many kernels the context holds (tests see the cache reused).
std::size_t ibl_kernels_cached(const GpuContext& gpu);

// "ibl-env-cube-prefilter-sampler": clamp to edge, nearest everywhere, LOD 0 to 32.
vesk_gpu::SamplerHandle create_prefilter_sampler(const vesk_gpu::Device& device);

// One compute pass with the kernel's pipeline and a "compute-kernel" group of `entries`.
void dispatch_compute_kernel(const LabelledComputePipeline& kernel, const vesk_gpu::Device& device,
                             vesk_gpu::CommandEncoder& encoder, std::span<const vesk_gpu::BindEntry> entries,
                             std::uint32_t x, std::uint32_t y, std::uint32_t z);

// What pack_and_copy_face records for a face of `size` texels: the padded row pitch (a multiple of
// 256 bytes) and the workgroups per side.
struct FacePackShape {
  std::uint32_t pitch = 0;
  std::uint32_t groups = 0;
};
FacePackShape face_pack_shape(std::uint32_t size, bool rgba8);

// Packs the size² RGBA f32 texels of `texels` for the target's format on the device and copies
// them into (mip, layer = face) of `cube`.
void pack_and_copy_face(const GpuContext& gpu, vesk_gpu::CommandEncoder& encoder, const vesk_gpu::BufferHandle& texels,
                        std::uint8_t face, std::uint32_t mip, std::uint32_t size, const vesk_gpu::TextureHandle& cube,
                        vesk_gpu::c::WGPUTextureFormat format);

}  // namespace vesk_render
