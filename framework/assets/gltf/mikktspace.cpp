#include "framework/assets/gltf/mikktspace.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace vesk_assets::gltf {

namespace mikktspace_detail {

using model::Float2;
using model::Float3;

constexpr std::uint32_t kNone = UINT32_MAX;

Float3 sub(const Float3& a, const Float3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Float3 scale(const Float3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float dot(const Float3& a, const Float3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length_of(const Float3& a) { return std::sqrt(dot(a, a)); }
bool is_zero(const Float3& a) { return a[0] == 0.0f && a[1] == 0.0f && a[2] == 0.0f; }

Float3 normalised_or_zero(const Float3& a) {
  const float length = length_of(a);
  if (!(length > 0.0f) || !std::isfinite(length)) return {0.0f, 0.0f, 0.0f};
  return scale(a, 1.0f / length);
}

// `v` without its component along the unit normal `n`.
Float3 in_plane_of(const Float3& v, const Float3& n) { return sub(v, scale(n, dot(n, v))); }

// Corners weld by the bits of their values, with -0 counted as +0; NaN never welds.
using CornerKey = std::array<std::uint32_t, 8>;

std::uint32_t key_bits(float value) { return value == 0.0f ? 0u : std::bit_cast<std::uint32_t>(value); }

CornerKey corner_key(const MikkTSpaceGeometry& g, std::size_t f, std::size_t c) {
  const Float3& p = g.corner_position(f, c);
  const Float3& n = g.corner_normal(f, c);
  const Float2& t = g.corner_uv(f, c);
  return {key_bits(p[0]), key_bits(p[1]), key_bits(p[2]), key_bits(n[0]),
          key_bits(n[1]), key_bits(n[2]), key_bits(t[0]), key_bits(t[1])};
}

bool has_nan(const MikkTSpaceGeometry& g, std::size_t f, std::size_t c) {
  const Float3& p = g.corner_position(f, c);
  const Float3& n = g.corner_normal(f, c);
  const Float2& t = g.corner_uv(f, c);
  return std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2]) || std::isnan(n[0]) || std::isnan(n[1]) ||
         std::isnan(n[2]) || std::isnan(t[0]) || std::isnan(t[1]);
}

// Per corner the lowest corner with the same values: the welded vertex. Sorted by value with the
// corner number last, so equal values run from their lowest corner.
std::vector<std::uint32_t> weld_corners(const MikkTSpaceGeometry& g, std::size_t corner_count) {
  std::vector<std::pair<CornerKey, std::uint32_t>> sorted(corner_count);
  for (std::size_t k = 0; k < corner_count; ++k)
    sorted[k] = {corner_key(g, k / 3, k % 3), static_cast<std::uint32_t>(k)};
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::uint32_t> welded(corner_count);
  for (std::size_t i = 0; i < corner_count; ++i) {
    const std::uint32_t k = sorted[i].second;
    const bool same_as_previous = i > 0 && sorted[i - 1].first == sorted[i].first && !has_nan(g, k / 3, k % 3);
    welded[k] = same_as_previous ? welded[sorted[i - 1].second] : k;
  }
  return welded;
}

struct Triangle {
  std::array<std::uint32_t, 3> vertices{};  // welded
  Float3 tangent{};                         // unit dP/du, or zero when the mapping has no area
  bool degenerate = false;
  bool preserves_orientation = false;
  bool orientation_open = false;  // no texture area: the first group reaching it decides
};

Triangle triangle_info(const MikkTSpaceGeometry& g, std::size_t f, const std::vector<std::uint32_t>& welded) {
  Triangle t;
  for (std::size_t c = 0; c < 3; ++c) t.vertices[c] = welded[3 * f + c];
  const Float3& p0 = g.corner_position(f, 0);
  const Float3& p1 = g.corner_position(f, 1);
  const Float3& p2 = g.corner_position(f, 2);
  t.degenerate = t.vertices[0] == t.vertices[1] || t.vertices[0] == t.vertices[2] || t.vertices[1] == t.vertices[2] ||
                 p0 == p1 || p0 == p2 || p1 == p2;
  const Float2& t0 = g.corner_uv(f, 0);
  const Float2& t1 = g.corner_uv(f, 1);
  const Float2& t2 = g.corner_uv(f, 2);
  const Float3 d1 = sub(p1, p0);
  const Float3 d2 = sub(p2, p0);
  const float s1 = t1[0] - t0[0], v1 = t1[1] - t0[1];
  const float s2 = t2[0] - t0[0], v2 = t2[1] - t0[1];
  const float signed_area = s1 * v2 - v1 * s2;
  t.preserves_orientation = signed_area > 0.0f;
  // dP/du up to the positive factor 1 / |area|: the sign of the area turns it the right way.
  const Float3 derivative = sub(scale(d1, v2), scale(d2, v1));
  if (signed_area != 0.0f && std::isfinite(signed_area)) {
    t.tangent = normalised_or_zero(scale(derivative, signed_area > 0.0f ? 1.0f : -1.0f));
  }
  t.orientation_open = t.tangent[0] == 0.0f && t.tangent[1] == 0.0f && t.tangent[2] == 0.0f;
  return t;
}

std::uint64_t edge_key(std::uint32_t from, std::uint32_t to) { return (std::uint64_t{from} << 32) | to; }

// Per triangle edge c (from corner c to corner c + 1) the lowest non-degenerate triangle running
// the same edge the other way: the neighbour across it, of the same winding.
std::vector<std::uint32_t> edge_neighbours(const std::vector<Triangle>& triangles) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> directed;
  directed.reserve(3 * triangles.size());
  for (std::size_t f = 0; f < triangles.size(); ++f) {
    if (triangles[f].degenerate) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      directed.emplace_back(edge_key(triangles[f].vertices[c], triangles[f].vertices[(c + 1) % 3]),
                            static_cast<std::uint32_t>(f));
    }
  }
  std::sort(directed.begin(), directed.end());
  std::vector<std::uint32_t> neighbours(3 * triangles.size(), kNone);
  for (std::size_t f = 0; f < triangles.size(); ++f) {
    if (triangles[f].degenerate) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint64_t reverse = edge_key(triangles[f].vertices[(c + 1) % 3], triangles[f].vertices[c]);
      const auto found = std::lower_bound(directed.begin(), directed.end(), std::pair{reverse, 0u});
      if (found != directed.end() && found->first == reverse) neighbours[3 * f + c] = found->second;
    }
  }
  return neighbours;
}

