/*
 * Generates the built-in unit meshes on the CPU and inserts them into the mesh store under fixed
 * ids. Each generator fills a `Builder` with vertices and outward-facing triangles, and `finish`
 * settles the winding and computes tangents; the flat quad does both itself. The facade is
 * described first as a list of labelled boxes, which the windowed mesh then turns into geometry.
 * An id selects the same shape in the name table and in the mesh switch, so those two lists have
 * to stay in step.
 */
#include "framework/gpu_render/scene_pass/reserved_primitives.h"

#include <array>
#include <cmath>
#include <fmt/format.h>
#include <numbers>
#include <utility>

#include "framework/base/fatal.h"
#include "framework/render/mesh/tangents.h"

namespace vesk_render {
namespace reserved_primitives_detail {

using vesk_math::Vec3;
using Vertex = mesh::MeshVertex;
constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

// Collects one primitive. The generators name each triangle as it faces outward and store it the
// other way round; `finish` turns every triangle back, the one winding fix all of them share.
struct Builder {
  // The generators read the current size to learn where their own vertices start, so vertices must
  // only be appended.
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;

  // Returns the new vertex's index, and consecutive calls give consecutive indices, which the fans
  // and strips below count on. Nothing is merged: corners that differ in normal or uv stay
  // separate vertices. The tangent is a placeholder until `finish` has the tangents generated.
  std::uint32_t add(std::array<float, 3> position, std::array<float, 3> normal, std::array<float, 2> uv) {
    Vertex vertex;
    vertex.position = position;
    vertex.normal = normal;
    vertex.uv0 = uv;
    vertex.tangent = {1.0f, 0.0f, 0.0f, 1.0f};
    vertex.uv1 = uv;
    vertices.push_back(vertex);
    return static_cast<std::uint32_t>(vertices.size() - 1);
  }
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // `triangle(0, 1, 2)` is stored as 0, 2, 1, and the swap in `finish` restores 0, 1, 2. The two
    // have to be changed together.
    indices.insert(indices.end(), {a, c, b});
  }
  // Corners counter-clockwise seen from outside.
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // Splits along the a-c diagonal, and both halves keep the corner order's winding.
    triangle(a, b, c);
    triangle(a, c, d);
  }
  // Callable only on an rvalue, because it moves the vectors out and leaves the builder spent. The
  // winding is restored first so that the tangents are computed from the final indices. The bound
  // `i + 2 < size` also makes an empty index list harmless.
  mesh::MeshGpuData finish(std::string name) && {
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
    mesh::MeshGpuData mesh{std::move(vertices), std::move(indices), std::move(name), std::nullopt};
    mesh::generate_tangents(mesh);
    return mesh;
  }
};

std::array<float, 3> normalized(std::array<float, 3> v) {
  // The input must not have zero length. The cone's vectors satisfy this, since their y part is at
  // least 0.4.
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / length, v[1] / length, v[2] / length};
}

