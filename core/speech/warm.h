#pragma once
// The realtime service the engine holds: it keeps one connection opened in advance for the next
// utterance, so that the next dictation does not wait for a connection.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/speech/service.h"
#include "framework/base/clock.h"
#include "framework/runtime/runtime.h"

namespace murmel {

// The oldest a pre-opened connection may be when it is taken.
inline constexpr std::chrono::seconds WARM_MAX_IDLE{6};
// Appended to the dictation header of the context a connection is pre-opened with.
inline constexpr std::string_view NEXT_DICTATION_SUFFIX = "-next";

struct IdleConnection {
  PreparedConnection connection;
  std::chrono::steady_clock::time_point started;  // when its opening began
};

// Create it with std::make_shared: each open_session starts the pre-connection for the next
// utterance, which holds the wrapper until it is done.
class WarmRealtime final : public RealtimeService, public std::enable_shared_from_this<WarmRealtime> {
 public:
  // `runtime` runs the pre-connections.
  WarmRealtime(SharedRealtimeService inner, vesk_runtime::Handle runtime,
               std::chrono::nanoseconds max_idle = WARM_MAX_IDLE,
               std::shared_ptr<const vesk::Clock> clock = vesk::system_clock());

  std::string name() const override { return inner_->name(); }

  // Uses the pre-opened connection when it is younger than max_idle and, at one look without
  // waiting, still open (nothing arrived, or only a ping or pong); otherwise releases it and opens
  // a connection the normal way. Either way it starts the pre-connection for the next utterance.
  boost::asio::awaitable<std::expected<SpeechSession, SpeechError>> open_session(
      UtteranceContext context, std::chrono::nanoseconds connect_limit) override;

  // Keeps `connection` as the idle one, releasing any connection already kept.
  void store_idle(IdleConnection connection);
  bool has_idle() const;
  // Waits from a plain thread for the pre-connection started last to end (at once when none was
  // started), so that a caller can tell "nothing kept" from "not kept yet".
  void wait_for_preconnect();

  const SharedRealtimeService& inner() const { return inner_; }
  const vesk::Clock& clock() const { return *clock_; }

 private:
  // The pre-connection for the next utterance, on the runtime, without waiting for it.
  void start_preconnect(const UtteranceContext& context, std::chrono::nanoseconds connect_limit);

  SharedRealtimeService inner_;
  vesk_runtime::Handle runtime_;
  std::shared_ptr<const vesk::Clock> clock_;
  std::chrono::nanoseconds max_idle_;
  mutable std::mutex idle_mutex_;
  std::optional<IdleConnection> idle_;
  std::shared_ptr<vesk_runtime::JoinHandle<void>> last_preconnect_;  // under idle_mutex_
};

// Opens a connection for the next utterance and keeps it in `warm`; a failure leaves no trace.
boost::asio::awaitable<void> preconnect_next(UtteranceContext context, std::chrono::nanoseconds connect_limit,
                                             std::shared_ptr<WarmRealtime> warm);

}  // namespace murmel
