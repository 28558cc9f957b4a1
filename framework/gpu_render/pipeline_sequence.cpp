/*
 * Drives one cached build at a time, with the count of finished pipelines as the index of the next
 * request, so one poll may pass several builds that finish at once, and an empty request list
 * completes on the first poll.
 */
#include "framework/gpu_render/pipeline_sequence.h"

#include <utility>

#include "framework/base/fatal.h"

namespace vesk_render {

PipelineSequenceBuild::PipelineSequenceBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                             std::vector<RenderPipelineRequest> requests)
    : cache_(std::move(cache)), device_(&device), requests_(std::move(requests)) {
  built_.reserve(requests_.size());
}

std::optional<std::expected<std::vector<vesk_gpu::RenderPipelineHandle>, PipelineError>> PipelineSequenceBuild::poll(
    const vesk::Waker& waker) {
  if (done_) vesk::fatal("pipeline sequence polled after it completed");
  while (built_.size() < requests_.size()) {
    if (!current_) current_.emplace(create_pipeline_checked(cache_, *device_, requests_[built_.size()]));
    std::optional<std::expected<vesk_gpu::RenderPipelineHandle, PipelineError>> step = current_->poll(waker);
    if (!step) return std::nullopt;
    // The build points into requests_, so it is dropped before either exit below clears that
    // vector.
    current_.reset();
    if (!*step) {
      done_ = true;
      built_.clear();
      requests_.clear();
      return std::unexpected(std::move(step->error()));
    }
    built_.push_back(*std::move(*step));
  }
  done_ = true;
  requests_.clear();
  return std::exchange(built_, {});
}

}  // namespace vesk_render
