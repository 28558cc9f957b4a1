// The render components as fragments of a World: one id per type and World, in registration order,
// each type its own identity, and a record the World can build columns from.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "framework/ecs/column.h"
#include "framework/ecs/fragments.h"
#include "framework/ecs/hierarchy.h"
#include "framework/ecs/world.h"
#include "framework/math/transform.h"
#include "framework/render/pick/pick_triangles.h"
#include "framework/render/scene/components.h"

namespace render_registration_test {
// Named exactly as the morph component, but a type of its own.
struct ImpostorMorphs {
  // Nothing reads this field; the death test needs the type only for the name it reports.
  int unused = 0;
};
}  // namespace render_registration_test

// Gives the impostor the same name string as MeshMorphs, so the two hash alike while staying
// different C++ types. The specialization belongs to another namespace and has to be seen before
// the first use of the name, which is why the test namespace is closed and reopened around it.
template <>
struct vesk::TypeName<render_registration_test::ImpostorMorphs> : vesk::NamedAs<"vesk_render::scene::MeshMorphs"> {};

namespace render_registration_test {
namespace {

using namespace vesk_render::scene;
using vesk_ecs::FragmentId;
using vesk_ecs::FragmentInfo;
using vesk_ecs::World;
using vesk_render::pick::PickTriangles;

using RenderTypes = std::tuple<Mesh3d, MeshMaterial3d, MeshMorphs, SkinnedMesh3d, Camera3d, DirectionalLight,
                               PointLight, SpotLight, ParticleEffect3d, PickTriangles>;

constexpr std::array<std::string_view, 10> kNames = {
    "vesk_render::scene::Mesh3d",        "vesk_render::scene::MeshMaterial3d", "vesk_render::scene::MeshMorphs",
    "vesk_render::scene::SkinnedMesh3d", "vesk_render::scene::Camera3d",       "vesk_render::scene::DirectionalLight",
    "vesk_render::scene::PointLight",    "vesk_render::scene::SpotLight",      "vesk_render::scene::ParticleEffect3d",
    "vesk_render::pick::PickTriangles"};

// Written out here rather than taken from the library, so a wrong constant there shows.
std::uint64_t fnv1a(std::string_view text) {
  // An empty text returns this starting value unchanged.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    // Without the cast, a byte above 127 would be sign-extended where char is signed and would
    // flip the upper bits of the hash too. The xor has to come before the multiplication; the
    // other order is FNV-1, which gives different values.
    hash ^= static_cast<unsigned char>(c);
    // Unsigned overflow wraps modulo 2 to the 64th, which the algorithm relies on.
    hash *= 1099511628211ULL;
  }
  return hash;
}

// Checks one type's record against values worked out independently of it. It returns void because
// ASSERT_LT needs that, and a failed assertion leaves only this call, so the caller still goes on
// to the next type.
template <class T>
void expect_record(World& world, FragmentId id, std::string_view name) {
  SCOPED_TRACE(name);
  ASSERT_LT(id, world.fragments().infos.size());
  // Every use of this reference comes before the repeated registration below, so the checks do not
  // depend on the list staying where it is in memory.
  const FragmentInfo& info = world.fragments().infos[id];
  EXPECT_EQ(info.type_name, name);
  EXPECT_EQ(info.name_hash, fnv1a(name));
  EXPECT_EQ(info.type_key, vesk::type_identity<T>());
  EXPECT_EQ(info.world_words, (std::array<std::uint64_t, 2>{0, 0}));
  EXPECT_EQ(info.cleanup_policy, 255);
  // The record makes the column without being told T, so a matching type id shows that its factory
  // was bound to the right type.
  const auto column = info.new_column();
  EXPECT_EQ(column->type_id(), vesk_ecs::column_type_id<T>());
  EXPECT_EQ(column->len(), 0u);
  EXPECT_TRUE(column->chunk_states().empty());
  // A second registration returns the first id and appends nothing.
  const std::size_t registered = world.fragments().infos.size();
  // This has to find the existing record by its type. The id alone would not show an extra record
  // added at the end, hence the size check after it.
  EXPECT_EQ(world.register_fragment<T>(), id);
  EXPECT_EQ(world.fragments().infos.size(), registered);
}

TEST(RenderRegistration, EachTypeOnceInRegistrationOrderWithItsOwnRecord) {
  World world;
  // Two types from outside the table go in first, so the render ids start above theirs and an id
  // that wrongly counted from zero would show.
  world.register_fragment<vesk_math::Transform3d>();
  world.register_fragment<vesk_ecs::hierarchy::GlobalMatrix>();
  const std::size_t present = world.fragments().infos.size();

  // A shuffled order (a braced list runs left to right): the ids follow registration, not the table.
  constexpr std::array<std::size_t, 10> kOrder = {7, 2, 9, 0, 5, 3, 8, 1, 6, 4};
  // Element k registers the type at table position kOrder[k], so the two lists must stay in step:
  // k = 0 is SpotLight at position 7, and k = 9 is Camera3d at position 4.
  const std::array<FragmentId, 10> in_order = {
      world.register_fragment<SpotLight>(),        world.register_fragment<MeshMorphs>(),
      world.register_fragment<PickTriangles>(),    world.register_fragment<Mesh3d>(),
      world.register_fragment<DirectionalLight>(), world.register_fragment<SkinnedMesh3d>(),
      world.register_fragment<ParticleEffect3d>(), world.register_fragment<MeshMaterial3d>(),
      world.register_fragment<PointLight>(),       world.register_fragment<Camera3d>()};
  std::array<FragmentId, 10> ids{};
  for (std::size_t k = 0; k < 10; ++k) {
    // Ids are expected to be consecutive from the count already present, whatever that count is.
    EXPECT_EQ(in_order[k], present + k) << kNames[kOrder[k]];
    // Undoes the shuffle, so that ids can be read with the same index as kNames and RenderTypes.
    // For example Mesh3d, registered fourth (k = 3), puts present + 3 into ids[0].
    ids[kOrder[k]] = in_order[k];
  }
  ASSERT_EQ(world.fragments().infos.size(), present + 10);

  // The index has to be a compile-time constant to pick a tuple element, so a plain loop would not
  // do. The fold over the comma operator makes one call per index, from 0 to 9 in order.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (expect_record<std::tuple_element_t<I, RenderTypes>>(world, ids[I], kNames[I]), ...);
  }
  (std::make_index_sequence<10>{});
  // The helper registered each of the ten types once more, and neither the list nor the type map
  // may have grown from it.
  EXPECT_EQ(world.fragments().infos.size(), present + 10);
  EXPECT_EQ(world.fragments().by_type.size(), present + 10);