// Six faces of four corners, uv (0,0), (1,0), (1,1), (0,1) in corner order.
void add_box(Builder& b, Vec3 lo, Vec3 hi) {
  struct Face {
    std::array<float, 3> normal;
    std::array<std::array<float, 3>, 4> corners;
  };
  // The corners run counter-clockwise seen from outside only if `lo` is below `hi` on every axis.
  // Each face has its own four corners to keep its normal flat, so a box costs 24 vertices and 36
  // indices.
  const std::array<Face, 6> faces{{
      {{0, 0, -1}, {{{hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}}}},
      {{0, 0, 1}, {{{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}}},
      {{-1, 0, 0}, {{{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}}}},
      {{1, 0, 0}, {{{hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}}}},
      {{0, -1, 0}, {{{lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}}}},
      {{0, 1, 0}, {{{lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}}}},
  }};
  constexpr std::array<std::array<float, 2>, 4> uvs{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  for (const Face& face : faces) {
    std::array<std::uint32_t, 4> at{};
    for (std::size_t k = 0; k < 4; ++k) at[k] = b.add(face.corners[k], face.normal, uvs[k]);
    b.quad(at[0], at[1], at[2], at[3]);
  }
}

mesh::MeshGpuData cube() {
  Builder b;
  // Stands on y = 0 and reaches y = 1, as the cylinder, wedge, cone and capsule do; the sphere and
  // the quad are centred on the origin instead.
  add_box(b, {-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f});
  return std::move(b).finish("unit_cube");
}

mesh::MeshGpuData sphere() {
  constexpr std::uint32_t rings = 18;
  constexpr std::uint32_t segments = 32;
  Builder b;
  // Both loops include their end value. The last column repeats the first column's positions with
  // u = 1 instead of 0, so the texture does not run backwards across the seam. That makes 19 * 33
  // = 627 vertices. Row 0 is the +y pole and row 9, with a polar angle of pi / 2, is the equator.
  for (std::uint32_t k = 0; k <= rings; ++k) {
    const float polar = static_cast<float>(k) / rings * std::numbers::pi_v<float>;
    for (std::uint32_t s = 0; s <= segments; ++s) {
      const float azimuth = static_cast<float>(s) / segments * two_pi;
      const std::array<float, 3> n{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                                   std::sin(polar) * std::sin(azimuth)};
      b.add({0.5f * n[0], 0.5f * n[1], 0.5f * n[2]}, n,
            {static_cast<float>(s) / segments, static_cast<float>(k) / rings});
    }
  }
  for (std::uint32_t k = 0; k < rings; ++k) {
    for (std::uint32_t s = 0; s < segments; ++s) {
      // A row is `segments + 1` vertices long, so for k = 1, s = 0 this gives a = 33 with c = 66
      // directly below it. In the first and last rows one triangle of each pair collapses at the
      // pole to next to no area.
      const std::uint32_t a = k * (segments + 1) + s;
      const std::uint32_t c = a + segments + 1;
      b.triangle(a, a + 1, c);
      b.triangle(a + 1, c + 1, c);
    }
  }
  return std::move(b).finish("unit_sphere");
}

// Side walls between heights y0 and y1 at radius 0.5: `steps` + 1 vertex pairs, radial normals.
void add_wall(Builder& b, std::uint32_t steps, float y0, float y1, float v0, float v1) {
  // The builder may already hold vertices, so indices count from here. Pairs are laid down as
  // lower then upper: step 3 with `first` = 0 uses vertices 6 to 9 in triangles 6, 7, 8 and 8, 7,
  // 9.
  const auto first = static_cast<std::uint32_t>(b.vertices.size());
  for (std::uint32_t a = 0; a <= steps; ++a) {
    const float u = static_cast<float>(a) / steps;
    const float c = std::cos(u * two_pi);
    const float s = std::sin(u * two_pi);
    b.add({0.5f * c, y0, 0.5f * s}, {c, 0, s}, {u, v0});
    b.add({0.5f * c, y1, 0.5f * s}, {c, 0, s}, {u, v1});
  }
  for (std::uint32_t a = 0; a < steps; ++a) {
    const std::uint32_t bottom = first + 2 * a;
    b.triangle(bottom, bottom + 1, bottom + 2);
    b.triangle(bottom + 2, bottom + 1, bottom + 3);
  }
}

mesh::MeshGpuData cylinder() {
  constexpr std::uint32_t steps = 16;
  Builder b;
  add_wall(b, steps, 0.0f, 1.0f, 0.0f, 1.0f);
  // The caps get their own rim vertices because the wall's normals point sideways and cannot be
  // shared with a flat face. The wall takes 34 vertices and each cap 18, for 70 in all.
  for (const bool top : {false, true}) {
    const float y = top ? 1.0f : 0.0f;
    const std::array<float, 3> normal{0, top ? 1.0f : -1.0f, 0};
    const std::uint32_t centre = b.add({0, y, 0}, normal, {0.5f, 0.5f});
    for (std::uint32_t a = 0; a <= steps; ++a) {
      const float u = static_cast<float>(a) / steps;
      b.add({0.5f * std::cos(u * two_pi), y, 0.5f * std::sin(u * two_pi)}, normal, {u, y});
    }
    for (std::uint32_t a = 0; a < steps; ++a) {
      const std::uint32_t rim = centre + 1 + a;
      // Increasing angle turns from +x towards +z, which is clockwise seen from above, so the top
      // cap names its rim backwards and the bottom one does not.
      if (top) {
        b.triangle(centre, rim + 1, rim);
      } else {
        b.triangle(centre, rim, rim + 1);
      }
    }
  }
  return std::move(b).finish("unit_cylinder");
}

mesh::MeshGpuData wedge() {
  Builder b;
  // Adds one flat face with its own vertices. Corners are given counter-clockwise seen from
  // outside, and a list must hold three or four of them, because any count other than three is
  // read as a quad.
  const auto face = [&b](std::array<float, 3> normal, std::initializer_list<std::array<float, 3>> corners) {
    std::vector<std::uint32_t> at;
    for (const auto& corner : corners) at.push_back(b.add(corner, normal, {0, 0}));
    if (at.size() == 3) {
      b.triangle(at[0], at[1], at[2]);
    } else {
      b.quad(at[0], at[1], at[2], at[3]);
    }
  };
  face({0, 0, -1}, {{0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}, {0, 1, -0.5f}});
  face({0, 0, 1}, {{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0, 1, 0.5f}});
  // The slope runs 0.5 across while rising 1, so its normal is (-1, 0.5) scaled to unit length: 1
  // / sqrt(1.25) = 0.894427 and half of that, 0.447214.
  face({-0.894427f, 0.447214f, 0}, {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0.5f}, {0, 1, -0.5f}});
  face({0.894427f, 0.447214f, 0}, {{0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, -0.5f}, {0, 1, 0.5f}});
  face({0, -1, 0}, {{-0.5f, 0, 0.5f}, {-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}});
  return std::move(b).finish("unit_wedge");
}

mesh::MeshGpuData cone() {
  constexpr std::uint32_t steps = 14;
  std::array<std::array<float, 3>, steps + 1> rim{};
  std::array<std::array<float, 3>, steps + 1> rim_normal{};
  // Entry `steps` repeats entry 0, which lets segment j read j + 1 without wrapping. The 0.5 in
  // the normal comes from the side's slope, radius 0.5 over height 1, and gives a y part of about
  // 0.447 after scaling.
  for (std::uint32_t j = 0; j <= steps; ++j) {
    const float angle = static_cast<float>(j) / steps * two_pi;
    rim[j] = {0.5f * std::cos(angle), 0, 0.5f * std::sin(angle)};
    rim_normal[j] = normalized({std::cos(angle), 0.5f, std::sin(angle)});
  }
  Builder b;
  for (std::uint32_t j = 0; j < steps; ++j) {
    const auto& n0 = rim_normal[j];
    const auto& n1 = rim_normal[j + 1];
    // The apex has no single normal, so each segment adds its own apex vertex with the average of
    // its two rim normals, tilted up by a further 0.2. Neighbouring segments still agree along the
    // rim, where they use equal normals.
    const std::array<float, 3> apex_normal =
        normalized({(n0[0] + n1[0]) / 2, (n0[1] + n1[1]) / 2 + 0.2f, (n0[2] + n1[2]) / 2});
    const std::uint32_t a = b.add(rim[j], n0, {0, 0});
    const std::uint32_t c = b.add(rim[j + 1], n1, {0, 0});
    const std::uint32_t apex = b.add({0, 1, 0}, apex_normal, {0, 0});
    b.triangle(a, apex, c);
  }
  const std::uint32_t centre = b.add({0, 0, 0}, {0, -1, 0}, {0.5f, 0.5f});
  for (std::uint32_t j = 0; j <= steps; ++j) b.add(rim[j], {0, -1, 0}, {0, 0});
  // The 14 side segments use 42 vertices, so the centre is 42 and the base rim is 43 to 57. The
  // last triangle reaches `centre + 15`, the repeated rim vertex.
  for (std::uint32_t j = 0; j < steps; ++j) b.triangle(centre, centre + 1 + j, centre + 2 + j);
  return std::move(b).finish("unit_cone");
}

mesh::MeshGpuData capsule() {
  constexpr std::uint32_t steps = 12;
  constexpr std::uint32_t bands = 4;
  Builder b;
  // The wall covers y 0.2 to 0.8 and each cap adds 0.2, for a total height of 1. The caps are
  // therefore flattened domes, 0.5 in radius but only 0.2 high.
  add_wall(b, steps, 0.2f, 0.8f, 0.25f, 0.75f);
  for (const bool top : {true, false}) {
    const auto first = static_cast<std::uint32_t>(b.vertices.size());
    for (std::uint32_t ring = 0; ring <= bands; ++ring) {
      const float t = static_cast<float>(ring) / bands;
      const float latitude = t * std::numbers::pi_v<float> / 2;
      // At ring 0 the radius is the full 0.5 and the normal is horizontal, so the cap meets the
      // wall without a shading break. At ring 2 of the top cap the latitude is 45 degrees: radius
      // about 0.354, y about 0.941. The last ring closes at the pole.
      const float radial = std::cos(latitude);
      const float rise = std::sin(latitude);
      const float y = top ? 0.8f + 0.2f * rise : 0.2f - 0.2f * rise;
      for (std::uint32_t m = 0; m <= steps; ++m) {
        const float u = static_cast<float>(m) / steps;
        const float c = std::cos(u * two_pi);
        const float s = std::sin(u * two_pi);
        b.add({0.5f * radial * c, y, 0.5f * radial * s}, {radial * c, top ? rise : -rise, radial * s}, {u, t});
      }
    }
    for (std::uint32_t ring = 0; ring < bands; ++ring) {
      for (std::uint32_t m = 0; m < steps; ++m) {
        const std::uint32_t near0 = first + ring * (steps + 1) + m;
        const std::uint32_t far0 = near0 + steps + 1;
        // Rings advance away from the wall, upwards on the top cap and downwards on the bottom
        // one, so the same index pattern would face inwards on one of them. Each branch names its
        // triangles to face out.
        if (top) {
          b.triangle(near0, far0, near0 + 1);
          b.triangle(near0 + 1, far0, far0 + 1);
        } else {
          b.triangle(near0, near0 + 1, far0);
          b.triangle(near0 + 1, far0 + 1, far0);
        }
      }
    }
  }
  return std::move(b).finish("unit_capsule");
}

mesh::MeshGpuData windowed() {
  Builder b;
  // Boxes are appended in list order and overlap freely; no hidden faces are removed. With 4 rows
  // and 3 columns there are 47 boxes, which makes 1128 vertices.
  for (const FacadeBox& box : facade_boxes()) add_box(b, box.min, box.max);
  return std::move(b).finish(fmt::format("unit_windowed_{}x{}", facade_rows, facade_columns));
}

mesh::MeshGpuData quad() {
  // The indices are written out directly instead of through `triangle`, so `finish` would reverse
  // them. Only the builder's vertex list is used, and the sheet faces +z alone.
  Builder b;
  b.add({-0.5f, -0.5f, 0}, {0, 0, 1}, {0, 0});
  b.add({0.5f, -0.5f, 0}, {0, 0, 1}, {1, 0});
  b.add({0.5f, 0.5f, 0}, {0, 0, 1}, {1, 1});
  b.add({-0.5f, 0.5f, 0}, {0, 0, 1}, {0, 1});
  // Already counter-clockwise: no winding fix.
  mesh::MeshGpuData mesh{std::move(b.vertices), {0, 1, 2, 0, 2, 3}, "unit_quad", std::nullopt};
  // Needed here because `finish`, which does this for the other shapes, is bypassed.
  mesh::generate_tangents(mesh);
  return mesh;
}

}  // namespace reserved_primitives_detail

