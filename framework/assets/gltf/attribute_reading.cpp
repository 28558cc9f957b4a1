/*
 * Builds one mesh primitive from its attributes, optional indices and morph targets. Positions are
 * read first, because their count is the vertex count that later data is checked against. One
 * Reading object carries the inputs, the growing result and the joint and weight sets, which are
 * only collected during the attribute pass and are sorted, paired and read after it. The primitive
 * mode is converted last, from the vertex count and the index list. The first error ends the read,
 * while unrecognised attribute names are dropped with a warning.
 */
#include "framework/assets/gltf/attribute_reading.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "framework/assets/gltf/accessor_type_info.h"
#include "framework/assets/gltf/accessors.h"
#include "framework/assets/gltf/attribute_lists.h"
#include "framework/assets/gltf/attribute_topology.h"

namespace vesk_assets::gltf {

namespace attribute_reading_detail {

using model::Float2;
using model::Float3;
using model::Float4;

// Pairs the number parsed from a key with its accessor until `skin_sets` reads it. Two different
// keys can carry the same number, as JOINTS_1 and JOINTS_01 do.
struct NumberedSet {
  std::uint64_t number = 0;
  Index accessor = 0;
};

// An optional "+", then one or more digits, nothing else, within 64 bits.
std::optional<std::uint64_t> set_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(ch - '0');
    // Tested before multiplying, so the value never wraps. With 1844674407370955161 so far, a next
    // digit of 5 just reaches the 64-bit maximum and passes, while 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// A bare prefix, or one followed by anything but a number, gives nothing, so the caller treats
// such a key as unknown and ignores it.
std::optional<std::uint64_t> numbered_key(std::string_view key, std::string_view prefix) {
  if (!key.starts_with(prefix)) return std::nullopt;
  return set_number(key.substr(prefix.size()));
}

// Means something only once the positions are stored, since `vertex_count` is their number.
std::expected<void, GltfError> count_check(std::size_t count, std::size_t vertex_count, PrimitiveSite site,
                                           std::string_view name) {
  if (count == vertex_count) return {};
  return std::unexpected(
      primitive_error(site, fmt::format("{} has {} elements, POSITION has {}", name, count, vertex_count)));
}

GltfError wrong_type(PrimitiveSite site, std::string_view name, std::string_view type, std::string_view expected) {
  return primitive_error(site, fmt::format("{} accessor has type {}, expected [\"{}\"]", name, type, expected));
}

// Compares the declared type before any values are read. A mismatch is reported against the
// primitive, while a failure to get the type information passes through unchanged.
std::expected<AccessorTypeInfo, GltfError> typed(const Root& root, Index accessor, PrimitiveSite site,
                                                 std::string_view name, std::string_view expected) {
  auto info = accessor_type_info(root, accessor);
  if (!info) return std::unexpected(std::move(info.error()));
  if (info->type != expected) return std::unexpected(wrong_type(site, name, info->type, expected));
  return info;
}

// A normal too short to have a direction, or one whose length is NaN, is returned unchanged
// instead of being replaced. Otherwise 0, 3, 4 becomes 0, 0.6, 0.8.
Float3 unit_or_as_read(Float3 n) {
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(length > 1e-12f)) return n;
  return {n[0] / length, n[1] / length, n[2] / length};
}

// Holds references to the caller's document, buffers and warnings, so it must not outlive the
// `read_primitive` call. `out.positions` has to be filled before any method runs, and `skin_sets`
// must follow the last call to `attribute`.
struct Reading {
  const Root& root;
  const ResolvedBuffers& buffers;
  PrimitiveSite site;
  std::vector<model::GltfWarning>& warnings;
  model::GltfPrimitive out{};
  std::vector<NumberedSet> joint_sets{};
  std::vector<NumberedSet> weight_sets{};

  std::size_t vertex_count() const { return out.positions.size(); }

  void ignore(std::string name) {
    warnings.emplace_back(model::IgnoredAttribute{site.mesh, site.primitive, std::move(name)});
  }

