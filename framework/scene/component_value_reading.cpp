/*
 * Turns JSON nodes into plain C++ values, or into an error made about the node that failed. The
 * scalar readers hand over to the node's own typed read, while the float run and the tagged union
 * check the node's kind first and then take it apart. A union takes two steps: read_tagged_union
 * picks the variant, then expect_unit_content or struct_variant_content checks the content the
 * choice carries.
 */
#include "framework/scene/component_value_reading.h"

namespace vesk_scene::component_reading {

Read<float> read_f32(const JsonNode& node) { return node.read<float>(); }

Read<std::optional<float>> read_optional_f32(const JsonNode& node) { return node.read<std::optional<float>>(); }

Read<std::uint32_t> read_u32(const JsonNode& node) { return node.read<std::uint32_t>(); }

Read<std::string> read_text(const JsonNode& node) { return node.read<std::string>(); }

Read<std::optional<std::string>> read_optional_text(const JsonNode& node) {
  return node.read<std::optional<std::string>>();
}

ReadStep read_f32_sequence(const JsonNode& node, std::span<float> out) {
  // Written only on a failure: transforms read three of these each.
  const auto expectation = [&out] { return fmt::format("a sequence of {} f32 values", out.size()); };
  if (node.kind() != vesk_json::JsonKind::array) return std::unexpected(node.invalid_type(expectation()));
  const std::size_t present = node.size();
  for (std::size_t i = 0; i < out.size() && i < present; ++i) {
    auto value = read_f32(node.element(i));
    if (!value) return std::unexpected(value.error());
    out[i] = *value;
  }
  // For a run of three, [1, 2] ends here with "invalid length 2, expected a sequence of 3 f32
  // values". By then out already holds 1 and 2, so after an error its contents are partly
  // overwritten.
  if (present < out.size()) {
    return std::unexpected(node.error(fmt::format("invalid length {}, expected {}", present, expectation())));
  }
  if (present > out.size()) return std::unexpected(node.error(vesk_json::detail::surplus_length_message(present)));
  return {};
}

Read<TaggedChoice> read_tagged_union(const JsonNode& node, std::span<const std::string_view> names) {
  // The result is a position in names, so a caller that turns it into a variant depends on the
  // order of that list. The comparison is exact.
  auto find = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return i;
    }
    return std::nullopt;
  };
  auto unknown = [&](std::string_view name) {
    return vesk_json::detail::unknown_variant_message(name, names.data(), names.size(),
                                                      vesk_json::NameListForm::pair_joined_by_or);
  };
  if (node.kind() == vesk_json::JsonKind::string) {
    const auto variant = find(node.as_string());
    if (!variant) return std::unexpected(node.error(unknown(node.as_string())));
    return TaggedChoice{*variant, std::nullopt};
  }
  if (node.kind() == vesk_json::JsonKind::object) {
    auto member = node.single_member();
    if (!member) return std::unexpected(member.error());
    const auto variant = find(member->key);
    // The error is made about the key, not the object around it; for a bare name above, the node
    // itself is the name.
    if (!variant) return std::unexpected(member->key_error(unknown(member->key)));
    return TaggedChoice{*variant, member->value};
  }
  return std::unexpected(node.invalid_type("string or map"));
}

ReadStep expect_unit_content(const TaggedChoice& choice) {
  // Absent content and an explicit null both pass, so "A" and {"A": null} read alike.
  if (choice.content && !choice.content->is_null()) return std::unexpected(choice.content->invalid_type("unit"));
  return {};
}

Read<JsonNode> struct_variant_content(const JsonNode& node, const TaggedChoice& choice) {
  if (!choice.content) return std::unexpected(node.error("invalid type: unit variant, expected struct variant"));
  if (choice.content->kind() != vesk_json::JsonKind::object) {
    return std::unexpected(choice.content->invalid_type("struct variant"));
  }
  return *choice.content;
}

}  // namespace vesk_scene::component_reading
