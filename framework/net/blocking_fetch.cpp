/*
 * Runs an HTTP request on the calling thread and follows redirects in its own loop instead of
 * leaving them to libcurl. fetch_blocking checks the request headers, then gives perform_hop a
 * fresh Exchange and the time left before one shared deadline. While curl_easy_perform runs, the
 * callbacks fill that Exchange with headers and body, or flag why they stopped the transfer. A
 * failed hop goes through map_failure to become a timeout, network or protocol error; a redirect
 * rewrites the Hop for the next round. Each hop makes and frees its own libcurl handle, so
 * connections are not reused between hops.
 */
#include "framework/net/blocking_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "framework/net/header_check.h"

namespace vesk_net {

std::string_view method_name(FetchMethod method) {
  switch (method) {
    case FetchMethod::get: return "GET";
    case FetchMethod::post: return "POST";
    case FetchMethod::put: return "PUT";
    case FetchMethod::del: return "DELETE";
  }
  return "GET";
}

// One byte outside tab and printable ASCII, such as part of a UTF-8 sequence, rejects the whole
// value. An empty value passes. on_header drops the fields that fail here without failing the
// transfer.
bool is_kept_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
  });
}

namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// What one exchange collects from libcurl's callbacks.
struct Exchange {
  // The body never grows past this; on_body relies on that for its subtraction.
  std::size_t body_limit = 0;
  // Borrowed from the caller and read by on_body and on_transfer without a null check, so it must
  // be set before the transfer starts.
  const FetchOptions* options = nullptr;
  // Starts when the Exchange is made, so the stall limit also covers connecting and waiting for
  // the first body byte; headers do not renew it.
  Clock::time_point last_body = Clock::now();  // for the stall limit
  bool stalled = false;
  std::vector<Header> headers;
  std::string body;
  // Tells map_failure whether an error struck before or after the reply's head was complete.
  bool head_done = false;
  bool over_limit = false;
};

// Touches A to Z only, so the result does not depend on the process locale.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// libcurl calls this once per header line. Each path returns the full length, because any other
// number would abort the transfer; unusable lines are skipped instead.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new head (after 100 Continue, or the next hop): only the final head's fields count.
    exchange.headers.clear();
    exchange.head_done = false;
    return length;
  }
  if (line.empty()) {
    exchange.head_done = true;
    return length;
  }
  // Folded continuation lines are obsolete; they are dropped rather than glued to a field.
  if (line.front() == ' ' || line.front() == '\t') return length;
  // The first colon splits the line, so values may hold colons themselves. "Content-Type:
  // Text/HTML" is stored as "content-type" with "Text/HTML": the name is lowercased, the value
  // keeps its case.
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  std::string name(line.substr(0, colon));
  std::transform(name.begin(), name.end(), name.begin(), ascii_lower);
  const std::string_view value = trim_blanks(line.substr(colon + 1));
  if (is_kept_header_value(value)) exchange.headers.push_back({std::move(name), std::string(value)});
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  // Subtracting avoids the overflow that adding the sizes could cause. With a limit of 10 and 8
  // bytes stored, a chunk of 2 is taken and a chunk of 3 ends the transfer.
  if (length > exchange.body_limit - exchange.body.size()) {
    exchange.over_limit = true;
    return 0;  // anything but `length` ends the transfer
  }
  exchange.body.append(data, length);
  if (length > 0) exchange.last_body = Clock::now();
  if (exchange.options->progress) exchange.options->progress(exchange.body.size());
  return length;
}

// libcurl calls this repeatedly even while no data moves, which is how silence gets noticed.
// stall_limit is dereferenced unchecked because perform_hop installs the callback only when it is
// set.
int on_transfer(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& exchange = *static_cast<Exchange*>(user);
  if (Clock::now() - exchange.last_body < *exchange.options->stall_limit) return 0;
  exchange.stalled = true;
  return 1;  // ends the transfer with CURLE_ABORTED_BY_CALLBACK
}

// Errors where the connection was refused, lost or had no route. ETIMEDOUT is absent because
// map_failure reports it as a timeout before asking here.
bool is_network_errno(long error) {
  switch (error) {
    case ECONNREFUSED: case ECONNRESET: case ECONNABORTED: case EHOSTUNREACH: case ENETUNREACH:
    case ENOTCONN: case EADDRNOTAVAIL: case ENETDOWN: case EPIPE:
      return true;
    default:
      return false;
  }
}

FetchError protocol(std::string message) { return {FetchErrorKind::protocol, std::move(message)}; }

// Where a URL points, for telling whether a redirect leaves the first origin.
struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const Origin&) const = default;
};

