#pragma once
// A finished recording transcribed through one realtime session.
#include <chrono>

#include "core/speech/file_transcriber.h"
#include "core/speech/service.h"

namespace murmel {

// The recording goes out in pieces of this many samples.
inline constexpr std::size_t SESSION_TRANSCRIBER_PIECE = 320;

class SessionTranscriber final : public FileTranscriber {
 public:
  SessionTranscriber(SharedRealtimeService service, std::chrono::nanoseconds connect_limit)
      : service_(std::move(service)), connect_limit_(connect_limit) {}

  std::string name() const override { return service_->name(); }
  void warm() override {}
  // Open, send the pieces, finish and close, all within `budget` (else `Timeout` of the budget).
  boost::asio::awaitable<std::expected<std::string, SpeechError>> transcribe(
      std::span<const std::int16_t> samples, UtteranceContext context, std::chrono::nanoseconds budget) override;

  const SharedRealtimeService& service() const { return service_; }
  std::chrono::nanoseconds connect_limit() const { return connect_limit_; }

 private:
  SharedRealtimeService service_;
  std::chrono::nanoseconds connect_limit_;
};

}  // namespace murmel