// The corner's angle in the plane of its normal, between the edges to its two neighbours.
float corner_angle(const MikkTSpaceGeometry& g, std::size_t f, std::size_t c, const Float3& n) {
  const Float3& p = g.corner_position(f, c);
  const Float3 to_next = normalised_or_zero(in_plane_of(sub(g.corner_position(f, (c + 1) % 3), p), n));
  const Float3 to_previous = normalised_or_zero(in_plane_of(sub(g.corner_position(f, (c + 2) % 3), p), n));
  return std::acos(std::clamp(dot(to_next, to_previous), -1.0f, 1.0f));
}

// Any unit vector orthogonal to `n`, for a group whose tangents cancel out.
Float3 orthogonal_to(const Float3& n) {
  const Float3 axis = std::fabs(n[0]) < 0.9f ? Float3{1.0f, 0.0f, 0.0f} : Float3{0.0f, 1.0f, 0.0f};
  const Float3 direction = normalised_or_zero(in_plane_of(axis, n));
  return is_zero(direction) ? Float3{1.0f, 0.0f, 0.0f} : direction;
}

}  // namespace mikktspace_detail

std::vector<std::optional<CornerTangent>> mikktspace_corner_tangents(const MikkTSpaceGeometry& geometry) {
  namespace detail = mikktspace_detail;
  using detail::Float3;
  const std::size_t face_count = geometry.face_count();
  const std::size_t corner_count = 3 * face_count;
  std::vector<std::optional<CornerTangent>> out(corner_count);
  if (face_count == 0) return out;

  const std::vector<std::uint32_t> welded = detail::weld_corners(geometry, corner_count);
  std::vector<detail::Triangle> triangles(face_count);
  for (std::size_t f = 0; f < face_count; ++f) triangles[f] = detail::triangle_info(geometry, f, welded);
  const std::vector<std::uint32_t> neighbours = detail::edge_neighbours(triangles);

  // Group the corners of each welded vertex through edge neighbours of one orientation.
  std::vector<std::uint32_t> group_of(corner_count, detail::kNone);
  std::vector<std::uint32_t> pending;
  std::vector<std::uint32_t> members;
  for (std::size_t first = 0; first < corner_count; ++first) {
    const std::size_t first_face = first / 3;
    if (triangles[first_face].degenerate || group_of[first] != detail::kNone) continue;
    const std::uint32_t vertex = welded[first];
    const bool orientation = triangles[first_face].preserves_orientation;
    triangles[first_face].orientation_open = false;
    const auto group = static_cast<std::uint32_t>(first);
    members.clear();
    pending.assign(1, static_cast<std::uint32_t>(first));
    group_of[first] = group;
    while (!pending.empty()) {
      const std::uint32_t corner = pending.back();
      pending.pop_back();
      members.push_back(corner);
      const std::size_t face = corner / 3;
      const std::size_t c = corner % 3;
      // The two edges at this corner: to the next corner, and from the previous one.
      for (const std::uint32_t neighbour : {neighbours[3 * face + c], neighbours[3 * face + (c + 2) % 3]}) {
        if (neighbour == detail::kNone) continue;
        detail::Triangle& n = triangles[neighbour];
        if (n.orientation_open) {
          n.preserves_orientation = orientation;
          n.orientation_open = false;
        }
        if (n.preserves_orientation != orientation) continue;
        for (std::size_t nc = 0; nc < 3; ++nc) {
          const std::uint32_t neighbour_corner = 3 * neighbour + static_cast<std::uint32_t>(nc);
          if (n.vertices[nc] == vertex && group_of[neighbour_corner] == detail::kNone) {
            group_of[neighbour_corner] = group;
            pending.push_back(neighbour_corner);
          }
        }
      }
    }

    const Float3& normal = geometry.corner_normal(first_face, first % 3);
    Float3 sum{0.0f, 0.0f, 0.0f};
    std::sort(members.begin(), members.end());
    for (std::uint32_t corner : members) {
      const std::size_t f = corner / 3;
      const std::size_t c = corner % 3;
      const Float3 projected = detail::normalised_or_zero(detail::in_plane_of(triangles[f].tangent, normal));
      const float angle = detail::corner_angle(geometry, f, c, normal);
      // A NaN corner (a broken position beside it) would spoil its whole group's average.
      if (!std::isfinite(angle)) continue;
      for (std::size_t k = 0; k < 3; ++k) sum[k] += angle * projected[k];
    }
    Float3 direction = detail::normalised_or_zero(sum);
    if (detail::is_zero(direction)) direction = detail::orthogonal_to(normal);
    for (std::uint32_t corner : members) out[corner] = CornerTangent{direction, orientation};
  }

  // Degenerate triangles borrow the frame of a sound corner of the same vertex.
  std::vector<std::uint32_t> sound_corner_of(corner_count, detail::kNone);
  for (std::size_t k = 0; k < corner_count; ++k) {
    if (out[k] && sound_corner_of[welded[k]] == detail::kNone)
      sound_corner_of[welded[k]] = static_cast<std::uint32_t>(k);
  }
  for (std::size_t k = 0; k < corner_count; ++k) {
    if (!triangles[k / 3].degenerate) continue;
    const std::uint32_t source = sound_corner_of[welded[k]];
    if (source != detail::kNone) out[k] = out[source];
  }
  return out;
}

}  // namespace vesk_assets::gltf
