/*
 * Turns a primitive's mode number and optional index list into a plain list of points, lines or
 * triangles. Modes that are already lists leave the caller's indices untouched. For the others,
 * sequence_of first gives the explicit vertex order, then one builder expands it into a new list
 * that replaces the caller's. The builders copy index values without comparing them to the vertex
 * count. The length check at the end works on a finished primitive and is independent of the
 * conversion.
 */
#include "framework/assets/gltf/attribute_topology.h"

#include <fmt/format.h>

namespace vesk_assets::gltf {

namespace attribute_topology_detail {

// The document's number is cast straight to these values, 0 for Points up to 6 for TriangleFan, so
// their order must not change.
enum class Mode : std::uint32_t { Points, Lines, LineLoop, LineStrip, Triangles, TriangleStrip, TriangleFan };

std::vector<std::uint32_t> sequence_of(std::size_t vertex_count,
                                       const std::optional<std::vector<std::uint32_t>>& indices) {
  // A list that is present but empty still counts as the sequence; it does not fall back to the
  // vertices.
  if (indices) return *indices;
  std::vector<std::uint32_t> out(vertex_count);
  for (std::size_t i = 0; i < vertex_count; ++i) out[i] = static_cast<std::uint32_t>(i);
  return out;
}

std::vector<std::uint32_t> line_segments(const std::vector<std::uint32_t>& s, bool closed) {
  std::vector<std::uint32_t> out;
  const std::size_t m = s.size();
  if (m < 2) return out;
  out.reserve(2 * m);
  for (std::size_t i = 0; i + 1 < m; ++i) out.insert(out.end(), {s[i], s[i + 1]});
  // Four vertices 0 1 2 3 close with 3 0. With two, the closing segment would only repeat the
  // first one backwards, so none is added.
  if (closed && m >= 3) out.insert(out.end(), {s[m - 1], s[0]});
  return out;
}

std::vector<std::uint32_t> strip_triangles(const std::vector<std::uint32_t>& s) {
  std::vector<std::uint32_t> out;
  // Returning here also keeps the unsigned size() - 2 below from wrapping.
  if (s.size() < 3) return out;
  out.reserve(3 * (s.size() - 2));
  // Every second triangle swaps its first two corners so that all keep the first one's winding.
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    // The loop starts at 1, so odd i is the first, third, fifth triangle: 0 1 2 3 4 gives 0 1 2,
    // then 2 1 3, then 2 3 4.
    if (i % 2 == 1) {
      out.insert(out.end(), {s[i - 1], s[i], s[i + 1]});
    } else {
      out.insert(out.end(), {s[i], s[i - 1], s[i + 1]});
    }
  }
  return out;
}

std::vector<std::uint32_t> fan_triangles(const std::vector<std::uint32_t>& s) {
  std::vector<std::uint32_t> out;
  if (s.size() < 3) return out;
  out.reserve(3 * (s.size() - 2));
  // The shared first vertex goes last: 0 1 2 3 gives 1 2 0 and 2 3 0. Rotating the corners keeps
  // the winding of 0 1 2.
  for (std::size_t i = 1; i + 1 < s.size(); ++i) out.insert(out.end(), {s[i], s[i + 1], s[0]});
  return out;
}

}  // namespace attribute_topology_detail

std::expected<ConvertedMode, std::string> convert_primitive_mode(std::uint32_t mode, std::size_t vertex_count,
                                                                 std::optional<std::vector<std::uint32_t>>& indices) {
  using attribute_topology_detail::Mode;
  using model::Topology;
  namespace detail = attribute_topology_detail;
  // The enum has a fixed underlying type, so casting a number above 6 is well defined; it matches
  // no case and reaches the error after the switch.
  switch (static_cast<Mode>(mode)) {
    case Mode::Points:
      return ConvertedMode{Topology::Points, false};
    case Mode::Lines:
      return ConvertedMode{Topology::Lines, false};
    case Mode::Triangles:
      return ConvertedMode{Topology::Triangles, false};
    case Mode::LineLoop:
      indices = detail::line_segments(detail::sequence_of(vertex_count, indices), true);
      return ConvertedMode{Topology::Lines, true};
    case Mode::LineStrip:
      indices = detail::line_segments(detail::sequence_of(vertex_count, indices), false);
      return ConvertedMode{Topology::Lines, true};
    case Mode::TriangleStrip:
      indices = detail::strip_triangles(detail::sequence_of(vertex_count, indices));
      return ConvertedMode{Topology::Triangles, true};
    case Mode::TriangleFan:
      indices = detail::fan_triangles(detail::sequence_of(vertex_count, indices));
      return ConvertedMode{Topology::Triangles, true};
  }
  return std::unexpected(fmt::format("unknown primitive mode {}", mode));
}

std::optional<std::string> triangle_list_length_fault(const model::GltfPrimitive& primitive) {
  // The topology is not looked at, so the answer only means something for triangle lists. Indices
  // win over positions: 7 indices fail even with 9 positions, and length 0 passes.
  const std::size_t length = primitive.indices ? primitive.indices->size() : primitive.positions.size();
  if (length % 3 == 0) return std::nullopt;
  return "triangle list length is not a multiple of 3";
}

}  // namespace vesk_assets::gltf
