#pragma once
// Deadlines around awaitables. The operation and a timer race; when the timer wins, the operation
// is cancelled (its pending wait ends with operation_aborted and it unwinds) and the result is
// Elapsed. Millisecond settings of any u64 size are accepted: deadlines that chrono cannot hold
// become "never".
#include "framework/base/saturating.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

namespace vesk_runtime {

// The deadline passed before the operation finished.
struct Elapsed {
  friend bool operator==(Elapsed, Elapsed) = default;
};

// "deadline has elapsed"
std::string to_string(Elapsed);

namespace detail {
// Sleeps until `deadline` (a deadline at time_point::max() never passes).
boost::asio::awaitable<void> sleep_until_deadline(std::chrono::steady_clock::time_point deadline);
}  // namespace detail

template <class T>
boost::asio::awaitable<std::expected<T, Elapsed>> with_deadline(std::chrono::steady_clock::time_point deadline,
                                                                boost::asio::awaitable<T> operation) {
  using namespace boost::asio::experimental::awaitable_operators;
  auto raced = co_await (std::move(operation) || detail::sleep_until_deadline(deadline));
  if (raced.index() == 1) co_return std::unexpected(Elapsed{});
  if constexpr (std::is_void_v<T>) {
    co_return std::expected<void, Elapsed>{};
  } else {
    co_return std::move(std::get<0>(raced));
  }
}

// A time limit in milliseconds from now (saturating: a huge limit never passes).
template <class T>
boost::asio::awaitable<std::expected<T, Elapsed>> with_timeout_ms(std::uint64_t limit_ms,
                                                                  boost::asio::awaitable<T> operation) {
  return with_deadline(vesk::add_millis_saturating(std::chrono::steady_clock::now(), limit_ms), std::move(operation));
}

template <class T, class Rep, class Period>
boost::asio::awaitable<std::expected<T, Elapsed>> with_timeout(std::chrono::duration<Rep, Period> limit,
                                                               boost::asio::awaitable<T> operation) {
  return with_deadline(vesk::add_saturating(std::chrono::steady_clock::now(), limit), std::move(operation));
}

// Waits `duration` (cancellable).
boost::asio::awaitable<void> sleep_for(std::chrono::steady_clock::duration duration);

}  // namespace vesk_runtime
