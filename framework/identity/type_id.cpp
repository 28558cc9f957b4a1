/*
 * Writes a 128-bit id as a prefix, an underscore and 26 base-32 digits, and reads that text back.
 * Parsing returns the first broken rule as a typed error, which to_string words for people. For
 * the device prefix, text that fails as a typed id is tried as a UUID, and if that fails too the
 * typed-id error is kept.
 */
#include "framework/identity/type_id.h"

#include <cstdint>

#include "framework/base/overloaded.h"
#include "framework/base/utf8.h"
#include "framework/base/white_space.h"
#include "framework/identity/lower_ascii.h"

namespace vesk_identity {

namespace {

// A character's position is its digit value, for writing and reading alike. Capitals and the
// letters i, l, o and u are not in it and are refused.
constexpr std::string_view kAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";
constexpr std::size_t kBodyLength = 26;
constexpr std::size_t kPrefixLimit = 63;

TypedIdError refuse(TypedIdError::Kind kind) { return TypedIdError{std::move(kind)}; }

int alphabet_value(char32_t c) {
  // Checked before the cast to char, which would cut U+0130 down to 0x30 and take it for `0`.
  if (c > 0x7f) return -1;
  const auto at = kAlphabet.find(static_cast<char>(c));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

bool valid_prefix(std::string_view prefix) {
  if (prefix.empty() || prefix.size() > kPrefixLimit) return false;
  if (!is_lower(prefix.front()) || !is_lower(prefix.back())) return false;
  for (char c : prefix) {
    if (!is_lower(c) && c != '_') return false;
  }
  return true;
}

std::expected<Id128, TypedIdError> parse_typed(std::string_view expected_prefix, std::string_view raw) {
  // prefix and body below are views into this string, so it must outlive them.
  const std::string valid = vesk::utf8_lossy(raw);  // a broken byte is reported as U+FFFD
  const std::string_view text = vesk::trim_white_space(valid);
  if (text.empty()) return std::unexpected(refuse(TypedIdError::Empty{}));

  std::string_view prefix;
  std::string_view body = text;
  // The last underscore separates, since a prefix may hold underscores but the alphabet has none.
  if (const auto separator = text.rfind('_'); separator != std::string_view::npos) {
    prefix = text.substr(0, separator);
    body = text.substr(separator + 1);
    if (!valid_prefix(prefix)) return std::unexpected(refuse(TypedIdError::InvalidPrefix{}));
  }

  std::uint8_t values[kBodyLength] = {};
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < body.size();) {
    const char32_t c = vesk::next_char(body, pos);
    // Stops at the 27th character, which also keeps the write inside the array; longer bodies are
    // all reported as 27.
    if (count == kBodyLength) return std::unexpected(refuse(TypedIdError::BodyLength{kBodyLength + 1}));
    const int value = alphabet_value(c);
    if (value < 0) return std::unexpected(refuse(TypedIdError::InvalidCharacter{c}));
    values[count++] = static_cast<std::uint8_t>(value);
  }
  if (count != kBodyLength) return std::unexpected(refuse(TypedIdError::BodyLength{count}));
  // 26 digits carry 130 bits, so the first may use only its low three: 3 + 25 * 5 = 128.
  if (values[0] > 7) return std::unexpected(refuse(TypedIdError::Overflow{}));

  Id128 id;
  // `bits` counts the bits not yet written. With first digits 7 and 31 the accumulator is 255 and
  // bits is 8, which gives the byte 0xff and leaves 0. Older bits stay above and are masked off.
  std::uint32_t accumulator = values[0];
  int bits = 3;
  std::size_t out = 0;
  for (std::size_t i = 1; i < kBodyLength; ++i) {
    accumulator = (accumulator << 5) | values[i];
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      id.bytes[out++] = static_cast<std::uint8_t>((accumulator >> bits) & 0xff);
    }
  }
  // Compared last, so a broken body is reported before a prefix of another kind.
  if (prefix != expected_prefix) {
    return std::unexpected(refuse(TypedIdError::WrongPrefix{std::string(expected_prefix), std::string(prefix)}));
  }
  return id;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string to_string(const TypedIdError& error) {
  using E = TypedIdError;
  return std::visit(
      vesk::Overloaded{
          [](const E::Empty&) { return std::string("an id is empty"); },
          [](const E::WrongPrefix& e) {
            return fmt::format("expected a `{}` id, found the prefix `{}`", e.expected, e.found);
          },
          [](const E::InvalidPrefix&) {
            return std::string(
                "an id's prefix is lowercase letters beginning and ending with a letter, at most 63 characters");
          },
          [](const E::BodyLength& e) { return fmt::format("an id's 128 bits are 26 characters, found {}", e.found); },
          [](const E::InvalidCharacter& e) {
            std::string shown;
            vesk::append_utf8(shown, e.character);
            return fmt::format("`{}` is not one of the 26-character id alphabet's `{}`", shown, kAlphabet);
          },
          [](const E::Overflow&) { return std::string("an id's first character is at most `7`"); },
      },
      error.kind);
}

// The prefix is written as given, without the check the parser makes; one that breaks those rules
// gives text that parse_type_id refuses.
std::string format_type_id(std::string_view prefix, const Id128& id) {
  std::string out;
  out.reserve(prefix.size() + 1 + kBodyLength);
  if (!prefix.empty()) {
    out += prefix;
    out += '_';
  }
  // Two zero bits first make the 128 bits a whole 130 bits of base-32 digits.
  std::uint32_t accumulator = 0;
  int bits = 2;
  for (std::uint8_t byte : id.bytes) {
    // At most 4 bits are left over from the last byte, so 12 bits hold all that is pending. For a
    // first byte 0xff there are 10 bits: the digits 7 and 31, written `7z`.
    accumulator = ((accumulator << 8) | byte) & 0xfff;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out += kAlphabet[(accumulator >> bits) & 0x1f];
    }
  }
  return out;
}

// Blanks are not trimmed here and the forms are told apart by exact length: 45 is the 9-character
// URN start and 36, 38 is 36 in braces.
std::optional<Id128> parse_uuid(std::string_view text) {
  std::string_view hex = text;
  if (hex.size() == 45 && hex.substr(0, 9) == "urn:uuid:") hex.remove_prefix(9);
  if (hex.size() == 38 && hex.front() == '{' && hex.back() == '}') hex = hex.substr(1, 36);
  std::string digits;
  if (hex.size() == 36) {
    for (std::size_t i = 0; i < hex.size(); ++i) {
      const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
      // Refuses both a missing hyphen at its place and a hyphen anywhere else, so 32 digits
      // remain.
      if (hyphen_place != (hex[i] == '-')) return std::nullopt;
      if (!hyphen_place) digits += hex[i];
    }
  } else if (hex.size() == 32) {
    digits = hex;
  } else {
    return std::nullopt;
  }
  Id128 id;
  for (std::size_t i = 0; i < 16; ++i) {
    const int high = hex_value(digits[2 * i]);
    const int low = hex_value(digits[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    id.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return id;
}

std::expected<Id128, TypedIdError> parse_type_id(std::string_view expected_prefix, std::string_view text) {
  auto typed = parse_typed(expected_prefix, text);
  if (typed || expected_prefix != kDevicePrefix) return typed;
  // Trimmed here because parse_uuid compares exact lengths.
  if (auto uuid = parse_uuid(vesk::trim_white_space(text))) return *uuid;
  return typed;
}

}  // namespace vesk_identity
