#include "framework/runtime/notify.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/defer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <functional>

namespace vesk_runtime {

namespace asio = boost::asio;

struct Notify::State {
  std::mutex mutex;
  bool permit = false;
  // Resumes the waiting coroutine on its own executor.
  std::move_only_function<void(boost::system::error_code)> waiter;
};

Notify::Notify() : state_(std::make_shared<State>()) {}

void Notify::notify() const {
  std::move_only_function<void(boost::system::error_code)> waiter;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->waiter) {
      waiter.swap(state_->waiter);
    } else {
      state_->permit = true;
    }
  }
  if (waiter) waiter({});
}

bool Notify::has_permit() const {
  std::lock_guard lock(state_->mutex);
  return state_->permit;
}

namespace {

// The initiation shared by both waits: completes with operation_aborted when the waiting task is
// aborted, else with success once a permit is there.
auto wait_initiation(std::shared_ptr<Notify::State> state) {
  // Set on the waiter's strand by an abort that finds the wake-up already on its way: the abort was
  // asked for first, so the wait still ends aborted rather than letting the task run on.
  auto aborted = std::make_shared<bool>(false);
  auto initiation = [state, aborted](auto handler) {
    auto executor = asio::get_associated_executor(handler);
    // Completion is always queued to the waiter's executor, and its cancellation slot is cleared
    // there, so it never races an abort emitted on the same strand.
    auto resume = [executor, aborted, h = std::move(handler)](boost::system::error_code ec) mutable {
      asio::defer(executor, [aborted, h = std::move(h), ec]() mutable {
        asio::get_associated_cancellation_slot(h).clear();
        if (*aborted) ec = asio::error::operation_aborted;
        std::move(h)(ec);
      });
    };
    std::unique_lock lock(state->mutex);
    if (state->permit) {
      state->permit = false;
      lock.unlock();
      resume({});
      return;
    }
    state->waiter = std::move(resume);
    lock.unlock();
  };
  // The cancellation slot must be installed from inside the initiation, where the handler is known;
  // a second lambda layer keeps the slot handler independent of the stored waiter.
  auto with_slot = [state, aborted, initiation](auto handler) mutable {
    auto slot = asio::get_associated_cancellation_slot(handler);
    if (slot.is_connected()) {
      slot.assign([weak = std::weak_ptr<Notify::State>(state), aborted](asio::cancellation_type) {
        // Runs on the waiter's strand, as does the posted resumption that reads the flag.
        *aborted = true;
        auto s = weak.lock();
        if (!s) return;
        std::move_only_function<void(boost::system::error_code)> waiter;
        {
          std::lock_guard lock(s->mutex);
          waiter.swap(s->waiter);
        }
        if (waiter) waiter(asio::error::operation_aborted);
      });
    }
    initiation(std::move(handler));
  };
  return with_slot;
}

}  // namespace

asio::awaitable<void> Notify::wait() const {
  // use_awaitable turns operation_aborted into the exception that unwinds an aborted task.
  auto initiation = wait_initiation(state_);
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(boost::system::error_code)>(
      std::move(initiation), asio::use_awaitable);
}

asio::awaitable<bool> Notify::wait_or_aborted() const {
  constexpr auto no_throw = asio::as_tuple(asio::use_awaitable);
  auto initiation = wait_initiation(state_);
  auto [ec] = co_await asio::async_initiate<decltype(no_throw), void(boost::system::error_code)>(
      std::move(initiation), no_throw);
  co_return !ec;
}

}  // namespace vesk_runtime