// The flag lets schemes libcurl cannot transfer still parse, leaving the caller to judge the
// scheme. Nothing is returned when the URL does not parse.
std::optional<Origin> origin_of(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  auto part = [&](CURLUPart which, unsigned flags) -> std::string {
    char* text = nullptr;
    if (curl_url_get(handle.get(), which, &text, flags) != CURLUE_OK || text == nullptr) return {};
    std::string owned(text);
    curl_free(text);
    std::transform(owned.begin(), owned.end(), owned.begin(), ascii_lower);
    return owned;
  };
  // Asking for the default port makes an https URL without a port equal to one that spells out
  // 443. A part that cannot be read becomes an empty string.
  return Origin{part(CURLUPART_SCHEME, 0), part(CURLUPART_HOST, 0), part(CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

// The sizes are compared first because std::equal reads as many characters from `wanted` as the
// header name has.
bool names_header(const std::vector<Header>& headers, std::string_view wanted) {
  return std::any_of(headers.begin(), headers.end(), [&](const Header& h) {
    return h.name.size() == wanted.size() &&
           std::equal(h.name.begin(), h.name.end(), wanted.begin(),
                      [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
  });
}

// The parts of the request that a redirect may change; the caller's FetchRequest stays untouched.
struct Hop {
  std::string method;  // "GET", "POST", ...
  std::string url;
  bool send_body = false;
  bool send_headers = true;
};

// `code` describes the transfer, not the answer: a 404 arrives with CURLE_OK. `status` stays 0
// when no reply came.
struct HopResult {
  CURLcode code = CURLE_OK;
  long os_errno = 0;
  long status = 0;
  std::optional<std::string> location;  // the absolute redirect target, when the reply names one
  std::string error_text;
};

HopResult perform_hop(const Hop& hop, const FetchRequest& request, const FetchOptions& options, Exchange& exchange,
                      std::chrono::milliseconds remaining) {
  HopResult result;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    result.code = CURLE_FAILED_INIT;
    result.error_text = "cannot make a libcurl handle";
    return result;
  }
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(e, CURLOPT_URL, hop.url.c_str());
  // The first URL's scheme is not checked in fetch_blocking, so this is what refuses a file or ftp
  // address there.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  std::string roots;
  // The added newline keeps one certificate's END line from running into the next one's BEGIN
  // line.
  for (const auto& pem : options.extra_roots_pem) roots += pem + "\n";
  curl_blob roots_blob{roots.data(), roots.size(), CURL_BLOB_COPY};
  if (!roots.empty()) curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &roots_blob);
  // A redirect reply comes back as an ordinary result, so fetch_blocking can withhold headers or
  // change the method before the next hop.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM around name resolution
  // Zero would mean no time limit to libcurl, hence the floor of 1 ms.
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(remaining.count(), 1)));
  curl_easy_setopt(e, CURLOPT_USERAGENT, "murmel");
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  // Stops early when the reply declares too large a length; on_body catches replies that declare
  // none.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(exchange.body_limit));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &exchange);
  if (options.stall_limit) {
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_transfer);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &exchange);
    // Progress reporting is off by default, and without this on_transfer would not be called.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  }

  if (hop.send_body) {
    if (hop.method == "POST") {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
    } else {
      // This replaces only the method word; the POSTFIELDS options below still make libcurl send
      // the body as it would for a POST.
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }
    // The explicit size lets the body contain zero bytes, where libcurl would otherwise measure it
    // with strlen. The bytes are not copied, so request.body must stay unchanged until the
    // transfer ends.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
  } else if (hop.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  }

  curl_slist* raw = nullptr;
  auto add = [&](const std::string& line) {
    // A failed append returns null and leaves the old list intact, so `raw` is replaced only by a
    // real list and is not leaked.
    if (curl_slist* grown = curl_slist_append(raw, line.c_str())) raw = grown;
  };
  const std::vector<Header> none;
  const auto& own = hop.send_headers ? request.headers : none;
  for (const auto& header : own) {
    // "name;" is libcurl's way of sending a header with an empty value.
    add(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  // libcurl would add a form content type and "Expect: 100-continue" of its own to a body.
  if (hop.send_body && !names_header(own, "content-type")) add("Content-Type:");
  if (!names_header(own, "expect")) add("Expect:");
  // Ownership is taken after the last add, since an append to an empty list changes `raw`. libcurl
  // keeps only the pointer, so the list must outlive curl_easy_perform.
  std::unique_ptr<curl_slist, SlistDeleter> list(raw);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, list.get());

  result.code = curl_easy_perform(e);
  curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &result.os_errno);
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &result.status);
  char* location = nullptr;
  // The string belongs to the handle, so it is copied into the result before the handle is freed
  // on return.
  if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
    result.location = location;
  }
  result.error_text = error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(result.code));
  return result;
}

