#pragma once
// Thread-safe channels for plain threads, with hooks for the engine runtime's async ends.
//
// unbounded_channel<T>(): send never waits; a send to a closed channel is dropped.
// bounded_channel<T>(n): send waits for room; try_send never waits and hands the value back.
// A channel is closed when every Sender is gone or the Receiver is gone (or calls close()); a
// receiver still drains what was queued before the last sender left.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "framework/base/timed_wait.h"

namespace vesk {

enum class TrySendErrorKind { Full, Closed };

template <class T>
struct TrySendError {
  TrySendErrorKind kind;
  T value;  // the value that was not sent, given back to the caller
};

enum class RecvError { Empty, Timeout, Closed };

namespace detail {

template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t cap) : capacity(cap) {}

  mutable std::mutex mutex;
  std::condition_variable readable;  // an item arrived or the channel closed
  std::condition_variable writable;  // room appeared or the channel closed
  std::deque<T> queue;
  const std::size_t capacity;  // 0: unbounded
  std::size_t senders = 0;
  bool receiver_alive = true;
  std::size_t blocked = 0;  // plain threads waiting in send, recv or recv_for
  std::uint64_t next_watcher = 0;
  std::map<std::uint64_t, std::function<void()>> watchers;

  bool closed_locked() const { return senders == 0 || !receiver_alive; }

  std::size_t blocked_threads() const {
    std::lock_guard lock(mutex);
    return blocked;
  }
  std::size_t watcher_count() const {
    std::lock_guard lock(mutex);
    return watchers.size();
  }

  // cv.wait(lock, ready), counted in `blocked` while it waits.
  template <class Ready>
  void wait_counted(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Ready ready) {
    if (ready()) return;
    ++blocked;
    cv.wait(lock, ready);
    --blocked;
  }
  bool full_locked() const { return capacity != 0 && queue.size() >= capacity; }

