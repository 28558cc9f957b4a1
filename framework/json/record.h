#pragma once
// Typed reading and writing: records, enumerations, hand-written codecs, and the types that work
// out of the box (bool, integers, float, double, std::string, char32_t, std::optional,
// std::vector, std::map<std::string, T>, JsonValue, and nestings of these).
//
// A record is declared once, beside its type:
//
//   struct Deadlines { std::uint64_t final_ms = 3000; std::uint64_t cleanup_ms = 900; };
//   template <> struct vesk_json::JsonRecord<Deadlines> {
//     static constexpr std::string_view name = "Deadlines";   // used in "struct Deadlines"
//     static constexpr auto fields = std::tuple{
//         vesk_json::defaulted("final_ms", &Deadlines::final_ms),
//         vesk_json::defaulted("cleanup_ms", &Deadlines::cleanup_ms),
//     };
//     // Optional: the record whose values absent defaulted fields keep (else T{}).
//     // static Deadlines defaults();
//     // Optional: refuse unknown keys for this record even without ReadOptions.
//     // static constexpr bool deny_unknown_fields = true;
//     // Optional: the strict array form (below).
//     // static constexpr bool strict_array_form = true;
//   };
//
// The array form holds the field values in declaration order. By default a short array completes
// its defaulted and optional fields, fails at the first required one with the number of values
// present, and a long array fails with "invalid length <n>, expected fewer elements in array".
// A record with strict_array_form completes only its defaulted fields: an optional field must be
// given, the count in the invalid-length error is the position of the first field without a
// value (defaulted ones before it included), and a long array read from text fails with
// "trailing characters" (from a tree it keeps the invalid-length message).
//
// Field kinds, by what an absent key does:
//   required   "missing field `<key>`" (array form: the invalid-length error)
//   defaulted  keeps the value of the defaults record (for a std::optional member: null still
//              means nothing, absent keeps the default)
//   optional   a std::optional member that becomes nothing
// Integer fields name their width in messages by type ("u32", "u64", "i64", ...); a size field
// says so with .as_usize() ("usize"), since std::size_t and std::uint64_t are one type here. The
// name also reaches the integers inside an optional, a list or a string map held by the field.
//
// A std::array<T, N> is a JSON array of exactly N values ("an array of length N" when it is not
// an array): a short one fails with "invalid length <n>, expected an array of length N", a long
// one as a long strict record does.
//
// An enumeration without data is declared once with its names table, in table order:
//
//   template <> struct vesk_json::JsonEnum<Appearance> {
//     static constexpr std::array names = {
//         vesk_json::EnumName{Appearance::system, "system"},
//         vesk_json::EnumName{Appearance::light, "light"}, ...};
//   };
//
// Anything else (variants with data, records with rules of their own) gets a codec, which the
// tree and the text readers both use:
//
//   template <> struct vesk_json::JsonCodec<ShortcutKey> {
//     static std::expected<ShortcutKey, vesk_json::JsonError> read(const vesk_json::JsonNode& node);
//     static void write(vesk_json::JsonWriter& out, const ShortcutKey& key);
//   };
//
// A codec may call read_as_record / write_as_record to reuse the record rules of a type that also
// has a JsonRecord declaration.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/json/error.h"
#include "framework/json/node.h"
#include "framework/json/text_tree.h"
#include "framework/json/value.h"
#include "framework/json/writer.h"

namespace vesk_json {

enum class FieldKind { required, defaulted, optional };

// How an error message lists two expected names: the module's own records say "one of `a`, `b`";
// forms whose texts were fixed elsewhere say "`a` or `b`". One name and three or more read the
// same either way.
enum class NameListForm { one_of, pair_joined_by_or };

template <class T, class M>
struct Field {
  std::string_view key;
  M T::*member;
  FieldKind kind;
  std::string_view number_name = {};  // overrides the integer type's name in messages

