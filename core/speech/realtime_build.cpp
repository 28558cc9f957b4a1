/*
 * Builds the transcribers that a speech choice calls for. A realtime choice yields a websocket
 * client, which can be used directly or wrapped in a session transcriber for finished recordings;
 * any other choice goes to the file upload builder. Failures come back as a BuildFailure before
 * anything is connected to the caller's objects.
 */
#include "core/speech/speech_build.h"

#include "core/speech/file_transcriber.h"
#include "core/speech/ws.h"

#include "core/speech/endpoint.h"
#include "core/speech/openai_file.h"
#include "core/speech/session_transcriber.h"
#include "core/speech/tls_provider.h"

namespace murmel {

std::string realtime_url(std::string_view base_url) {
  std::string url;
  if (base_url.starts_with("https://")) {
    url = "wss://" + std::string(base_url.substr(8));
  } else if (base_url.starts_with("http://")) {
    url = "ws://" + std::string(base_url.substr(7));
  } else {
    url = std::string(base_url);
  }
  return url + std::string(REALTIME_TRANSCRIPTION_PATH);
}

std::expected<std::shared_ptr<RealtimeClient>, BuildFailure> build_realtime_client(
    const SpeechChoice& choice, const SpeechApiContext& api, vesk_websocket::ClientOptions ws_options) {
  const SpeechService service = effective_service(choice.service);
  // The service is checked before the token, so a file choice is reported as NotRealtime even when
  // nobody is signed in.
  if (service != SpeechService::Murmel) return std::unexpected(BuildFailure{BuildFailure::NotRealtime{service}});
  if (!api.token_cell) return std::unexpected(BuildFailure{BuildFailure::NotSignedIn{service}});
  install_tls_provider();
  auto ws = vesk_websocket::WsClient::create(std::move(ws_options));
  if (!ws) return std::unexpected(BuildFailure{BuildFailure::ClientFailed{ws.error()}});
  return std::make_shared<RealtimeClient>(realtime_url(api.base_url), choice.model, api.token_cell, std::move(*ws),
                                          api.runtime);
}

std::expected<SharedFileTranscriber, BuildFailure> build_file_transcriber(const SpeechChoice& choice,
                                                                          const SpeechApiContext& api,
                                                                          std::chrono::nanoseconds connect_limit,
                                                                          vesk_websocket::ClientOptions ws_options) {
  if (effective_service(choice.service) == SpeechService::Murmel) {
    auto client = build_realtime_client(choice, api, std::move(ws_options));
    if (!client) return std::unexpected(client.error());
    auto session = std::make_shared<SessionTranscriber>(std::move(*client), connect_limit);
    // The gate sits outside the session transcriber, so a recording without speech never reaches
    // it.
    return std::make_shared<SilenceGate>(std::move(session));
  }
  // The connect limit and websocket options have no part in this branch; the HTTP client takes its
  // default options.
  return build_openai_file_transcriber(choice, api);
}

}  // namespace murmel
