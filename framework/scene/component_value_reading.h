#pragma once
// The value rules the scene component readers share: numbers, texts, fixed runs of floats,
// records in object or array form, and tagged unions given as a name or a one-key object. Every
// refusal is made about the node it concerns, so a tracked read names the place inside the value.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "framework/json/node.h"
#include "framework/json/record.h"
#include "framework/json/value.h"

namespace vesk_scene::component_reading {

using vesk_json::JsonError;
using vesk_json::JsonNode;

template <class T>
using Read = std::expected<T, JsonError>;
using ReadStep = std::expected<void, JsonError>;

// Any number, to the nearest f32; anything else "invalid type: …, expected f32".
Read<float> read_f32(const JsonNode& node);
// Null is absent; anything else as read_f32.
Read<std::optional<float>> read_optional_f32(const JsonNode& node);
// An integer in 0..=4294967295; a negative or larger one "invalid value", any other value
// "invalid type", both expecting u32.
Read<std::uint32_t> read_u32(const JsonNode& node);
Read<std::string> read_text(const JsonNode& node);
// Null is absent; anything else as read_text.
Read<std::optional<std::string>> read_optional_text(const JsonNode& node);

// An array of exactly out.size() numbers, expectation "a sequence of N f32 values". The present
// elements are read first, so a bad element wins over a wrong length.
ReadStep read_f32_sequence(const JsonNode& node, std::span<float> out);

// The fields of a record in their declaration order.
struct RecordShape {
  std::string_view name;  // "struct <name>" in kind and length errors
  std::span<const std::string_view> keys;
  std::span<const bool> required;  // per key; a field not required may be absent (or null)
  // Refuse a key that names no field ("unknown field `k`, expected …"); otherwise it is skipped
  // and left to the write-back comparison.
  bool refuse_unknown_keys = false;
  // The array form [field values in order], every field given; otherwise only the object form.
  bool array_form = true;
  // The expectation when the value is neither form; "struct <name>" when empty.
  std::string_view wrong_kind = {};
};

// Reads a record: `read_field(index, node)` reads one present field and returns a ReadStep. A
// missing required key fails with "missing field `k`", the first in declaration order.
template <class ReadField>
ReadStep read_record_fields(const JsonNode& node, const RecordShape& shape, ReadField&& read_field);

// A tagged union's value: the chosen variant and its content node, if the value has one (a bare
// name has none, a one-key object has its value).
struct TaggedChoice {
  std::size_t variant = 0;
  std::optional<JsonNode> content;
};

// A name, or an object with one key naming the variant. "invalid value: map, expected map with a
// single key" for any other object, "invalid type: …, expected string or map" for any other
// value, "unknown variant `v`, expected …" for a name outside `names` (two names joined by "or").
Read<TaggedChoice> read_tagged_union(const JsonNode& node, std::span<const std::string_view> names);
// A variant without fields takes no content or null; other content "expected unit".
ReadStep expect_unit_content(const TaggedChoice& choice);
// A variant with fields needs an object as content: the variant's content node, or "invalid
// type: …, expected struct variant" about the bare name (`node`) or the content.
Read<JsonNode> struct_variant_content(const JsonNode& node, const TaggedChoice& choice);

template <class ReadField>
ReadStep read_record_fields(const JsonNode& node, const RecordShape& shape, ReadField&& read_field) {
  const std::size_t count = shape.keys.size();
  if (node.kind() == vesk_json::JsonKind::object) {
    std::uint64_t seen = 0;  // records here have far fewer than 64 fields
    auto walk = node.for_each_member([&](const vesk_json::JsonMember& member) -> ReadStep {
      for (std::size_t i = 0; i < count; ++i) {
        if (shape.keys[i] != member.key) continue;
        // Only text can repeat a key (a tree holds each once); the record as a whole is refused.
        if ((seen >> i & 1u) != 0) return std::unexpected(node.error(fmt::format("duplicate field `{}`", member.key)));
        seen |= std::uint64_t{1} << i;
        if (!shape.required[i] && member.value.is_null()) return {};
        return read_field(i, member.value);
      }
      if (!shape.refuse_unknown_keys) return {};
      return std::unexpected(member.key_error(vesk_json::detail::unknown_field_message(
          member.key, shape.keys.data(), count, vesk_json::NameListForm::pair_joined_by_or)));
    });
    if (!walk) return walk;
    for (std::size_t i = 0; i < count; ++i) {
      if (shape.required[i] && (seen >> i & 1u) == 0) {
        return std::unexpected(node.error(fmt::format("missing field `{}`", shape.keys[i])));
      }
    }
    return {};
  }
  if (shape.array_form && node.kind() == vesk_json::JsonKind::array) {
    const std::size_t present = node.size();
    for (std::size_t i = 0; i < count && i < present; ++i) {
      const JsonNode element = node.element(i);
      if (!shape.required[i] && element.is_null()) continue;
      if (auto read = read_field(i, element); !read) return read;
    }
    if (present < count) {
      return std::unexpected(node.error(vesk_json::detail::array_length_message(present, shape.name, count)));
    }
    if (present > count) return std::unexpected(node.error(vesk_json::detail::surplus_length_message(present)));
    return {};
  }
  if (!shape.wrong_kind.empty()) return std::unexpected(node.invalid_type(shape.wrong_kind));
  return std::unexpected(node.invalid_type(fmt::format("struct {}", shape.name)));
}

}  // namespace vesk_scene::component_reading