  std::expected<void, GltfError> attribute(const std::string& key, Index accessor) {
    // Already read by `read_primitive`, which needs it before this pass; without this line it
    // would be reported as ignored.
    if (key == "POSITION") return {};
    if (key == "NORMAL") {
      auto normals = read_vec3_attribute(root, buffers, accessor, site, key);
      if (!normals) return std::unexpected(std::move(normals.error()));
      if (auto checked = count_check(normals->size(), vertex_count(), site, key); !checked) return checked;
      for (Float3& n : *normals) n = unit_or_as_read(n);
      out.normals = std::move(*normals);
      return {};
    }
    if (key == "TANGENT") {
      auto tangents = read_vec4_attribute(root, buffers, accessor, site, key);
      if (!tangents) return std::unexpected(std::move(tangents.error()));
      if (auto checked = count_check(tangents->size(), vertex_count(), site, key); !checked) return checked;
      // Unlike normals, tangents are kept as read, without being scaled to unit length.
      out.tangents = std::move(*tangents);
      return {};
    }
    if (key == "COLOR_0") return colours(accessor);
    // Two texture coordinate sets have a place in the result; TEXCOORD_2 and higher fall through
    // to the warning at the end.
    if (key == "TEXCOORD_0" || key == "TEXCOORD_1") {
      auto info = typed(root, accessor, site, key, "VEC2");
      if (!info) return std::unexpected(std::move(info.error()));
      auto values = read_accessor_f32(root, buffers, accessor);
      if (!values) return std::unexpected(std::move(values.error()));
      std::vector<Float2> uvs = to_vec2_list(values->values, values->components);
      if (auto checked = count_check(uvs.size(), vertex_count(), site, key); !checked) return checked;
      (key == "TEXCOORD_0" ? out.uv0 : out.uv1) = std::move(uvs);
      return {};
    }
    // Only noted here, because the matching weights may come later in the map and gaps show only
    // once all keys have been seen.
    if (auto number = numbered_key(key, "JOINTS_")) {
      joint_sets.push_back({*number, accessor});
      return {};
    }
    if (auto number = numbered_key(key, "WEIGHTS_")) {
      weight_sets.push_back({*number, accessor});
      return {};
    }
    ignore(key);
    return {};
  }

  // Accepts two types, so it cannot use `typed`, which compares with a single one. Three-component
  // colours get alpha 1.0, and both forms end up as four floats.
  std::expected<void, GltfError> colours(Index accessor) {
    auto info = accessor_type_info(root, accessor);
    if (!info) return std::unexpected(std::move(info.error()));
    if (info->type != "VEC3" && info->type != "VEC4") {
      return std::unexpected(primitive_error(site, fmt::format("COLOR_0 has type {}", info->type)));
    }
    auto values = read_accessor_f32(root, buffers, accessor);
    if (!values) return std::unexpected(std::move(values.error()));
    std::vector<Float4> colors = info->type == "VEC3" ? extend_to_vec4(to_vec3_list(values->values, values->components))
                                                      : to_vec4_list(values->values, values->components);
    if (auto checked = count_check(colors.size(), vertex_count(), site, "COLOR_0"); !checked) return checked;
    out.colors = std::move(colors);
    return {};
  }

