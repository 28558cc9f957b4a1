#pragma once
// Several render pipelines built through the pipeline cache one after another, each awaited
// before the next starts, as the composites build their variant sets. The first failure ends the
// sequence and releases the pipelines made so far.
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/pipeline_cache.h"

namespace vesk_render {

// The caller keeps the device alive until the sequence completes (or is dropped). The requests
// live in the sequence, which may be moved while it runs: a vector's elements keep their address.
class PipelineSequenceBuild {
 public:
  PipelineSequenceBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                        std::vector<RenderPipelineRequest> requests);
  // The pipelines in request order, or the first failure, once; else empty after keeping `waker`.
  // The requests (and what they hold, such as a pipeline layout) are released on completion; a
  // poll after that stops the program.
  std::optional<std::expected<std::vector<vesk_gpu::RenderPipelineHandle>, PipelineError>> poll(
      const vesk::Waker& waker);

 private:
  std::shared_ptr<PipelineCache> cache_;
  const vesk_gpu::Device* device_;
  std::vector<RenderPipelineRequest> requests_;
  std::vector<vesk_gpu::RenderPipelineHandle> built_;
  std::optional<RenderPipelineBuild> current_;
  bool done_ = false;
};

}  // namespace vesk_render
