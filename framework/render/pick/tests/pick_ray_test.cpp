// Picking one entity against a ray: the box alone, or the triangles behind it; the nearest hit
// kept over several calls, the first on a tie; transforms, normals and meshes that give no hit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "framework/math/transform.h"
#include "framework/render/pick/pick.h"

namespace pick_ray_test {
namespace {

using namespace vesk_render::pick;
using vesk_math::Mat4;
using vesk_math::Vec3;
using vesk_render::AssetLease;
using vesk_render::mesh::MeshGpuData;

// Only the translation is required, so a plain call places the mesh unrotated at scale 1; passing
// {} for it gives the identity placement that the triangle cases use.
Mat4 placed(Vec3 translation, Vec3 scale = {1.0f, 1.0f, 1.0f}, vesk_math::Quat rotation = {}) {
  vesk_math::Transform3d t;
  t.translation = translation;
  t.rotation = rotation;
  t.scale = scale;
  return vesk_math::transform3d_to_mat4(t);
}

// With no indices given the mesh keeps an empty index list. The cases built from two_triangles({})
// expect the vertices to be taken in threes then, 0 1 2 and 3 4 5.
MeshGpuData mesh_of(std::vector<Vec3> positions, std::vector<std::uint32_t> indices = {}) {
  MeshGpuData mesh;
  for (const Vec3 p : positions) {
    mesh.vertices.emplace_back();
    mesh.vertices.back().position = {p.x, p.y, p.z};
  }
  mesh.indices = std::move(indices);
  return mesh;
}

// A unit cube's corners, -1..1.
MeshGpuData cube() { return mesh_of({{-1, -1, -1}, {1, 1, 1}}); }

// Two triangles in the plane z = 0: the first over x in 0..1, the second over x in 2..3.
MeshGpuData two_triangles(std::vector<std::uint32_t> indices) {
  return mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}}, std::move(indices));
}

// The generation is fixed at 7, a value no default record holds, so the check in the outcome test
// proves that it was carried over from the target.
PickTarget target(Mat4 global, std::uint32_t index, bool triangles = false) {
  PickTarget t;
  t.global = global;
  t.entity_index = index;
  t.entity_generation = 7;
  t.triangles = triangles;
  return t;
}

