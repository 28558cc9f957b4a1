// The nine render queries over the render components and GlobalMatrix: what each matches, where
// its optional terms are absent, how matches follow archetypes created, retired and reused after
// the first plan, and how a marker kept in a sparse set turns the pick queries to per-entity plans.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/ecs/archetype.h"
#include "framework/ecs/world.h"
#include "framework/render/scene/queries.h"

namespace render_queries_test {
// Gives mesh, material and effect components something to hold a handle to; the queries look at
// which components exist, so its value is never read.
struct ProbeAsset {
  int value = 0;
};
}  // namespace render_queries_test

template <>
struct vesk::TypeName<render_queries_test::ProbeAsset> : vesk::NamedAs<"render_queries_test::ProbeAsset"> {};

namespace render_queries_test {
namespace {

using namespace vesk_render::scene;
using vesk_ecs::ArchetypeId;
using vesk_ecs::EntityId;
using vesk_ecs::kAbsentColumn;
using vesk_ecs::kSparseColumn;
using vesk_ecs::MatchKind;
using vesk_ecs::QueryMatch;
using vesk_ecs::QueryState;
using vesk_ecs::World;
using vesk_ecs::hierarchy::GlobalMatrix;

enum Q : std::size_t {
  kCamera,
  kMeshDraw,
  kSkinnedDraw,
  kDirectional,
  kPoint,
  kSpot,
  kParticle,
  kMeshPick,
  kSkinnedPick
};

// One of each render query over a single world. The order of the members is also the order of
// `states()` and of each expected array of counts, so a new query has to take the same place in
// all of them.
struct RenderQueries {
  CameraQuery camera;
  MeshDrawQuery mesh_draw;
  SkinnedDrawQuery skinned_draw;
  DirectionalLightQuery directional;
  PointLightQuery point;
  SpotLightQuery spot;
  ParticleEffectQuery particle;
  MeshPickQuery mesh_pick;
  SkinnedPickQuery skinned_pick;

  static RenderQueries create(World& world) {
    return {CameraQuery::create(world),           MeshDrawQuery::create(world),   SkinnedDrawQuery::create(world),
            DirectionalLightQuery::create(world), PointLightQuery::create(world), SpotLightQuery::create(world),
            ParticleEffectQuery::create(world),   MeshPickQuery::create(world),   SkinnedPickQuery::create(world)};
  }

  // The pointers lead into this object, so they must not outlive it or be kept across a copy.
  std::array<QueryState*, 9> states() {
    return {&camera.state(), &mesh_draw.state(), &skinned_draw.state(), &directional.state(), &point.state(),
            &spot.state(),   &particle.state(),  &mesh_pick.state(),    &skinned_pick.state()};
  }

