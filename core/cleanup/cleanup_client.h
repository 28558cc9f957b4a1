#pragma once
// The language-model client of cleanup: one streamed POST to "/v1/responses" per cleanup, its
// server-sent-event reader, the output-token budget and the length screen of an answer.
//
// One client is shared by every cleanup of an engine (segment pre-cleanings run at once); the
// bearer token is read from the token cell once per request, when the request is built.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include "core/cleanup/cleanup_prompt.h"
#include "core/speech/token_cell.h"
#include "framework/net/http_client.h"
#include "framework/runtime/runtime.h"

namespace murmel {

// The version of the prompts above, sent with every request so answers can be traced to them.
inline constexpr std::string_view CLEANUP_PROMPT_VERSION = "2026-09-26.1";

// The client's own time limits (the caller's deadline is usually much shorter).
inline constexpr std::chrono::milliseconds CLEANUP_CONNECT_TIMEOUT{3000};
inline constexpr std::chrono::milliseconds CLEANUP_REQUEST_TIMEOUT{30000};

// The most characters of an error reply's body that an error keeps.
inline constexpr std::size_t CLEANUP_ERROR_BODY_CHARS = 300;

struct CleanupError {
  // The request could not be sent, no response came, the body could not be read, or an event
  // was not JSON.
  struct Request {
    std::string message;
    bool operator==(const Request&) const = default;
  };
  // An HTTP status outside 200-299, with the first 300 characters of the reply's body.
  struct Status {
    std::uint16_t status = 0;
    std::string body;
    bool operator==(const Status&) const = default;
  };
  // The stream reported response.failed or response.incomplete.
  struct Service {
    std::string code;
    std::string message;
    bool operator==(const Service&) const = default;
  };
  // The body ended before response.completed.
  struct StreamEnded {
    bool operator==(const StreamEnded&) const = default;
  };

  using Kind = std::variant<Request, Status, Service, StreamEnded>;
  Kind kind;

  bool operator==(const CleanupError&) const = default;
};

// "cleanup request failed: {}", "cleanup service returned HTTP {}: {}",
// "cleanup service reported {}: {}", "cleanup stream ended before the response completed".
std::string to_string(const CleanupError& error);

struct CleanupClient {
  std::string base_url;  // never ends in "/"
  std::string model;
  std::shared_ptr<vesk_net::HttpClient> http_client;
  SharedTokenCell token_cell;

  // A client with an HTTP client of its own on `runtime` (3 s to connect, 30 s for a whole
  // request), after the process-wide TLS set-up. Every trailing "/" of `base_url` is removed.
  // Fails with the HTTP client's text when it cannot be made.
  static std::expected<std::shared_ptr<CleanupClient>, std::string> build(vesk_runtime::Handle runtime,
                                                                          std::string_view base_url,
                                                                          std::string model,
                                                                          SharedTokenCell token_cell);
};

// The answer budget of a text: three tokens per character plus 256, at most 4096.
std::uint32_t max_output_tokens(std::string_view text);

// Whether a Dictate answer may replace the rules' text: it may be longer by at most a fifth of the
// input's units, and by at least 4 units in any case. This is an upper bound only: an answer as
// long as the input or shorter (even an empty one) always passes.
bool model_output_accepted(std::string_view rules_text, std::string_view answer);

// The server-sent events of a streamed response, fed chunk by chunk as they arrive. Events end
// at the first "\n\n" or "\r\n\r\n"; the "data:" lines of an event form its JSON. Deltas are
// joined; response.completed ends the stream with the trimmed answer, response.failed and
// response.incomplete with the service's error, an event that is not JSON (or that grows past
// MAX_EVENT_BYTES without an end) with a Request error.
class ResponseEventReader {
 public:
  using Outcome = std::expected<std::string, CleanupError>;

  // The longest event the reader waits to see end. A real event holds one delta or, at the end,
  // the whole response (at most 4096 output tokens, some tens of KiB with its JSON); a stream
  // whose event grows past this fails with an invalid event instead of growing without bound.
  static constexpr std::size_t MAX_EVENT_BYTES = 4 * 1024 * 1024;

  // Reads what `chunk` completes; the outcome once one is decided, nothing while more is needed.
  // Once an outcome has been given the reader takes nothing more.
  std::optional<Outcome> feed(std::string_view chunk);

  // The body ended without an outcome: StreamEnded. What is left in the buffer is discarded.
  static CleanupError ended() { return CleanupError{CleanupError::StreamEnded{}}; }

 private:
  std::optional<Outcome> handle_event(std::string_view event);

  std::string buffer_;
  std::string answer_;
  bool decided_ = false;
};

// The compact request body (keys in ascending order).
std::string cleanup_request_body(std::string_view model, const CleanupPrompt& prompt, std::uint32_t max_output_tokens);

// One streamed request. A dictation header that is not a valid header value fails with Request
// before anything is sent. Nothing is retried; abandoning the awaitable drops the connection.
boost::asio::awaitable<std::expected<std::string, CleanupError>> cleanup_via_responses(
    std::shared_ptr<const CleanupClient> client, CleanupPrompt prompt, std::optional<std::string> dictation_header,
    std::uint32_t max_output_tokens);

}  // namespace murmel
