#pragma once
// The canonical text form of style values. Node signatures, stack names and the element tree hash
// are built from it, so equal values give equal text and the text lists every field.
//
// Fixed once, here:
// - A record with named fields: `Name { field: value, ... }`; with unnamed fields `Name(a, b)`; a
//   variant without fields its name alone. Choices (a wrapper around one std::variant) write the
//   alternative they hold.
// - An optional value "None" or "Some(...)"; a pair "(a, b)"; a list or array "[a, b]", "[]" empty.
// - bool "true"/"false"; integers in decimal.
// - f32 and f64 (`append_float_text`): "NaN", "inf", "-inf"; 0 and magnitudes in [0.0001, 1e16)
//   (bounds rounded to the value's own type) as the shortest decimal that reads back, with at least
//   one digit after the point ("1.0", "-0.0"); any other magnitude as the shortest digits in
//   scientific form, the mantissa with a point only when it has more than one digit ("1e-5",
//   "2.5e16").
// - The plain form (`append_float_plain`) for signature pieces: the same shortest digits, never an
//   exponent nor a forced fraction ("16", "0.5", "-0", "NaN", "inf", "-inf").
// - Strings quoted by vesk_text::append_quoted.
// - Vector2 { x: .., y: .. }, Affine2d { x_axis: .., y_axis: .., translation: .. },
//   Srgba { r, g, b, a } and LinearRgba { r, g, b, a }.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "framework/math/affine2d.h"
#include "framework/math/colour.h"
#include "framework/math/vector.h"

namespace vesk_ui {

// Style colours are sRGB-encoded with straight alpha.
using Srgba = vesk_math::Srgba;
using Vector2 = vesk_math::Vec2;
using Affine2d = vesk_math::Affine2d;

void append_float_text(std::string& out, float value);
void append_float_text(std::string& out, double value);
void append_float_plain(std::string& out, float value);
void append_float_plain(std::string& out, double value);

void text_form(float value, std::string& out);
void text_form(double value, std::string& out);
void text_form(bool value, std::string& out);
void text_form(const std::string& value, std::string& out);
void text_form(const vesk_math::Vec2& value, std::string& out);
void text_form(const vesk_math::Affine2d& value, std::string& out);
void text_form(const vesk_math::Srgba& value, std::string& out);
void text_form(const vesk_math::LinearRgba& value, std::string& out);
void append_integer(std::string& out, std::int64_t value);
void append_integer(std::string& out, std::uint64_t value);

template <class I>
concept TextInteger = std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char> &&
                      !std::same_as<I, char8_t> && !std::same_as<I, char16_t> && !std::same_as<I, char32_t>;

template <TextInteger I>
void text_form(I value, std::string& out) {
  if constexpr (std::is_signed_v<I>) {
    append_integer(out, static_cast<std::int64_t>(value));
  } else {
    append_integer(out, static_cast<std::uint64_t>(value));
  }
}

// ---- Enumerations: declared with their names, codes in declaration order. ----

template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::names; };

constexpr std::size_t count_enum_names(std::string_view list) {
  std::size_t n = 1;
  for (const char c : list) n += c == ',' ? 1 : 0;
  return n;
}

template <std::size_t N>
constexpr std::array<std::string_view, N> split_enum_names(std::string_view list) {
  std::array<std::string_view, N> names{};
  std::size_t index = 0;
  std::size_t pos = 0;
  while (index < N) {
    while (pos < list.size() && (list[pos] == ' ' || list[pos] == ',')) ++pos;
    std::size_t end = pos;
    while (end < list.size() && list[end] != ',' && list[end] != ' ') ++end;
    names[index++] = list.substr(pos, end - pos);
    pos = end;
  }
  return names;
}

