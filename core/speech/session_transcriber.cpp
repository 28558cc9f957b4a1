#include "core/speech/session_transcriber.h"

#include <algorithm>
#include <vector>

#include "framework/runtime/deadline.h"

namespace murmel {
namespace {

boost::asio::awaitable<std::expected<std::string, SpeechError>> run_session(
    RealtimeService& service, std::span<const std::int16_t> samples, UtteranceContext context,
    std::chrono::nanoseconds connect_limit, std::chrono::nanoseconds budget) {
  auto opened = co_await service.open_session(std::move(context), connect_limit);
  if (!opened) co_return std::unexpected(std::move(opened.error()));
  SpeechSession session = std::move(*opened);
  for (std::size_t start = 0; start < samples.size(); start += SESSION_TRANSCRIBER_PIECE) {
    const std::size_t n = std::min(SESSION_TRANSCRIBER_PIECE, samples.size() - start);
    std::vector<std::int16_t> piece(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                    samples.begin() + static_cast<std::ptrdiff_t>(start + n));
    auto sent = co_await session.send_audio(std::move(piece));
    if (!sent) co_return std::unexpected(std::move(sent.error()));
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
  auto run = run_session(*service, samples, std::move(context), connect_limit_, budget);
  auto done = co_await vesk_runtime::with_timeout(budget, std::move(run));
  if (!done) co_return std::unexpected(SpeechError{SpeechError::Timeout{budget}});
  co_return std::move(*done);
}

}  // namespace murmel