// The order of the tests matters. Stops made by the callbacks surface as general libcurl codes, so
// the Exchange flags are read first to recover the real cause.
FetchError map_failure(const HopResult& hop, const Exchange& exchange, std::size_t body_limit) {
  if (exchange.over_limit || hop.code == CURLE_FILESIZE_EXCEEDED) {
    return protocol(fmt::format("response body exceeds {} bytes", body_limit));
  }
  if (exchange.stalled) return {FetchErrorKind::timeout, {}};
  switch (hop.code) {
    case CURLE_OPERATION_TIMEDOUT:
      return {FetchErrorKind::timeout, {}};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return {FetchErrorKind::network, {}};
    default:
      break;
  }
  // Once the head is in, a failure reads the body: the partial response is not delivered.
  if (exchange.head_done) return protocol(hop.error_text);
  // Only failures before a complete head get here. A connection reset at this stage is a network
  // error, while the same reset in mid-body was already returned as a protocol error.
  switch (hop.code) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      if (hop.os_errno == ETIMEDOUT) return {FetchErrorKind::timeout, {}};
      if (is_network_errno(hop.os_errno)) return {FetchErrorKind::network, {}};
      return protocol(hop.error_text);
    case CURLE_GOT_NOTHING:  // the stream ended before a reply
    case CURLE_PARTIAL_FILE:
      return {FetchErrorKind::network, {}};
    default:
      return protocol(hop.error_text);
  }
}

// Other 3xx replies, such as 304, go back to the caller as normal responses.
bool is_redirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

}  // namespace

// A URL that cannot be parsed counts as leaving, so in doubt the caller's headers are withheld.
bool redirect_leaves_origin(const std::string& first_url, const std::string& next_url) {
  const auto first = origin_of(first_url);
  const auto next = origin_of(next_url);
  return !first || !next || *first != *next;
}

// Any reply that arrives whole and is not followed is a success, whatever its status; callers must
// look at the status for a 404 or 500.
std::expected<FetchResponse, FetchError> fetch_blocking(const FetchRequest& request, const FetchOptions& options) {
  for (const auto& header : request.headers) {
    if (auto problem = header_problem(header.name, header.value)) return std::unexpected(protocol(std::move(*problem)));
  }
  // libcurl takes the limit as a signed 64-bit count; a larger one would arrive as a negative
  // number, which it reads as no limit at all.
  if (options.body_limit > static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max())) {
    return std::unexpected(protocol(fmt::format("response body exceeds {} bytes", options.body_limit)));
  }
  // One deadline spans the whole redirect chain: with a limit of 10 s and 7 s spent on the first
  // hop, the second gets 3 s.
  const auto deadline = Clock::now() + options.time_limit;

  Hop hop{std::string(method_name(request.method)), request.url, false, true};
  // POST and PUT go down the body path even when the body is empty; GET and DELETE do so only with
  // content.
  hop.send_body = request.method == FetchMethod::post || request.method == FetchMethod::put || !request.body.empty();

  for (int redirects = 0;; ++redirects) {
    // The cast truncates, so less than a millisecond left already counts as a timeout.
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) return std::unexpected(FetchError{FetchErrorKind::timeout, {}});
    // A new Exchange per hop keeps a redirect reply's headers and body out of the final response,
    // and restarts the stall clock and the body count.
    Exchange exchange;
    exchange.body_limit = options.body_limit;
    exchange.options = &options;
    const HopResult result = perform_hop(hop, request, options, exchange, remaining);
    if (result.code != CURLE_OK) return std::unexpected(map_failure(result, exchange, options.body_limit));

    // A redirect status without a usable target is handed to the caller as it is.
    if (!is_redirect(result.status) || !result.location) {
      return FetchResponse{static_cast<unsigned>(result.status), std::move(exchange.headers), std::move(exchange.body)};
    }
    // Checked after the reply, so a limit of 3 would allow four requests and fail if the fourth
    // also redirects.
    if (redirects == kFetchRedirectLimit) return std::unexpected(protocol(std::string(kTooManyRedirects)));
    const auto next = origin_of(*result.location);
    if (!next || (next->scheme != "http" && next->scheme != "https")) {
      return std::unexpected(protocol(std::string(kRedirectSchemeRefused)));
    }
    // The comparison is with the first URL, not the previous hop, and the flag is not set back:
    // after leaving the origin, a redirect home still goes without the caller's headers.
    if (redirect_leaves_origin(request.url, *result.location)) hop.send_headers = false;
    // A 303 turns any method into a GET without a body, while 301 and 302 do so only for POST. 307
    // and 308 repeat the method and body unchanged.
    if (result.status == 303 || ((result.status == 301 || result.status == 302) && hop.method == "POST")) {
      hop.method = "GET";
      hop.send_body = false;
    }
    hop.url = *result.location;
  }
}

}  // namespace vesk_net