  constexpr Field as_usize() const {
    Field f = *this;
    f.number_name = "usize";
    return f;
  }
};

template <class T, class M>
constexpr Field<T, M> required(std::string_view key, M T::*member) {
  return {key, member, FieldKind::required};
}
template <class T, class M>
constexpr Field<T, M> defaulted(std::string_view key, M T::*member) {
  return {key, member, FieldKind::defaulted};
}
template <class T, class M>
constexpr Field<T, M> optional(std::string_view key, M T::*member) {
  return {key, member, FieldKind::optional};
}

template <class T>
struct JsonRecord {};
template <class E>
struct EnumName {
  E value;
  std::string_view name;
};
template <class E>
struct JsonEnum {};
template <class T>
struct JsonCodec {};

template <class T>
concept json_record = requires {
  JsonRecord<T>::name;
  JsonRecord<T>::fields;
};
template <class T>
concept json_enum = std::is_enum_v<T> && requires { JsonEnum<T>::names; };
template <class T>
concept has_codec_read = requires(const JsonNode& n) {
  { JsonCodec<T>::read(n) } -> std::same_as<std::expected<T, JsonError>>;
};
template <class T>
concept has_codec_write = requires(JsonWriter& w, const T& v) { JsonCodec<T>::write(w, v); };

template <class T>
std::expected<T, JsonError> read_value(const JsonNode& node);
template <class T>
void write_value(JsonWriter& out, const T& value);

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class U>
struct is_optional<std::optional<U>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class U, class A>
struct is_vector<std::vector<U, A>> : std::true_type {};
template <class T>
struct is_string_map : std::false_type {};
template <class U, class C, class A>
struct is_string_map<std::map<std::string, U, C, A>> : std::true_type {};
template <class T>
struct is_std_array : std::false_type {};
template <class U, std::size_t N>
struct is_std_array<std::array<U, N>> : std::true_type {};
template <class T>
inline constexpr bool always_false = false;

template <class I>
constexpr bool plain_integer = std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char> &&
                               !std::is_same_v<I, char8_t> && !std::is_same_v<I, char16_t> &&
                               !std::is_same_v<I, char32_t> && !std::is_same_v<I, wchar_t>;

template <class I>
constexpr std::string_view integer_name() {
  constexpr std::size_t bits = sizeof(I) * 8;
  if constexpr (std::is_signed_v<I>) {
    if constexpr (bits == 8) return "i8";
    else if constexpr (bits == 16) return "i16";
    else if constexpr (bits == 32) return "i32";
    else return "i64";
  } else {
    if constexpr (bits == 8) return "u8";
    else if constexpr (bits == 16) return "u16";
    else if constexpr (bits == 32) return "u32";
    else return "u64";
  }
}

template <class I>
std::expected<I, JsonError> read_integer(const JsonNode& n, std::string_view name) {
  if (n.kind() != JsonKind::number) return std::unexpected(n.invalid_type(name));
  switch (n.number_form()) {
    case NumberForm::f64:
      return std::unexpected(n.invalid_type(name));
    case NumberForm::u64: {
      const std::uint64_t v = n.as_u64();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return std::unexpected(n.invalid_value(name));
      return static_cast<I>(v);
    }
    case NumberForm::i64: {
      const std::int64_t v = n.as_i64();
      if constexpr (std::is_unsigned_v<I>) {
        return std::unexpected(n.invalid_value(name));
      } else {
        if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min())) return std::unexpected(n.invalid_value(name));
        return static_cast<I>(v);
      }
    }
  }
  vesk::fatal("json: unknown number form");
}

// The nearest float to `v`, with the IEEE rule at the ends (no undefined narrowing).
float to_f32(double v);

// A string node holding exactly one character, else "invalid value: ..., expected a character".
std::expected<char32_t, JsonError> read_character(const JsonNode& n);
std::string character_text(char32_t c);
// Parses text that this module wrote itself (fatal if it does not parse).
JsonValue tree_of_own_text(std::string_view text);

// Messages shared by every instantiation. A list of more than one expected name reads "one of
// `a`, `b`, ..."; with NameListForm::pair_joined_by_or a list of exactly two reads "`a` or `b`".
std::string unknown_variant_message(std::string_view text, const std::string_view* names, std::size_t count,
                                    NameListForm form = NameListForm::one_of);
