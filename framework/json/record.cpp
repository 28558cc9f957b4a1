/*
 * Holds the parts of typed reading and writing that do not depend on the record type: number
 * narrowing, single characters, reparsing of written text, and error wording. The templates in the
 * header choose the case and attach the resulting message to a node or key, so the message
 * builders return plain strings without a position.
 */
#include "framework/json/record.h"

#include <cmath>

#include "framework/base/utf8.h"
#include "framework/json/parse.h"

namespace vesk_json::detail {

float to_f32(double v) {
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  constexpr double max = std::numeric_limits<float>::max();
  // Halfway between the largest float and 2^128: from here on the nearest float is infinity.
  constexpr double overflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  const double a = std::fabs(v);
  // A cast of a double beyond the float range is undefined, so these values are rounded by hand:
  // 3.4028235e38 is still below the halfway point and becomes the largest float, 1e39 becomes
  // infinity. The halfway point itself goes to infinity, as ties to even requires.
  if (a > max) {
    const float r = a >= overflow ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
    return v < 0 ? -r : r;
  }
  return static_cast<float>(v);
}

std::expected<char32_t, JsonError> read_character(const JsonNode& n) {
  const std::string_view s = n.as_string();
  // Validity is tested first, so that counting and decoding only see well-formed UTF-8. Both ""
  // and "ab" fail on the count.
  if (!vesk::is_valid_utf8(s) || vesk::char_count(s) != 1) return std::unexpected(n.invalid_value("a character"));
  std::size_t pos = 0;
  return vesk::next_char(s, pos);
}

std::string character_text(char32_t c) {
  std::string out;
  vesk::append_utf8(out, c);
  return out;
}

JsonValue tree_of_own_text(std::string_view text) {
  auto tree = parse_tree(text);
  // A failure here means a writer or codec produced malformed JSON, not that a caller passed bad
  // input.
  if (!tree) vesk::fatal(fmt::format("json: the writer's own text does not read back: {}", to_string(tree.error())));
  return std::move(*tree);
}

static std::string name_list(const std::string_view* names, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

// The expectation naming `count` (at least two) names.
static std::string expected_names(const std::string_view* names, std::size_t count, NameListForm form) {
  // The form matters for exactly two names; three give "one of `a`, `b`, `c`" either way.
  if (count == 2 && form == NameListForm::pair_joined_by_or) return fmt::format("`{}` or `{}`", names[0], names[1]);
  return fmt::format("one of {}", name_list(names, count));
}

std::string unknown_variant_message(std::string_view text, const std::string_view* names, std::size_t count,
                                    NameListForm form) {
  // Counts of zero and one are settled here because expected_names needs at least two.
  if (count == 0) return fmt::format("unknown variant `{}`, there are no variants", text);
  if (count == 1) return fmt::format("unknown variant `{}`, expected `{}`", text, names[0]);
  return fmt::format("unknown variant `{}`, expected {}", text, expected_names(names, count, form));
}

std::string unknown_field_message(std::string_view key, const std::string_view* names, std::size_t count,
                                  NameListForm form) {
  if (count == 0) return fmt::format("unknown field `{}`, there are no fields", key);
  if (count == 1) return fmt::format("unknown field `{}`, expected `{}`", key, names[0]);
  return fmt::format("unknown field `{}`, expected {}", key, expected_names(names, count, form));
}

// `present` is the array's size for a lenient record but the index of the first unfilled field for
// a strict one. With required, defaulted and optional fields, a strict read of [1] reports length
// 2.
std::string array_length_message(std::size_t present, std::string_view record, std::size_t fields) {
  return fmt::format("invalid length {}, expected struct {} with {} {}", present, record, fields,
                     fields == 1 ? "element" : "elements");
}

// `total` is the whole array's size, not the number of surplus values.
std::string surplus_length_message(std::size_t total) {
  return fmt::format("invalid length {}, expected fewer elements in array", total);
}

std::string fixed_array_length_message(std::size_t present, std::size_t length) {
  return fmt::format("invalid length {}, expected an array of length {}", present, length);
}

}  // namespace vesk_json::detail
