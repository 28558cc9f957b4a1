#pragma once
// Streaming speech: the interface of a realtime service, the handle of one open session, and what
// flows between the engine and the session task over the session's two bounded channels.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/dictation/speech_error.h"
#include "core/speech/context.h"
#include "framework/base/channel.h"
#include "framework/runtime/runtime.h"
#include "framework/websocket/ws_connection.h"

namespace murmel {

// Both channels of a session hold at most this many entries.
inline constexpr std::size_t SESSION_CHANNEL_CAPACITY = 128;

// From the engine to the session task.
struct SessionCommand {
  struct Audio {
    std::vector<std::int16_t> samples;
    bool operator==(const Audio&) const = default;
  };
  struct Finalize {
    bool operator==(const Finalize&) const = default;
  };
  struct Close {
    bool operator==(const Close&) const = default;
  };
  std::variant<Audio, Finalize, Close> kind;
  bool operator==(const SessionCommand&) const = default;
};

// Text from the service.
struct TranscriptEvent {
  struct Partial {
    std::string text;
    bool operator==(const Partial&) const = default;
  };
  struct Final {
    std::string text;
    bool operator==(const Final&) const = default;
  };
  std::variant<Partial, Final> kind;
  bool operator==(const TranscriptEvent&) const = default;
};

// What the session task delivers: a transcript event or an error of the session.
using SessionEvent = std::variant<TranscriptEvent, SpeechError>;

// An upgraded connection on which nothing has been sent yet.
struct PreparedConnection {
  vesk_websocket::WsConnection connection;
  // The dictation header of the context the connection was opened for.
  std::optional<std::string> dictation_header;
  // The time limit of every send and of the closing handshake of the session that uses it: the
  // connect limit the connection was opened with.
  std::chrono::nanoseconds send_limit{0};
};

// The outcome of finish(): the final text or the session's first error, and the latest partial
// text seen while waiting (empty when none).
struct FinishResult {
  std::expected<std::string, SpeechError> text;
  std::string partial;
};

// A non-waiting send found the command channel full: the samples come back to the caller.
struct AudioBackpressure {
  std::vector<std::int16_t> samples;
};
using TrySendAudioError = std::variant<AudioBackpressure, SpeechError>;

// The handle of one open realtime session. One holder at a time; dropping it releases both channel
// ends, which ends the session task (with "session.close" when the task notices the closed command
// channel first).
class SpeechSession {
 public:
  // `runtime` runs the background task of close(); without a live one, close() only queues Close.
  SpeechSession(vesk::Sender<SessionCommand> commands, vesk::Receiver<SessionEvent> events,
                std::optional<std::string> dictation_header, vesk_runtime::Handle runtime = {});
  SpeechSession(SpeechSession&&) noexcept = default;
  SpeechSession& operator=(SpeechSession&&) noexcept = default;
  SpeechSession(const SpeechSession&) = delete;
  SpeechSession& operator=(const SpeechSession&) = delete;
  ~SpeechSession() = default;

  const std::optional<std::string>& dictation_header() const { return dictation_header_; }
  const std::optional<SpeechError>& first_error() const { return first_error_; }
  // Keeps `error` unless an error is already kept.
  void record_error(SpeechError error);

  // One Audio command, waiting for room. The first error when there is one (nothing is sent
  // then); a closed channel records and returns `Closed` "transport stopped".
  boost::asio::awaitable<std::expected<void, SpeechError>> send_audio(std::vector<std::int16_t> samples);

  // The same, taking every event that arrives while it waits for room into `arrived`, for callers
  // that read no events until later: the session task waits to deliver an event and takes no
  // commands meanwhile, so with both channels full each would wait for the other.
  boost::asio::awaitable<std::expected<void, SpeechError>> send_audio_taking_events(std::vector<std::int16_t> samples,
                                                                                 std::vector<SessionEvent>& arrived);

  // The same without waiting, for callers that must not block: a full channel hands the samples
  // back as AudioBackpressure and records nothing.
  std::expected<void, TrySendAudioError> try_send_audio(std::vector<std::int16_t> samples);

  // Queues Finalize or Close without waiting, for callers that must not block. Full: nothing is
  // queued and nothing recorded; a closed channel records and gives `Closed` "transport stopped".
  enum class CommandHandOver { Sent, Full, Closed };
  CommandHandOver try_send_command(SessionCommand command);
  // The same, waiting for room (cancellable): Sent or Closed.
  boost::asio::awaitable<CommandHandOver> send_command(SessionCommand command);

  // Sends Finalize and waits, at most `limit` from then, for the final text. Partial texts are
  // remembered; an error event, the end of the events or the limit end the wait with the first
  // error of the session. Waiting for room to send Finalize is bounded by `limit` too.
  boost::asio::awaitable<FinishResult> finish(std::chrono::nanoseconds limit);

  // Hands the session to a background task that queues Close (waiting for room) and then drops
  // it. The caller does not wait.
  static void close(SpeechSession session);

  // The events as they arrive, for callers that poll without waiting.
  vesk::Receiver<SessionEvent>& events() { return events_; }

 private:
  std::expected<void, SpeechError> transport_stopped();
  static boost::asio::awaitable<void> close_in_background(SpeechSession session);

  vesk::Sender<SessionCommand> commands_;
  vesk::Receiver<SessionEvent> events_;
  std::optional<std::string> dictation_header_;
  std::optional<SpeechError> first_error_;
  vesk_runtime::Handle runtime_;
};

// A pair of session channels, both of SESSION_CHANNEL_CAPACITY.
struct SessionChannels {
  vesk::Sender<SessionCommand> commands_tx;
  vesk::Receiver<SessionCommand> commands_rx;
  vesk::Sender<SessionEvent> events_tx;
  vesk::Receiver<SessionEvent> events_rx;
};
SessionChannels make_session_channels();

// The "Closed" error of a session whose task has ended while the engine still wanted it.
SpeechError transport_stopped_error();

// A streaming speech service.
class RealtimeService {
 public:
  virtual ~RealtimeService() = default;

  // The service's short name.
  virtual std::string name() const = 0;

  // Opens a session for `context`; the connection must be up within `connect_limit`.
  virtual boost::asio::awaitable<std::expected<SpeechSession, SpeechError>> open_session(
      UtteranceContext context, std::chrono::nanoseconds connect_limit) = 0;

  // Opens a connection ahead of its session. Services that cannot do that prepare nothing.
  virtual boost::asio::awaitable<std::expected<std::optional<PreparedConnection>, SpeechError>> preconnect(
      UtteranceContext context, std::chrono::nanoseconds connect_limit);

  // Starts a session on a connection from preconnect. Services that cannot do that release the
  // connection and fail with `Unexpected` "no idle connection support".
  virtual boost::asio::awaitable<std::expected<SpeechSession, SpeechError>> open_on_connection(
      PreparedConnection connection, UtteranceContext context);
};

using SharedRealtimeService = std::shared_ptr<RealtimeService>;

}  // namespace murmel