std::string unknown_field_message(std::string_view key, const std::string_view* names, std::size_t count,
                                  NameListForm form = NameListForm::one_of);
std::string array_length_message(std::size_t present, std::string_view record, std::size_t fields);
std::string surplus_length_message(std::size_t total);
std::string fixed_array_length_message(std::size_t present, std::size_t length);
inline constexpr std::string_view trailing_characters_message = "trailing characters";

// The error of an array holding more values than its target reads: "trailing characters" at the
// first surplus value when reading text, the invalid-length message otherwise.
inline JsonError surplus_error(const JsonNode& array, std::size_t used) {
  if (array.from_text()) return array.element(used).error(std::string(trailing_characters_message));
  return array.error(surplus_length_message(array.size()));
}

template <class E>
constexpr auto enum_names() {
  constexpr auto& table = JsonEnum<E>::names;
  std::array<std::string_view, std::size(table)> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = table[i].name;
  return names;
}

template <class E>
std::optional<E> enum_lookup(std::string_view name) {
  for (const auto& entry : JsonEnum<E>::names) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

template <class E>
std::expected<E, JsonError> read_enum(const JsonNode& n) {
  static constexpr auto names = enum_names<E>();
  if (n.kind() == JsonKind::string) {
    if (auto v = enum_lookup<E>(n.as_string())) return *v;
    return std::unexpected(n.error(unknown_variant_message(n.as_string(), names.data(), names.size())));
  }
  if (n.kind() == JsonKind::object) {
    auto member = n.single_member();
    if (!member) return std::unexpected(member.error());
    auto v = enum_lookup<E>(member->key);
    if (!v) return std::unexpected(member->key_error(unknown_variant_message(member->key, names.data(), names.size())));
    if (!member->value.is_null()) return std::unexpected(member->value.invalid_type("unit"));
    return *v;
  }
  return std::unexpected(n.invalid_type("string or map"));
}

// read_value, except that every integer held by `M` (itself, or inside optionals, lists and
// string maps) is named `number_name` in messages.
template <class M>
std::expected<M, JsonError> read_with_number_name(const JsonNode& v, std::string_view number_name) {
  if constexpr (plain_integer<M>) {
    return read_integer<M>(v, number_name);
  } else if constexpr (is_optional<M>::value) {
    if (v.is_null()) return M{};
    auto r = read_with_number_name<typename M::value_type>(v, number_name);
    if (!r) return std::unexpected(r.error());
    return M(std::move(*r));
  } else if constexpr (is_vector<M>::value) {
    if (v.kind() != JsonKind::array) return std::unexpected(v.invalid_type("a sequence"));
    M out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      auto r = read_with_number_name<typename M::value_type>(v.element(i), number_name);
      if (!r) return std::unexpected(r.error());
      out.push_back(std::move(*r));
    }
    return out;
  } else if constexpr (is_string_map<M>::value) {
    if (v.kind() != JsonKind::object) return std::unexpected(v.invalid_type("a map"));
    M out;
    auto walk = v.for_each_member([&](const JsonMember& m) -> std::expected<void, JsonError> {
      auto r = read_with_number_name<typename M::mapped_type>(m.value, number_name);
      if (!r) return std::unexpected(r.error());
      out.insert_or_assign(std::string(m.key), std::move(*r));
      return {};
    });
    if (!walk) return std::unexpected(walk.error());
    return out;
  } else {
    return read_value<M>(v);
  }
}

template <class M>
std::expected<M, JsonError> read_field_value(const JsonNode& v, std::string_view number_name) {
  if (!number_name.empty()) return read_with_number_name<M>(v, number_name);
  return read_value<M>(v);
}

template <class T>
constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(JsonRecord<T>::fields)>>;

