/*
 * Sends one cleanup prompt as a streaming request and gathers the model's answer from the
 * server-sent events that come back. cleanup_via_responses builds the body and headers, turns a
 * non-2xx status into an error, and otherwise feeds each network chunk to a ResponseEventReader.
 * The reader buffers bytes until an event is complete, appends text deltas to its answer, and
 * decides once: the trimmed answer on completion, or an error. Two helpers stand beside this path:
 * one sets the output budget before the request, the other screens the answer's length afterwards.
 */
#include "core/cleanup/cleanup_client.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "core/rules/count_units.h"
#include "core/speech/endpoint.h"
#include "core/speech/service_headers.h"
#include "core/speech/tls_provider.h"
#include "framework/base/peer_text.h"
#include "framework/base/white_space.h"
#include "framework/base/utf8.h"
#include "framework/json/json.h"
#include "framework/net/tls.h"

namespace murmel {

namespace {

// The service's words (a body, a code, a message) and the transport's go through peer_text, so
// that each stays one bounded line in the log.
struct ErrorText {
  std::string operator()(const CleanupError::Request& e) const {
    return fmt::format("cleanup request failed: {}", vesk::peer_text(e.message));
  }
  std::string operator()(const CleanupError::Status& e) const {
    return fmt::format("cleanup service returned HTTP {}: {}", e.status, vesk::peer_text(e.body));
  }
  std::string operator()(const CleanupError::Service& e) const {
    return fmt::format("cleanup service reported {}: {}", vesk::peer_text(e.code), vesk::peer_text(e.message));
  }
  std::string operator()(const CleanupError::StreamEnded&) const {
    return "cleanup stream ended before the response completed";
  }
};

CleanupError request_error(std::string message) { return CleanupError{CleanupError::Request{std::move(message)}}; }

// The end of the first event in `buffer` (its separator included), or npos. No separator begins
// before `from`.
std::size_t event_end(std::string_view buffer, std::size_t from) {
  std::size_t end = std::string_view::npos;
  if (const std::size_t lf = buffer.find("\n\n", from); lf != std::string_view::npos) end = lf + 2;
  if (buffer.size() >= 4) {
    if (const std::size_t crlf = buffer.find("\r\n\r\n", from); crlf != std::string_view::npos) {
      // npos is the largest size_t, so min also works when only the CRLF form was found. With both
      // present the earlier event wins: in "a\r\n\r\nb\n\n" the ends are 5 and 8, and 5 is
      // returned.
      end = std::min(end, crlf + 4);
    }
  }
  return end;
}

// `text` (valid UTF-8) without its leading white space.
std::string_view trim_leading_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!vesk::is_white_space(vesk::next_char(text, next))) break;
    // Moves only past a character already known to be white space, so the first other character
    // stays whole even when it has several bytes.
    pos = next;
  }
  return text.substr(pos);
}

// The "data:" lines of one event, each without "data:" and the white space after it, joined by
// line feeds. Other fields (event:, id:, comments) carry nothing the reader needs.
std::string event_data(std::string_view event) {
  // The lossy conversion provides the valid UTF-8 that trim_leading_white_space requires. The
  // views below point into this string, so it must outlive the loop.
  const std::string text = vesk::utf8_lossy(event);
  std::string data;
  bool first = true;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
    // The carriage return belongs to the line end only when a line feed followed it.
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() < 5 || !line.starts_with("data:")) continue;
    // A flag rather than data.empty(), because an empty first data line still counts:
    // "data:\ndata:x" gives "\nx".
    if (!first) data += '\n';
    first = false;
    data += trim_leading_white_space(line.substr(5));
  }
  return data;
}

const std::string* string_member(const vesk_json::JsonValue& object, std::string_view key) {
  const vesk_json::JsonValue* member = object.find(key);
  return member ? member->as_string() : nullptr;
}

}  // namespace

// std::visit needs an overload for each alternative, so a new kind of CleanupError does not
// compile until ErrorText covers it.
std::string to_string(const CleanupError& error) { return std::visit(ErrorText{}, error.kind); }

