#include "core/speech/ws.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/error_code.hpp>

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "core/speech/realtime_protocol.h"
#include "core/speech/service_headers.h"
#include "core/speech/tls_provider.h"
#include "framework/base/saturating.h"
#include "framework/runtime/channel_async.h"
#include "framework/runtime/deadline.h"

namespace murmel {
namespace {

namespace asio = boost::asio;
using vesk_websocket::WsConnection;
using vesk_websocket::WsError;
using vesk_websocket::WsErrorKind;
using SendResult = std::expected<void, WsError>;
using ReadResult = std::expected<vesk_websocket::Incoming, WsError>;
using SharedConnection = std::shared_ptr<WsConnection>;

std::string exception_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

enum class Frame { Text, Binary, Close };

asio::awaitable<SendResult> frame_op(SharedConnection connection, Frame frame, std::string data) {
  switch (frame) {
    case Frame::Text: co_return co_await connection->send_text(std::move(data));
    case Frame::Binary: co_return co_await connection->send_binary(std::move(data));
    case Frame::Close: break;
  }
  const std::uint16_t normal = 1000;
  co_return co_await connection->close(normal, std::move(data));
}

struct PendingSend {
  std::mutex mutex;
  std::optional<SendResult> result;
  vesk_runtime::Notify done;
};

asio::awaitable<void> wait_for(std::shared_ptr<PendingSend> pending) {
  for (;;) {
    {
      std::lock_guard lock(pending->mutex);
      if (pending->result) break;
    }
    co_await pending->done.wait();
  }
}

// Sends one frame (or closes) within `limit`, by a timer of our own: neither the client's writes
// nor its closing handshake are bounded by themselves. The operation runs on as a detached task
// when the limit passes; it fails once the connection is dropped. Nothing: the limit ran out.
asio::awaitable<std::optional<SendResult>> within(SharedConnection connection, Frame frame, std::string data,
                                                  std::chrono::nanoseconds limit) {
  auto pending = std::make_shared<PendingSend>();
  auto executor = co_await asio::this_coro::executor;
  asio::co_spawn(executor, frame_op(std::move(connection), frame, std::move(data)),
                 [pending](std::exception_ptr error, SendResult result) {
                   {
                     std::lock_guard lock(pending->mutex);
                     if (error) result = std::unexpected(WsError{WsErrorKind::Send, exception_text(error), {}});
                     pending->result = std::move(result);
                   }
                   pending->done.notify();
                 });
  auto wait = wait_for(pending);
  auto waited = co_await vesk_runtime::with_timeout(limit, std::move(wait));
  if (!waited) co_return std::nullopt;
  std::lock_guard lock(pending->mutex);
  co_return std::move(*pending->result);
}

// The failure text of a send that did not succeed, or nothing when it did.
std::optional<std::string> send_failure(const std::optional<SendResult>& sent, std::chrono::nanoseconds limit) {
  if (!sent) return fmt::format("sending stalled for {}", compact_duration(limit));
  if (!*sent) return sent->error().message;
  return std::nullopt;
}

asio::awaitable<ReadResult> read_op(SharedConnection connection) { co_return co_await connection->read(); }

// The WebSocket client gives up an operation with this text when another one met the connection's
// end first: a write once its reader has seen the end of the stream or the peer's Close frame, a
// read once a write has failed. It is never a cause of its own.
bool is_cancellation(const WsError& error) {
  static const std::string text = boost::system::error_code(asio::error::operation_aborted).message();
  return error.message == text;
}

// The reading half of the session: one read of the connection kept across turns of the loop.
class SessionReader {
 public:
  SessionReader(SharedConnection connection, asio::any_io_executor executor)
      : connection_(std::move(connection)), executor_(std::move(executor)) {}

  vesk_runtime::PendingRead<ReadResult>& pending() { return read_; }

