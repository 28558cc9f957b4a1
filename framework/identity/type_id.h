#pragma once
// The typed text of an Id128: a lowercase prefix naming the kind, "_", and 26 base-32 characters
// (the 16 bytes as one big-endian number, most significant digit first).
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

#include "framework/identity/id128.h"

namespace vesk_identity {

// The prefix of device identifiers; their reader also takes the UUID text forms of older installations.
inline constexpr std::string_view kDevicePrefix = "dev";

struct TypedIdError {
  struct Empty {
    bool operator==(const Empty&) const = default;
  };
  struct WrongPrefix {
    std::string expected;
    std::string found;  // empty when the text has no prefix
    bool operator==(const WrongPrefix&) const = default;
  };
  struct InvalidPrefix {
    bool operator==(const InvalidPrefix&) const = default;
  };
  struct BodyLength {
    std::size_t found = 0;  // counting stops at 27
    bool operator==(const BodyLength&) const = default;
  };
  struct InvalidCharacter {
    char32_t character = 0;
    bool operator==(const InvalidCharacter&) const = default;
  };
  struct Overflow {
    bool operator==(const Overflow&) const = default;
  };
  using Kind = std::variant<Empty, WrongPrefix, InvalidPrefix, BodyLength, InvalidCharacter, Overflow>;
  Kind kind;
  bool operator==(const TypedIdError&) const = default;
};

std::string to_string(const TypedIdError& error);

// "<prefix>_<26 characters>", or the body alone for an empty prefix.
std::string format_type_id(std::string_view prefix, const Id128& id);

// The identifier of `text` (white space around it ignored) when its prefix is `expected_prefix`.
// For the device prefix a text refused as a typed id is tried again as a UUID.
std::expected<Id128, TypedIdError> parse_type_id(std::string_view expected_prefix, std::string_view text);

// A UUID in one of its four text forms: 32 hexadecimal digits, the 36-character hyphenated form,
// that form in braces, or after "urn:uuid:"; digits of either case.
std::optional<Id128> parse_uuid(std::string_view text);

}  // namespace vesk_identity

template <>
struct fmt::formatter<vesk_identity::TypedIdError> : fmt::formatter<std::string_view> {
  auto format(const vesk_identity::TypedIdError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_identity::to_string(e), ctx);
  }
};