// One line per enumeration keeps its names and codes from ever drifting apart.
#define VESK_UI_ENUM(Name, ...)                                                                   \
  enum class Name : std::uint8_t { __VA_ARGS__ };                                                 \
  template <>                                                                                     \
  struct EnumNames<Name> {                                                                        \
    static constexpr auto names = split_enum_names<count_enum_names(#__VA_ARGS__)>(#__VA_ARGS__); \
  }

template <NamedEnum E>
constexpr std::size_t enum_count() {
  return EnumNames<E>::names.size();
}

template <NamedEnum E>
constexpr std::string_view enum_name(E value) {
  const auto index = static_cast<std::size_t>(value);
  return index < EnumNames<E>::names.size() ? EnumNames<E>::names[index] : std::string_view("?");
}

template <NamedEnum E>
void text_form(E value, std::string& out) {
  out += enum_name(value);
}

// ---- Records and choices. ----

// How a described record writes itself: under its name with named fields, with unnamed fields in
// parentheses, or as its name alone. A described record has `static constexpr std::string_view
// kName`, `static constexpr RecordShape kShape` and `fields(f)`, which calls f(name, member) for
// every member in declaration order (the name is ignored for unnamed fields).
enum class RecordShape { Named, Unnamed, Unit };

template <class T>
concept DescribedRecord = requires {
  { T::kName } -> std::convertible_to<std::string_view>;
  { T::kShape } -> std::convertible_to<RecordShape>;
};

// A choice is a wrapper around one std::variant member `value` whose alternatives are described
// records; it is written as the alternative it holds.
template <class T>
concept Choice = requires(const T& t) {
  { T::kChoice } -> std::convertible_to<bool>;
  t.value.index();
};

template <class T>
void text_form(const std::optional<T>& value, std::string& out);
template <class T>
void text_form(const std::vector<T>& value, std::string& out);
template <class T, std::size_t N>
void text_form(const std::array<T, N>& value, std::string& out);
template <class A, class B>
void text_form(const std::pair<A, B>& value, std::string& out);
template <class... Ts>
void text_form(const std::variant<Ts...>& value, std::string& out);
template <DescribedRecord T>
void text_form(const T& value, std::string& out);
template <Choice T>
void text_form(const T& value, std::string& out);

class FieldWriter {
 public:
  FieldWriter(std::string& out, bool named) : out_(out), named_(named) {}
  template <class V>
  void operator()(std::string_view name, const V& value) {
    if (!first_) out_ += ", ";
    first_ = false;
    if (named_) {
      out_ += name;
      out_ += ": ";
    }
    text_form(value, out_);
  }

 private:
  std::string& out_;
  bool named_;
  bool first_ = true;
};

// "None", or "Some(" the value ")": an optional value, or a record held behind a pointer.
template <class T>
void append_some_text(const T* value, std::string& out) {
  if (value == nullptr) {
    out += "None";
    return;
  }
  out += "Some(";
  text_form(*value, out);
  out.push_back(')');
}

template <class T>
void text_form(const std::optional<T>& value, std::string& out) {
  append_some_text(value ? &*value : nullptr, out);
}

template <class Range>
void append_list_text(const Range& range, std::string& out) {
  out.push_back('[');
  bool first = true;
  for (const auto& element : range) {
    if (!first) out += ", ";
    first = false;
    text_form(element, out);
  }
  out.push_back(']');
}

template <class T>
void text_form(const std::vector<T>& value, std::string& out) {
  append_list_text(value, out);
}

template <class T, std::size_t N>
void text_form(const std::array<T, N>& value, std::string& out) {
  append_list_text(value, out);
}

template <class A, class B>
void text_form(const std::pair<A, B>& value, std::string& out) {
  out.push_back('(');
  text_form(value.first, out);
  out += ", ";
  text_form(value.second, out);
  out.push_back(')');
}

template <class... Ts>
void text_form(const std::variant<Ts...>& value, std::string& out) {
  std::visit([&out](const auto& alternative) { text_form(alternative, out); }, value);
}

template <DescribedRecord T>
void text_form(const T& value, std::string& out) {
  out += T::kName;
  if constexpr (T::kShape == RecordShape::Named) {
    out += " { ";
    FieldWriter writer(out, true);
    value.fields(writer);
    out += " }";
  } else if constexpr (T::kShape == RecordShape::Unnamed) {
    out.push_back('(');
    FieldWriter writer(out, false);
    value.fields(writer);
    out.push_back(')');
  }
}

template <Choice T>
void text_form(const T& value, std::string& out) {
  text_form(value.value, out);
}

// The text form of any value as a new string (tests, diagnostics).
template <class T>
std::string text_form_of(const T& value) {
  std::string out;
  text_form(value, out);
  return out;
}

}  // namespace vesk_ui
