#pragma once
// What building a speech service needs from the account, how building can fail, and the builders.
#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "core/settings/settings.h"
#include "core/speech/token_cell.h"
#include "framework/runtime/runtime.h"
#include "framework/websocket/ws_client.h"

namespace murmel {

// The account/API context of the builders.
struct SpeechApiContext {
  std::string base_url;        // the service base URL
  SharedTokenCell token_cell;  // null when nobody is signed in
  vesk_runtime::Handle runtime;  // where background requests (warm-ups) run
};

struct BuildFailure {
  struct NotSignedIn {
    SpeechService service;
    bool operator==(const NotSignedIn&) const = default;
  };
  struct NotRealtime {
    SpeechService service;
    bool operator==(const NotRealtime&) const = default;
  };
  struct ClientFailed {
    std::string text;  // the HTTP client's own error text
    bool operator==(const ClientFailed&) const = default;
  };
  std::variant<NotSignedIn, NotRealtime, ClientFailed> kind;

  bool operator==(const BuildFailure&) const = default;
};

// orbent_relay is served as murmel, orbent_file as murmel_file; the model id stays as written.
SpeechService effective_service(SpeechService service);

class RealtimeClient;
class FileTranscriber;

// The realtime URL under a service base URL: "https://" becomes "wss://", "http://" becomes
// "ws://", any other beginning stays, then the realtime path is appended.
std::string realtime_url(std::string_view base_url);

// A realtime choice (murmel or orbent_relay) as a client (core/speech/ws.h); a file choice is
// refused (NotRealtime), and so is a context without a token cell (NotSignedIn). `ws_options` is
// what the WebSocket client trusts (the system's roots by default).
std::expected<std::shared_ptr<RealtimeClient>, BuildFailure> build_realtime_client(
    const SpeechChoice& choice, const SpeechApiContext& api, vesk_websocket::ClientOptions ws_options = {});

// Any choice as a transcriber of finished audio, always behind a SilenceGate: a realtime choice
// through a SessionTranscriber that opens its sessions within `connect_limit`, a file choice
// through the file transcription service.
std::expected<std::shared_ptr<FileTranscriber>, BuildFailure> build_file_transcriber(
    const SpeechChoice& choice, const SpeechApiContext& api, std::chrono::nanoseconds connect_limit,
    vesk_websocket::ClientOptions ws_options = {});

}  // namespace murmel
