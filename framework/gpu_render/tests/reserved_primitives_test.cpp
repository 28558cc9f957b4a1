// The reserved primitive meshes: where each stands, its uvs, the facade's parts, outward
// counter-clockwise triangles, tangents, and the upload into the static arena.
#include "framework/gpu_render/scene_pass/reserved_primitives.h"
#include "framework/gpu_render/scene_pass/scene_row_buffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include "framework/gpu_render/tests/render_gpu.h"

namespace reserved_primitives_test {

using namespace vesk_render;
using Float3 = std::array<float, 3>;

Float3 sub(Float3 a, Float3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
// Right-handed: for a triangle a, b, c, the product of b - a and c - a points toward the side from
// which the corners run counter-clockwise.
Float3 cross3(Float3 a, Float3 b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot3(Float3 a, Float3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Starts inside out, so the first vertex replaces both ends. A mesh without vertices would keep
// these values.
struct Bounds {
  Float3 min{1e9f, 1e9f, 1e9f};
  Float3 max{-1e9f, -1e9f, -1e9f};
};
Bounds bounds_of(const mesh::MeshGpuData& m) {
  Bounds b;
  for (const auto& v : m.vertices) {
    for (int k = 0; k < 3; ++k) {
      b.min[k] = std::min(b.min[k], v.position[k]);
      b.max[k] = std::max(b.max[k], v.position[k]);
    }
  }
  return b;
}

TEST(ReservedPrimitives, NamesInIdOrderAndNothingOutsideTheRange) {
  const std::array<const char*, 8> names{"unit_cube", "unit_sphere", "unit_cylinder", "unit_wedge",
                                         "unit_cone", "unit_capsule", "unit_windowed_4x3", "unit_quad"};
  // Ids start at 1, so id 1 matches names[0]; 0 and 9 are the nearest ids outside the range and
  // give no mesh.
  for (std::uint32_t id = 1; id <= 8; ++id) {
    const auto mesh = reserved_primitive_mesh(id);
    ASSERT_TRUE(mesh) << id;
    EXPECT_EQ(mesh->name, names[id - 1]);
    EXPECT_EQ(reserved_primitive_name(id), names[id - 1]);
  }
  EXPECT_FALSE(reserved_primitive_mesh(0));
  EXPECT_FALSE(reserved_primitive_mesh(9));
  // Six faces with four corners each make 24 vertices, as corners aren't shared between faces. Two
  // triangles per face make 36 indices.
  EXPECT_EQ(reserved_primitive_mesh(1)->vertices.size(), 24u);
  EXPECT_EQ(reserved_primitive_mesh(1)->indices.size(), 36u);
  // A grid of 18 by 32 quads needs 19 by 33 vertices, one more each way, which makes 627. Each
  // quad takes six indices, 3456 in all.
  EXPECT_EQ(reserved_primitive_mesh(2)->vertices.size(), 19u * 33u);
  EXPECT_EQ(reserved_primitive_mesh(2)->indices.size(), 18u * 32u * 6u);
}

TEST(ReservedPrimitives, OnlyTheSphereIsCentredAndTheOtherClosedOnesStandOnTheGround) {
  // Stops at 7 because the quad, id 8, is not a closed solid.
  for (std::uint32_t id = 1; id <= 7; ++id) {
    SCOPED_TRACE(id);
    const Bounds b = bounds_of(*reserved_primitive_mesh(id));
    if (id == 2) {
      EXPECT_NEAR(b.min[1], -0.5f, 1e-6f);
      EXPECT_NEAR(b.max[1], 0.5f, 1e-6f);
    } else {
      EXPECT_NEAR(b.min[1], 0.0f, 1e-6f);
      // Only a lower limit on the height; the base at zero is the exact part.
      EXPECT_GT(b.max[1], 0.99f);
    }
    // The two ends cancel out when the mesh reaches equally far to both sides of x = 0.
    EXPECT_NEAR(b.min[0] + b.max[0], 0.0f, 1e-5f);
    // The facade's windows stand out of its front.
    if (id != 7) {
      EXPECT_NEAR(b.min[2] + b.max[2], 0.0f, 1e-5f);
    }
  }
}

TEST(ReservedPrimitives, ConeAndWedgeUvsAreZeroButTheConeBaseCentreAndCylinderCapsAreCentred) {
  // Exact comparison works here because 0 and 0.5 have exact float values and are expected as they
  // are, not as rounded results.
  const auto is = [](const mesh::MeshVertex& v, float u, float w) { return v.uv0[0] == u && v.uv0[1] == w; };
  const auto cone = *reserved_primitive_mesh(5);
  std::size_t centred = 0;
  for (const auto& v : cone.vertices) {
    if (is(v, 0.5f, 0.5f)) {
      ++centred;
      // Ties the centred uv to one place: a vertex with (0.5, 0.5) anywhere but the middle of the
      // base fails, and the count below allows just one.
      EXPECT_EQ(v.position, (Float3{0, 0, 0}));
    } else {
      EXPECT_TRUE(is(v, 0, 0));
    }
    EXPECT_EQ(v.uv1, v.uv0);
  }
  EXPECT_EQ(centred, 1u);
  const auto wedge = *reserved_primitive_mesh(4);
  for (const auto& v : wedge.vertices) EXPECT_TRUE(is(v, 0, 0));
  const auto cylinder = *reserved_primitive_mesh(3);
  std::size_t caps = 0;
  for (const auto& v : cylinder.vertices) {
    // Finds vertices on the axis. The side wall stands away from it, so only the middle of each
    // cap matches, giving two.
    if (v.position[0] == 0 && v.position[2] == 0) {
      ++caps;
      EXPECT_TRUE(is(v, 0.5f, 0.5f));
    }
  }
  EXPECT_EQ(caps, 2u);
}

TEST(ReservedPrimitives, FacadeHasTwelvePanesEightMullionsNineTransoms) {
  const auto boxes = facade_boxes();
  const auto count = [&](FacadePart part) {
    return std::count_if(boxes.begin(), boxes.end(), [part](const FacadeBox& b) { return b.part == part; });
  };
  EXPECT_EQ(count(FacadePart::pane), 12);
  EXPECT_EQ(count(FacadePart::mullion), 8);
  EXPECT_EQ(count(FacadePart::transom), 9);
  EXPECT_EQ(count(FacadePart::sill), 12);
  EXPECT_EQ(count(FacadePart::band), 4);
  EXPECT_EQ(boxes.front().part, FacadePart::body);
  EXPECT_EQ(boxes.back().part, FacadePart::roof);
  // Every box brings its own 24 vertices, as the unit cube does, so nothing is merged where boxes
  // meet.
  EXPECT_EQ(reserved_primitive_mesh(7)->vertices.size(), boxes.size() * 24);
}

// Every triangle with an area turns counter-clockwise toward the side its vertex normals face,
// and for the convex solids away from their centre; tangents are unit and in the surface.
TEST(ReservedPrimitives, TrianglesFaceOutwardCounterClockwiseWithGeneratedTangents) {
  for (std::uint32_t id = 1; id <= 8; ++id) {
    SCOPED_TRACE(id);
    const auto m = *reserved_primitive_mesh(id);
    ASSERT_EQ(m.indices.size() % 3, 0u);
    // The point that outward is measured from: the sphere is centred on the origin, while the
    // others stand on y = 0 and are about 1 high, so their middle is at 0.5.
    const Float3 centre = id == 2 ? Float3{0, 0, 0} : Float3{0, 0.5f, 0};
    // The facade's parts stick out, so a face may well point toward the centre, and the flat quad
    // has no inside. Both are checked against their normals only.
    const bool convex = id != 7 && id != 8;
    std::size_t faces = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
      const auto& a = m.vertices[m.indices[i]];
      const auto& b = m.vertices[m.indices[i + 1]];
      const auto& c = m.vertices[m.indices[i + 2]];
      const Float3 n = cross3(sub(b.position, a.position), sub(c.position, a.position));
      // The limit applies to the squared length, so triangles whose cross product is shorter than
      // 1e-6 are skipped; their direction means nothing. The count of faces below makes sure that
      // not all were skipped.
      if (dot3(n, n) < 1e-12f) continue;
      ++faces;
      const Float3 normals{a.normal[0] + b.normal[0] + c.normal[0], a.normal[1] + b.normal[1] + c.normal[1],
                           a.normal[2] + b.normal[2] + c.normal[2]};
      // The sum of the three normals is enough, since only the sign of the dot product matters and
      // the length doesn't.
      EXPECT_GT(dot3(n, normals), 0.0f) << "triangle " << i / 3;
      if (convex) {
        const Float3 mid{(a.position[0] + b.position[0] + c.position[0]) / 3,
                         (a.position[1] + b.position[1] + c.position[1]) / 3,
                         (a.position[2] + b.position[2] + c.position[2]) / 3};
        EXPECT_GT(dot3(n, sub(mid, centre)), 0.0f) << "triangle " << i / 3;
      }
    }
    EXPECT_GT(faces, 0u);
    for (const auto& v : m.vertices) {
      const Float3 t{v.tangent[0], v.tangent[1], v.tangent[2]};
      // The squared length is compared with 1, which needs no square root; the second check keeps
      // the tangent at a right angle to the normal.
      EXPECT_NEAR(dot3(t, t), 1.0f, 1e-4f);
      EXPECT_NEAR(dot3(t, v.normal), 0.0f, 1e-3f);
    }
  }
}

TEST(ReservedPrimitivesDeathTest, AskingForAnUnreservedIdIsAnInternalError) {
  // Unlike reserved_primitive_mesh, which returns nothing for 9, this call ends the process, so
  // the id has to be checked before it is made.
  EXPECT_DEATH(reserved_primitive_geometry(9), "internal error: entered unreachable code: reserved primitive has CPU geometry");
}

TEST(ReservedPrimitives, UploadPutsAllEightIntoTheStaticArenaInIdOrder) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  auto store = MeshStore::create(gpu.device, false);
  ASSERT_TRUE(store) << store.error();
  const ReservedPrimitiveMeshes meshes = upload_reserved_primitives(*store, gpu.device);
  ASSERT_EQ(meshes.size(), 8u);
  for (const auto& [id, mesh_id] : meshes) {
    // Mesh ids are a fixed base plus the primitive's id, so the id of a primitive can be worked
    // out without the map.
    EXPECT_EQ(mesh_id, reserved_primitive_mesh_base + id);
    const StaticMeshEntry* entry = store->static_entry(mesh_id);
    ASSERT_NE(entry, nullptr) << id;
    // An entry alone is not enough: a set location shows that the mesh was given its place in the
    // arena.
    EXPECT_TRUE(entry->location) << id;
  }
}

}  // namespace reserved_primitives_test

namespace reserved_primitives_test {

TEST(SceneRowBuffers, RowsAndPalettesAtTheirInitialSizesThenTheArenaWithThePrimitives) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::null));
  // Buffer labels and sizes must be the same in both modes; only the storage of the two joint
  // palettes changes.
  for (const bool palette_texture : {false, true}) {
    auto rows = vesk_render::create_scene_row_buffers(gpu.device, gpu.limits.device, palette_texture);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->instance_rows.label(), "scene-instance-rows");
    EXPECT_EQ(rows->instance_rows.size(), 262144u);
    EXPECT_EQ(rows->skinned_rows.label(), "scene-skinned-rows");
    EXPECT_EQ(rows->skinned_rows.size(), 5120u);
    EXPECT_EQ(rows->prev_rows.label(), "scene-prev-rows");
    EXPECT_EQ(rows->prev_rows.size(), 262144u);
    // Comparing with the flag checks both directions: a texture when asked for, and some other
    // storage when not.
    EXPECT_EQ(std::holds_alternative<vesk_render::PaletteTexture>(rows->joint_palette.storage), palette_texture);
    EXPECT_EQ(std::holds_alternative<vesk_render::PaletteTexture>(rows->prev_joint_palette.storage), palette_texture);
  }
  auto meshes = vesk_render::create_scene_meshes(gpu.device, false);
  ASSERT_TRUE(meshes);
  EXPECT_EQ(meshes->primitives.size(), 8u);
  // Goes from the last primitive's id to its mesh id and on to the store, so the map and the arena
  // must agree.
  EXPECT_NE(meshes->store.static_entry(meshes->primitives.at(8)), nullptr);
}

}  // namespace reserved_primitives_test
