#pragma once
// The planned queries scene extraction and picking walk every frame. Each is built once, on its
// system's first run, and planned right away; every later walk plans again first, which for a
// steady scene is a generation compare and an empty archetype-log read per query. Every term is a
// read; the optional ones tell whether an entity has the fragment.
//
// A system owns one state per query and never shares it: the state remembers the World it was
// planned against and stops when handed another.
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/ecs/hierarchy.h"
#include "framework/ecs/query.h"
#include "framework/ecs/world.h"
#include "framework/render/pick/pick_triangles.h"
#include "framework/render/scene/components.h"

namespace vesk_render::scene {

template <class... Terms>
class PlannedQuery {
 public:
  using Query = vesk_ecs::Query<Terms...>;

  // Registers the terms' fragments in term order, builds the state with the id lists a signature
  // must hold (`with`) and must not hold (`without`), and plans it once.
  static PlannedQuery create(vesk_ecs::World& world, std::vector<std::uint64_t> with = {},
                             std::vector<std::uint64_t> without = {}) {
    PlannedQuery planned(Query::create(world, std::move(with), std::move(without)));
    vesk_ecs::plan_query(planned.query_.state(), world);
    return planned;
  }

  Query& query() { return query_; }
  vesk_ecs::QueryState& state() { return query_.state(); }
  // Brings the matches up to date; every walk does this first.
  void update(const vesk_ecs::World& world) { vesk_ecs::plan_query(query_.state(), world); }

 private:
  explicit PlannedQuery(Query query) : query_(std::move(query)) {}
  Query query_;
};

using vesk_ecs::Opt;
using vesk_ecs::Read;
using GlobalMatrix = vesk_ecs::hierarchy::GlobalMatrix;
using PickTriangles = vesk_render::pick::PickTriangles;

using CameraQuery = PlannedQuery<Read<Camera3d>, Read<GlobalMatrix>>;
using MeshDrawQuery = PlannedQuery<Read<Mesh3d>, Opt<Read<MeshMaterial3d>>, Opt<Read<MeshMorphs>>, Read<GlobalMatrix>>;
using SkinnedDrawQuery =
    PlannedQuery<Read<SkinnedMesh3d>, Opt<Read<MeshMaterial3d>>, Opt<Read<MeshMorphs>>, Read<GlobalMatrix>>;
using DirectionalLightQuery = PlannedQuery<Read<DirectionalLight>, Read<GlobalMatrix>>;
using PointLightQuery = PlannedQuery<Read<PointLight>, Read<GlobalMatrix>>;
using SpotLightQuery = PlannedQuery<Read<SpotLight>, Read<GlobalMatrix>>;
using ParticleEffectQuery = PlannedQuery<Read<ParticleEffect3d>, Read<GlobalMatrix>>;
using MeshPickQuery = PlannedQuery<Read<Mesh3d>, Read<GlobalMatrix>, Opt<Read<PickTriangles>>>;
using SkinnedPickQuery = PlannedQuery<Read<SkinnedMesh3d>, Read<GlobalMatrix>, Opt<Read<PickTriangles>>>;

}  // namespace vesk_render::scene