template <class T>
constexpr auto field_keys() {
  return std::apply([](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
                    JsonRecord<T>::fields);
}

template <class T>
constexpr auto field_kinds() {
  return std::apply([](const auto&... f) { return std::array<FieldKind, sizeof...(f)>{f.kind...}; },
                    JsonRecord<T>::fields);
}

template <class T, class F>
std::expected<void, JsonError> read_one_field(const F& field, const JsonNode& v, T& out) {
  using M = std::remove_cvref_t<decltype(out.*(field.member))>;
  auto r = read_field_value<M>(v, field.number_name);
  if (!r) return std::unexpected(r.error());
  out.*(field.member) = std::move(*r);
  return {};
}

template <class T, std::size_t... I>
std::expected<void, JsonError> read_field_at(std::size_t index, const JsonNode& v, T& out, std::index_sequence<I...>) {
  std::expected<void, JsonError> result;
  ((index == I ? (void)(result = read_one_field(std::get<I>(JsonRecord<T>::fields), v, out)) : (void)0), ...);
  return result;
}

template <class T, std::size_t... I>
void clear_field_at(std::size_t index, T& out, std::index_sequence<I...>) {
  auto clear = [&](const auto& field) {
    using M = std::remove_cvref_t<decltype(out.*(field.member))>;
    if constexpr (is_optional<M>::value) out.*(field.member) = std::nullopt;
  };
  ((index == I ? clear(std::get<I>(JsonRecord<T>::fields)) : (void)0), ...);
}

template <class T>
T record_defaults() {
  if constexpr (requires { JsonRecord<T>::defaults(); }) {
    return JsonRecord<T>::defaults();
  } else {
    return T{};
  }
}

template <class T>
constexpr bool record_has_strict_array_form() {
  if constexpr (requires { JsonRecord<T>::strict_array_form; }) {
    return JsonRecord<T>::strict_array_form;
  } else {
    return false;
  }
}

template <class T>
constexpr bool record_denies_unknown() {
  if constexpr (requires { JsonRecord<T>::deny_unknown_fields; }) {
    return JsonRecord<T>::deny_unknown_fields;
  } else {
    return false;
  }
}

}  // namespace detail

// The record rules of `T` (which must have a JsonRecord declaration), for codecs that add rules.
template <json_record T>
std::expected<T, JsonError> read_as_record(const JsonNode& n) {
  using R = JsonRecord<T>;
  constexpr std::size_t count = detail::field_count<T>;
  static constexpr auto keys = detail::field_keys<T>();
  static constexpr auto kinds = detail::field_kinds<T>();
  constexpr auto seq = std::make_index_sequence<count>{};

  T out = detail::record_defaults<T>();
  std::array<bool, count> seen{};

  // Completes an absent field: nothing for optional ones; false for a missing required field.
  auto complete = [&](std::size_t i) {
    if (kinds[i] == FieldKind::required) return false;
    if (kinds[i] == FieldKind::optional) detail::clear_field_at(i, out, seq);
    return true;
  };

  if (n.kind() == JsonKind::object) {
    const bool deny = n.options().deny_unknown_fields || detail::record_denies_unknown<T>();
    auto walk = n.for_each_member([&](const JsonMember& m) -> std::expected<void, JsonError> {
      std::size_t index = count;
      for (std::size_t i = 0; i < count; ++i) {
        if (keys[i] == m.key) {
          index = i;
          break;
        }
      }
      if (index == count) {
        if (deny) return std::unexpected(m.key_error(detail::unknown_field_message(m.key, keys.data(), count)));
        return {};
      }
      if (seen[index]) return std::unexpected(m.key_error(fmt::format("duplicate field `{}`", m.key)));
      seen[index] = true;
      return detail::read_field_at(index, m.value, out, seq);
    });
    if (!walk) return std::unexpected(walk.error());
    for (std::size_t i = 0; i < count; ++i) {
      if (!seen[i] && !complete(i)) return std::unexpected(n.error(fmt::format("missing field `{}`", keys[i])));
    }
    return out;
  }
  if (n.kind() == JsonKind::array) {
    constexpr bool strict = detail::record_has_strict_array_form<T>();
    const std::size_t present = n.size();
    for (std::size_t i = 0; i < count && i < present; ++i) {
      if (auto r = detail::read_field_at(i, n.element(i), out, seq); !r) return std::unexpected(r.error());
    }
    for (std::size_t i = present; i < count; ++i) {
      if constexpr (strict) {
        if (kinds[i] != FieldKind::defaulted) {
          return std::unexpected(n.error(detail::array_length_message(i, R::name, count)));
        }
      } else {
        if (!complete(i)) return std::unexpected(n.error(detail::array_length_message(present, R::name, count)));
      }
    }
    if (present > count) {
      if constexpr (strict) return std::unexpected(detail::surplus_error(n, count));
      return std::unexpected(n.error(detail::surplus_length_message(present)));
    }
    return out;
  }
  return std::unexpected(n.invalid_type(fmt::format("struct {}", R::name)));
}

