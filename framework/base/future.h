#pragma once
// The poll-and-wake future that every asynchronous wait in vesk is written as: the UI's work on
// behalf of a surface, the GPU layer's adapter, device, error-scope and buffer-map requests. A
// poll never blocks: it either hands over the result, once, or keeps the waker it was given and
// says it is pending; whoever can make progress calls that waker, on any thread, and the owner
// polls again. Drivers differ (the UI's pump polls only woken work once per frame, a blocking
// caller parks until woken), the future does not.
#include <memory>
#include <optional>

#include "framework/base/waker.h"

namespace vesk {

template <class T>
class Future {
 public:
  virtual ~Future() = default;
  // The result the first time it is there, none while pending. A pending poll keeps `waker` (the
  // latest one given wins); a completed future is not polled again.
  virtual std::optional<T> poll(const Waker& waker) = 0;

 protected:
  Future() = default;
  Future(const Future&) = default;
  Future(Future&&) noexcept = default;
  Future& operator=(const Future&) = default;
  Future& operator=(Future&&) noexcept = default;
};

// A future of any type, owned where its driver keeps it.
template <class T>
using BoxedFuture = std::unique_ptr<Future<T>>;

}  // namespace vesk
