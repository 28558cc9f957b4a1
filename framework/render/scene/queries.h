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

namespace queries_detail {
using vesk_ecs::Opt;
using vesk_ecs::Read;
using GlobalMatrix = vesk_ecs::hierarchy::GlobalMatrix;
using PickTriangles = vesk_render::pick::PickTriangles;

using Camera = PlannedQuery<Read<Camera3d>, Read<GlobalMatrix>>;
using MeshDraw = PlannedQuery<Read<Mesh3d>, Opt<Read<MeshMaterial3d>>, Opt<Read<MeshMorphs>>, Read<GlobalMatrix>>;
using SkinnedDraw =
    PlannedQuery<Read<SkinnedMesh3d>, Opt<Read<MeshMaterial3d>>, Opt<Read<MeshMorphs>>, Read<GlobalMatrix>>;
using DirectionalLights = PlannedQuery<Read<DirectionalLight>, Read<GlobalMatrix>>;
using PointLights = PlannedQuery<Read<PointLight>, Read<GlobalMatrix>>;
using SpotLights = PlannedQuery<Read<SpotLight>, Read<GlobalMatrix>>;
using ParticleEffects = PlannedQuery<Read<ParticleEffect3d>, Read<GlobalMatrix>>;
using MeshPick = PlannedQuery<Read<Mesh3d>, Read<GlobalMatrix>, Opt<Read<PickTriangles>>>;
using SkinnedPick = PlannedQuery<Read<SkinnedMesh3d>, Read<GlobalMatrix>, Opt<Read<PickTriangles>>>;
}  // namespace queries_detail

using CameraQuery = queries_detail::Camera;
using MeshDrawQuery = queries_detail::MeshDraw;
using SkinnedDrawQuery = queries_detail::SkinnedDraw;
using DirectionalLightQuery = queries_detail::DirectionalLights;
using PointLightQuery = queries_detail::PointLights;
using SpotLightQuery = queries_detail::SpotLights;
using ParticleEffectQuery = queries_detail::ParticleEffects;
using MeshPickQuery = queries_detail::MeshPick;
using SkinnedPickQuery = queries_detail::SkinnedPick;

}  // namespace vesk_render::scene