  // Every query brought up to date, then its match count.
  std::array<std::size_t, 9> match_counts(const World& world) {
    // Matches are as old as the last update, so each query is brought up to date before any count
    // is read.
    camera.update(world);
    mesh_draw.update(world);
    skinned_draw.update(world);
    directional.update(world);
    point.update(world);
    spot.update(world);
    particle.update(world);
    mesh_pick.update(world);
    skinned_pick.update(world);
    std::array<std::size_t, 9> counts{};
    const auto all = states();
    for (std::size_t q = 0; q < 9; ++q) counts[q] = all[q]->matches.size();
    return counts;
  }
};

struct Scene {
  vesk_assets::AssetServer server;
  // Declared after the server and so destroyed before it: handles held by components are released
  // while the server still exists.
  World world;
  vesk_assets::AssetHandle asset() { return server.add(ProbeAsset{}); }
};

// The column the entity's archetype keeps fragment T in.
template <class T>
std::uint16_t column_of(const World& world, const vesk_ecs::Archetype& archetype) {
  // Columns stand in the order of the signature, so a fragment's position there is its column
  // number. T must be registered and present: an unregistered type leaves nothing to dereference,
  // and a missing one would give the signature's length.
  const auto id = world.fragment_id<T>();
  const auto at = std::find(archetype.signature.begin(), archetype.signature.end(), *id);
  return static_cast<std::uint16_t>(at - archetype.signature.begin());
}

const vesk_ecs::Archetype& archetype_of(const World& world, const QueryMatch& match) {
  return world.archetypes().archetypes()[match.archetype];
}

TEST(RenderQueries, WhatEachSceneMatches) {
  struct Case {
    std::string_view name;
    std::function<void(Scene&)> spawn;
    std::array<std::size_t, 9> matches;
  };
  // Counts are archetypes here, not entities, because no fragment is sparse.
  const Case cases[] = {
      {"mesh and matrix",
       [](Scene& s) { s.world.spawn(Mesh3d{s.asset()}, GlobalMatrix{}); },
       {0, 1, 0, 0, 0, 0, 0, 1, 0}},
      {"mesh without matrix",
       [](Scene& s) {
         // The mesh, the material and even the pick marker are not enough; without a matrix no
         // render query takes the entity.
         s.world.spawn(Mesh3d{s.asset()}, MeshMaterial3d{s.asset()}, vesk_render::pick::PickTriangles{});
       },
       {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"mesh and skinned mesh",
       [](Scene& s) {
         // Neither kind of mesh shuts out the other, so this one entity is matched by both draw
         // queries and both pick queries.
         s.world.spawn(Mesh3d{s.asset()}, SkinnedMesh3d{{}, s.asset(), nullptr, 0}, MeshMorphs{s.asset()},
                       GlobalMatrix{});
       },
       {0, 1, 1, 0, 0, 0, 0, 1, 1}},
      {"camera, lights and effect, one each",
       [](Scene& s) {
         s.world.spawn(Camera3d{}, GlobalMatrix{});
         s.world.spawn(DirectionalLight{}, GlobalMatrix{});
         s.world.spawn(PointLight{}, GlobalMatrix{});
         // Carries both light components and is matched by both queries: with the plain point
         // light that makes 2 point matches and 1 spot match. The spot light spawned last has no
         // matrix and adds nothing.
         s.world.spawn(SpotLight{}, PointLight{}, GlobalMatrix{});
         s.world.spawn(ParticleEffect3d{nullptr, s.asset(), 0.0f}, GlobalMatrix{});
         s.world.spawn(SpotLight{});
       },
       {1, 0, 0, 1, 2, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    // Built while the world is still empty, so its matches must come from the later update; the
    // second set, built after the spawn, must plan them at creation.
    RenderQueries queries = RenderQueries::create(scene.world);
    c.spawn(scene);
    EXPECT_EQ(queries.match_counts(scene.world), c.matches);
    // A query built after the spawn plans the same.
    EXPECT_EQ(RenderQueries::create(scene.world).match_counts(scene.world), c.matches);
  }
}

TEST(RenderQueries, OptionalTermsAreAbsentWhereTheArchetypeLacksThem) {
  Scene scene;
  scene.world.spawn(Mesh3d{scene.asset()}, GlobalMatrix{});
  scene.world.spawn(Mesh3d{scene.asset()}, GlobalMatrix{}, MeshMorphs{scene.asset()},
                    vesk_render::pick::PickTriangles{});
  RenderQueries queries = RenderQueries::create(scene.world);
  ASSERT_EQ(queries.mesh_draw.state().matches.size(), 2u);
  for (const QueryMatch& match : queries.mesh_draw.state().matches) {
    const vesk_ecs::Archetype& archetype = archetype_of(scene.world, match);
    // The plain entity has two fragments and the other four, so the size alone tells the two
    // archetypes apart.
    const bool morphs = archetype.signature.size() > 2;
    SCOPED_TRACE(morphs);
    EXPECT_EQ(match.kind, MatchKind::Archetype);
    // Fetch columns follow the query's terms, not the archetype's signature: mesh, material,
    // morphs, matrix. The fifth entry lies past the last term and stays absent.
    EXPECT_EQ(match.fetch.columns[0], column_of<Mesh3d>(scene.world, archetype));
    EXPECT_EQ(match.fetch.columns[1], kAbsentColumn);
    EXPECT_EQ(match.fetch.columns[2], morphs ? column_of<MeshMorphs>(scene.world, archetype) : kAbsentColumn);
    EXPECT_EQ(match.fetch.columns[3], column_of<GlobalMatrix>(scene.world, archetype));
    EXPECT_EQ(match.fetch.columns[4], kAbsentColumn);
  }
  // The walk hands the optional items as pointers, the marker's too.
  std::size_t with_morphs = 0;
  // Required items arrive as references and optional ones as pointers, null where the archetype
  // has no such column, so a callback must test them before use.
  queries.mesh_draw.query().for_each(scene.world, [&](EntityId, const Mesh3d&, const MeshMaterial3d* material,
                                                      const MeshMorphs* morphs, const GlobalMatrix&) {
    EXPECT_EQ(material, nullptr);
    if (morphs != nullptr) ++with_morphs;
  });
  EXPECT_EQ(with_morphs, 1u);
  std::size_t marked = 0;
  queries.mesh_pick.query().for_each(
      scene.world, [&](EntityId, const Mesh3d&, const GlobalMatrix&, const vesk_render::pick::PickTriangles* pick) {
        if (pick != nullptr) ++marked;
      });
  EXPECT_EQ(marked, 1u);
}

TEST(RenderQueries, ArchetypesAfterTheFirstPlanJoinInKeyOrder) {
  Scene scene;
  scene.world.spawn(Mesh3d{scene.asset()}, GlobalMatrix{});
  scene.world.spawn(Mesh3d{scene.asset()}, GlobalMatrix{}, MeshMaterial3d{scene.asset()});
  MeshDrawQuery query = MeshDrawQuery::create(scene.world);
  // No update is needed first: creating the query has already planned the archetypes that exist.
  ASSERT_EQ(query.state().matches.size(), 2u);

  const EntityId late = scene.world.spawn(Mesh3d{scene.asset()}, GlobalMatrix{}, MeshMorphs{scene.asset()});
  const std::uint32_t late_archetype = scene.world.entities().slots()[late.index].archetype;
  // The lowest key there is, so that key order and creation order disagree.
  scene.world.archetypes_for_testing()[ArchetypeId{late_archetype}].sort_key = {{0, 0}};
  query.update(scene.world);
  const auto& matches = query.state().matches;
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches.front().archetype, late_archetype);
  EXPECT_TRUE(std::is_sorted(matches.begin(), matches.end(), [&](const QueryMatch& a, const QueryMatch& b) {
    return archetype_of(scene.world, a).sort_key < archetype_of(scene.world, b).sort_key;
  }));
  // One match per archetype: the index stays unique and finds each.
  EXPECT_TRUE(query.state().one_match_per_archetype);
  // Joining at the front moves the two older matches from positions 0 and 1 to 1 and 2, so their
  // entries in the map must move with them.
  for (std::size_t at = 0; at < matches.size(); ++at) {
    EXPECT_EQ(query.state().archetype_map.at(matches[at].archetype), at);
  }
}

TEST(RenderQueries, RetiredArchetypeLeavesAndItsReusedSlotJoinsFromTheLog) {
  Scene scene;
  World& world = scene.world;
  const std::uint64_t mesh = world.register_fragment<Mesh3d>();
  const std::uint64_t matrix = world.register_fragment<vesk_ecs::hierarchy::GlobalMatrix>();
  const std::uint64_t material = world.register_fragment<MeshMaterial3d>();
  const std::uint64_t morphs = world.register_fragment<MeshMorphs>();
  const std::uint64_t camera = world.register_fragment<Camera3d>();
  vesk_ecs::Archetypes& archetypes = world.archetypes_for_testing();
  // Signatures are passed in ascending id order, and the ids come from registration, so the lists
  // are sorted here rather than written in an assumed order.
  auto sorted = [](std::vector<std::uint64_t> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  const ArchetypeId kept = archetypes.get_or_create(sorted({mesh, matrix}), world.fragments());
  const ArchetypeId doomed = archetypes.get_or_create(sorted({mesh, matrix, material}), world.fragments());
  // Both queries plan the two archetypes now; only `draw` is updated after the first reuse, so
  // `pick` has to catch up on everything in one go later.
  MeshDrawQuery draw = MeshDrawQuery::create(world);
  MeshPickQuery pick = MeshPickQuery::create(world);
  ASSERT_EQ(draw.state().matches.size(), 2u);

  // Retired and reused with no update in between, so the query never sees the slot empty and has
  // to work out both events from one update.
  archetypes.retire(doomed);
  const ArchetypeId reused = archetypes.get_or_create(sorted({mesh, matrix, morphs}), world.fragments());
  // The id is the same as before, so it cannot reveal the reuse; the generation compared below is
  // what ties the match to the new archetype.
  ASSERT_EQ(reused, doomed);
  draw.update(world);
  ASSERT_EQ(draw.state().matches.size(), 2u);
  const QueryMatch& back = draw.state().matches[draw.state().archetype_map.at(reused.index)];
  EXPECT_EQ(back.archetype_generation, archetypes[reused].generation);
  // The old archetype had a material and no morphs, the new one the reverse. A plan left over from
  // before would point at a column that now holds something else.
  EXPECT_EQ(back.fetch.columns[1], kAbsentColumn);
  EXPECT_EQ(back.fetch.columns[2], column_of<MeshMorphs>(world, archetypes[reused]));

  // Reused again for a signature no render query matches: the match goes and nothing comes back.
  archetypes.retire(reused);
  ASSERT_EQ(archetypes.get_or_create(sorted({camera}), world.fragments()), doomed);
  draw.update(world);
  // This query's first update since creation: the slot has been retired and reused twice
  // meanwhile, and only its final signature, a lone camera, may count.
  pick.update(world);
  ASSERT_EQ(draw.state().matches.size(), 1u);
  EXPECT_EQ(draw.state().matches[0].archetype, kept.index);
  ASSERT_EQ(pick.state().matches.size(), 1u);
  EXPECT_EQ(pick.state().matches[0].archetype, kept.index);
}

TEST(RenderQueries, SparseMarkerPlansThePickQueriesEntityByEntity) {
  Scene scene;
  World& world = scene.world;
  // Comes before the queries are created and before any marker is inserted, so both work with the
  // sparse set from the start.
  world.declare_sparse<vesk_render::pick::PickTriangles>();
  RenderQueries queries = RenderQueries::create(world);
  const EntityId marked = world.spawn(Mesh3d{scene.asset()}, GlobalMatrix{});
  const EntityId plain = world.spawn(Mesh3d{scene.asset()}, GlobalMatrix{});
  const EntityId skinned = world.spawn(SkinnedMesh3d{{}, scene.asset(), nullptr, 0}, GlobalMatrix{});
  // The marker goes into the sparse set and not the signature, so this entity stays in the same
  // archetype as `plain`.
  ASSERT_TRUE(world.insert(marked, vesk_render::pick::PickTriangles{}));
  ASSERT_TRUE(world.insert(skinned, vesk_render::pick::PickTriangles{}));
  // The draw query counts the shared mesh archetype once, while the pick query counts its two
  // entities separately, hence 1 against 2.
  EXPECT_EQ(queries.match_counts(world), (std::array<std::size_t, 9>{0, 1, 1, 0, 0, 0, 0, 2, 1}));

  const QueryState& pick = queries.mesh_pick.state();
  EXPECT_TRUE(pick.sparse_mode);
  // Two entities of one archetype: the index is no longer unique.
  EXPECT_FALSE(pick.one_match_per_archetype);
  std::vector<std::uint16_t> marker_slots;
  for (const QueryMatch& match : pick.matches) {
    EXPECT_EQ(match.kind, MatchKind::Entity);
    // A match of kind Entity names one row of its archetype, so archetype and row together lead
    // back to the entity.
    const EntityId entity = archetype_of(world, match).entities[match.row];
    // Both entities match because the marker is optional; the plan records for each one whether to
    // look in the sparse set or pass null.
    EXPECT_EQ(match.fetch.columns[2], entity == marked ? kSparseColumn : kAbsentColumn);
    EXPECT_TRUE(entity == marked || entity == plain);
  }
  EXPECT_EQ(queries.skinned_pick.state().matches[0].fetch.columns[2], kSparseColumn);
  // The flag describes the matches found, not the mode: with a single skinned entity there is one
  // match for its archetype even though planning goes by entity.
  EXPECT_TRUE(queries.skinned_pick.state().one_match_per_archetype);
  // The draw query names no sparse fragment and stays planned by archetype.
  EXPECT_FALSE(queries.mesh_draw.state().sparse_mode);
  EXPECT_EQ(queries.mesh_draw.state().matches[0].kind, MatchKind::Archetype);

  std::vector<EntityId> picked_with_triangles;
  queries.mesh_pick.query().for_each(
      world, [&](EntityId e, const Mesh3d&, const GlobalMatrix&, const vesk_render::pick::PickTriangles* triangles) {
        if (triangles != nullptr) picked_with_triangles.push_back(e);
      });
  // The plain entity was visited too, with a null marker, so only the marked one is collected.
  EXPECT_EQ(picked_with_triangles, std::vector<EntityId>{marked});
}

// Both worlds are empty and alike, so it is the identity of the world that stops the update, not a
// difference in contents.
TEST(RenderQueriesDeath, StateOfAnotherWorldStops) {
  EXPECT_DEATH(
      {
        World first;
        World second;
        CameraQuery camera = CameraQuery::create(first);
        camera.update(second);
      },
      "^QueryState used with a World other than the one that created it");
}

}  // namespace
}  // namespace render_queries_test