  // Starts the next read unless one is in flight or its result waits.
  void start() {
    read_.start_if_idle([this](auto done) {
      asio::co_spawn(executor_, read_op(connection_), [done](std::exception_ptr error, ReadResult result) mutable {
        if (error) result = std::unexpected(WsError{WsErrorKind::Read, exception_text(error), {}});
        done(std::move(result));
      });
    });
  }

  // The started read's result, or nothing when `deadline` passed first.
  asio::awaitable<std::optional<ReadResult>> next_until(std::chrono::steady_clock::time_point deadline) {
    start();
    if (!read_.ready()) {
      auto wait = until_ready(read_);
      auto waited = co_await vesk_runtime::with_deadline(deadline, std::move(wait));
      if (!waited) co_return std::nullopt;
    }
    co_return read_.take();
  }

 private:
  static asio::awaitable<void> until_ready(vesk_runtime::PendingRead<ReadResult>& read) {
    while (!read.ready()) co_await read.notifier().wait();
  }

  SharedConnection connection_;
  asio::any_io_executor executor_;
  vesk_runtime::PendingRead<ReadResult> read_;
};

// One read of the connection as the engine sees it; `last` when the connection is over.
struct Received {
  std::optional<SessionEvent> event;
  bool last = false;
};

// Drops the connection at once (without a Close frame) when the task ends in any way, also while
// operations of its own still hold it.
struct ConnectionRelease {
  SharedConnection connection;
  ~ConnectionRelease() { *connection = WsConnection(); }
};

// Delivers one event, waiting for room; false when the engine no longer takes events.
asio::awaitable<bool> deliver(vesk::Sender<SessionEvent>& events, SessionEvent event) {
  co_return co_await vesk_runtime::send(events, std::move(event));
}

SpeechError closed(std::string text) { return SpeechError{SpeechError::Closed{std::move(text)}}; }

Received received(const ReadResult& result, const SessionTaskSettings& settings) {
  if (!result) {
    // A read the client cut short has no cause to tell: the connection is simply over.
    if (is_cancellation(result.error())) return {closed("connection ended"), true};
    return {closed(result.error().message), true};
  }
  if (auto* text = std::get_if<vesk_websocket::TextMessage>(&*result)) {
    return {parse_service_message(text->text, settings.vocabulary_terms, settings.context_text), false};
  }
  if (std::holds_alternative<vesk_websocket::BinaryMessage>(*result)) {
    return {SpeechError{SpeechError::Unexpected{"unexpected binary frame"}}, false};
  }
  if (auto* close = std::get_if<vesk_websocket::CloseMessage>(&*result)) {
    return {closed(close_reason_text(close->reason)), true};
  }
  if (std::holds_alternative<vesk_websocket::EndOfStream>(*result)) return {closed("connection ended"), true};
  return {};  // Ping and Pong: the client answers pings itself.
}

// Ends the session after a send failed. A failed send is mostly only the echo of the connection's
// end: the client gives up a write once its reader has met the end, and which of the two the task
// happens to look at first is chance. So the reading side has the last word. What arrived before
// the end still goes to the engine, in order, and the end itself (Close frame, end of the stream,
// read failure) is the session's error. The send's own failure is the error only when the reader
// meets no end within the send limit, or when its read was cut short by that failed write. A
// cancellation is never the error: with nothing else to go on, the connection simply ended.
asio::awaitable<void> end_after_send_failure(SessionReader& reader, vesk::Sender<SessionEvent>& events,
                                             const SessionTaskSettings& settings, const WsError& failure) {
  const auto deadline = vesk::add_saturating(std::chrono::steady_clock::now(), settings.send_limit);
  for (;;) {
    std::optional<ReadResult> result = co_await reader.next_until(deadline);
    if (!result || (!*result && is_cancellation(result->error()))) break;
    Received got = received(*result, settings);
    if (got.event) {
      const bool delivered = co_await deliver(events, std::move(*got.event));
      if (!delivered) co_return;
    }
    if (got.last) co_return;
  }
  SessionEvent failed = closed(is_cancellation(failure) ? std::string("connection ended") : failure.message);
  (void)co_await deliver(events, std::move(failed));
}

// The session task; `failed_start` is the failure of a session.start that the client cancelled
// because the connection was already ending, which the task then reports as the connection's end.
asio::awaitable<void> run_session(SharedConnection connection, vesk::Receiver<SessionCommand> commands,
                                  vesk::Sender<SessionEvent> events, SessionTaskSettings settings,
                                  std::optional<WsError> failed_start) {
  ConnectionRelease release{connection};
  const auto limit = settings.send_limit;
  SessionReader reader(connection, co_await asio::this_coro::executor);
  if (failed_start) {
    co_await end_after_send_failure(reader, events, settings, *failed_start);
    co_return;
  }
  for (;;) {
    reader.start();
    auto got = co_await vesk_runtime::recv_or_read(commands, reader.pending());

    if (got.index() == 0) {
      std::optional<SessionCommand> command = std::move(std::get<0>(got));
      Frame frame = Frame::Text;
      std::string data;
      bool closing = false;
      if (!command || std::holds_alternative<SessionCommand::Close>(command->kind)) {
        closing = true;
        data = SESSION_CLOSE_MESSAGE;
      } else if (auto* audio = std::get_if<SessionCommand::Audio>(&command->kind)) {
        frame = Frame::Binary;
        data = audio_frame(audio->samples);
      } else {
        data = FINALIZE_MESSAGE;
      }
      std::optional<SendResult> sent = co_await within(connection, frame, std::move(data), limit);
      if (!sent) {
        // The writer is stuck, not ended: the stall is the cause.
        SessionEvent failed = closed(*send_failure(sent, limit));
        (void)co_await deliver(events, std::move(failed));
        co_return;
      }
      if (!*sent) {
        co_await end_after_send_failure(reader, events, settings, sent->error());
        co_return;
      }
      if (closing) {
        // A peer that never answers the Close frame only costs the time limit.
        std::string no_reason;
        (void)co_await within(connection, Frame::Close, std::move(no_reason), limit);
        co_return;
      }
      continue;
    }

    Received received_now = received(std::get<1>(got), settings);
    if (received_now.event) {
      const bool delivered = co_await deliver(events, std::move(*received_now.event));
      if (!delivered) co_return;
    }
    if (received_now.last) co_return;
  }
}

vesk_runtime::Handle usable(vesk_runtime::Handle runtime) {
  if (runtime.alive()) return runtime;
  if (auto current = vesk_runtime::Handle::current()) return *current;
  return runtime;
}

}  // namespace

RealtimeClient::RealtimeClient(std::string url, std::string model, SharedTokenCell token_cell,
                               vesk_websocket::WsClient ws, vesk_runtime::Handle runtime)
    : url_(std::move(url)),
      model_(std::move(model)),
      token_cell_(std::move(token_cell)),
      ws_(std::move(ws)),
      runtime_(std::move(runtime)) {}

vesk_websocket::ConnectRequest realtime_request(const RealtimeClient& client, const UtteranceContext& context) {
  vesk_websocket::ConnectRequest request;
  request.url = client.url();
  std::vector<ServiceHeader> headers = service_headers(*client.token_cell(), context.dictation_header);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    request.headers.push_back({std::move(headers[i].name), std::move(headers[i].value)});
    if (i == 0) request.headers.push_back({"sec-websocket-protocol", std::string(REALTIME_SUBPROTOCOL)});
  }
  return request;
}

