#include "core/speech/session_transcriber.h"

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "framework/runtime/deadline.h"

namespace murmel {
namespace {

boost::asio::awaitable<std::expected<std::string, SpeechError>> transcribe_in_session(
    RealtimeService& service, std::span<const std::int16_t> samples, UtteranceContext context,
    std::chrono::nanoseconds connect_limit, std::chrono::nanoseconds budget) {
  auto opened = co_await service.open_session(std::move(context), connect_limit);
  if (!opened) co_return std::unexpected(std::move(opened.error()));
  SpeechSession session = std::move(*opened);
  // Events are read while the pieces go out: a service that answers with many partial texts
  // would otherwise fill the event channel and stall the session task, and with it the sending.
  std::vector<SessionEvent> arrived;
  std::optional<std::string> early_final;
  for (std::size_t start = 0; start < samples.size(); start += SESSION_TRANSCRIBER_PIECE) {
    const std::size_t n = std::min(SESSION_TRANSCRIBER_PIECE, samples.size() - start);
    std::vector<std::int16_t> piece(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                    samples.begin() + static_cast<std::ptrdiff_t>(start + n));
    auto sent = co_await session.send_audio_taking_events(std::move(piece), arrived);
    for (auto& event : arrived) {
      if (auto* error = std::get_if<SpeechError>(&event)) {
        // The session's first error, as finish() would give it.
        session.record_error(std::move(*error));
        SpeechError first = *session.first_error();
        SpeechSession::close(std::move(session));
        co_return std::unexpected(std::move(first));
      }
      auto& transcript = std::get<TranscriptEvent>(event);
      if (auto* final_text = std::get_if<TranscriptEvent::Final>(&transcript.kind)) {
        if (!early_final) early_final = std::move(final_text->text);
      }
    }
    arrived.clear();
    if (!sent) co_return std::unexpected(std::move(sent.error()));
  }
  if (early_final) {
    // The service gave its final text before the end of the audio: it is the answer, as it would
    // be the first final that finish() reads.
    SessionCommand finalize{SessionCommand::Finalize{}};
    (void)session.try_send_command(std::move(finalize));
    SpeechSession::close(std::move(session));
    co_return std::move(*early_final);
  }
  FinishResult finished = co_await session.finish(budget);
  SpeechSession::close(std::move(session));
  co_return std::move(finished.text);
}

}  // namespace

boost::asio::awaitable<std::expected<std::string, SpeechError>> SessionTranscriber::transcribe(
    std::span<const std::int16_t> samples, UtteranceContext context, std::chrono::nanoseconds budget) {
  // Holds the service for as long as the call runs; a session still open when the budget runs
  // out is dropped, which ends it.
  SharedRealtimeService service = service_;
  auto run = transcribe_in_session(*service, samples, std::move(context), connect_limit_, budget);
  auto done = co_await vesk_runtime::with_timeout(budget, std::move(run));
  if (!done) co_return std::unexpected(SpeechError{SpeechError::Timeout{budget}});
  co_return std::move(*done);
}

}  // namespace murmel