  // Wakes plain-thread waiters and async watchers. Called with the lock released.
  void notify() {
    readable.notify_all();
    writable.notify_all();
    std::vector<std::function<void()>> calls;
    {
      std::lock_guard lock(mutex);
      calls.reserve(watchers.size());
      for (auto& [id, fn] : watchers) calls.push_back(fn);
    }
    for (auto& fn : calls) fn();
  }
};

}  // namespace detail

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  Sender() = default;
  Sender(const Sender& other) : state_(other.state_) { attach(); }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { detach(); }

  // Unbounded: queues and returns true, or drops the value and returns false when closed.
  // Bounded: waits for room; false when the channel is (or becomes) closed.
  bool send(T value) {
    if (!state_) return false;
    {
      std::unique_lock lock(state_->mutex);
      state_->wait_counted(state_->writable, lock, [&] { return state_->closed_locked() || !state_->full_locked(); });
      if (state_->closed_locked()) return false;
      state_->queue.push_back(std::move(value));
    }
    state_->notify();
    return true;
  }

  // Never waits. On failure the value comes back in the error.
  std::expected<void, TrySendError<T>> try_send(T value) {
    if (!state_) return std::unexpected(TrySendError<T>{TrySendErrorKind::Closed, std::move(value)});
    {
      std::lock_guard lock(state_->mutex);
      if (state_->closed_locked()) {
        return std::unexpected(TrySendError<T>{TrySendErrorKind::Closed, std::move(value)});
      }
      if (state_->full_locked()) return std::unexpected(TrySendError<T>{TrySendErrorKind::Full, std::move(value)});
      state_->queue.push_back(std::move(value));
    }
    state_->notify();
    return {};
  }

  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->closed_locked();
  }

  // Room left before a send would wait (SIZE_MAX for unbounded channels).
  std::size_t free_slots() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    if (state_->capacity == 0) return SIZE_MAX;
    return state_->capacity - std::min(state_->capacity, state_->queue.size());
  }

  // Plain threads waiting in a blocking send or receive on this channel right now, so that a test
  // can tell that a wait has begun.
  std::size_t blocked_threads() const { return state_ ? state_->blocked_threads() : 0; }

  // Watchers registered on the channel (each waiting coroutine holds one while it waits).
  std::size_t watcher_count() const { return state_ ? state_->watcher_count() : 0; }

  // Async support: `fn` runs (on the changing thread, without the lock) after every change.
  std::uint64_t add_watcher(std::function<void()> fn) const { return state_ ? add_watcher_to(*state_, std::move(fn)) : 0; }
  void remove_watcher(std::uint64_t id) const {
    if (state_) remove_watcher_from(*state_, id);
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t);
  template <class U>
  friend class Receiver;

  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) { attach(); }
  void attach() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  void detach() {
    if (!state_) return;
    bool last;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->notify();
    state_.reset();
  }

  static std::uint64_t add_watcher_to(detail::ChannelState<T>& s, std::function<void()> fn) {
    std::lock_guard lock(s.mutex);
    const auto id = ++s.next_watcher;
    s.watchers.emplace(id, std::move(fn));
    return id;
  }
  static void remove_watcher_from(detail::ChannelState<T>& s, std::uint64_t id) {
    std::lock_guard lock(s.mutex);
    s.watchers.erase(id);
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Receiver() { close(); }

  // Waits for the next value; nothing once the channel is closed and drained.
  std::optional<T> recv() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->wait_counted(state_->readable, lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop_locked(lock);
  }

  // Waits at most `limit` (any size: milliseconds::max() waits for ever).
  template <class Rep, class Period>
  std::expected<T, RecvError> recv_for(std::chrono::duration<Rep, Period> limit) {
    if (!state_) return std::unexpected(RecvError::Closed);
    std::unique_lock lock(state_->mutex);
    ++state_->blocked;
    const bool ready =
        wait_for_saturating(state_->readable, lock, limit, [&] { return !state_->queue.empty() || state_->senders == 0; });
    --state_->blocked;
    if (!ready) return std::unexpected(RecvError::Timeout);
    auto v = pop_locked(lock);
    if (!v) return std::unexpected(RecvError::Closed);
    return std::move(*v);
  }

  // Never waits: Empty when nothing is queued, Closed when nothing will come.
  std::expected<T, RecvError> try_recv() {
    if (!state_) return std::unexpected(RecvError::Closed);
    std::unique_lock lock(state_->mutex);
    if (state_->queue.empty()) {
      return std::unexpected(state_->senders == 0 ? RecvError::Closed : RecvError::Empty);
    }
    return std::move(*pop_locked(lock));
  }

  // Closes the channel from the receiving side; queued values are dropped.
  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
    }
    state_->notify();
    state_.reset();
  }

  std::size_t queued() const {
    if (!state_) return 0;
    std::lock_guard lock(state_->mutex);
    return state_->queue.size();
  }

  // See Sender::blocked_threads and Sender::watcher_count.
  std::size_t blocked_threads() const { return state_ ? state_->blocked_threads() : 0; }
  std::size_t watcher_count() const { return state_ ? state_->watcher_count() : 0; }

  std::uint64_t add_watcher(std::function<void()> fn) const {
    return state_ ? Sender<T>::add_watcher_to(*state_, std::move(fn)) : 0;
  }
  void remove_watcher(std::uint64_t id) const {
    if (state_) Sender<T>::remove_watcher_from(*state_, id);
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t);

  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}

  std::optional<T> pop_locked(std::unique_lock<std::mutex>& lock) {
    if (state_->queue.empty()) return std::nullopt;
    T v = std::move(state_->queue.front());
    state_->queue.pop_front();
    lock.unlock();
    state_->notify();
    return v;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded_channel() {
  return make_channel<T>(0);
}

// `capacity` must be at least 1.
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(std::size_t capacity) {
  return make_channel<T>(capacity == 0 ? 1 : capacity);
}

}  // namespace vesk