// Each axis is compared on its own with an absolute tolerance, which suits the small coordinates
// used here.
void expect_near(Vec3 got, Vec3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

TEST(PickRay, SingleEntityOutcomes) {
  struct Case {
    const char* what;
    MeshGpuData mesh;
    PickTarget target;
    PickRay ray;
    std::optional<float> distance;  // none: no hit
    Vec3 normal;
  };
  // Some numbers behind the table: the cube scaled by 2 at x = 10 spans 8 to 12, so a ray from the
  // origin along +X meets it at 8. In the inside case y = 0.9 lies nearest to its face, hence the
  // +Y normal. The point (0.9, 0.9) is within the triangles' box, x 0..3 and y 0..1, but beyond
  // the first triangle's slanted edge, where x + y = 1.
  const Case cases[] = {
      {"box from outside, along -Z", cube(), target(placed({0, 0, -5}), 1), {{0, 0, 0}, {0, 0, -1}}, 4.0f, {0, 0, 1}},
      {"box from inside: distance 0, the nearest face in the centre-relative sense", cube(),
       target(placed({}), 1), {{0.2f, 0.9f, -0.5f}, {1, 0, 0}}, 0.0f, {0, 1, 0}},
      {"parallel to a face outside the slab", cube(), target(placed({}), 1), {{0, 2, -100}, {0, 0, 1}},
       std::nullopt, {}},
      {"distance in multiples of an unnormalised direction", cube(), target(placed({0, 0, -5}), 1),
       {{0, 0, 0}, {0, 0, -2}}, 2.0f, {0, 0, 1}},
      {"scaled and moved box", cube(), target(placed({10, 0, 0}, {2, 2, 2}), 1), {{0, 0, 0}, {1, 0, 0}}, 8.0f,
       {-1, 0, 0}},
      {"scale 0 on one axis", cube(), target(placed({0, 0, -5}, {1, 0, 1}), 1), {{0, 0, 0}, {0, 0, -1}},
       std::nullopt, {}},
      {"no vertices", mesh_of({}), target(placed({}), 1, true), {{0, 0, 5}, {0, 0, -1}}, std::nullopt, {}},
      {"triangle from the front", two_triangles({}), target(placed({}), 1, true), {{0.25f, 0.25f, 5}, {0, 0, -1}},
       5.0f, {0, 0, 1}},
      {"triangle from behind: the normal turns to the origin", two_triangles({}), target(placed({}), 1, true),
       {{0.25f, 0.25f, -5}, {0, 0, 1}}, 5.0f, {0, 0, -1}},
      {"seven indices test two triangles", two_triangles({0, 1, 2, 3, 4, 5, 0}), target(placed({}), 1, true),
       {{2.25f, 0.25f, 5}, {0, 0, -1}}, 5.0f, {0, 0, 1}},
      {"a box hit but no triangle taken", two_triangles({}), target(placed({}), 1, true),
       {{0.9f, 0.9f, 5}, {0, 0, -1}}, std::nullopt, {}},
      {"fewer than three indices", two_triangles({0, 1}), target(placed({}), 1, true),
       {{0.25f, 0.25f, 5}, {0, 0, -1}}, std::nullopt, {}},
      {"an index past the vertices skips its triangle only", two_triangles({0, 1, 99, 3, 4, 5}),
       target(placed({}), 1, true), {{2.25f, 0.25f, 5}, {0, 0, -1}}, 5.0f, {0, 0, 1}},
      {"the skipped triangle gives no hit", two_triangles({0, 1, 99, 3, 4, 5}), target(placed({}), 1, true),
       {{0.25f, 0.25f, 5}, {0, 0, -1}}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    // A fresh cache for every case: they all use the lease {3, 1} with differing meshes, so a
    // shared cache would test later cases against the first mesh's box.
    BoundsCache bounds;
    PickHit hit;
    pick_ray(bounds, {3, 1}, c.mesh, c.target, c.ray, hit);
    // On a miss the whole record is compared with a default one, so a partly written hit would
    // fail as well.
    if (!c.distance) {
      EXPECT_EQ(hit, PickHit{}) << c.what << ": unchanged";
      continue;
    }
    // An assertion that ends the test, because the checks below mean nothing without a hit.
    ASSERT_EQ(hit.hit, 1u) << c.what;
    EXPECT_EQ(hit.entity_index, 1u) << c.what;
    EXPECT_EQ(hit.entity_generation, 7u) << c.what;
    EXPECT_NEAR(hit.distance, *c.distance, 1e-5f) << c.what;
    // The point must agree with the returned distance as a ray parameter. With direction (0, 0,
    // -2) and distance 2 it is z = -4, the near face of the cube at z = -5.
    expect_near(hit.point,
                {c.ray.origin.x + c.ray.direction.x * hit.distance, c.ray.origin.y + c.ray.direction.y * hit.distance,
                 c.ray.origin.z + c.ray.direction.z * hit.distance},
                c.what);
    expect_near(hit.normal, c.normal, c.what);
  }
}

TEST(PickRay, TheNearestHitStaysAndTheFirstOnATie) {
  BoundsCache bounds;
  const MeshGpuData box = cube();
  const PickRay ray{{0, 0, 0}, {0, 0, -1}};
  PickHit hit;
  // The near face lies at z = -9, so this first hit has distance 9 and the next call, with
  // distance 4, has to replace it.
  pick_ray(bounds, {3, 1}, box, target(placed({0, 0, -10}), 1), ray, hit);
  pick_ray(bounds, {3, 1}, box, target(placed({0, 0, -5}), 2), ray, hit);
  EXPECT_EQ(hit.entity_index, 2u) << "nearer";
  pick_ray(bounds, {3, 1}, box, target(placed({0, 0, -5}), 3), ray, hit);
  EXPECT_EQ(hit.entity_index, 2u) << "equal distance: the first keeps it";
  // Distance 19 is farther than the 4 already held, so the record must stay as it is.
  pick_ray(bounds, {3, 1}, box, target(placed({0, 0, -20}), 4), ray, hit);
  EXPECT_EQ(hit.entity_index, 2u);
  EXPECT_EQ(hit.distance, 4.0f);
}

TEST(PickRay, BoxesAreCachedPerLease) {
  BoundsCache bounds;
  const PickRay ray{{0, 0, 0}, {0, 0, -1}};
  PickHit hit;
  // The temporary cube is gone after this call; what the later calls reuse is the box stored in
  // the cache.
  pick_ray(bounds, {3, 1}, cube(), target(placed({0, 0, -5}), 1), ray, hit);
  ASSERT_EQ(bounds.size(), 1u);
  EXPECT_EQ(bounds.at({3, 1}), (LocalBounds{{-1, -1, -1}, {1, 1, 1}}));

  // The same lease keeps its box, whatever mesh comes with it.
  PickHit again;
  // This mesh's own box would be hit at distance 2, since -5 + 3 = -2. Getting 4 shows that the
  // cube's cached box was used.
  pick_ray(bounds, {3, 1}, mesh_of({{-3, -3, -3}, {3, 3, 3}}), target(placed({0, 0, -5}), 1), ray, again);
  EXPECT_EQ(again.distance, 4.0f);
  // A reused slot has a new generation, hence a box of its own.
  PickHit reused;
  // Only the generation differs from the calls above, and the larger box now counts: distance 2,
  // with a second entry in the cache.
  pick_ray(bounds, {3, 2}, mesh_of({{-3, -3, -3}, {3, 3, 3}}), target(placed({0, 0, -5}), 1), ray, reused);
  EXPECT_EQ(reused.distance, 2.0f);
  EXPECT_EQ(bounds.size(), 2u);
}

}  // namespace
}  // namespace pick_ray_test
