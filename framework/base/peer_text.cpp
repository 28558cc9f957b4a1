/*
 * Turns foreign text into one bounded line, encodes text for forms and URLs, and looks for a
 * secret inside a text. Both encoders are one `encode` loop with a different set of kept bytes and
 * a different treatment of spaces. `repeats_secret` uses these encoders to rebuild the forms it
 * searches for, so a change to either one also changes what it detects.
 */
#include "framework/base/peer_text.h"

#include <algorithm>

#include "framework/base/utf8.h"

namespace vesk {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool is_line_break_or_tab(char32_t c) {
  return c == U'\t' || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

bool is_control(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

bool is_ascii_alphanumeric(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

// `keep` is asked first, so a space becomes "+" or "%20" just when `keep` refuses it. The work is
// per byte: "/" (0x2F) gives "%2F", and a two-byte UTF-8 character gives two escapes.
template <class Keep>
std::string encode(std::string_view text, Keep keep, bool space_as_plus) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (keep(byte)) {
      out.push_back(c);
    } else if (space_as_plus && byte == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

}  // namespace

std::string peer_text(std::string_view text, std::size_t max_chars) {
  // Repaired first, so that the decoding loop below walks well-formed UTF-8.
  const std::string valid = utf8_lossy(text);
  std::string out;
  // An upper bound: four bytes for each UTF-8 character, and three for the ellipsis.
  out.reserve(std::min(valid.size(), max_chars * 4 + 3));
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < valid.size();) {
    // Tested before the next character is decoded, so a text of exactly `max_chars` characters
    // ends without an ellipsis.
    if (chars == max_chars) {
      out += "\u2026";
      break;
    }
    const char32_t c = next_char(valid, pos);
    if (is_line_break_or_tab(c)) {
      out.push_back(' ');
    } else if (is_control(c)) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, c);
    }
    ++chars;
  }
  return out;
}

std::string form_url_encode(std::string_view text) {
  return encode(
      text,
      [](unsigned char byte) {
        return is_ascii_alphanumeric(byte) || byte == '*' || byte == '-' || byte == '.' || byte == '_';
      },
      true);
}

std::string percent_encode(std::string_view text) {
  return encode(
      text,
      [](unsigned char byte) {
        return is_ascii_alphanumeric(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~';
      },
      false);
}

bool repeats_secret(std::string_view text, std::string_view secret) {
  // `find` reports an empty string at position 0, which would make any text count as a match.
  if (secret.empty()) return false;
  if (text.find(secret) != std::string_view::npos) return true;
  // Hex digits may come back in either case; matching the rest without regard to case too only
  // withholds more.
  const std::string lowered = ascii_lower(text);
  // Both forms are needed, as they differ for a space, "*" and "~". With both sides lowered, the
  // secret "a/b" is found as "a%2Fb" and as "a%2fb".
  for (const std::string& form : {form_url_encode(secret), percent_encode(secret)}) {
    if (lowered.find(ascii_lower(form)) != std::string::npos) return true;
  }
  return false;
}

}  // namespace vesk
