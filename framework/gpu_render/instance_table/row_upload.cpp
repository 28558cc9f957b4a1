/*
 * Sends the frame's three row lists to their own buffers and totals the bytes written.
 */
#include "framework/gpu_render/instance_table/row_upload.h"

namespace vesk_render {

std::uint64_t upload_instance_rows(InstanceRowBuffers& buffers, const vesk_gpu::Device& device,
                                   std::span<const GpuInstance> instances,
                                   std::span<const vesk_math::Mat4> previous_models,
                                   std::span<const SkinnedInstanceRow> skinned) {
  // C++ does not fix the order in which these three calls run; each is given its own buffer and
  // list.
  return buffers.instances.upload_diff(device, row_bytes(instances)) +
         buffers.previous_models.upload_diff(device, row_bytes(previous_models)) +
         buffers.skinned.upload_diff(device, row_bytes(skinned));
}

}  // namespace vesk_render
