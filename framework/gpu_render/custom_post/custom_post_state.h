#pragma once
// What the post stack keeps of the title's custom passes between frames: the registry it reads,
// the compile result of every source it has met (a failed source is never compiled again while
// its text stays the same) and the parameter buffers, reused by position frame after frame. The
// pipelines per (source key, target format) sit with the stack's other custom-pass objects.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/custom_post/custom_post_registry.h"
#include "framework/gpu_render/custom_post/custom_shader_compile.h"

namespace vesk_render {

inline constexpr std::uint64_t kCustomPostParamsBytes = 256;

struct CustomPostState {
  std::shared_ptr<CustomPostRegistry> registry = std::make_shared<CustomPostRegistry>();
  std::map<std::uint64_t, CustomShaderStatus> compiled;  // by source key, never evicted
  // "custom-post-params": buffer i serves the frame's pass i; their count is the most passes one
  // frame has used.
  std::vector<vesk_gpu::BufferHandle> params_buffers;
  std::uint64_t compiles = 0;  // sources compiled so far, for the cache's tests
  // The CPU image of the 80-byte globals this frame wrote: resolution, time, pad, then the
  // inverse projection column by column.
  std::array<float, 20> globals{};
};

}  // namespace vesk_render
