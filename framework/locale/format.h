#pragma once
// Formatting a parsed message with named arguments for a locale. Formatting never fails: a
// missing argument shows as "{$name}", a text where a number is expected shows unchanged and
// matches only catch-all keys, and a `.match` whose variants all reject the value gives "".
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "framework/locale/mf2.h"

namespace vesk_locale {

struct TextValue {
  std::string text;
  bool operator==(const TextValue&) const = default;
};

struct IntegerValue {
  std::int64_t value = 0;
  bool operator==(const IntegerValue&) const = default;
};

// A float and the number of decimals the caller wants shown.
struct NumberValue {
  double value = 0;
  std::uint8_t fraction_digits = 0;
  bool operator==(const NumberValue&) const = default;
};

using ArgValue = std::variant<TextValue, IntegerValue, NumberValue>;

// One named argument; when several share a name, the first one counts.
struct MessageArg {
  std::string name;
  ArgValue value;

  static MessageArg text(std::string name, std::string value) { return {std::move(name), TextValue{std::move(value)}}; }
  static MessageArg integer(std::string name, std::int64_t value) { return {std::move(name), IntegerValue{value}}; }
  static MessageArg number(std::string name, double value, std::uint8_t fraction_digits) {
    return {std::move(name), NumberValue{value, fraction_digits}};
  }
  bool operator==(const MessageArg&) const = default;
};

// The text of `message` for `locale` (only its primary subtag matters). In Arabic, Hebrew, Farsi
// and Urdu every substituted value is wrapped in U+2068 ... U+2069, so that a number or a Latin
// name keeps its own direction inside right-to-left text.
std::string format_mf2(const Mf2Message& message, std::string_view locale, std::span<const MessageArg> args);

}  // namespace vesk_locale
