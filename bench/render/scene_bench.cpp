// Render queries on a steady scene and the skin influence reduction, each beside its floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/base/type_identity.h"
#include "framework/ecs/query.h"
#include "framework/ecs/world.h"
#include "framework/render/scene/queries.h"
#include "framework/render/scene/skin_influences.h"

namespace bench_render {
// Each N makes a separate type, so Tag<0> to Tag<9> are ten different components and a ten-bit
// number can name any combination of them.
template <int N>
struct Tag {
  std::uint8_t value = 0;
};
struct MeshAsset {
  int value = 0;
};
}  // namespace bench_render

// #N turns the argument into text and the neighbouring literals join, so BENCH_RENDER_TAG(3) names
// its type "bench_render::Tag<3>". The list 0 to 9 has to keep pace with the limit of 10 in
// add_tags.
#define BENCH_RENDER_TAG(N) \
  template <>               \
  struct vesk::TypeName<bench_render::Tag<N>> : vesk::NamedAs<"bench_render::Tag<" #N ">"> {};
BENCH_RENDER_TAG(0)
BENCH_RENDER_TAG(1)
BENCH_RENDER_TAG(2)
BENCH_RENDER_TAG(3)
BENCH_RENDER_TAG(4)
BENCH_RENDER_TAG(5)
BENCH_RENDER_TAG(6)
BENCH_RENDER_TAG(7)
BENCH_RENDER_TAG(8)
BENCH_RENDER_TAG(9)
#undef BENCH_RENDER_TAG
template <>
struct vesk::TypeName<bench_render::MeshAsset> : vesk::NamedAs<"bench_render::MeshAsset"> {};