asio::awaitable<std::expected<WsConnection, SpeechError>> ws_connect_request(const vesk_websocket::WsClient& ws,
                                                                            vesk_websocket::ConnectRequest request,
                                                                            std::chrono::nanoseconds limit) {
  install_tls_provider();
  auto connected = co_await ws.connect(std::move(request), limit);
  if (!connected) co_return std::unexpected(connect_failure(connected.error(), limit));
  co_return std::move(*connected);
}

// `kept`: the connection was opened in advance. There an end met while session.start goes out
// fails the open, so that the caller opens a fresh connection instead of a session that can only
// report "connection ended": the server may have closed the idle connection just before it was
// taken, before the client had read its Close.
asio::awaitable<std::expected<SpeechSession, SpeechError>> start_session_task(
    WsConnection connection, SessionStart start, SessionTaskSettings settings,
    std::optional<std::string> dictation_header, vesk_runtime::Handle runtime, bool kept) {
  auto shared = std::make_shared<WsConnection>(std::move(connection));
  std::string text = session_start_text(start);
  auto sent = co_await within(shared, Frame::Text, std::move(text), settings.send_limit);
  std::optional<WsError> cancelled;
  if (kept && sent && !*sent && is_cancellation(sent->error())) {
    *shared = WsConnection();
    co_return std::unexpected(SpeechError{SpeechError::Connect{"connection ended"}});
  }
  if (sent && !*sent && is_cancellation(sent->error())) {
    // The reader met the connection's end while session.start went out, maybe after the service
    // had read it. Whether it had cannot be told, so the session opens and reports that end.
    cancelled = sent->error();
  } else if (auto failure = send_failure(sent, settings.send_limit)) {
    *shared = WsConnection();
    co_return std::unexpected(SpeechError{SpeechError::Connect{std::move(*failure)}});
  }
  settings.context_text = std::move(start.context_text);
  SessionChannels channels = make_session_channels();
  runtime = usable(std::move(runtime));
  runtime
      .spawn(run_session(std::move(shared), std::move(channels.commands_rx), std::move(channels.events_tx),
                         std::move(settings), std::move(cancelled)))
      .detach();
  co_return SpeechSession(std::move(channels.commands_tx), std::move(channels.events_rx),
                          std::move(dictation_header), runtime);
}

