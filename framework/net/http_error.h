#pragma once
// Failures of the HTTP client. The kind tells a caller how far the exchange got.
#include <string>

namespace vesk_net {

enum class HttpErrorKind {
  InvalidRequest,  // refused before anything was sent (a bad header, an unusable body or URL)
  NoResponse,      // sending failed or no response arrived (connect, TLS, time limits, shut down)
  Body,            // the response had arrived; reading its body failed (cut off, time limit)
};

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::NoResponse;
  std::string message{};     // libcurl's text (with its detail when it has one), or ours
  bool timed_out = false;  // a time limit of the client ended the exchange

  friend bool operator==(const HttpError&, const HttpError&) = default;
};

// The message.
std::string to_string(const HttpError& error);

}  // namespace vesk_net
