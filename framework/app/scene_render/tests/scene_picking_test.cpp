// Picking over meshes at known distances: which events cast, which camera and which mesh win,
// the perspective and orthographic rays, the viewport and camera cases that give no pick, and
// when the published list changes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/scene_render/scene_picking.h"
#include "framework/app/scene_render/tests/scene_render_fixture.h"

namespace scene_picking_test {
namespace {

using namespace scene_render_fixture;
using vesk_app::HostEvent;
using vesk_app::HostPointerRegion;
using vesk_app::scene_render::PickingState;
using vesk_app::scene_render::ScenePick;
using vesk_app::scene_render::ScenePicks;
using vesk_app::scene_render::scene_picking_system;
using vesk_render::scene::Orthographic;
using vesk_render::scene::Perspective;
using vesk_render::scene::Projection;

// Looks along -Z from the origin; a quarter turn of field of view, so the viewport's edges lie at
// 45 degrees.
struct CameraSpec {
  // Identity keeps the camera at the origin, so a hit's distance can be read straight off the
  // mesh's own position.
  Mat4 matrix = Mat4::identity();
  // Ranks the cameras. A case with two cameras uses it to show which one casts.
  std::int32_t order = 0;
  Projection projection = Perspective{std::numbers::pi_v<float> / 2.0f, 0.1f, 100.0f};
};

// The third kind is a plain mesh that also carries PickTriangles. It is tested against its
// triangles, where the other two are hit by their box.
enum class MeshKind : std::uint8_t { Plain, Skinned, PlainTriangles };

struct MeshSpec {
  Mat4 matrix;
  MeshKind kind = MeshKind::Plain;
  // The default cube has two vertices and no indices, so it can only be hit by its box.
  vesk_render::mesh::MeshGpuData data = cube();
};

// One expected pick. The case's picks are matched to the published list by position, so they stand
// in the order of the events that cast them.
struct Expected {
  std::size_t mesh;  // index into the case's meshes
  float distance;
};

// Rows are filled by position, not by field name, so moving a field here means reordering each row
// of the table.
struct Case {
  std::string name;
  std::vector<CameraSpec> cameras;
  std::vector<MeshSpec> meshes;
  std::vector<HostEvent> events;
  // A leading 1 marks the region as present, and 0 as absent. The rest are left, top, right and
  // bottom edges rather than a size: with 200, 200, 300, 300 a press at x 300 is on the right
  // edge.
  HostPointerRegion viewport{1, 0, 0, 100, 100};
  std::vector<Expected> picks;
};

// Identity with its x axis zeroed. The axis has no length and so no direction, which leaves the
// camera without a usable right vector.
Mat4 zero_right_axis() {
  Mat4 m = Mat4::identity();
  m.at(0, 0) = 0.0f;
  return m;
}

// Two triangles in the plane z = 0, over x 0..1 and 2..3: the box spans x 0..3, y 0..1.
vesk_render::mesh::MeshGpuData gapped_triangles() {
  // Placed at (-1.5, -0.5, -5), a ray down -Z from the origin meets local (1.5, 0.5, 0). That is
  // inside the box but in the gap between x 1 and 2, so the box and triangle tests must disagree.
  return mesh_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}}, {0, 1, 2, 3, 4, 5});
}

// Turns a camera to face +Z, away from the meshes, so a case that picks with it finds nothing.
const Quat kHalfTurnAboutY{0.0f, 1.0f, 0.0f, 0.0f};

