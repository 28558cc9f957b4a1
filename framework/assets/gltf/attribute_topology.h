#pragma once
// glTF's seven primitive modes as the three topologies the asset keeps: loops, strips and fans
// become plain lists of segments or triangles over the same vertices.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_assets::gltf {

struct ConvertedMode {
  model::Topology topology = model::Topology::Triangles;
  bool converted = false;  // the index list was rebuilt from a loop, strip or fan
  bool operator==(const ConvertedMode&) const = default;
};

// Rewrites `indices` in place for a loop, strip or fan, which then always has an index list (empty
// when there are too few vertices for one segment or triangle); without indices the vertices
// 0 .. vertex_count - 1 are the sequence. Fails with the reason for an unknown mode.
std::expected<ConvertedMode, std::string> convert_primitive_mode(std::uint32_t mode, std::size_t vertex_count,
                                                                 std::optional<std::vector<std::uint32_t>>& indices);

// The reason a triangle list's length (its indices, else its vertices) is no multiple of 3.
std::optional<std::string> triangle_list_length_fault(const model::GltfPrimitive& primitive);

}  // namespace vesk_assets::gltf