// Writes every field of `value` in declaration order as one object.
template <json_record T>
void write_as_record(JsonWriter& out, const T& value) {
  out.begin_object();
  std::apply(
      [&](const auto&... field) {
        ((out.key(field.key), write_value(out, value.*(field.member))), ...);
      },
      JsonRecord<T>::fields);
  out.end_object();
}

// The name of an enumeration value (fatal for a value missing from the table).
template <json_enum E>
std::string_view enum_name(E value) {
  for (const auto& entry : JsonEnum<E>::names) {
    if (entry.value == value) return entry.name;
  }
  vesk::fatal("json: enumeration value without a name");
}

// The value named `name` exactly, or the unknown-variant error (without a position).
template <json_enum E>
std::expected<E, JsonError> enum_from_name(std::string_view name) {
  if (auto v = detail::enum_lookup<E>(name)) return *v;
  static constexpr auto names = detail::enum_names<E>();
  return std::unexpected(
      JsonError{JsonErrorKind::data, detail::unknown_variant_message(name, names.data(), names.size()), std::nullopt});
}

template <class T>
std::expected<T, JsonError> read_value(const JsonNode& n) {
  if constexpr (has_codec_read<T>) {
    return JsonCodec<T>::read(n);
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    return n.to_value();
  } else if constexpr (json_record<T>) {
    return read_as_record<T>(n);
  } else if constexpr (json_enum<T>) {
    return detail::read_enum<T>(n);
  } else if constexpr (detail::is_optional<T>::value) {
    if (n.is_null()) return T{};
    auto r = read_value<typename T::value_type>(n);
    if (!r) return std::unexpected(r.error());
    return T(std::move(*r));
  } else if constexpr (detail::is_std_array<T>::value) {
    constexpr std::size_t length = std::tuple_size_v<T>;
    if (n.kind() != JsonKind::array) return std::unexpected(n.invalid_type(fmt::format("an array of length {}", length)));
    T out{};
    const std::size_t present = n.size();
    for (std::size_t i = 0; i < length && i < present; ++i) {
      auto r = read_value<typename T::value_type>(n.element(i));
      if (!r) return std::unexpected(r.error());
      out[i] = std::move(*r);
    }
    if (present < length) return std::unexpected(n.error(detail::fixed_array_length_message(present, length)));
    if (present > length) return std::unexpected(detail::surplus_error(n, length));
    return out;
  } else if constexpr (detail::is_vector<T>::value) {
    if (n.kind() != JsonKind::array) return std::unexpected(n.invalid_type("a sequence"));
    T out;
    out.reserve(n.size());
    for (std::size_t i = 0; i < n.size(); ++i) {
      auto r = read_value<typename T::value_type>(n.element(i));
      if (!r) return std::unexpected(r.error());
      out.push_back(std::move(*r));
    }
    return out;
  } else if constexpr (detail::is_string_map<T>::value) {
    if (n.kind() != JsonKind::object) return std::unexpected(n.invalid_type("a map"));
    T out;
    auto walk = n.for_each_member([&](const JsonMember& m) -> std::expected<void, JsonError> {
      auto r = read_value<typename T::mapped_type>(m.value);
      if (!r) return std::unexpected(r.error());
      out.insert_or_assign(std::string(m.key), std::move(*r));
      return {};
    });
    if (!walk) return std::unexpected(walk.error());
    return out;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (n.kind() != JsonKind::boolean) return std::unexpected(n.invalid_type("a boolean"));
    return n.as_bool();
  } else if constexpr (std::is_same_v<T, char32_t>) {
    if (n.kind() != JsonKind::string) return std::unexpected(n.invalid_type("a character"));
    return detail::read_character(n);
  } else if constexpr (detail::plain_integer<T>) {
    return detail::read_integer<T>(n, detail::integer_name<T>());
  } else if constexpr (std::is_same_v<T, float>) {
    if (n.kind() != JsonKind::number) return std::unexpected(n.invalid_type("f32"));
    return detail::to_f32(n.as_f64());
  } else if constexpr (std::is_same_v<T, double>) {
    if (n.kind() != JsonKind::number) return std::unexpected(n.invalid_type("f64"));
    return n.as_f64();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (n.kind() != JsonKind::string) return std::unexpected(n.invalid_type("a string"));
    return std::string(n.as_string());
  } else {
    static_assert(detail::always_false<T>, "no JSON rules for this type: declare JsonRecord, JsonEnum or JsonCodec");
  }
}