namespace {

using namespace bench_render;
using namespace vesk_render::scene;
using vesk_ecs::EntityId;
using vesk_ecs::World;
using vesk_ecs::hierarchy::GlobalMatrix;

// Bit is a template parameter because Tag<Bit> needs a compile-time constant, while the runtime
// bits decide which tags go in. With bits = 5 (binary 101) the entity gets Tag<0> and Tag<2>.
template <int Bit>
void add_tags(World& world, EntityId entity, std::size_t bits) {
  // The constexpr test discards the body at Bit = 10 and so ends the recursion. A plain if would
  // still instantiate add_tags<11> and onwards without end.
  if constexpr (Bit < 10) {
    // Tags go in from the lowest bit up, so an entity passes through smaller combinations: 6 (110)
    // is reached through 2 (010). fill_scene counts upwards, so those exist already and the steps
    // add no extra archetypes.
    if ((bits >> Bit) & 1) (void)world.insert(entity, Tag<Bit>{});
    add_tags<Bit + 1>(world, entity, bits);
  }
}

// 1,000 archetypes: a mesh with its matrix under the first 1,000 of the 1,024 tag combinations.
void fill_scene(World& world, const vesk_assets::AssetServer& server) {
  const vesk_assets::AssetHandle mesh = server.add(MeshAsset{});
  for (std::size_t i = 0; i < 1000; ++i) {
    const EntityId e = world.spawn(Mesh3d{mesh}, GlobalMatrix{});
    add_tags<0>(world, e, i);
  }
}

void BM_NineRenderQueriesUnchangedWorld(benchmark::State& state) {
  vesk_assets::AssetServer server;
  World world;
  fill_scene(world, server);
  // The queries are created once, after the scene is complete, so creation stays out of the timing
  // and the loop repeats updates on a world that nothing modifies.
  CameraQuery camera = CameraQuery::create(world);
  MeshDrawQuery mesh_draw = MeshDrawQuery::create(world);
  SkinnedDrawQuery skinned_draw = SkinnedDrawQuery::create(world);
  DirectionalLightQuery directional = DirectionalLightQuery::create(world);
  PointLightQuery point = PointLightQuery::create(world);
  SpotLightQuery spot = SpotLightQuery::create(world);
  ParticleEffectQuery particle = ParticleEffectQuery::create(world);
  MeshPickQuery mesh_pick = MeshPickQuery::create(world);
  SkinnedPickQuery skinned_pick = SkinnedPickQuery::create(world);
  for (auto _ : state) {
    camera.update(world);
    mesh_draw.update(world);
    skinned_draw.update(world);
    directional.update(world);
    point.update(world);
    spot.update(world);
    particle.update(world);
    mesh_pick.update(world);
    skinned_pick.update(world);
    benchmark::DoNotOptimize(mesh_draw.state().matches.size());
    benchmark::DoNotOptimize(mesh_pick.state().matches.size());
  }
  // The rate flag multiplies 9 by the iterations and divides by the time, and kInvert turns that
  // into time per update: 900 ns per iteration reads as 100 ns. The 9 must equal the number of
  // update calls in the loop.
  state.counters["per_update"] =
      benchmark::Counter(9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NineRenderQueriesUnchangedWorld)->Unit(benchmark::kNanosecond);

// The plan benchmark of the ECS (one read term, 1,000 archetypes, nothing changed) on this world.
void BM_PlanUnchangedWorld(benchmark::State& state) {
  vesk_assets::AssetServer server;
  World world;
  fill_scene(world, server);
  auto query = vesk_ecs::Query<vesk_ecs::Read<GlobalMatrix>>::create(world);
  // One plan before the loop takes the first matching of the archetypes out of the timing, so the
  // loop measures just the repeated call.
  vesk_ecs::plan_query(query.state(), world);
  for (auto _ : state) {
    vesk_ecs::plan_query(query.state(), world);
    benchmark::DoNotOptimize(query.state().matches.size());
  }
}
BENCHMARK(BM_PlanUnchangedWorld)->Unit(benchmark::kNanosecond);

constexpr std::size_t kVertices = 100'000;

// Both members are indexed [set][vertex][lane], so a joint and its weight sit at the same three
// indices.
struct SkinInput {
  std::vector<JointSet> joints;
  std::vector<WeightSet> weights;
};

// Two sets per vertex, eight influences, about one in five lanes weightless.
SkinInput skin_input() {
  // The fixed seed gives both skin benchmarks the same input. Joints and weights draw from this
  // one generator in turn, so reordering the draws changes the data.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> joint(0, 127);
  std::uniform_real_distribution<float> weight(0.0f, 1.0f);
  SkinInput input{std::vector<JointSet>(2), std::vector<WeightSet>(2)};
  for (std::size_t set = 0; set < 2; ++set) {
    input.joints[set].resize(kVertices);
    input.weights[set].resize(kVertices);
    for (std::size_t v = 0; v < kVertices; ++v) {
      for (std::size_t lane = 0; lane < 4; ++lane) {
        input.joints[set][v][lane] = static_cast<std::uint16_t>(joint(random));
        const float w = weight(random);
        // A draw of 0.15 becomes 0 and one of 0.6 stays. The weights of a vertex are not scaled to
        // add up to 1.
        input.weights[set][v][lane] = w < 0.2f ? 0.0f : w;
      }
    }
  }
  return input;
}

void BM_SelectSkinInfluences(benchmark::State& state) {
  const SkinInput input = skin_input();
  for (auto _ : state) {
    auto out = select_skin_influences(input.joints, input.weights, kVertices);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kVertices));
}
BENCHMARK(BM_SelectSkinInfluences)->Unit(benchmark::kMillisecond);

// The same reduction with std::partial_sort picking the four (not stable, plain float compare).
void BM_PartialSortInfluences(benchmark::State& state) {
  const SkinInput input = skin_input();
  struct Influence {
    std::uint16_t joint;
    float weight;
  };
  for (auto _ : state) {
    SkinInfluences out;
    out.joints.resize(kVertices);
    out.weights.resize(kVertices);
    // Shared by all vertices of an iteration: clear() keeps the capacity, so the list, which never
    // holds more than eight entries, soon stops allocating.
    std::vector<Influence> influences;
    for (std::size_t v = 0; v < kVertices; ++v) {
      influences.clear();
      for (std::size_t set = 0; set < 2; ++set) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
          const float w = input.weights[set][v][lane];
          if (w > 0.0f) influences.push_back({input.joints[set][v][lane], w});
        }
      }
      // With fewer than four positive weights the sort range must end at the list's size. Three
      // survivors give kept = 3, and the fourth lane keeps what resize put there.
      const std::size_t kept = std::min<std::size_t>(4, influences.size());
      std::partial_sort(influences.begin(), influences.begin() + kept, influences.end(),
                        [](const Influence& a, const Influence& b) {
                          // Heavier influences come first and equal weights go to the lower joint
                          // index, so the choice does not depend on the input order.
                          return a.weight != b.weight ? a.weight > b.weight : a.joint < b.joint;
                        });
      float sum = 0.0f;
      for (std::size_t k = 0; k < kept; ++k) {
        out.joints[v][k] = influences[k].joint;
        out.weights[v][k] = influences[k].weight;
        sum += influences[k].weight;
      }
      // A vertex whose eight lanes are all weightless has sum 0 and must skip the division.
      // Otherwise the kept weights are scaled to add up to about 1: 0.9, 0.6, 0.3 and 0.2 sum to 2
      // and become 0.45, 0.3, 0.15 and 0.1.
      if (sum > 0.0f) {
        for (float& w : out.weights[v]) w /= sum;
      }
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kVertices));
}
BENCHMARK(BM_PartialSortInfluences)->Unit(benchmark::kMillisecond);

}  // namespace
