#include "framework/app/capture/readback_wait.h"

#include <utility>

#include <fmt/format.h>

#include "framework/base/timed_wait.h"
#include "framework/gpu_render/gpu_context.h"

namespace vesk_app {

namespace {

// Dawn delivers a mapping's completion only while its device is polled, and nobody else polls it
// for this thread, so a park lasts at most this long before the device is polled again.
constexpr std::chrono::milliseconds kPollBound{1};

}  // namespace

vesk::Waker ThreadParker::waker() const {
  return vesk::Waker([state = state_] {
    std::lock_guard lock(state->mutex);
    state->woken = true;
    state->cv.notify_one();
  });
}

bool ThreadParker::park_for(std::chrono::nanoseconds bound) {
  ++parks_;
  std::unique_lock lock(state_->mutex);
  vesk::wait_for_saturating(state_->cv, lock, bound, [&] { return state_->woken; });
  return std::exchange(state_->woken, false);
}

ThreadParker& this_thread_parker() {
  thread_local ThreadParker parker;
  return parker;
}

std::expected<std::vector<std::byte>, vesk_render::RenderError> wait_for_readback(vesk_render::PendingReadback pending) {
  // The readback (with its staging buffer) lives in this frame only, so every return drops it.
  vesk_render::PendingReadback readback = std::move(pending);
  ThreadParker& parker = this_thread_parker();
  const vesk::Waker waker = parker.waker();
  for (;;) {
    // While pending, the map step leaves the wake handle in the completion state, before the
    // device poll that may complete it.
    if (auto rows = vesk_render::gpu_readback_map(readback, waker)) return *std::move(rows);
    if (auto polled = vesk_render::device_poll(readback.device, *readback.device_lost); !polled) {
      return std::unexpected(vesk_render::Backend{"poll", fmt::format("device poll: {}", polled.error())});
    }
    if (auto rows = vesk_render::gpu_readback_map(readback, waker)) return *std::move(rows);
    parker.park_for(kPollBound);
  }
}

}  // namespace vesk_app