  // With no sets at all this succeeds and adds nothing. It sorts by number, so set 2 comes before
  // set 10 whatever order the keys arrived in.
  std::expected<void, GltfError> skin_sets() {
    const auto by_number = [](const NumberedSet& a, const NumberedSet& b) { return a.number < b.number; };
    std::stable_sort(joint_sets.begin(), joint_sets.end(), by_number);
    std::stable_sort(weight_sets.begin(), weight_sets.end(), by_number);
    // Equal sizes are required before the loop so that `weight_sets[k]` exists for each `k` it
    // visits.
    bool paired = joint_sets.size() == weight_sets.size();
    for (std::size_t k = 0; paired && k < joint_sets.size(); ++k) {
      // After sorting, set `k` must carry number `k`, which rules out gaps and duplicates alike:
      // numbers 0, 2 and numbers 0, 0 both fail at `k` = 1.
      paired = joint_sets[k].number == k && weight_sets[k].number == k;
    }
    if (!paired) {
      return std::unexpected(primitive_error(site, "JOINTS_n / WEIGHTS_n sets must pair up from 0 without gaps"));
    }
    // Joints and weights of a set are appended in the same round, so equal positions in
    // `out.joints` and `out.weights` belong together.
    for (std::size_t k = 0; k < joint_sets.size(); ++k) {
      if (auto joints = joint_set(joint_sets[k].accessor); !joints) return joints;
      auto weights = read_vec4_attribute(root, buffers, weight_sets[k].accessor, site, "WEIGHTS");
      if (!weights) return std::unexpected(std::move(weights.error()));
      if (auto checked = count_check(weights->size(), vertex_count(), site, "WEIGHTS"); !checked) return checked;
      out.weights.push_back(std::move(*weights));
    }
    return {};
  }

  std::expected<void, GltfError> joint_set(Index accessor) {
    auto info = accessor_type_info(root, accessor);
    if (!info) return std::unexpected(std::move(info.error()));
    if (info->type != "VEC4") {
      return std::unexpected(
          primitive_error(site, fmt::format("JOINTS accessor has type {}, expected VEC4", info->type)));
    }
    auto values = read_accessor_u32(root, buffers, accessor);
    if (!values) return std::unexpected(std::move(values.error()));
    // The type was checked to be VEC4, so four values make one vertex.
    const std::size_t count = values->values.size() / 4;
    if (auto checked = count_check(count, vertex_count(), site, "JOINTS"); !checked) return checked;
    std::vector<std::array<std::uint16_t, 4>> joints(count);
    for (std::size_t i = 0; i < 4 * count; ++i) {
      const std::uint32_t joint = values->values[i];
      // Refused before the narrowing cast, which would turn 65536 into joint 0 without notice.
      if (joint > 65535)
        return std::unexpected(primitive_error(site, fmt::format("joint index {} exceeds 65535", joint)));
      // Value `i` belongs to vertex `i / 4`, slot `i % 4`: value 6 goes to vertex 1, slot 2.
      joints[i / 4][i % 4] = static_cast<std::uint16_t>(joint);
    }
    out.joints.push_back(std::move(joints));
    return {};
  }

  // The list is stored only after each index has been found below the vertex count; with 4
  // vertices, index 3 passes and 4 fails.
  std::expected<void, GltfError> index_list(Index accessor) {
    auto info = accessor_type_info(root, accessor);
    if (!info) return std::unexpected(std::move(info.error()));
    if (info->type != "SCALAR") {
      return std::unexpected(primitive_error(site, fmt::format("indices accessor has type {}", info->type)));
    }
    auto values = read_accessor_u32(root, buffers, accessor);
    if (!values) return std::unexpected(std::move(values.error()));
    for (std::uint32_t index : values->values) {
      if (index >= vertex_count()) {
        return std::unexpected(
            primitive_error(site, fmt::format("index {} is out of range for {} vertices", index, vertex_count())));
      }
    }
    out.indices = std::move(values->values);
    return {};
  }

  // Every entry is read and counted before its key decides whether it is kept, so a malformed
  // entry fails the import even when it would have been dropped.
  std::expected<void, GltfError> morph_target(const AttributeMap& entries) {
    model::GltfMorphTarget target;
    for (const auto& [key, accessor] : entries) {
      // All entries are read as VEC3, tangents included, so a target's tangent has no fourth
      // component, unlike the primitive's own.
      auto deltas = read_vec3_attribute(root, buffers, accessor, site, key);
      if (!deltas) return std::unexpected(std::move(deltas.error()));
      if (auto checked = count_check(deltas->size(), vertex_count(), site, key); !checked) return checked;
      if (key == "POSITION") {
        target.positions = std::move(*deltas);
      } else if (key == "NORMAL") {
        // Deltas are offsets and not directions, so they are not scaled to unit length as the
        // primitive's normals are.
        target.normals = std::move(*deltas);
      } else if (key == "TANGENT") {
        target.tangents = std::move(*deltas);
      } else {
        // The prefix tells this warning apart from one about an attribute of the primitive itself.
        ignore("target " + key);
      }
    }
    // Added even when no entry was kept, so that each target stays at its place in the document's
    // list.
    out.targets.push_back(std::move(target));
    return {};
  }
};

}  // namespace attribute_reading_detail

