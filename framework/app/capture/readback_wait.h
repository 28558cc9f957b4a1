#pragma once
// The blocking wait for a GPU readback on the thread that wants the pixels (the main thread, for
// captures and frame reads): the device is polled so that the mapping completes, and the thread
// parks on its own handle in between.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/base/waker.h"
#include "framework/gpu_render/readback.h"
#include "framework/render/error.h"

namespace vesk_app {

// One thread's parking handle. A wake that comes before the park is kept, so the park returns at once.
class ThreadParker {
 public:
  // A waker that unparks this parker; it may be used from any thread, also after the parker is gone.
  vesk::Waker waker() const;
  // Until woken or `bound` passes; true when woken. Each park consumes one wake.
  bool park_for(std::chrono::nanoseconds bound);
  std::uint64_t parks() const { return parks_; }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::uint64_t parks_ = 0;
};

// The calling thread's parker.
ThreadParker& this_thread_parker();

// The readback's rows. A failed device poll is the "poll" backend error "device poll: <text>". The
// staging buffer is released however the wait ends.
std::expected<std::vector<std::byte>, vesk_render::RenderError> wait_for_readback(vesk_render::PendingReadback pending);

}  // namespace vesk_app
