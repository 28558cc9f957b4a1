#include "framework/ui/style/text_form.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "framework/text/quoted_text.h"

namespace vesk_ui {
namespace {

enum class FloatStyle { Text, Plain };

// One digit generator for both forms: std::to_chars without a precision gives the shortest digits
// that read back as the same value in the asked notation.
template <class F>
void append_float(std::string& out, F value, FloatStyle style) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  char buffer[400];
  const F magnitude = std::fabs(value);
  // Bounds in the value's own type: the f32 nearest 0.0001 lies below the f64 0.0001 but must
  // still count as inside, since it is what 0.0001f means.
  const bool fixed = style == FloatStyle::Plain || magnitude == F(0) ||
                     (magnitude >= static_cast<F>(0.0001) && magnitude < static_cast<F>(1e16));
  if (fixed) {
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    const std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += digits;
    if (style == FloatStyle::Text && digits.find('.') == std::string_view::npos) out += ".0";
    return;
  }
  // Scientific: to_chars writes "1e-05" and "2.5e+16"; the text form has no sign for a positive
  // exponent and no leading zeros in it.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  out += text.substr(0, e);
  out.push_back('e');
  std::size_t pos = e + 1;
  if (text[pos] == '-') {
    out.push_back('-');
    ++pos;
  } else if (text[pos] == '+') {
    ++pos;
  }
  while (pos + 1 < text.size() && text[pos] == '0') ++pos;
  out += text.substr(pos);
}

}  // namespace

void append_float_text(std::string& out, float value) { append_float(out, value, FloatStyle::Text); }
void append_float_text(std::string& out, double value) { append_float(out, value, FloatStyle::Text); }
void append_float_plain(std::string& out, float value) { append_float(out, value, FloatStyle::Plain); }
void append_float_plain(std::string& out, double value) { append_float(out, value, FloatStyle::Plain); }

void text_form(float value, std::string& out) { append_float_text(out, value); }
void text_form(double value, std::string& out) { append_float_text(out, value); }
void text_form(bool value, std::string& out) { out += value ? "true" : "false"; }
void text_form(const std::string& value, std::string& out) { vesk_text::append_quoted(out, value); }

void append_integer(std::string& out, std::int64_t value) {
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