std::expected<std::shared_ptr<CleanupClient>, std::string> CleanupClient::build(vesk_runtime::Handle runtime,
                                                                                std::string_view base_url,
                                                                                std::string model,
                                                                                SharedTokenCell token_cell) {
  // Both TLS providers are installed before the HTTP client is created.
  install_tls_provider();
  vesk_net::install_tls_provider();
  vesk_net::HttpClientOptions options;
  options.connect_timeout = CLEANUP_CONNECT_TIMEOUT;
  options.request_timeout = CLEANUP_REQUEST_TIMEOUT;
  auto http = vesk_net::HttpClient::create(std::move(runtime), std::move(options));
  if (!http) return std::unexpected(std::move(http.error()));
  while (base_url.ends_with('/')) base_url.remove_suffix(1);
  auto client = std::make_shared<CleanupClient>();
  // RESPONSES_PATH is later appended with no separator logic, so the trailing slashes had to go
  // first.
  client->base_url = std::string(base_url);
  client->model = std::move(model);
  client->http_client = std::move(*http);
  client->token_cell = std::move(token_cell);
  return client;
}

// The budget is three tokens per character plus 256, at most 4096. Empty text gets 256, 10
// characters get 286, and the cap is reached at 1280 characters.
std::uint32_t max_output_tokens(std::string_view text) {
  const std::uint64_t chars = vesk::char_count(text);
  constexpr std::uint64_t cap = 4096;
  // Compared before multiplying, so that no length can wrap the budget around.
  if (chars >= cap) return static_cast<std::uint32_t>(cap);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(3 * chars + 256, cap));
}

// Bounds only how much longer the answer may be: by a fifth of the input's units, but by at least
// 4. With 10 units in, up to 14 pass; with 100 in, up to 120.
bool model_output_accepted(std::string_view rules_text, std::string_view answer) {
  const std::uint64_t units_in = count_units(rules_text);
  const std::uint64_t units_out = count_units(answer);
  const std::uint64_t allowance = std::max<std::uint64_t>(4, units_in / 5);
  return units_out <= units_in + allowance;
}

// Returns nullopt while more bytes are needed, and the outcome exactly once. After that, further
// chunks are ignored.
std::optional<ResponseEventReader::Outcome> ResponseEventReader::feed(std::string_view chunk) {
  if (decided_) return std::nullopt;
  // The bytes before these were searched already: only a separator that the new bytes complete
  // can begin there, at most 3 bytes back. So a long event costs one pass, not one per chunk.
  std::size_t search_from = buffer_.size() >= 3 ? buffer_.size() - 3 : 0;
  // For example, with "data: x\n" buffered (8 bytes) the search starts at 5; a new "\n" completes
  // the separator at 7 and the event ends at 9.
  buffer_.append(chunk);
  std::size_t start = 0;
  std::optional<Outcome> outcome;
  while (buffer_.size() - start >= 2) {
    const std::string_view pending = std::string_view(buffer_).substr(start);
    // search_from counts from the start of buffer_ and pending from start, hence the subtraction.
    // It cannot wrap, because search_from is never below start.
    const std::size_t end = event_end(pending, search_from - start);
    if (end == std::string_view::npos) break;
    outcome = handle_event(pending.substr(0, end));
    start += end;
    // The last search stopped at the first separator, so what follows it has not been searched and
    // must be read from its beginning.
    search_from = start;
    if (outcome) break;
  }
  // The limit applies only to the unfinished tail, after the complete events were taken out, so a
  // large chunk of many small events does not trip it.
  if (!outcome && buffer_.size() - start > MAX_EVENT_BYTES) {
    outcome = std::unexpected(request_error(
        fmt::format("invalid event: no end within {} bytes", MAX_EVENT_BYTES)));
  }
  // Erased once after the loop, so the remaining bytes move only once per chunk and the views used
  // inside the loop stay valid.
  buffer_.erase(0, start);
  if (outcome) {
    decided_ = true;
    buffer_.clear();
  }
  return outcome;
}

std::optional<ResponseEventReader::Outcome> ResponseEventReader::handle_event(std::string_view event) {
  const std::string data = event_data(event);
  // Events without data lines have nothing to parse, and "[DONE]" is not JSON and would be
  // reported as an invalid event. Neither one decides the outcome.
  if (data.empty() || data == "[DONE]") return std::nullopt;
  auto parsed = vesk_json::parse_tree(data);
  if (!parsed) {
    return std::unexpected(request_error(fmt::format("invalid event: {}", vesk_json::to_string(parsed.error()))));
  }
  const std::string* type = string_member(*parsed, "type");
  // Valid JSON without a string "type", like an event of an unlisted type further down, is skipped
  // and does not end the stream.
  if (type == nullptr) return std::nullopt;
  if (*type == "response.output_text.delta") {
    if (const std::string* delta = string_member(*parsed, "delta")) answer_ += *delta;
    return std::nullopt;
  }
  // The answer comes from the deltas gathered so far, not from this event's own content: " Hello"
  // and " world\n" give "Hello world".
  if (*type == "response.completed") return std::string(vesk::trim_white_space(answer_));
  // An incomplete response counts as a failure, and the partial text is not returned. A code or
  // message the event lacks keeps the default of CleanupError::Service.
  if (*type == "response.failed" || *type == "response.incomplete") {
    CleanupError::Service service;
    const vesk_json::JsonValue* response = parsed->find("response");
    const vesk_json::JsonValue* error = response ? response->find("error") : nullptr;
    if (error != nullptr) {
      if (const std::string* code = string_member(*error, "code")) service.code = *code;
      if (const std::string* message = string_member(*error, "message")) service.message = *message;
    }
    return std::unexpected(CleanupError{std::move(service)});
  }
  return std::nullopt;
}