// Each row builds a scene, runs the system once and compares the whole list. An empty last field
// therefore claims that nothing was picked, and two presses on one mesh must give two picks.
TEST(ScenePicking, CastsFromTheChosenCameraAndKeepsTheNearestHit) {
  const CameraSpec ahead;
  // At the viewport's right edge the ray leaves at 45 degrees. It meets the side face x = 5 of a
  // cube centred at (6, 0, -5) at the point (5, 0, -5), which is 5 * sqrt(2), about 7.07, away.
  const float diagonal = 5.0f * std::numbers::sqrt2_v<float>;
  // A unit cube at z -5 has its front face at -4, hence the distance 4. In the orthographic row, x
  // 75 of 100 is 0.5 right of centre, and 0.5 * 2 puts the ray at x 1. That misses the mesh at x 0
  // and meets the front of the 0.1 scaled cube at z -4.9. In the order rows one camera faces away,
  // so whether there is a pick at all tells which camera was used.
  const std::vector<Case> cases = {
      {"two presses over one mesh", {ahead}, {{placed({0, 0, -5})}}, {press(50, 50), press(50, 50)}, {1, 0, 0, 100, 100},
       {{0, 4.0f}, {0, 4.0f}}},
      {"a touch start casts", {ahead}, {{placed({0, 0, -5})}}, {touch(50, 50, 1)}, {1, 0, 0, 100, 100}, {{0, 4.0f}}},
      {"releases, moves, secondary presses and touch moves do not",
       {ahead},
       {{placed({0, 0, -5})}},
       {press(50, 50, vesk_app::kPointerRelease), press(50, 50, vesk_app::kPointerMove),
        press(50, 50, vesk_app::kPointerSecondaryPress), touch(50, 50, 2)},
       {1, 0, 0, 100, 100},
       {}},
      {"a press right of the viewport is clamped to its edge", {ahead}, {{placed({6, 0, -5})}}, {press(500, 50)},
       {1, 0, 0, 100, 100}, {{0, diagonal}}},
      {"the viewport's offset is taken off", {ahead}, {{placed({6, 0, -5})}}, {press(300, 250)},
       {1, 200, 200, 300, 300}, {{0, diagonal}}},
      {"plain before skinned at one distance",
       {ahead},
       {{placed({0, 0, -5}), MeshKind::Skinned}, {placed({0, 0, -5}), MeshKind::Plain}},
       {press(50, 50)},
       {1, 0, 0, 100, 100},
       {{1, 4.0f}}},
      {"of two plain meshes at one distance the first visited",
       {ahead},
       {{placed({0, 0, -5})}, {placed({0, 0, -5})}},
       {press(50, 50)},
       {1, 0, 0, 100, 100},
       {{0, 4.0f}}},
      {"a nearer skinned mesh wins",
       {ahead},
       {{placed({0, 0, -5})}, {placed({0, 0, -3}), MeshKind::Skinned}},
       {press(50, 50)},
       {1, 0, 0, 100, 100},
       {{1, 2.0f}}},
      {"the highest order camera is used",
       {{placed({0, 0, 0}, {1, 1, 1}, kHalfTurnAboutY), 1}, {Mat4::identity(), 0}},
       {{placed({0, 0, -5})}},
       {press(50, 50)},
       {1, 0, 0, 100, 100},
       {}},
      {"the last camera on equal orders",
       {{placed({0, 0, 0}, {1, 1, 1}, kHalfTurnAboutY), 2}, {Mat4::identity(), 2}},
       {{placed({0, 0, -5})}},
       {press(50, 50)},
       {1, 0, 0, 100, 100},
       {{0, 4.0f}}},
      {"no camera", {}, {{placed({0, 0, -5})}}, {press(50, 50)}, {1, 0, 0, 100, 100}, {}},
      {"a camera with a zero-length axis",
       {{zero_right_axis()}},
       {{placed({0, 0, -5})}},
       {press(50, 50)},
       {1, 0, 0, 100, 100},
       {}},
      {"a camera whose projection is off",
       {{Mat4::identity(), 0, vesk_render::scene::ProjectionOff{}}},
       {{placed({0, 0, -5})}},
       {press(50, 50)},
       {1, 0, 0, 100, 100},
       {}},
      {"a zero-height viewport", {ahead}, {{placed({0, 0, -5})}}, {press(50, 50)}, {1, 0, 0, 100, 0}, {}},
      {"an absent viewport", {ahead}, {{placed({0, 0, -5})}}, {press(50, 50)}, {0, 0, 0, 100, 100}, {}},
      {"an orthographic ray starts at the pointer's place on the view plane",
       {{Mat4::identity(), 0, Orthographic{2.0f, 0.0f, 100.0f}}},
       {{placed({0, 0, -5}, {0.1f, 0.1f, 0.1f})}, {placed({1, 0, -5}, {0.1f, 0.1f, 0.1f})}},
       {press(75, 50)},
       {1, 0, 0, 100, 100},
       {{1, 4.9f}}},
      {"a triangle mesh hit inside its box only",
       {ahead},
       {{placed({-1.5f, -0.5f, -5}), MeshKind::PlainTriangles, gapped_triangles()}},
       {press(50, 50)},
       {1, 0, 0, 100, 100},
       {}},
      {"the same mesh without triangles is hit by its box",
       {ahead},
       {{placed({-1.5f, -0.5f, -5}), MeshKind::Plain, gapped_triangles()}},
       {press(50, 50)},
       {1, 0, 0, 100, 100},
       {{0, 5.0f}}},
  };
  // A new world and a new state for each row, so that no input, list or remembered state carries
  // over from the row before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneWorld scene;
    // Spawned in row order, which the equal-orders row depends on: its last camera is the one that
    // sees the mesh.
    for (const CameraSpec& camera : c.cameras) scene.camera(camera.matrix, camera.order, camera.projection);
    // Kept in row order, because Expected::mesh is an index into this list.
    std::vector<EntityId> meshes;
    for (const MeshSpec& mesh : c.meshes) {
      meshes.push_back(mesh.kind == MeshKind::Skinned
                           ? scene.skinned_mesh(mesh.matrix, mesh.data)
                           : scene.mesh(mesh.matrix, mesh.data, mesh.kind == MeshKind::PlainTriangles));
    }
    // The input has to be in the world before the system runs, since the one run below is all that
    // reads it.
    scene.input(c.events, c.viewport);
    // Starts empty, as on a system's first run, and the system gets it by reference.
    std::optional<PickingState> state;
    scene_picking_system(scene.world, state);

    const ScenePicks* picks = scene.world.get_resource<ScenePicks>();
    // The list must be published even when nothing is picked. A failed ASSERT returns from the
    // whole test, so the rows after it are not run.
    ASSERT_NE(picks, nullptr);
    // Equal sizes are required before the loop below may index both lists with the same i.
    ASSERT_EQ(picks->picks.size(), c.picks.size());
    for (std::size_t i = 0; i < c.picks.size(); ++i) {
      const ScenePick& pick = picks->picks[i];
      // The pick holds the entity as two bare numbers. Both are compared, as an index alone does
      // not tell a reused slot from the entity that had it before.
      EXPECT_EQ(pick.entity_index, meshes[c.picks[i].mesh].index);
      EXPECT_EQ(pick.entity_generation, meshes[c.picks[i].mesh].generation);
      // The tolerance covers float rounding, as in the square root behind the diagonal distance.
      EXPECT_NEAR(pick.distance, c.picks[i].distance, 1e-4f);
    }
  }
}

