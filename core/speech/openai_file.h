#pragma once
// The file transcription service ("openai-file"): the recording as FLAC in a multipart upload to
// "/v1/audio/transcriptions", and an occasional warm-up GET of "/v1/models".
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"
#include "core/speech/file_transcriber.h"
#include "core/speech/speech_build.h"
#include "core/speech/token_cell.h"
#include "framework/base/clock.h"
#include "framework/net/http_client.h"
#include "framework/runtime/runtime.h"

namespace murmel {

// Warm-ups go out at most this often.
inline constexpr std::chrono::seconds FILE_WARM_INTERVAL{45};
// The prompt of a file transcription holds at most this many characters.
inline constexpr std::size_t FILE_PROMPT_LIMIT = 1000;
// The most a successful answer may hold. A transcript takes well under 200 bytes for each second
// of speech, even with every character written as a JSON escape, so hours of dictation fit; past
// this the answer is not read any further.
inline constexpr std::size_t FILE_ANSWER_LIMIT = 4 << 20;

// The error of a successful answer longer than FILE_ANSWER_LIMIT: Unexpected "answer larger than
// 4 MiB".
SpeechError oversized_file_answer();

// The provider's HTTP client: connect within 3 s, whole request within 60 s, idle pooled
// connections kept 90 s, TCP keep-alive after 30 s idle, HTTP/2 pings every 30 s.
vesk_net::HttpClientOptions file_transcription_client_options();

// Models that take a list of languages and keywords: "gpt-transcribe" and "gpt-live-transcribe",
// with or without a leading "openai/".
bool is_language_list_model(std::string_view model);

// The form of one upload, in order: file, model, languages[] or language, keywords[], prompt.
// `prompt` receives the prompt part's value (empty when none was sent).
vesk_net::Multipart transcription_form(const std::vector<std::uint8_t>& flac, const std::string& model,
                                       const UtteranceContext& context, std::string& prompt);

// The transcript or error for a reply that arrived whole.
std::expected<std::string, SpeechError> read_transcription_reply(unsigned status, std::string_view body,
                                                                 const UtteranceContext& context,
                                                                 std::string_view prompt);

class OpenAiFileTranscriber final : public FileTranscriber {
 public:
  OpenAiFileTranscriber(std::string model, std::string base_url, std::shared_ptr<vesk_net::HttpClient> client,
                        SharedTokenCell token, vesk_runtime::Handle runtime,
                        std::shared_ptr<const vesk::Clock> clock = vesk::system_clock());

  std::string name() const override { return "openai-file"; }
  void warm() override;
  boost::asio::awaitable<std::expected<std::string, SpeechError>> transcribe(
      std::span<const std::int16_t> samples, UtteranceContext context, std::chrono::nanoseconds budget) override;

  const std::string& model() const { return model_; }
  const std::string& base_url() const { return base_url_; }
  const std::shared_ptr<vesk_net::HttpClient>& client() const { return client_; }

 private:
  std::string model_;
  std::string base_url_;
  std::shared_ptr<vesk_net::HttpClient> client_;
  SharedTokenCell token_;
  vesk_runtime::Handle runtime_;
  std::shared_ptr<const vesk::Clock> clock_;
  // Seconds since the Unix epoch of the last warm-up; two concurrent warm-ups may both send.
  std::atomic<std::uint64_t> last_warm_secs_{0};
};

// The file branch of building a file transcriber: a file choice (murmel_file or orbent_file)
// becomes an OpenAiFileTranscriber with its own HTTP client (base URL without trailing "/"), behind
// a SilenceGate. Fails with NotSignedIn without a token cell and with ClientFailed when the client
// cannot be made. Giving it a realtime choice is a programming error.
std::expected<SharedFileTranscriber, BuildFailure> build_openai_file_transcriber(
    const SpeechChoice& choice, const SpeechApiContext& api,
    vesk_net::HttpClientOptions client_options = file_transcription_client_options());

}  // namespace murmel
