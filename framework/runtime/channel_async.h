#pragma once
// The engine runtime's ends of the base layer's channels (framework/base/channel.h).
//
// Waiting ends (coroutines; cancellable by aborting the task):
//   co_await send(tx, v)   waits for room in a bounded channel; false when the channel is closed.
//   co_await recv(rx)      the next value; nothing once the channel is closed and drained.
// Non-waiting ends are the base layer's own: tx.try_send(v) (Full / Closed, value handed back) and
// rx.try_recv() (Empty / Closed). Plain threads may use the blocking send()/recv() on the other end
// at the same time: a waiting coroutine holds no worker while it waits.
//
// Waiting on a channel and a socket read at once:
//   PendingRead<R> read;                       // one read kept across turns of a loop
//   read.start_if_idle([&](auto done) { ws.async_read(buffer, [done](auto ec, auto n) { done(R{ec, n}); }); });
//   auto got = co_await recv_or_read(rx, read);
//   if (got.index() == 0) { /* std::optional<T>: a value, or nothing when closed */ }
//   else { R r = std::get<1>(std::move(got)); /* the read finished; start the next one */ }
// When both a value and a finished read are there, the one taken first is chosen at random on every
// call, so neither side can starve the other (read completions that have already arrived get a turn
// on the executor first). The read is never cancelled by recv_or_read: a read
// still in flight simply stays pending for the next call.
#include "framework/base/channel.h"
#include "framework/runtime/notify.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace vesk_runtime {

namespace detail {
// A fair coin for picking between two ready sources.
bool coin_flip();

// Registers a channel watcher for the life of the guard.
template <class End>
class WatchGuard {
 public:
  WatchGuard(const End& end, Notify notify) : end_(end) {
    id_ = end_.add_watcher([notify] { notify.notify(); });
  }
  WatchGuard(const WatchGuard&) = delete;
  WatchGuard& operator=(const WatchGuard&) = delete;
  ~WatchGuard() { end_.remove_watcher(id_); }

 private:
  const End& end_;
  std::uint64_t id_ = 0;
};
}  // namespace detail

template <class T>
boost::asio::awaitable<bool> send(vesk::Sender<T>& tx, T value) {
  Notify changed;
  detail::WatchGuard guard(tx, changed);
  for (;;) {
    auto sent = tx.try_send(std::move(value));
    if (sent) co_return true;
    if (sent.error().kind == vesk::TrySendErrorKind::Closed) co_return false;
    value = std::move(sent.error().value);
    co_await changed.wait();
  }
}

template <class T>
boost::asio::awaitable<std::optional<T>> recv(vesk::Receiver<T>& rx) {
  Notify changed;
  detail::WatchGuard guard(rx, changed);
  for (;;) {
    auto got = rx.try_recv();
    if (got) co_return std::move(*got);
    if (got.error() == vesk::RecvError::Closed) co_return std::nullopt;
    co_await changed.wait();
  }
}

// An asynchronous read that outlives single waits. The completion callback may be called on any
// thread, once per start; the result waits in the slot until take().
template <class R>
class PendingRead {
 public:
  PendingRead() : state_(std::make_shared<State>()) {}

  bool in_flight() const {
    std::lock_guard lock(state_->mutex);
    return state_->in_flight;
  }
  bool ready() const {
    std::lock_guard lock(state_->mutex);
    return state_->result.has_value();
  }

  // Calls start(done) unless a read is already in flight or its result is still waiting.
  // `done` is a copyable callable taking R.
  template <class Start>
  void start_if_idle(Start&& start) {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->in_flight || state_->result) return;
      state_->in_flight = true;
    }
    std::weak_ptr<State> weak = state_;
    start([weak](R result) {
      if (auto s = weak.lock()) {
        {
          std::lock_guard lock(s->mutex);
          s->result.emplace(std::move(result));
          s->in_flight = false;
        }
        s->notify.notify();
      }
    });
  }

  // The finished read's result. Precondition: ready().
  R take() {
    std::lock_guard lock(state_->mutex);
    R r = std::move(*state_->result);
    state_->result.reset();
    return r;
  }

  const Notify& notifier() const { return state_->notify; }

 private:
  struct State {
    std::mutex mutex;
    bool in_flight = false;
    std::optional<R> result;
    Notify notify;
  };
  std::shared_ptr<State> state_;
};

// Index 0: what the channel gave (nothing: closed and drained); index 1: the finished read.
template <class T, class R>
using RecvOrRead = std::variant<std::optional<T>, R>;

template <class T, class R>
boost::asio::awaitable<RecvOrRead<T, R>> recv_or_read(vesk::Receiver<T>& rx, PendingRead<R>& read) {
  detail::WatchGuard guard(rx, read.notifier());
  if (read.in_flight()) {
    // A read completion runs on the executor; give the ones that have already arrived a turn, or
    // a channel that is never empty would keep the read from ever looking ready.
    auto executor = co_await boost::asio::this_coro::executor;
    co_await boost::asio::post(executor, boost::asio::use_awaitable);
  }
  for (;;) {
    // With both sides ready, a coin decides; the channel is only touched when it is chosen, so
    // nothing taken from it is ever held back.
    const bool read_ready = read.ready();
    if (read_ready && detail::coin_flip()) co_return RecvOrRead<T, R>(std::in_place_index<1>, read.take());
    auto got = rx.try_recv();
    if (got) co_return RecvOrRead<T, R>(std::in_place_index<0>, std::optional<T>(std::move(*got)));
    if (got.error() == vesk::RecvError::Closed) co_return RecvOrRead<T, R>(std::in_place_index<0>, std::nullopt);
    if (read_ready) co_return RecvOrRead<T, R>(std::in_place_index<1>, read.take());
    co_await read.notifier().wait();
  }
}

}  // namespace vesk_runtime
