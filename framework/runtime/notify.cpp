#include "framework/runtime/notify.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/defer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/recycling_allocator.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <functional>

namespace vesk_runtime {

namespace asio = boost::asio;

struct Notify::State {
  std::mutex mutex;
  bool permit = false;
  // Resumes the waiting coroutine on its own executor: queued there, or (`here`) at once when
  // its executor allows (see Resume).
  std::move_only_function<void(boost::system::error_code, bool here)> waiter;
};

Notify::Notify() : state_(std::make_shared<State>()) {}

namespace {
void wake(Notify::State& state, bool here) {
  std::move_only_function<void(boost::system::error_code, bool)> waiter;
  {
    std::lock_guard lock(state.mutex);
    if (state.waiter) {
      waiter.swap(state.waiter);
    } else {
      state.permit = true;
    }
  }
  if (waiter) waiter({}, here);
}
}  // namespace

void Notify::notify() const { wake(*state_, false); }

void Notify::notify_here() const { wake(*state_, true); }

bool Notify::has_permit() const {
  std::lock_guard lock(state_->mutex);
  return state_->permit;
}

namespace {

// One wait: the waiter's handler, its executor and the abort flag, in one piece taken from Asio's
// per-thread recycling allocator (as Asio's own operations are), so that a wait costs no heap call
// of its own. Held by the stored waiter, then by the completion on its way; the abort handler
// only looks at it.
template <class Handler>
struct PendingWait {
  explicit PendingWait(Handler h) : executor(asio::get_associated_executor(h)), handler(std::move(h)) {}
  asio::associated_executor_t<Handler> executor;
  Handler handler;
  // Set on the waiter's strand by an abort that finds the wake-up already on its way: the abort was
  // asked for first, so the wait still ends aborted rather than letting the task run on.
  bool aborted = false;
};

// Resumes the waiting coroutine on its own executor: queued there, or (`here`) entered at once when
// no other handler holds the strand. Its cancellation slot is cleared there, so the completion never
// races an abort emitted on the same strand. Small enough for move_only_function to keep inline.
template <class Handler>
struct Resume {
  std::shared_ptr<PendingWait<Handler>> wait;
  void operator()(boost::system::error_code ec, bool here) {
    auto executor = wait->executor;
    auto complete = [wait = std::move(wait), ec]() mutable {
      asio::get_associated_cancellation_slot(wait->handler).clear();
      if (wait->aborted) ec = asio::error::operation_aborted;
      auto handler = std::move(wait->handler);
      wait.reset();  // back to the allocator before the waiter runs (and perhaps waits again)
      std::move(handler)(ec);
    };
    if (here) {
      asio::dispatch(executor, std::move(complete));
    } else {
      asio::defer(executor, std::move(complete));
    }
  }
};

// The initiation shared by both waits: completes with operation_aborted when the waiting task is
// aborted, else with success once a permit is there.
auto wait_initiation(std::shared_ptr<Notify::State> state) {
  return [state = std::move(state)](auto handler) {
    using Handler = decltype(handler);
    auto wait = std::allocate_shared<PendingWait<Handler>>(asio::recycling_allocator<PendingWait<Handler>>(),
                                                           std::move(handler));
    // Installed here, where the handler is known. The abort handler holds neither the state nor the
    // wait, so a wait whose state is dropped goes with it.
    auto slot = asio::get_associated_cancellation_slot(wait->handler);
    if (slot.is_connected()) {
      slot.assign([weak_state = std::weak_ptr<Notify::State>(state),
                   weak_wait = std::weak_ptr<PendingWait<Handler>>(wait)](asio::cancellation_type) {
        // Runs on the waiter's strand, as does the completion that reads the flag.
        if (auto w = weak_wait.lock()) w->aborted = true;
        auto s = weak_state.lock();
        if (!s) return;
        std::move_only_function<void(boost::system::error_code, bool)> waiter;
        {
          std::lock_guard lock(s->mutex);
          waiter.swap(s->waiter);
        }
        if (waiter) waiter(asio::error::operation_aborted, false);
      });
    }
    std::unique_lock lock(state->mutex);
    if (state->permit) {
      state->permit = false;
      lock.unlock();
      Resume<Handler>{std::move(wait)}({}, false);
      return;
    }
    state->waiter = Resume<Handler>{std::move(wait)};
  };
}

}  // namespace

// Not a coroutine of its own: the operation's awaitable is handed on as it is, one frame less for
// every wait. It holds the state, so it may outlive this Notify. use_awaitable turns
// operation_aborted into the exception that unwinds an aborted task.
asio::awaitable<void> Notify::wait() const {
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(boost::system::error_code)>(
      wait_initiation(state_), asio::use_awaitable);
}

asio::awaitable<bool> Notify::wait_or_aborted() const {
  constexpr auto no_throw = asio::as_tuple(asio::use_awaitable);
  auto initiation = wait_initiation(state_);
  auto [ec] = co_await asio::async_initiate<decltype(no_throw), void(boost::system::error_code)>(
      std::move(initiation), no_throw);
  co_return !ec;
}

}  // namespace vesk_runtime
