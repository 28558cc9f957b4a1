#pragma once
// A completion token that marks its handler as the continuation of the current chain of work.
//
//   auto [ec, n] = co_await ws.async_write(buffer, vesk_runtime::as_continuation(asio::as_tuple(asio::use_awaitable)));
//
// An operation that completes at once (a socket write the kernel takes whole, a read whose bytes
// are already there) queues its completion instead of running it inline. Without the mark, that
// queueing hands the completion to another worker (waking it, or interrupting the one that waits
// for I/O) while the current worker goes idle; with it, the completion runs on the current worker
// right after the handler it was started from. Only scheduling changes: the completion still runs
// on the handler's own executor (strand), after the initiating handler has returned. The handler's
// executor, allocator and cancellation slot are those of the wrapped token's handler.
#include <boost/asio/associator.hpp>
#include <boost/asio/async_result.hpp>

#include <type_traits>
#include <utility>

namespace vesk_runtime {

template <class Token>
struct continuation_t {
  Token token;
};

template <class Token>
constexpr continuation_t<std::decay_t<Token>> as_continuation(Token&& token) {
  return continuation_t<std::decay_t<Token>>{std::forward<Token>(token)};
}

namespace detail {

template <class Handler>
class continuation_handler {
 public:
  explicit continuation_handler(Handler handler) : handler_(std::move(handler)) {}

  template <class... Args>
  void operator()(Args&&... args) {
    std::move(handler_)(std::forward<Args>(args)...);
  }

  // Found by Asio's continuation hook.
  friend bool asio_handler_is_continuation(continuation_handler*) { return true; }

  Handler handler_;
};

}  // namespace detail
}  // namespace vesk_runtime

namespace boost::asio {

template <class Token, class... Signatures>
struct async_result<vesk_runtime::continuation_t<Token>, Signatures...> {
  template <class Initiation, class RawToken, class... Args>
  static auto initiate(Initiation&& initiation, RawToken&& token, Args&&... args) {
    Token inner = std::forward<RawToken>(token).token;
    return async_initiate<Token, Signatures...>(
        [init = std::forward<Initiation>(initiation)](auto&& handler, auto&&... init_args) mutable {
          using Handler = std::decay_t<decltype(handler)>;
          std::move(init)(vesk_runtime::detail::continuation_handler<Handler>(std::forward<decltype(handler)>(handler)),
                          std::forward<decltype(init_args)>(init_args)...);
        },
        inner, std::forward<Args>(args)...);
  }
};

template <template <class, class> class Associator, class Handler, class DefaultCandidate>
struct associator<Associator, vesk_runtime::detail::continuation_handler<Handler>, DefaultCandidate>
    : Associator<Handler, DefaultCandidate> {
  static typename Associator<Handler, DefaultCandidate>::type get(
      const vesk_runtime::detail::continuation_handler<Handler>& h) noexcept {
    return Associator<Handler, DefaultCandidate>::get(h.handler_);
  }
  static auto get(const vesk_runtime::detail::continuation_handler<Handler>& h, const DefaultCandidate& c) noexcept
      -> decltype(Associator<Handler, DefaultCandidate>::get(h.handler_, c)) {
    return Associator<Handler, DefaultCandidate>::get(h.handler_, c);
  }
};

}  // namespace boost::asio
