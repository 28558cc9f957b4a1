#pragma once
// Helpers every runtime test file uses: a runtime that fails the test when it cannot start, a task
// that returns its argument, and a guard that tells when a coroutine frame has gone.
#include "framework/runtime/runtime.h"

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>

namespace test {

inline vesk_runtime::Runtime start_runtime(vesk_runtime::RuntimeConfig config = {}) {
  auto rt = vesk_runtime::Runtime::start(std::move(config));
  if (!rt) throw std::runtime_error(rt.error());
  return std::move(*rt);
}

inline boost::asio::awaitable<int> value_task(int v) { co_return v; }

// Sets the flag when the coroutine frame that owns it goes away (run, unwound, or never started).
struct SetOnExit {
  std::shared_ptr<std::atomic<bool>> flag;
  explicit SetOnExit(std::shared_ptr<std::atomic<bool>> f) : flag(std::move(f)) {}
  SetOnExit(SetOnExit&& other) noexcept : flag(std::move(other.flag)) {}
  ~SetOnExit() {
    if (flag) *flag = true;
  }
};

}  // namespace test
