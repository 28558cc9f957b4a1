#include "core/speech/warm.h"

#include <utility>
#include <variant>

namespace murmel {
namespace {

// One look without waiting: a connection on which nothing arrived, or only a ping or pong (which
// is dropped), is still usable; one that ended, failed or delivered a message is not.
bool still_open(vesk_websocket::WsConnection& connection) {
  auto item = connection.try_read();
  if (!item) return true;
  if (!*item) return false;
  return std::holds_alternative<vesk_websocket::PingMessage>(**item) ||
         std::holds_alternative<vesk_websocket::PongMessage>(**item);
}

// The session on a kept connection, or nothing when that fails.
boost::asio::awaitable<std::optional<SpeechSession>> open_on(RealtimeService& inner, PreparedConnection connection,
                                                             UtteranceContext context) {
  auto opened = co_await inner.open_on_connection(std::move(connection), std::move(context));
  if (!opened) co_return std::nullopt;
  co_return std::move(*opened);
}

}  // namespace

WarmRealtime::WarmRealtime(SharedRealtimeService inner, vesk_runtime::Handle runtime,
                           std::chrono::nanoseconds max_idle, std::shared_ptr<const vesk::Clock> clock)
    : inner_(std::move(inner)), runtime_(std::move(runtime)), clock_(std::move(clock)), max_idle_(max_idle) {}

void WarmRealtime::store_idle(IdleConnection connection) {
  std::optional<IdleConnection> replaced;
  {
    std::lock_guard lock(idle_mutex_);
    replaced = std::move(idle_);
    idle_ = std::move(connection);
  }
}

bool WarmRealtime::has_idle() const {
  std::lock_guard lock(idle_mutex_);
  return idle_.has_value();
}

void WarmRealtime::start_preconnect(const UtteranceContext& context, std::chrono::nanoseconds connect_limit) {
  auto self = weak_from_this().lock();
  if (!self || !runtime_.alive()) return;
  UtteranceContext next = context;
  if (next.dictation_header) *next.dictation_header += NEXT_DICTATION_SUFFIX;
  auto task = std::make_shared<vesk_runtime::JoinHandle<void>>(
      runtime_.spawn(preconnect_next(std::move(next), connect_limit, std::move(self))));
  std::lock_guard lock(idle_mutex_);
  last_preconnect_ = std::move(task);
}

void WarmRealtime::wait_for_preconnect() {
  std::shared_ptr<vesk_runtime::JoinHandle<void>> task;
  {
    std::lock_guard lock(idle_mutex_);
    task = std::exchange(last_preconnect_, nullptr);  // a task's end is taken once
  }
  if (task) (void)task->join_blocking();
}

boost::asio::awaitable<std::expected<SpeechSession, SpeechError>> WarmRealtime::open_session(
    UtteranceContext context, std::chrono::nanoseconds connect_limit) {
  std::optional<IdleConnection> taken;
  {
    std::lock_guard lock(idle_mutex_);
    taken = std::move(idle_);
    idle_.reset();
  }
  std::optional<PreparedConnection> kept;
  if (taken) {
    const auto now = clock_->now();
    const auto age = now > taken->started ? now - taken->started : std::chrono::steady_clock::duration::zero();
    if (age < max_idle_ && still_open(taken->connection.connection)) kept = std::move(taken->connection);
    taken.reset();  // a stale or closed connection is released here
  }

  start_preconnect(context, connect_limit);

  if (kept) {
    UtteranceContext copy = context;
    auto opened = co_await open_on(*inner_, std::move(*kept), std::move(copy));
    // On failure the caller sees only the fresh attempt's result.
    if (opened) co_return std::move(*opened);
  }
  co_return co_await inner_->open_session(std::move(context), connect_limit);
}

boost::asio::awaitable<void> preconnect_next(UtteranceContext context, std::chrono::nanoseconds connect_limit,
                                             std::shared_ptr<WarmRealtime> warm) {
  const auto started = warm->clock().now();
  auto prepared = co_await warm->inner()->preconnect(std::move(context), connect_limit);
  if (prepared && *prepared) warm->store_idle(IdleConnection{std::move(**prepared), started});
}

}  // namespace murmel