  // The three one-handle types have one shape and three identities, for values and for columns.
  EXPECT_NE(vesk::type_identity<Mesh3d>(), vesk::type_identity<MeshMaterial3d>());
  EXPECT_NE(vesk::type_identity<Mesh3d>(), vesk::type_identity<MeshMorphs>());
  EXPECT_NE(vesk::type_identity<MeshMaterial3d>(), vesk::type_identity<MeshMorphs>());
  // Column ids come from a function of their own, so distinct value identities do not prove these
  // distinct.
  EXPECT_NE(vesk_ecs::column_type_id<Mesh3d>(), vesk_ecs::column_type_id<MeshMaterial3d>());
  EXPECT_NE(vesk_ecs::column_type_id<Mesh3d>(), vesk_ecs::column_type_id<MeshMorphs>());
}

// The two Worlds register the same pair in opposite order. Ids kept once per process for each type
// would give Mesh3d the same number in both and fail here.
TEST(RenderRegistration, TwoWorldsNumberTheirTypesIndependently) {
  World first;
  World second;
  const FragmentId mesh_first = first.register_fragment<Mesh3d>();
  const FragmentId camera_first = first.register_fragment<Camera3d>();
  const FragmentId camera_second = second.register_fragment<Camera3d>();
  const FragmentId mesh_second = second.register_fragment<Mesh3d>();
  EXPECT_EQ(mesh_first + 1, camera_first);
  EXPECT_EQ(camera_second + 1, mesh_second);
  // With n types present at the start, Mesh3d gets n in the first World and n + 1 in the second.
  EXPECT_NE(mesh_first, mesh_second);
  EXPECT_EQ(first.fragment_id<Mesh3d>(), mesh_first);
  EXPECT_EQ(second.fragment_id<Mesh3d>(), mesh_second);
  // SpotLight was registered in neither World, and asking for its id gives an empty result instead
  // of registering it.
  EXPECT_FALSE(second.fragment_id<SpotLight>().has_value());
}

TEST(RenderRegistration, MorphNameHashIsItsFnv1a) {
  World world;
  const FragmentId id = world.register_fragment<MeshMorphs>();
  EXPECT_EQ(world.fragments().infos[id].name_hash, fnv1a("vesk_render::scene::MeshMorphs"));
  // The same hash is reachable without a World, as a variable template; both routes must agree
  // with the local computation.
  EXPECT_EQ(vesk_ecs::fragment_name_hash<MeshMorphs>, fnv1a("vesk_render::scene::MeshMorphs"));
}

TEST(RenderRegistrationDeath, AnotherTypeWithTheSameHashStopsNamingTheRegisteredOneFirst) {
  // The statement runs in a child process, so its abrupt end does not stop the test program. The
  // pattern is matched against what the child writes to stderr. Both names in it read the same
  // because the impostor reports the MeshMorphs name, and the pattern stops after "hash; ",
  // leaving the rest of the message free to change.
  EXPECT_DEATH(
      {
        World world;
        world.register_fragment<MeshMorphs>();
        world.register_fragment<ImpostorMorphs>();
      },
      "^fragment types `vesk_render::scene::MeshMorphs` and `vesk_render::scene::MeshMorphs` have the same "
      "type-name hash; ");
}

}  // namespace
}  // namespace render_registration_test
