#pragma once
// Overlay lines drawn straight into the output target. The CPU gives each vertex its clip-space
// position and a colour already encoded for the target, so the program binds nothing and draws
// the same on every backend, WebGL2 included; whether the target stores sRGB is recorded here so
// that the encoding can follow it.
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/debug_overlay/debug_line_vertices.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/pipeline_sequence.h"
#include "framework/render/error.h"

namespace vesk_render {

extern const std::string_view debug_lines_wgsl;

inline constexpr std::uint64_t debug_line_vertex_size = 32;  // clip vec4, colour vec4
inline constexpr std::uint64_t debug_lines_initial_size = 16;

struct DebugLines {
  vesk_gpu::RenderPipelineHandle pipeline;  // "debug-lines"
  vesk_gpu::BufferHandle vertices;          // "debug-lines"
  bool output_srgb = false;                 // the output format stores sRGB
  // This frame's vertices (the list is reused, so a steady overlay allocates nothing), how many
  // the pass draws and how many bytes `vertices` holds (it only grows).
  std::vector<DebugLineVertex> frame_vertices;
  std::uint32_t vertex_count = 0;
  std::uint64_t capacity = debug_lines_initial_size;
};

// The pipeline layout "debug-lines" without groups, the pipeline (a line list, blended straight
// alpha over), then the buffer. The caller keeps the device alive until the build completes.
class DebugLinesBuild {
 public:
  DebugLinesBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                  vesk_gpu::TextureFormat output_format);
  std::optional<std::expected<DebugLines, RenderError>> poll(const vesk::Waker& waker);

 private:
  const vesk_gpu::Device* device_;
  std::optional<PipelineSequenceBuild> build_;
  DebugLines made_;
};

DebugLinesBuild build_debug_lines(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                  vesk_gpu::TextureFormat output_format);

}  // namespace vesk_render
