/*
 * Writes numbers, booleans, strings, vectors, transforms and colours as canonical text, always
 * appending to the caller's string. The float overloads meet in append_float, which takes the
 * shortest digits from std::to_chars and lays them out itself. The composite forms write fixed
 * field names and hand each component to append_float_text or to a smaller text_form, so the
 * number format is decided in one place.
 */
#include "framework/ui/style/text_form.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "framework/text/quoted_text.h"

namespace vesk_ui {
namespace {

// Text keeps a float recognizable as one and may use an exponent: 2 gives 2.0 and 1e16 gives 1e16.
// Plain never uses an exponent and adds no fraction: 2 gives 2.
enum class FloatStyle { Text, Plain };

// One digit generator for both forms: std::to_chars in scientific notation without a precision
// gives the shortest significant digits that read back as the same value; they are then laid out
// with or without an exponent. (Its fixed notation would write the exact integer value of a large
// float, 999999986991104 for 1e15f, instead of the shortest digits.)
template <class F>
void append_float(std::string& out, F value, FloatStyle style) {
  // NaN and infinity have to leave early, since their to_chars output has no exponent part for the
  // parsing below to find.
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // text is [-]d[.ddd]e(+|-)dd
  std::size_t pos = 0;
  // The sign comes from the text and not from a comparison with zero, so negative zero keeps it
  // and reads -0.0.
  if (text[pos] == '-') {
    out.push_back('-');
    ++pos;
  }
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(pos, e - pos);
  // Shortest round-trip output needs at most 17 significant digits for a double, so 32 is enough.
  char digits[32];
  std::size_t count = 0;
  for (const char c : mantissa) {
    if (c != '.') digits[count++] = c;
  }
  int exponent = 0;
  // from_chars accepts a leading minus but not a plus, so a plus is skipped: for 2e+02 parsing
  // starts at 02, for 2.5e-01 at -01.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);

  const F magnitude = std::fabs(value);
  // Bounds in the value's own type: the f32 nearest 0.0001 lies below the f64 0.0001 but must
  // still count as inside, since it is what 0.0001f means.
  const bool fixed = style == FloatStyle::Plain || magnitude == F(0) ||
                     (magnitude >= static_cast<F>(0.0001) && magnitude < static_cast<F>(1e16));
  if (!fixed) {
    out.push_back(digits[0]);
    if (count > 1) {
      out.push_back('.');
      out.append(digits + 1, count - 1);
    }
    out.push_back('e');
    // The cast picks the signed overload; a bare int would be ambiguous between the signed and
    // unsigned ones. Writing the parsed number also drops the padding, so e-05 becomes e-5.
    append_integer(out, static_cast<std::int64_t>(exponent));
    return;
  }
  bool has_fraction = false;
  if (exponent < 0) {
    out += "0.";
    // The exponent counts the leading zeros: 0.25 arrives as digits 25 with exponent -1 and gets
    // none, while 0.0025 has exponent -3 and gets two.
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits, count);
    has_fraction = true;
  } else {
    // The exponent is one less than the number of integer digits. For 200 the digits are 2 and
    // integer_digits is 3, so two zeros are added; for 10.5 the digits 105 split after two into 10
    // and 5.
    const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
    if (count <= integer_digits) {
      out.append(digits, count);
      out.append(integer_digits - count, '0');
    } else {
      out.append(digits, integer_digits);
      out.push_back('.');
      out.append(digits + integer_digits, count - integer_digits);
      has_fraction = true;
    }
  }
  if (style == FloatStyle::Text && !has_fraction) out += ".0";
}

}  // namespace

// float and double stay separate down to to_chars. Widening first would change the shortest
// digits: 0.1f would read 0.10000000149011612.
void append_float_text(std::string& out, float value) { append_float(out, value, FloatStyle::Text); }
void append_float_text(std::string& out, double value) { append_float(out, value, FloatStyle::Text); }
void append_float_plain(std::string& out, float value) { append_float(out, value, FloatStyle::Plain); }
void append_float_plain(std::string& out, double value) { append_float(out, value, FloatStyle::Plain); }

void text_form(float value, std::string& out) { append_float_text(out, value); }
void text_form(double value, std::string& out) { append_float_text(out, value); }
void text_form(bool value, std::string& out) { out += value ? "true" : "false"; }
void text_form(const std::string& value, std::string& out) { vesk_text::append_quoted(out, value); }

void append_integer(std::string& out, std::int64_t value) {
  // The longest 64-bit values take 20 characters including a sign, so 24 suffices. to_chars writes
  // no terminator, hence the append up to result.ptr.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_integer(std::string& out, std::uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void text_form(const vesk_math::Vec2& value, std::string& out) {
  out += "Vector2 { x: ";
  append_float_text(out, value.x);
  out += ", y: ";
  append_float_text(out, value.y);
  out += " }";
}

void text_form(const vesk_math::Affine2d& value, std::string& out) {
  out += "Affine2d { x_axis: ";
  text_form(value.x_axis, out);
  out += ", y_axis: ";
  text_form(value.y_axis, out);
  out += ", translation: ";
  text_form(value.translation, out);
  out += " }";
}

namespace {
// A template because the two colour types share only their r, g, b and a members; the caller
// supplies the name that tells their texts apart.
template <class Colour>
void append_rgba(std::string& out, std::string_view name, const Colour& value) {
  out += name;
  out += " { r: ";
  append_float_text(out, value.r);
  out += ", g: ";
  append_float_text(out, value.g);
  out += ", b: ";
  append_float_text(out, value.b);
  out += ", a: ";
  append_float_text(out, value.a);
  out += " }";
}
}  // namespace

void text_form(const vesk_math::Srgba& value, std::string& out) { append_rgba(out, "Srgba", value); }
void text_form(const vesk_math::LinearRgba& value, std::string& out) { append_rgba(out, "LinearRgba", value); }

}  // namespace vesk_ui
