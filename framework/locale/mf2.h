#pragma once
// Interface texts are messages in a subset of MessageFormat 2: text with escapes, placeholders
// that name a variable with an optional function, `.input` and `.local` declarations, a quoted
// body `{{...}}`, and `.match` with selectors, variants and keys. Markup, literal operands,
// variables as option values and functions other than :number, :integer, :currency and :string
// are refused.
//
// A parsed message owns all its strings and never changes, so one parse can be shared between
// threads.
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

namespace vesk_locale {

// A function and its options (option values are plain text; a later repeat of an option wins).
struct Mf2Annotation {
  std::string function;  // "number", "integer", "currency" or "string"
  std::map<std::string, std::string> options;
  bool operator==(const Mf2Annotation&) const = default;
};

// Text with its escapes resolved; never empty.
struct Mf2Text {
  std::string text;
  bool operator==(const Mf2Text&) const = default;
};

struct Mf2Placeholder {
  std::string variable;  // without the `$`
  std::optional<Mf2Annotation> annotation;
  bool operator==(const Mf2Placeholder&) const = default;
};

using Mf2Part = std::variant<Mf2Text, Mf2Placeholder>;
using Mf2Pattern = std::vector<Mf2Part>;

// A variant key: a literal, or the catch-all `*` when `literal` is empty.
struct Mf2Key {
  std::optional<std::string> literal;
  bool is_catch_all() const { return !literal.has_value(); }
  bool operator==(const Mf2Key&) const = default;
};

struct Mf2Variant {
  std::vector<Mf2Key> keys;  // one per selector
  Mf2Pattern pattern;
  bool operator==(const Mf2Variant&) const = default;
};

struct Mf2Match {
  std::vector<std::string> selectors;  // variable names, as written
  std::vector<Mf2Variant> variants;    // as written
  bool operator==(const Mf2Match&) const = default;
};

// What a declared variable reads: the argument `source`, through an optional function.
struct Mf2Declaration {
  std::string source;
  std::optional<Mf2Annotation> annotation;
  bool operator==(const Mf2Declaration&) const = default;
};

struct Mf2Message {
  std::variant<Mf2Pattern, Mf2Match> body;
  std::map<std::string, Mf2Declaration> declarations;  // by declared name
  bool operator==(const Mf2Message&) const = default;
};

// What is wrong and where: `position` counts characters (Unicode scalar values) from 0, so that a
// translator's editor can point at it whatever the encoding.
struct Mf2Error {
  std::string message;
  std::size_t position = 0;
  bool operator==(const Mf2Error&) const = default;
};

// "<message> (at character <position>)".
std::string to_string(const Mf2Error& error);

// Parses one message; the first error ends the parse. Bytes that are not UTF-8 read as U+FFFD.
std::expected<Mf2Message, Mf2Error> parse_mf2(std::string_view text);

// Every argument name the message can read, in ascending byte order without repeats: selectors
// and placeholder variables resolved through the declarations, plus every declaration's source.
std::vector<std::string> message_variables(const Mf2Message& message);

}  // namespace vesk_locale

template <>
struct fmt::formatter<vesk_locale::Mf2Error> : fmt::formatter<std::string_view> {
  auto format(const vesk_locale::Mf2Error& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vesk_locale::to_string(e), ctx);
  }
};