GltfError primitive_error(PrimitiveSite site, std::string reason) {
  return GltfError{errors::Primitive{site.mesh, site.primitive, std::move(reason)}};
}

// Checking for VEC3 first means `to_vec3_list` gets three components per element and has nothing
// to cut or pad. Counts are left to the caller, since this also reads the positions that define
// the vertex count.
std::expected<std::vector<model::Float3>, GltfError> read_vec3_attribute(const Root& root,
                                                                         const ResolvedBuffers& buffers, Index accessor,
                                                                         PrimitiveSite site, std::string_view name) {
  auto info = attribute_reading_detail::typed(root, accessor, site, name, "VEC3");
  if (!info) return std::unexpected(std::move(info.error()));
  auto values = read_accessor_f32(root, buffers, accessor);
  if (!values) return std::unexpected(std::move(values.error()));
  return to_vec3_list(values->values, values->components);
}

std::expected<std::vector<model::Float4>, GltfError> read_vec4_attribute(const Root& root,
                                                                         const ResolvedBuffers& buffers, Index accessor,
                                                                         PrimitiveSite site, std::string_view name) {
  auto info = attribute_reading_detail::typed(root, accessor, site, name, "VEC4");
  if (!info) return std::unexpected(std::move(info.error()));
  auto values = read_accessor_f32(root, buffers, accessor);
  if (!values) return std::unexpected(std::move(values.error()));
  return to_vec4_list(values->values, values->components);
}

std::expected<model::GltfPrimitive, GltfError> read_primitive(const Root& root, const ResolvedBuffers& buffers,
                                                              const Primitive& primitive, PrimitiveSite site,
                                                              std::vector<model::GltfWarning>& warnings) {
  attribute_reading_detail::Reading reading{root, buffers, site, warnings};
  const auto position = primitive.attributes.find("POSITION");
  if (position == primitive.attributes.end())
    return std::unexpected(primitive_error(site, "has no POSITION attribute"));
  auto positions = read_vec3_attribute(root, buffers, position->second, site, "POSITION");
  if (!positions) return std::unexpected(std::move(positions.error()));
  // Must be stored before the loop below, whose count checks take the vertex count from here.
  reading.out.positions = std::move(*positions);

  for (const auto& [key, accessor] : primitive.attributes) {
    if (auto read = reading.attribute(key, accessor); !read) return std::unexpected(std::move(read.error()));
  }
  // Runs after the loop because only then are all joint and weight sets known.
  if (auto sets = reading.skin_sets(); !sets) return std::unexpected(std::move(sets.error()));
  if (primitive.indices) {
    if (auto indices = reading.index_list(*primitive.indices); !indices) {
      return std::unexpected(std::move(indices.error()));
    }
  }
  for (const AttributeMap& target : primitive.targets) {
    if (auto read = reading.morph_target(target); !read) return std::unexpected(std::move(read.error()));
  }
  // Needs the finished index list, so it follows `index_list`; without indices it gets the list
  // still empty. Its error is a plain reason, which is given the primitive's site here.
  auto mode = convert_primitive_mode(primitive.mode, reading.vertex_count(), reading.out.indices);
  if (!mode) return std::unexpected(primitive_error(site, std::move(mode.error())));
  reading.out.topology = mode->topology;
  if (mode->converted) warnings.emplace_back(model::ConvertedTopology{site.mesh, site.primitive});
  // `out` is a member and not a local variable, so without the explicit move the whole primitive
  // would be copied.
  return std::move(reading.out);
}

}  // namespace vesk_assets::gltf