asio::awaitable<void> ws_session_task(SharedConnection connection, vesk::Receiver<SessionCommand> commands,
                                      vesk::Sender<SessionEvent> events, SessionTaskSettings settings) {
  std::optional<WsError> no_failure;
  auto session = run_session(std::move(connection), std::move(commands), std::move(events), std::move(settings),
                             std::move(no_failure));
  co_await std::move(session);
}

asio::awaitable<std::expected<SpeechSession, SpeechError>> RealtimeClient::open_session(
    UtteranceContext context, std::chrono::nanoseconds connect_limit) {
  vesk_websocket::ConnectRequest request = realtime_request(*this, context);
  SessionStart start = build_session_start(model_, context);
  auto connected = co_await ws_connect_request(ws_, std::move(request), connect_limit);
  if (!connected) co_return std::unexpected(std::move(connected.error()));
  SessionTaskSettings settings{std::move(context.vocabulary_terms), {}, connect_limit};
  const bool kept = false;
  co_return co_await start_session_task(std::move(*connected), std::move(start), std::move(settings),
                                        std::move(context.dictation_header), runtime_, kept);
}

asio::awaitable<std::expected<std::optional<PreparedConnection>, SpeechError>> RealtimeClient::preconnect(
    UtteranceContext context, std::chrono::nanoseconds connect_limit) {
  vesk_websocket::ConnectRequest request = realtime_request(*this, context);
  auto connected = co_await ws_connect_request(ws_, std::move(request), connect_limit);
  if (!connected) co_return std::unexpected(std::move(connected.error()));
  co_return std::optional<PreparedConnection>(
      PreparedConnection{std::move(*connected), std::move(context.dictation_header), connect_limit});
}

asio::awaitable<std::expected<SpeechSession, SpeechError>> RealtimeClient::open_on_connection(
    PreparedConnection connection, UtteranceContext context) {
  SessionStart start = build_session_start(model_, context);
  SessionTaskSettings settings{std::move(context.vocabulary_terms), {}, connection.send_limit};
  const bool kept = true;
  co_return co_await start_session_task(std::move(connection.connection), std::move(start), std::move(settings),
                                        std::move(connection.dictation_header), runtime_, kept);
}

}  // namespace murmel
