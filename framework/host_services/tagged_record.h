#pragma once
// Job kinds whose variant is named inside the object by the key "op", which may stand anywhere
// among the fields. A kind is a std::variant of records, declared once:
//
//   template <> struct TaggedJob<NotifyJob> {
//     static constexpr std::string_view name = "NotifyJob";
//     static constexpr std::array<std::string_view, 4> tags = {"request_permission", "arm", ...};
//   };
//
// with tags in the order of the variant's alternatives, each alternative a JsonRecord whose name
// reads "variant NotifyJob::Arm" (so its messages say "struct variant NotifyJob::Arm").
//
// Reading: an object with exactly one "op" (a string naming a tag), whose other keys are the
// variant's fields (unknown ones skipped, known ones once); or an array whose first element is
// the tag and whose others are the variant's fields in order.
#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/json/record.h"

namespace vesk_host_services {

template <class V>
struct TaggedJob {};

template <class V>
concept tagged_job = requires {
  TaggedJob<V>::name;
  TaggedJob<V>::tags;
};

inline constexpr std::string_view kTagKey = "op";

// "unknown variant `x`, expected `a`" / "... expected `a` or `b`" / "... expected one of `a`, `b`, `c`".
std::string unknown_variant_text(std::string_view found, std::span<const std::string_view> accepted);

namespace detail {

template <class V, std::size_t I = 0, class Reader>
std::expected<V, vesk_json::JsonError> read_alternative(std::size_t index, const Reader& reader) {
  if constexpr (I < std::variant_size_v<V>) {
    using Alt = std::variant_alternative_t<I, V>;
    if (index != I) return read_alternative<V, I + 1>(index, reader);
    auto fields = reader.template operator()<Alt>();
    if (!fields) return std::unexpected(fields.error());
    return V(std::in_place_index<I>, std::move(*fields));
  } else {
    vesk::fatal("vesk_host_services: a tag index beyond the job kind's variants");
  }
}

// The record rules, except for variants without fields, which those rules are not made for.
template <class Alt>
std::expected<Alt, vesk_json::JsonError> read_fields(const vesk_json::JsonNode& n) {
  if constexpr (std::tuple_size_v<std::remove_cvref_t<decltype(vesk_json::JsonRecord<Alt>::fields)>> == 0) {
    if (n.kind() == vesk_json::JsonKind::array && n.size() > 0) {
      return std::unexpected(n.error(vesk_json::detail::surplus_length_message(n.size())));
    }
    return Alt{};
  } else {
    return vesk_json::read_as_record<Alt>(n);
  }
}

template <class V>
std::optional<std::size_t> tag_index(std::string_view tag) {
  constexpr auto& tags = TaggedJob<V>::tags;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (tags[i] == tag) return i;
  }
  return std::nullopt;
}

template <class V>
vesk_json::JsonError unknown_tag(const vesk_json::JsonNode& tag) {
  constexpr auto& tags = TaggedJob<V>::tags;
  return tag.error(unknown_variant_text(tag.as_string(), tags));
}

}  // namespace detail

template <tagged_job V>
std::expected<V, vesk_json::JsonError> read_tagged(const vesk_json::JsonNode& n) {
  using vesk_json::JsonError;
  using vesk_json::JsonKind;
  static_assert(TaggedJob<V>::tags.size() == std::variant_size_v<V>, "one tag per variant");

  if (n.kind() == JsonKind::object) {
    std::optional<vesk_json::JsonNode> tag;
    auto walk = n.for_each_member([&](const vesk_json::JsonMember& m) -> std::expected<void, JsonError> {
      if (m.key != kTagKey) return {};
      if (tag) return std::unexpected(m.key_error(fmt::format("duplicate field `{}`", kTagKey)));
      if (m.value.kind() != JsonKind::string) return std::unexpected(m.value.invalid_type("variant identifier"));
      tag = m.value;
      return {};
    });
    if (!walk) return std::unexpected(walk.error());
    if (!tag) return std::unexpected(n.error(fmt::format("missing field `{}`", kTagKey)));
    const auto index = detail::tag_index<V>(tag->as_string());
    if (!index) return std::unexpected(detail::unknown_tag<V>(*tag));
    // The record rules skip "op" like any key the variant does not know.
    return detail::read_alternative<V>(*index, [&]<class Alt>() { return detail::read_fields<Alt>(n); });
  }

  if (n.kind() == JsonKind::array) {
    if (n.size() == 0) {
      return std::unexpected(n.error(fmt::format("invalid length 0, expected internally tagged enum {}", TaggedJob<V>::name)));
    }
    const vesk_json::JsonNode first = n.element(0);
    if (first.kind() != JsonKind::string) return std::unexpected(first.invalid_type("variant identifier"));
    const auto index = detail::tag_index<V>(first.as_string());
    if (!index) return std::unexpected(detail::unknown_tag<V>(first));
    vesk_json::JsonValue fields = vesk_json::JsonValue::array();
    for (std::size_t i = 1; i < n.size(); ++i) fields.push_back(n.element(i).to_value());
    const vesk_json::detail::ReadState state{n.options(), {}, false};
    const vesk_json::JsonNode fields_node(fields, state);
    auto read = detail::read_alternative<V>(*index, [&]<class Alt>() { return detail::read_fields<Alt>(fields_node); });
    // The fields were read from a copy; the array itself is where the text went wrong.
    if (!read) return std::unexpected(n.error(read.error().message));
    return read;
  }

  return std::unexpected(n.invalid_type(fmt::format("internally tagged enum {}", TaggedJob<V>::name)));
}

// {"op": tag, fields in declaration order}; absent optional fields as null.
template <tagged_job V>
void write_tagged(vesk_json::JsonWriter& out, const V& job) {
  std::visit(
      [&]<class Alt>(const Alt& alt) {
        out.begin_object();
        out.key(kTagKey);
        out.string(TaggedJob<V>::tags[job.index()]);
        std::apply([&](const auto&... field) { ((out.key(field.key), vesk_json::write_value(out, alt.*(field.member))), ...); },
                   vesk_json::JsonRecord<Alt>::fields);
        out.end_object();
      },
      job);
}

}  // namespace vesk_host_services

// Every tagged job kind reads and writes by the rules above.
template <class... A>
  requires vesk_host_services::tagged_job<std::variant<A...>>
struct vesk_json::JsonCodec<std::variant<A...>> {
  static std::expected<std::variant<A...>, vesk_json::JsonError> read(const vesk_json::JsonNode& node) {
    return vesk_host_services::read_tagged<std::variant<A...>>(node);
  }
  static void write(vesk_json::JsonWriter& out, const std::variant<A...>& job) {
    vesk_host_services::write_tagged(out, job);
  }
};
