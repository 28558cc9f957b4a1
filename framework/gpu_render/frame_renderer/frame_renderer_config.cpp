/*
 * Hands out the two objects that views on one device share, both reached through the GPU context
 * passed in.
 */
#include "framework/gpu_render/frame_renderer/frame_renderer_config.h"

namespace vesk_render {

std::shared_ptr<PipelineStore> shared_pipeline_store(const GpuContext& context) {
  return device_shared_state(context);
}

std::shared_ptr<DeviceCache> shared_device_cache(const GpuContext& context) {
  return context.objects.get_or_create<DeviceCache>([] { return std::make_shared<DeviceCache>(); });
}

}  // namespace vesk_render