std::optional<std::string> reserved_primitive_name(std::uint32_t id) {
  // In id order starting from 1. The windowed entry spells out its grid, while the mesh formats
  // its name from the row and column constants, so a changed grid needs this text changed too.
  static constexpr std::array<const char*, 8> names{"unit_cube",    "unit_sphere",       "unit_cylinder",
                                                    "unit_wedge",   "unit_cone",         "unit_capsule",
                                                    "unit_windowed_4x3", "unit_quad"};
  // Guards the table: id 1 reads entry 0 and id 8 reads entry 7, while anything outside the range
  // gets no name.
  if (id < reserved_primitive_first || id > reserved_primitive_last) return std::nullopt;
  return std::string(names[id - 1]);
}

std::vector<FacadeBox> facade_boxes() {
  std::vector<FacadeBox> boxes;
  // The frame parts start at z = 0.42, inside the body's front at 0.5, so they are sunk into the
  // wall and leave no gap behind them.
  boxes.push_back({FacadePart::body, {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}});
  boxes.push_back({FacadePart::band, {-0.5f, 0, 0.42f}, {0.5f, 0.1f, 0.6f}});
  boxes.push_back({FacadePart::band, {-0.5f, 0.9f, 0.42f}, {0.5f, 1, 0.6f}});
  boxes.push_back({FacadePart::band, {-0.5f, 0, 0.42f}, {-0.42f, 1, 0.6f}});
  boxes.push_back({FacadePart::band, {0.42f, 0, 0.42f}, {0.5f, 1, 0.6f}});
  for (std::uint32_t j = 0; j < facade_rows; ++j) {
    // The pitch 0.215 is an opening of 0.155 plus a transom of 0.06. Row 3 starts at 0.745 and
    // ends at 0.9, exactly where the upper band begins, so these numbers fit four rows only.
    const float bottom = 0.1f + 0.215f * static_cast<float>(j);
    const float top = bottom + 0.155f;
    for (std::uint32_t k = 0; k < facade_columns; ++k) {
      // Likewise the pitch is an opening of about 0.2467 plus a mullion of 0.05. Column 2 starts
      // at about 0.1733 and ends at 0.42, against the right-hand band.
      const float left = -0.42f + 0.29666668f * static_cast<float>(k);
      const float right = left + 0.24666667f;
      // Mullions and transoms only fill the space between openings; past the last column and the
      // last row the bands already close the frame.
      if (k + 1 < facade_columns) boxes.push_back({FacadePart::mullion, {right, bottom, 0.42f}, {right + 0.05f, top, 0.6f}});
      if (j + 1 < facade_rows) boxes.push_back({FacadePart::transom, {left, top, 0.42f}, {right, top + 0.06f, 0.6f}});
      // Inset by 0.012 on all four sides and ending at z = 0.58, so the pane sits 0.02 behind the
      // frame's front at 0.6.
      boxes.push_back(
          {FacadePart::pane, {left + 0.012f, bottom + 0.012f, 0.46f}, {right - 0.012f, top - 0.012f, 0.58f}});
      // Its top meets the pane's lower edge at `bottom + 0.012`, and it stands 0.01 proud of the
      // frame.
      boxes.push_back({FacadePart::sill, {left, bottom - 0.015f, 0.42f}, {right, bottom + 0.012f, 0.61f}});
    }
  }
  // Overhangs the body by 0.02 on each side and rises to 1.04, so this shape extends beyond the
  // unit box.
  boxes.push_back({FacadePart::roof, {-0.52f, 0.96f, -0.52f}, {0.52f, 1.04f, 0.52f}});
  return boxes;
}

