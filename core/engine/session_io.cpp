/*
 * Translates a realtime session's channel results into plain values for the caller: a send becomes
 * one of three states, a poll one of five event kinds, and the rest passes straight through to the
 * session.
 */
#include "core/engine/session_io.h"

namespace murmel {

AudioHandOver try_send_audio(SpeechSession& session, std::vector<std::int16_t>& chunk) {
  auto sent = session.try_send_audio(std::move(chunk));
  if (sent) return AudioHandOver::Sent;
  // The send above took the samples; when the channel is full they come back inside the error and
  // must be restored here, or the caller would have nothing left to send again.
  if (auto* full = std::get_if<AudioBackpressure>(&sent.error())) {
    chunk = std::move(full->samples);
    return AudioHandOver::Full;
  }
  return AudioHandOver::Closed;  // the session has recorded why
}

PolledEvent poll_session_event(SpeechSession& session) {
  auto got = session.events().try_recv();
  // Closed is the one receive error that ends the stream; otherwise there is just no event yet.
  if (!got) return got.error() == vesk::RecvError::Closed ? PolledEvent{StreamEnded{}} : PolledEvent{NoEvent{}};
  if (auto* error = std::get_if<SpeechError>(&*got)) return PolledEvent{std::move(*error)};
  auto& event = std::get<TranscriptEvent>(*got);
  if (auto* partial = std::get_if<TranscriptEvent::Partial>(&event.kind)) {
    return PolledEvent{PartialText{std::move(partial->text)}};
  }
  return PolledEvent{FinalText{std::move(std::get<TranscriptEvent::Final>(event.kind).text)}};
}

bool session_has_error(const SpeechSession& session) { return session.first_error().has_value(); }

void record_session_error(SpeechSession& session, SpeechError error) { session.record_error(std::move(error)); }

std::optional<std::string> session_dictation_header(const SpeechSession& session) {
  return session.dictation_header();
}

void close_session(SpeechSession session) { SpeechSession::close(std::move(session)); }

}  // namespace murmel