// Checks where the ray enters the mesh and which way that face points, for a front face, a side
// face and an orthographic ray that starts off centre.
TEST(ScenePicking, TheHitLiesOnTheRayWithANormalFacingItsOrigin) {
  struct HitCase {
    const char* name;
    CameraSpec camera;
    Mat4 mesh;
    // Only x varies. The press is at y 50, the middle of the default viewport, so the expected
    // points all have y 0.
    float press_x;
    Vec3 point;
    Vec3 normal;
  };
  // The cube at x 6 is entered through its left side, so the normal is -X, back towards the ray's
  // origin, while the two cubes met head on give +Z.
  const HitCase cases[] = {
      {"front face ahead", {}, placed({0, 0, -5}), 50, {0, 0, -4}, {0, 0, 1}},
      {"side face at the right edge", {}, placed({6, 0, -5}), 100, {5, 0, -5}, {-1, 0, 0}},
      {"orthographic, off centre", {Mat4::identity(), 0, Orthographic{2.0f, 0.0f, 100.0f}},
       placed({1, 0, -5}, {0.1f, 0.1f, 0.1f}), 75, {1, 0, -4.9f}, {0, 0, 1}},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.name);
    SceneWorld scene;
    scene.camera(c.camera.matrix, c.camera.order, c.camera.projection);
    scene.mesh(c.mesh);
    scene.input({press(c.press_x, 50)});
    std::optional<PickingState> state;
    scene_picking_system(scene.world, state);
    const ScenePicks* picks = scene.world.get_resource<ScenePicks>();
    ASSERT_NE(picks, nullptr);
    // Exactly one pick is needed before element 0 may be read.
    ASSERT_EQ(picks->picks.size(), 1u);
    const ScenePick& pick = picks->picks[0];
    EXPECT_NEAR(pick.position.x, c.point.x, 1e-4f);
    EXPECT_NEAR(pick.position.y, c.point.y, 1e-4f);
    EXPECT_NEAR(pick.position.z, c.point.z, 1e-4f);
    // The orthographic cube is scaled by 0.1, so these checks also require a unit normal: one
    // scaled along with the mesh would fail.
    EXPECT_NEAR(pick.normal.x, c.normal.x, 1e-5f);
    EXPECT_NEAR(pick.normal.y, c.normal.y, 1e-5f);
    EXPECT_NEAR(pick.normal.z, c.normal.z, 1e-5f);
  }
}