std::optional<mesh::MeshGpuData> reserved_primitive_mesh(std::uint32_t id) {
  namespace d = reserved_primitives_detail;
  switch (id) {
    case 1: return d::cube();
    case 2: return d::sphere();
    case 3: return d::cylinder();
    case 4: return d::wedge();
    case 5: return d::cone();
    case 6: return d::capsule();
    case 7: return d::windowed();
    case 8: return d::quad();
    default: return std::nullopt;
  }
}

mesh::MeshGpuData reserved_primitive_geometry(std::uint32_t id) {
  auto mesh = reserved_primitive_mesh(id);
  // Reached only with an id the switch does not know; callers with an unchecked id use the
  // optional-returning function instead.
  if (!mesh) vesk::fatal("internal error: entered unreachable code: reserved primitive has CPU geometry");
  return *std::move(mesh);
}

ReservedPrimitiveMeshes upload_reserved_primitives(MeshStore& store, const vesk_gpu::Device& device) {
  ReservedPrimitiveMeshes meshes;
  // Both ends are included, so every id in the range needs a case in the mesh switch or the upload
  // ends in the fatal error. Id 3, for example, is stored under `reserved_primitive_mesh_base` +
  // 3, and the returned map leads from the one to the other.
  for (std::uint32_t id = reserved_primitive_first; id <= reserved_primitive_last; ++id) {
    const std::uint32_t mesh_id = reserved_primitive_mesh_base + id;
    store.insert_static(device, mesh_id, reserved_primitive_geometry(id));
    meshes.emplace(id, mesh_id);
  }
  return meshes;
}

}  // namespace vesk_render
