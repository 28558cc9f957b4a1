/*
 * Uploads a recording as one HTTP request and turns the reply into a transcript or a speech error.
 * A transcription encodes the samples, builds the form together with its prompt, sends it under
 * the caller's time budget and hands status and body to the reply reader, which screens the text
 * against that same prompt. A separate, rate-limited GET keeps a connection pooled between
 * uploads. The builder at the end checks the sign-in, creates the HTTP client and puts the silence
 * gate in front.
 */
#include "core/speech/openai_file.h"

#include <utility>

#include "core/flac/encode_flac.h"
#include "core/speech/endpoint.h"
#include "core/speech/final_text.h"
#include "core/speech/service_error.h"
#include "core/speech/service_headers.h"
#include "core/speech/tls_provider.h"
#include "framework/base/white_space.h"
#include "framework/base/fatal.h"
#include "framework/base/utf8.h"
#include "framework/json/parse.h"
#include "framework/runtime/compute.h"
#include "framework/runtime/deadline.h"

namespace murmel {
namespace {

constexpr std::size_t kHttpBodyChars = 300;

std::vector<vesk_net::Header> request_headers(const TokenCell& token, const std::optional<std::string>& dictation) {
  std::vector<vesk_net::Header> out;
  for (ServiceHeader& h : service_headers(token, dictation)) out.push_back({std::move(h.name), std::move(h.value)});
  return out;
}

// How far the exchange got decides the kind: no response yet is Connect, a failing body Closed.
SpeechError exchange_failure(const vesk_net::HttpError& error) {
  if (error.kind == vesk_net::HttpErrorKind::Body) return {SpeechError::Closed{error.message}};
  return {SpeechError::Connect{error.message}};
}

struct WholeReply {
  unsigned status = 0;
  std::string body;
};

// An error reply's body is read only as far as it is used: the service's JSON error of a 403, 404
// or 429 (a real one is far smaller than this; a longer body is not one), else the first 300
// characters, which UTF-8 holds in at most 4 bytes each. A huge error body costs no more.
constexpr std::size_t kServiceErrorBodyBytes = 64 * 1024;

std::size_t error_body_limit(unsigned status) {
  if (status == 403 || status == 404 || status == 429) return kServiceErrorBodyBytes;
  // 300 characters at 4 bytes each make 1,200 bytes; read_transcription_reply later cuts the text
  // to the 300 characters themselves.
  return kHttpBodyChars * 4;
}

// Both arguments are taken by value, so the coroutine owns them while it is suspended. A non-2xx
// status is not an error here: it comes back as a WholeReply, and read_transcription_reply decides
// what it means.
boost::asio::awaitable<std::expected<WholeReply, SpeechError>> exchange(std::shared_ptr<vesk_net::HttpClient> client,
                                                                       vesk_net::HttpRequest request) {
  auto response = co_await client->send(std::move(request));
  if (!response) co_return std::unexpected(exchange_failure(response.error()));
  const unsigned status = response->status();
  if (status >= 200 && status <= 299) {
    // The rest of a longer answer is never read (the transfer ends with the response).
    auto answer = co_await response->read_within(FILE_ANSWER_LIMIT);
    if (!answer) co_return std::unexpected(exchange_failure(answer.error()));
    // The outer layer reports a failed transfer, the inner one an answer past the limit. They stay
    // apart because the second is an Unexpected error and not a connection problem.
    if (!*answer) co_return std::unexpected(oversized_file_answer());
    co_return WholeReply{status, std::move(**answer)};
  }
  auto body = co_await response->read_up_to(error_body_limit(status));
  if (!body) co_return std::unexpected(exchange_failure(body.error()));
  co_return WholeReply{status, std::move(*body)};
}

// Everything a transcription needs, copied out of the provider: the task may outlive it.
boost::asio::awaitable<std::expected<std::string, SpeechError>> run_transcription(
    std::shared_ptr<vesk_net::HttpClient> client, SharedTokenCell token, std::string model, std::string url,
    std::span<const std::int16_t> samples, UtteranceContext context, std::chrono::nanoseconds budget) {
  // Encoding a long recording takes milliseconds: on the compute pool, off the reactor.
  auto encode = [samples] { return encode_flac(samples); };
  // The lambda holds only a view of the samples, so the caller's buffer must stay valid across
  // this await. From here on the upload works from the FLAC bytes.
  const std::vector<std::uint8_t> flac = co_await vesk_runtime::run_compute(std::move(encode));
  std::string prompt;
  // Building the form also fills prompt, which must be kept until the reply is read: the echo
  // screen compares the transcript with exactly what was sent.
  vesk_net::HttpRequest request = vesk_net::HttpRequest::post_multipart(
      std::move(url), transcription_form(flac, model, context, prompt));
  request.headers = request_headers(*token, context.dictation_header);

  // The budget covers the response and its whole body, from here on.
  auto reply = co_await vesk_runtime::with_timeout(budget, exchange(std::move(client), std::move(request)));
  // Two layers again: an empty outer value means the budget ran out and reports that budget, while
  // the inner one carries the exchange's own error.
  if (!reply) co_return std::unexpected(SpeechError{SpeechError::Timeout{budget}});
  if (!*reply) co_return std::unexpected(std::move(reply->error()));
  co_return read_transcription_reply((*reply)->status, (*reply)->body, context, prompt);
}

boost::asio::awaitable<void> warm_request(std::shared_ptr<vesk_net::HttpClient> client, vesk_net::HttpRequest request) {
  // Whatever comes back is dropped.
  auto response = co_await client->send(std::move(request));
  if (!response) co_return;
  // Read to the end, so that the connection stays pooled, but keep none of it.
  for (;;) {
    auto chunk = co_await response->next_chunk();
    // Ends on a failed read as well as at the end of the body; neither is reported, since a
    // warm-up has nobody to tell.
    if (!chunk || !*chunk) break;
  }
}

std::uint64_t unix_seconds(const vesk::Clock& clock) {
  const auto since = clock.wall_now().time_since_epoch();
  // A wall clock set before 1970 counts as 0, because a negative count cast to unsigned would
  // become a huge number.
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

}  // namespace

SpeechError oversized_file_answer() { return {SpeechError::Unexpected{"answer larger than 4 MiB"}}; }

vesk_net::HttpClientOptions file_transcription_client_options() {
  vesk_net::HttpClientOptions options;
  options.connect_timeout = std::chrono::seconds(3);
  options.request_timeout = std::chrono::seconds(60);
  options.pool_idle_timeout = std::chrono::seconds(90);
  options.tcp_keepalive_idle = std::chrono::seconds(30);
  options.http2_keepalive_interval = std::chrono::seconds(30);
  return options;
}

bool is_language_list_model(std::string_view model) {
  // The prefix is 7 characters long and is removed once, so "openai/gpt-transcribe" is compared as
  // "gpt-transcribe". The comparison is exact: a name with anything added after it is not a list
  // model.
  if (model.starts_with("openai/")) model.remove_prefix(7);
  return model == "gpt-transcribe" || model == "gpt-live-transcribe";
}

vesk_net::Multipart transcription_form(const std::vector<std::uint8_t>& flac, const std::string& model,
                                       const UtteranceContext& context, std::string& prompt) {
  vesk_net::Multipart form;
  auto add = [&](std::string name, std::string value) { form.parts.push_back({std::move(name), std::move(value), {}, {}}); };
  // The recording is the one part with a file name and a content type; the parts made by add leave
  // both empty.
  form.parts.push_back({"file", std::string(flac.begin(), flac.end()), "audio.flac", "audio/flac"});
  add("model", model);

  const bool list_model = is_language_list_model(model);
  const std::vector<std::string> codes = service_hint_languages(context.languages, SpeechService::MurmelFile).languages;
  // A list model gets one languages[] part per code. Other models get a language part only for a
  // single two-character code: "de" alone is sent, while "de" with "en" sends no language at all.
  if (list_model) {
    for (const std::string& code : codes) add("languages[]", code);
  } else if (codes.size() == 1 && vesk::is_valid_utf8(codes[0]) && vesk::char_count(codes[0]) == 2) {
    add("language", codes[0]);
  }
  if (list_model) {
    for (const std::string& term : context.vocabulary_terms) {
      std::string cleaned = clean_term(term);
      // A term can be empty after cleaning; it is then left out instead of being sent as a blank
      // keyword.
      if (!cleaned.empty()) add("keywords[]", std::move(cleaned));
    }
  }
  // The flag is false for list models, which have already received the terms as keywords[]. The
  // assignment replaces whatever the caller's string held, so it is correct even when no prompt
  // part follows.
  prompt = context_prompt(context, !list_model, FILE_PROMPT_LIMIT);
  if (!prompt.empty()) add("prompt", prompt);
  return form;
}

std::expected<std::string, SpeechError> read_transcription_reply(unsigned status, std::string_view body,
                                                                 const UtteranceContext& context,
                                                                 std::string_view prompt) {
  const auto code = static_cast<std::uint16_t>(status);
  // Refusals with a known meaning are tried first, so that they keep their specific error. Any
  // other status outside 200 to 299 becomes a plain Http error, and only a 2xx body is parsed as a
  // transcript.
  if (auto refused = refused_request_error(code, body)) return std::unexpected(std::move(*refused));
  if (status < 200 || status > 299)
    return std::unexpected(SpeechError{SpeechError::Http{code, vesk::truncate_chars(vesk::utf8_lossy(body), kHttpBodyChars)}});
  auto document = vesk_json::parse_tree(body);
  if (!document) return std::unexpected(SpeechError{SpeechError::Unexpected{"invalid JSON: " + to_string(document.error())}});
  const vesk_json::JsonValue* text = document->is_object() ? document->find("text") : nullptr;
  // An empty string is a valid answer and yields an empty transcript; a missing "text" or one of
  // another type is an error. After this check the pointer from as_string can be dereferenced.
  if (text == nullptr || !text->is_string()) return std::unexpected(SpeechError{SpeechError::Unexpected{"response has no text"}});
  return screen_final_text(vesk::trim_white_space(*text->as_string()), context.vocabulary_terms, prompt);
}

OpenAiFileTranscriber::OpenAiFileTranscriber(std::string model, std::string base_url,
                                             std::shared_ptr<vesk_net::HttpClient> client, SharedTokenCell token,
                                             vesk_runtime::Handle runtime, std::shared_ptr<const vesk::Clock> clock)
    : model_(std::move(model)),
      base_url_(std::move(base_url)),
      client_(std::move(client)),
      token_(std::move(token)),
      runtime_(std::move(runtime)),
      clock_(std::move(clock)) {}

void OpenAiFileTranscriber::warm() {
  const std::uint64_t now = unix_seconds(*clock_);
  const std::uint64_t last = last_warm_secs_.load();
  // The comparison avoids unsigned wrap-around when the clock was set back; the difference is then
  // 0 and no request goes out. With a last warm-up at 1,000, a call at 1,040 is skipped and one at
  // 1,045 sends.
  const std::uint64_t since = now > last ? now - last : 0;
  if (since < static_cast<std::uint64_t>(FILE_WARM_INTERVAL.count())) return;
  // Stored before the request is even sent, so a warm-up that fails uses up the interval too.
  last_warm_secs_.store(now);
  vesk_net::HttpRequest request = vesk_net::HttpRequest::get(base_url_ + std::string(MODELS_PATH));
  request.headers = request_headers(*token_, std::nullopt);
  runtime_.spawn(warm_request(client_, std::move(request)));  // detached: nobody waits for it
}

boost::asio::awaitable<std::expected<std::string, SpeechError>> OpenAiFileTranscriber::transcribe(
    std::span<const std::int16_t> samples, UtteranceContext context, std::chrono::nanoseconds budget) {
  // This method is not itself a coroutine: the members are copied when it is called, not when the
  // task is first awaited, so the task never reaches back into this object.
  return run_transcription(client_, token_, model_, base_url_ + std::string(FILE_TRANSCRIPTION_PATH), samples,
                           std::move(context), budget);
}

std::expected<SharedFileTranscriber, BuildFailure> build_openai_file_transcriber(
    const SpeechChoice& choice, const SpeechApiContext& api, vesk_net::HttpClientOptions client_options) {
  const SpeechService service = effective_service(choice.service);
  if (service != SpeechService::MurmelFile) vesk::fatal("a realtime choice has no file upload to build");
  // The transcriber dereferences its token cell without a check, so a missing one has to be turned
  // away here.
  if (!api.token_cell) return std::unexpected(BuildFailure{BuildFailure::NotSignedIn{service}});
  install_tls_provider();
  auto client = vesk_net::HttpClient::create(api.runtime, std::move(client_options));
  if (!client) return std::unexpected(BuildFailure{BuildFailure::ClientFailed{client.error()}});
  // The request paths begin with "/" and are appended directly, so every trailing slash is removed
  // from this copy first.
  std::string base = api.base_url;
  while (base.ends_with('/')) base.pop_back();
  auto inner = std::make_shared<OpenAiFileTranscriber>(choice.model, std::move(base), std::move(*client),
                                                       api.token_cell, api.runtime);
  return std::make_shared<SilenceGate>(std::move(inner));
}

}  // namespace murmel