// Either resource may be missing from the world. The system must then still publish a list, with
// nothing in it.
TEST(ScenePicking, WithoutInputOrServerTheListIsEmpty) {
  struct MissingCase {
    const char* name;
    bool with_server;
    bool with_input;
  };
  // In each row only one of the two is missing, and the camera and mesh would otherwise give a
  // pick, so an empty list can only come from that absence.
  for (const MissingCase c : {MissingCase{"no asset server", false, true}, MissingCase{"no host input", true, false}}) {
    SCOPED_TRACE(c.name);
    // Without the server resource the fixture still owns a server, so the mesh below can be added
    // and spawned as usual.
    SceneWorld scene(c.with_server);
    scene.camera(Mat4::identity());
    scene.mesh(placed({0, 0, -5}));
    if (c.with_input) scene.input({press(50, 50)});
    std::optional<PickingState> state;
    scene_picking_system(scene.world, state);
    const ScenePicks* picks = scene.world.get_resource<ScenePicks>();
    ASSERT_NE(picks, nullptr);
    EXPECT_TRUE(picks->picks.empty());
  }
}

// Code that watches the list for changes should see it being emptied once, not again on each idle
// frame.
TEST(ScenePicking, AnEmptyListThatStaysEmptyKeepsItsChangeTick) {
  SceneWorld scene;
  scene.camera(Mat4::identity());
  scene.mesh(placed({0, 0, -5}));
  std::optional<PickingState> state;
  // Dereferences the entry unchecked, so it may be called only once a run has published the list.
  const auto picks_tick = [&] {
    return scene.world.resource_entry(vesk::type_identity<ScenePicks>())->changed_tick;
  };

  scene.input({press(50, 50)});
  scene_picking_system(scene.world, state);
  // The list has to hold something first, or the next run would have nothing to clear and the tick
  // would not need to move.
  ASSERT_EQ(scene.world.get_resource<ScenePicks>()->picks.size(), 1u);
  const vesk_ecs::Tick with_pick = picks_tick();

  // Moves the world's tick on so that a write in the next run can be told from one in the run
  // before.
  scene.world.increment_change_tick();
  // Replaces the earlier input. Without this the old press would still be there and cast again.
  scene.input({});
  scene_picking_system(scene.world, state);
  EXPECT_TRUE(scene.world.get_resource<ScenePicks>()->picks.empty());
  const vesk_ecs::Tick emptied = picks_tick();
  EXPECT_GT(emptied, with_pick);

  // The tick advances here too, so that a needless rewrite of the empty list would show as a later
  // change tick.
  scene.world.increment_change_tick();
  scene_picking_system(scene.world, state);
  EXPECT_TRUE(scene.world.get_resource<ScenePicks>()->picks.empty());
  EXPECT_EQ(picks_tick(), emptied);
}

}  // namespace
}  // namespace scene_picking_test
