#pragma once
// The three row lists batching fills each frame (static instance rows, their previous models at
// the same index, skinned rows), each in a growable buffer of its own. Uploads compare with the
// previous frame in 64-byte chunks and write only what changed, so a still scene re-sends almost
// nothing; the buffers grow and are never shrunk.
#include <cstdint>
#include <span>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/growable_buffer.h"
#include "framework/gpu_render/instance_table/instance_rows.h"

namespace vesk_render {

struct InstanceRowBuffers {
  // Vertex-rate for the CPU-batched draws, storage for the culling kernels that copy rows.
  GrowableBuffer instances{"scene-instance-rows", vesk_gpu::c::buffer_usage::Vertex |
                                                      vesk_gpu::c::buffer_usage::Storage |
                                                      vesk_gpu::c::buffer_usage::CopyDst};
  GrowableBuffer previous_models{"scene-previous-models", vesk_gpu::c::buffer_usage::Vertex |
                                                              vesk_gpu::c::buffer_usage::Storage |
                                                              vesk_gpu::c::buffer_usage::CopyDst};
  GrowableBuffer skinned{"scene-skinned-instance-rows", vesk_gpu::c::buffer_usage::Vertex |
                                                            vesk_gpu::c::buffer_usage::Storage |
                                                            vesk_gpu::c::buffer_usage::CopyDst};
};

// The bytes the three diff uploads wrote.
std::uint64_t upload_instance_rows(InstanceRowBuffers& buffers, const vesk_gpu::Device& device,
                                   std::span<const GpuInstance> instances,
                                   std::span<const vesk_math::Mat4> previous_models,
                                   std::span<const SkinnedInstanceRow> skinned);

}  // namespace vesk_render