std::string cleanup_request_body(std::string_view model, const CleanupPrompt& prompt, std::uint32_t max_output_tokens) {
  vesk_json::JsonValue message = vesk_json::JsonValue::object();
  message.insert_or_assign("role", "user");
  message.insert_or_assign("content", prompt.input);
  vesk_json::JsonValue input = vesk_json::JsonValue::array();
  input.push_back(std::move(message));
  vesk_json::JsonValue metadata = vesk_json::JsonValue::object();
  metadata.insert_or_assign("prompt_version", CLEANUP_PROMPT_VERSION);

  vesk_json::JsonValue body = vesk_json::JsonValue::object();
  body.insert_or_assign("model", model);
  body.insert_or_assign("instructions", prompt.instructions);
  body.insert_or_assign("input", std::move(input));
  // Must stay true: cleanup_via_responses reads a successful answer only as an event stream.
  body.insert_or_assign("stream", true);
  body.insert_or_assign("store", false);
  body.insert_or_assign("max_output_tokens", max_output_tokens);
  body.insert_or_assign("metadata", std::move(metadata));

  vesk_json::JsonWriter writer(vesk_json::Layout::compact);
  writer.value(body);
  return writer.take();
}

// g++ 12 takes the coroutine frame's sized delete for a mismatch with Asio's frame allocator once
// both are inlined here, as a batched compile does; they are the pair Asio declares for its frames.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<std::expected<std::string, CleanupError>> cleanup_via_responses(
    std::shared_ptr<const CleanupClient> client, CleanupPrompt prompt, std::optional<std::string> dictation_header,
    std::uint32_t max_output_tokens) {
  auto request = vesk_net::HttpRequest::post_json(fmt::format("{}{}", client->base_url, RESPONSES_PATH),
                                                  cleanup_request_body(client->model, prompt, max_output_tokens));
  // The headers are built from the token cell for each request instead of being stored with the
  // client.
  for (ServiceHeader& header : service_headers(*client->token_cell, dictation_header)) {
    request.headers.push_back(vesk_net::Header{std::move(header.name), std::move(header.value)});
  }

  auto response = co_await client->http_client->send(std::move(request));
  if (!response) co_return std::unexpected(request_error(vesk_net::to_string(response.error())));

  if (response->status() < 200 || response->status() > 299) {
    // Only the first 300 characters are kept, and UTF-8 holds each in at most 4 bytes: a huge
    // error body is not read any further.
    auto body = co_await response->read_up_to(CLEANUP_ERROR_BODY_CHARS * 4);
    // If reading the body fails, the text is empty and the HTTP status is still reported. The
    // lossy conversion also copes with a character cut in half by the byte limit.
    const std::string text = body ? vesk::utf8_lossy(*body) : std::string();
    co_return std::unexpected(CleanupError{CleanupError::Status{
        static_cast<std::uint16_t>(response->status()), vesk::truncate_chars(text, CLEANUP_ERROR_BODY_CHARS)}});
  }

  // One reader serves the whole response, since an event may be spread over several chunks.
  ResponseEventReader reader;
  while (true) {
    auto chunk = co_await response->next_chunk();
    if (!chunk) co_return std::unexpected(request_error(vesk_net::to_string(chunk.error())));
    // An empty optional is the end of the body. Reaching it here means no event decided the
    // outcome, so text gathered up to then is dropped and the caller gets an error.
    if (!*chunk) co_return std::unexpected(ResponseEventReader::ended());
    if (auto outcome = reader.feed(**chunk)) co_return std::move(*outcome);
  }
}
#pragma GCC diagnostic pop

}  // namespace murmel
