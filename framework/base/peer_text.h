#pragma once
// Text that came from another program or a peer (a server's error code, a close reason, a piece of
// an answer's body) made fit for a log line or a message, and the test that keeps the secrets a
// request carried out of such text. Every error text built from a peer's words goes through here.
#include <cstddef>
#include <string>
#include <string_view>

namespace vesk {

// The most characters of peer text a log line or a message carries: the longest error-body excerpt
// the clients keep.
inline constexpr std::size_t PEER_TEXT_MAX_CHARS = 300;

// `text` as one line of at most `max_chars` characters, followed by "…" when it was longer. Bytes
// that are not UTF-8 become U+FFFD; tabs and line breaks (LF, VT, FF, CR, NEL, U+2028, U+2029)
// become a space and every other control character (C0, DEL, C1) U+FFFD, so a peer can neither
// start a line of its own in the log nor fill it.
std::string peer_text(std::string_view text, std::size_t max_chars = PEER_TEXT_MAX_CHARS);

// application/x-www-form-urlencoded: ASCII letters, digits and "*-._" stay, a space becomes "+",
// every other byte is %XX (upper-case hex).
std::string form_url_encode(std::string_view text);

// Percent encoding of a URL component: the unreserved characters (ASCII letters, digits, "-._~")
// stay, every other byte is %XX (upper-case hex).
std::string percent_encode(std::string_view text);

// Whether `text` repeats `secret` in a form a request may have carried it in: as it is (which
// covers a header value such as "Bearer <secret>"), form-encoded or percent-encoded, with hex
// digits of either case. An empty secret is never found.
bool repeats_secret(std::string_view text, std::string_view secret);

}  // namespace vesk
