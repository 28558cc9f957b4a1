#pragma once
// The realtime transcription client: one WebSocket connection per utterance, opened with an HTTP
// upgrade, started with "session.start", fed with binary audio frames, and owned for the life of
// the session by a task of the engine runtime that turns commands into frames and service
// messages into events.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/speech/service.h"
#include "core/speech/session_start.h"
#include "core/speech/token_cell.h"
#include "framework/runtime/runtime.h"
#include "framework/websocket/ws_client.h"

namespace murmel {

class RealtimeClient final : public RealtimeService {
 public:
  // `runtime` runs the session tasks (the runtime of the calling task when it is gone).
  RealtimeClient(std::string url, std::string model, SharedTokenCell token_cell, vesk_websocket::WsClient ws,
                 vesk_runtime::Handle runtime);

  std::string name() const override { return "orbent"; }
  boost::asio::awaitable<std::expected<SpeechSession, SpeechError>> open_session(
      UtteranceContext context, std::chrono::nanoseconds connect_limit) override;
  // Never prepares nothing: a connection or an error.
  boost::asio::awaitable<std::expected<std::optional<PreparedConnection>, SpeechError>> preconnect(
      UtteranceContext context, std::chrono::nanoseconds connect_limit) override;
  boost::asio::awaitable<std::expected<SpeechSession, SpeechError>> open_on_connection(
      PreparedConnection connection, UtteranceContext context) override;

  const std::string& url() const { return url_; }
  const std::string& model() const { return model_; }
  const SharedTokenCell& token_cell() const { return token_cell_; }

 private:
  std::string url_;
  std::string model_;
  SharedTokenCell token_cell_;
  vesk_websocket::WsClient ws_;
  vesk_runtime::Handle runtime_;
};

// The upgrade request: the realtime URL with `authorization`, `sec-websocket-protocol` and, when
// the context names the utterance, `x-murmel-dictation`, in that order.
vesk_websocket::ConnectRequest realtime_request(const RealtimeClient& client, const UtteranceContext& context);

// Opens the connection within `limit`; failures become the session's errors.
boost::asio::awaitable<std::expected<vesk_websocket::WsConnection, SpeechError>> ws_connect_request(
    const vesk_websocket::WsClient& ws, vesk_websocket::ConnectRequest request, std::chrono::nanoseconds limit);

// What the session task needs besides its connection and channels.
struct SessionTaskSettings {
  std::vector<std::string> vocabulary_terms;  // the context's, for screening final texts
  std::string context_text;                   // of the session.start sent
  // Every frame and the closing handshake must be done within this; a send that runs out fails
  // the session like any other sending failure.
  std::chrono::nanoseconds send_limit{0};
};

// Sends session.start within the send limit (a failure is `Connect` and drops the connection),
// then spawns the session task on `runtime` and returns the session's handle. On a connection
// opened in advance (`kept`), meeting the connection's end while session.start goes out is a
// `Connect` failure "connection ended" too, so that the caller can open a fresh one.
boost::asio::awaitable<std::expected<SpeechSession, SpeechError>> start_session_task(
    vesk_websocket::WsConnection connection, SessionStart start, SessionTaskSettings settings,
    std::optional<std::string> dictation_header, vesk_runtime::Handle runtime, bool kept = false);

// The session task: runs until the engine closes the session, the connection ends or fails, or the
// engine stops taking events.
boost::asio::awaitable<void> ws_session_task(std::shared_ptr<vesk_websocket::WsConnection> connection,
                                             vesk::Receiver<SessionCommand> commands,
                                             vesk::Sender<SessionEvent> events, SessionTaskSettings settings);

}  // namespace murmel