template <class T>
void write_value(JsonWriter& out, const T& v) {
  if constexpr (has_codec_write<T>) {
    JsonCodec<T>::write(out, v);
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    out.value(v);
  } else if constexpr (json_record<T>) {
    write_as_record(out, v);
  } else if constexpr (json_enum<T>) {
    out.string(enum_name(v));
  } else if constexpr (detail::is_optional<T>::value) {
    if (v) {
      write_value(out, *v);
    } else {
      out.null();
    }
  } else if constexpr (detail::is_vector<T>::value || detail::is_std_array<T>::value) {
    out.begin_array();
    for (const auto& e : v) write_value(out, static_cast<const typename T::value_type&>(e));
    out.end_array();
  } else if constexpr (detail::is_string_map<T>::value) {
    out.begin_object();
    for (const auto& [k, e] : v) {
      out.key(k);
      write_value(out, e);
    }
    out.end_object();
  } else if constexpr (std::is_same_v<T, bool>) {
    out.boolean(v);
  } else if constexpr (std::is_same_v<T, char32_t>) {
    out.string(detail::character_text(v));
  } else if constexpr (detail::plain_integer<T>) {
    if constexpr (std::is_signed_v<T>) {
      out.i64(static_cast<std::int64_t>(v));
    } else {
      out.u64(static_cast<std::uint64_t>(v));
    }
  } else if constexpr (std::is_same_v<T, float>) {
    out.f32(v);
  } else if constexpr (std::is_same_v<T, double>) {
    out.f64(v);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    out.string(std::string_view(v));
  } else {
    static_assert(detail::always_false<T>, "no JSON rules for this type: declare JsonRecord, JsonEnum or JsonCodec");
  }
}

template <class T>
std::expected<T, JsonError> JsonNode::read() const {
  return read_value<T>(*this);
}

template <class T>
void JsonWriter::write(const T& v) {
  write_value(*this, v);
}

// Converts a tree (or a subtree) into `T`. Errors carry no position.
template <class T>
std::expected<T, JsonError> record_from_tree(const JsonValue& tree, ReadOptions options = {}) {
  const detail::ReadState state{options, {}, false};
  return read_value<T>(JsonNode(tree, state));
}

// Reads `T` straight from JSON text: the tree rules, except that a repeated field key is an error
// ("duplicate field `<key>`"); every error carries its position.
template <class T>
std::expected<T, JsonError> record_from_text(std::string_view text, ReadOptions options = {}) {
  auto parsed = detail::parse_text_tree(text);
  if (!parsed) return std::unexpected(parsed.error());
  const detail::ReadState state{options, text, true};
  return read_value<T>(JsonNode(*parsed, state));
}

// The pretty layout (the settings file): fields in declaration order, no final line break.
template <class T>
std::string write_pretty(const T& value) {
  JsonWriter out(Layout::pretty);
  write_value(out, value);
  return out.take();
}

// The compact layout (request bodies, journals): no white space.
template <class T>
std::string write_compact(const T& value) {
  JsonWriter out(Layout::compact);
  write_value(out, value);
  return out.take();
}

// The tree of what write_compact(value) gives (object keys then in ascending order).
template <class T>
JsonValue to_tree(const T& value) {
  return detail::tree_of_own_text(write_compact(value));
}

}  // namespace vesk_json
