#pragma once
// What a scene view decides once about its device and hands to the frame renderer's
// construction, and the two values every view and renderer on one device shares.
//
// The pipeline store is the device's shared state of the pipeline cache (pipeline_cache.h): its
// maps of shader modules and pipelines. Dawn has no driver-level pipeline-cache feature, so the
// store never holds a "vesk-pipelines" cache object; a device still gets its store, and every
// build goes through its maps.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/pipeline_cache.h"

namespace vesk_render {

using PipelineStore = DeviceSharedState;

// The post-processing pipelines' per-device map: entries by 64-bit key, and a counter they
// number what they make with. Empty at creation.
struct DeviceCache {
  std::mutex mutex;
  std::unordered_map<std::uint64_t, std::shared_ptr<void>> entries;  // guarded by `mutex`
  std::uint32_t counter = 0;                                         // guarded by `mutex`
};

// Get or create, under the context's object-cache lock: a second view on the device receives
// the same object. A value made by two threads at once is kept once; the loser's is dropped.
std::shared_ptr<PipelineStore> shared_pipeline_store(const GpuContext& context);
std::shared_ptr<DeviceCache> shared_device_cache(const GpuContext& context);

struct FrameRendererConfig {
  vesk_gpu::Device device;
  vesk_gpu::QueueHandle queue;
  std::shared_ptr<PipelineStore> pipeline_store;
  std::shared_ptr<DeviceCache> device_cache;
  std::uint32_t cascades = 1;
  std::uint32_t cascade_size = 2048;  // the shadow map size limit
  std::uint32_t local_shadows = 1;
  std::uint32_t local_atlas_size = 1024;
  bool check_texture_limit = false;  // the backend is GL
  std::uint32_t max_sampled_textures = 16;
  vesk_gpu::TextureFormat output_format{vesk_gpu::FormatKind::rgba8_unorm_srgb};
  vesk_gpu::TextureFormat hdr_format{vesk_gpu::FormatKind::rgba16_float};
  vesk_gpu::TextureFormat depth_format{vesk_gpu::FormatKind::depth32_float};
  std::uint32_t sample_count_mask = 0;  // bit n: n samples usable (n = 2, 4, 8)
  bool integrated_gpu = false;
  bool hdr_restricted = false;
  bool pcss = false;  // not GL; also the depth-texel-fetch flag of the frame renderer's pipelines
  bool screen_space = false;
  bool not_gl = false;
  bool clustered = false;
  bool compute = false;
  bool skin_palette_texture = false;
  // Non-zero: the scene's mesh store keeps indices local to each mesh (draws pass the base vertex).
  std::uint8_t keep_local_indices = 0;
};

}  // namespace vesk_render
