#pragma once
// CPU-bound work awaited from a task:
//
//   auto encode = [&] { return encode_flac(samples); };
//   auto flac = co_await vesk_runtime::run_compute(std::move(encode));
//
// The work runs on the compute pool of the runtime whose reactor runs the calling task, so the
// reactor keeps serving timers and sockets meanwhile. Like run_blocking (blocking.h) it may
// borrow the calling task's data, an abort ends the task only after the work has ended, and the
// work is never skipped: it runs on the calling thread when no runtime takes it (the caller runs
// on no runtime, or the runtime is shutting down).
#include "framework/runtime/blocking.h"

#include <boost/asio/awaitable.hpp>

#include <type_traits>
#include <utility>

namespace vesk_runtime {

template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run_compute(F work) {
  // A handle to no runtime refuses the work, which then runs here.
  return detail::run_on_pool(Handle::current().value_or(Handle()), detail::WorkPool::Compute, std::move(work));
}

}  // namespace vesk_runtime
