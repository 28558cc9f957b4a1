// The scene components and the morph asset added beside the first set: their registered names and
// identities, the UV rectangle's identity default, and values read back through the world.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "framework/ecs/world.h"
#include "framework/render/mesh_billboard/mesh_billboard.h"
#include "framework/render/scene/morph_target_set.h"
#include "framework/render/scene/uv_rect.h"

namespace vesk_render::scene::uv_rect_billboard_morph_set_test {
namespace {

using vesk_ecs::World;
using vesk_render::mesh_billboard::MeshBillboard3d;

// Registers T twice in the same world: the id from the first call is used to look up the stored
// name and type key, and the second call must give that same id back instead of a new one.
template <class T>
void expect_registered_as(World& world, std::string_view name) {
  SCOPED_TRACE(name);
  const auto id = world.register_fragment<T>();
  EXPECT_EQ(world.fragments().infos.at(id).type_name, name);
  EXPECT_EQ(world.fragments().infos.at(id).type_key, vesk::type_identity<T>());
  EXPECT_EQ(world.register_fragment<T>(), id);
}

TEST(SceneComponentsBeyondTheFirstSet, RegisterUnderTheirFullNames) {
  World world;
  expect_registered_as<MeshUvRect>(world, "vesk_render::scene::MeshUvRect");
  expect_registered_as<MeshBillboard3d>(world, "vesk_render::mesh_billboard::MeshBillboard3d");
  // MorphTargetSet is checked through its compile-time name alone; this test does not register it
  // as a fragment.
  EXPECT_EQ(vesk::TypeName<MorphTargetSet>::name, "vesk_render::scene::MorphTargetSet");
  EXPECT_NE(vesk::type_identity<MeshUvRect>(), vesk::type_identity<MeshBillboard3d>());
}

TEST(SceneComponentsBeyondTheFirstSet, ReadBackThroughTheWorld) {
  World world;
  const auto facing = world.spawn(MeshBillboard3d{0});
  // The default leaves texture coordinates as they are: (0.3, 0.7) scaled by 1 and offset by 0 is
  // still (0.3, 0.7).
  EXPECT_EQ(MeshUvRect{}, (MeshUvRect{0.0f, 0.0f, 1.0f, 1.0f}));
  const auto rect = world.spawn(MeshUvRect{0.25f, 0.5f, 0.5f, 0.25f});
  // A second billboard with another mode, spawned after a rectangle-only entity, makes a lookup
  // that lands on the wrong entity show up as a wrong mode.
  const auto upright = world.spawn(MeshBillboard3d{3});
  // The fatal assertion ends the test before the next line could dereference null.
  ASSERT_NE(world.get<MeshUvRect>(rect), nullptr);
  EXPECT_EQ(*world.get<MeshUvRect>(rect), (MeshUvRect{0.25f, 0.5f, 0.5f, 0.25f}));
  ASSERT_NE(world.get<MeshBillboard3d>(upright), nullptr);
  EXPECT_EQ(world.get<MeshBillboard3d>(upright)->mode, 3);
  // A component the entity was not spawned with reads as null, not as a default value.
  EXPECT_EQ(world.get<MeshUvRect>(facing), nullptr);
  EXPECT_EQ(world.get<MeshBillboard3d>(rect), nullptr);
  EXPECT_EQ(world.get<MeshBillboard3d>(facing)->mode, 0);
}

}  // namespace
}  // namespace vesk_render::scene::uv_rect_billboard_morph_set_test
