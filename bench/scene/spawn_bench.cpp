// A balanced document of 10,000 nodes (four children per node), each with a "transform" and a
// "mesh" component, planned and spawned; beside it a hand-written loop that spawns the same
// entities and inserts the same parents, names, origins and component values through the World.
// Both report the time per node; planning alone shows what the reading and checking costs.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/json/json.h"
#include "framework/scene/planning.h"
#include "framework/scene/spawn.h"

namespace bench_scene {

struct Placement {
  std::array<float, 3> translation{};
  float scale = 1.0f;
};
struct MeshName {
  std::string asset;
};

}  // namespace bench_scene

template <>
struct vesk::TypeName<bench_scene::Placement> : vesk::NamedAs<"bench_scene::Placement"> {};
template <>
struct vesk::TypeName<bench_scene::MeshName> : vesk::NamedAs<"bench_scene::MeshName"> {};
// This table ties JSON keys to members for both directions: document() writes trees from it and
// the registration in registry() decodes them again.
template <>
struct vesk_json::JsonRecord<bench_scene::Placement> {
  static constexpr std::string_view name = "Placement";
  static constexpr auto fields = std::tuple{vesk_json::defaulted("translation", &bench_scene::Placement::translation),
                                            vesk_json::defaulted("scale", &bench_scene::Placement::scale)};
};
template <>
struct vesk_json::JsonRecord<bench_scene::MeshName> {
  static constexpr std::string_view name = "MeshName";
  static constexpr auto fields = std::tuple{vesk_json::required("asset", &bench_scene::MeshName::asset)};
};

namespace {

using namespace bench_scene;
using vesk_scene::document::SceneDocument;
using vesk_scene::document::SceneNode;

constexpr std::uint32_t kNodes = 10'000;
constexpr std::uint32_t kBranching = 4;

// Ids 1 to 4 get parent 0, 5 to 8 get parent 1, and 9,999 gets 2,499, so a parent's id is always
// smaller than its child's. Id 0 must return early, since 0 - 1 would wrap to a huge unsigned
// value.
std::optional<std::uint32_t> parent_of(std::uint32_t id) {
  if (id == 0) return std::nullopt;
  return (id - 1) / kBranching;
}

// The value depends on the id alone, so the document and the hand-written loop produce equal
// components. Id 5 gives translation {5, 1, 2} and scale 3.
Placement placement_of(std::uint32_t id) { return {{static_cast<float>(id), 1.0f, 2.0f}, 1.0f + static_cast<float>(id % 3)}; }
// The names repeat after 16 ids, so nodes 4 and 20 both use "mesh_4".
MeshName mesh_of(std::uint32_t id) { return {"mesh_" + std::to_string(id % 16)}; }

// Built on the first call and kept, so both document benchmarks work on one instance and fetch it
// before their loops start.
const SceneDocument& document() {
  static const SceneDocument built = [] {
    SceneDocument doc{"bench.scene", {}};
    doc.nodes.reserve(kNodes);
    for (std::uint32_t id = 0; id < kNodes; ++id) {
      // The id equals the node's position in doc.nodes, and a parent stands before its children.
      SceneNode node{.name = "node_" + std::to_string(id), .parent = parent_of(id), .id = id};
      node.components.emplace("transform", vesk_json::to_tree(placement_of(id)));
      node.components.emplace("mesh", vesk_json::to_tree(mesh_of(id)));
      doc.nodes.push_back(std::move(node));
    }
    return doc;
  }();
  return built;
}

// The keys "transform" and "mesh" must match the ones document() gives its components, because
// they link a node's value to its registration.
vesk_scene::registry::ComponentRegistry registry() {
  using namespace vesk_scene::registry;
  ComponentRegistry out;
  out.emplace("transform", make_registration<Placement>({decode_json_record<Placement>, write_json_record<Placement>,
                                                          accept_any_component<Placement>}));
  out.emplace("mesh", make_registration<MeshName>({decode_json_record<MeshName>, write_json_record<MeshName>,
                                                    accept_any_component<MeshName>}));
  return out;
}

// Called after the loop, when the iteration count is final. The count is multiplied in by hand
// here, and the inverted rate gives time per node: 20 ms per iteration over 10,000 nodes shows as
// 2 us.
void per_node(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kNodes);
  state.counters["per_node"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kNodes,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlanAndSpawnDocument(benchmark::State& state) {
  const auto components = registry();
  const SceneDocument& doc = document();
  for (auto _ : state) {
    // Every iteration starts with an empty world, so entities do not pile up. Making and
    // destroying the world is therefore part of the measured time.
    vesk_ecs::World world;
    auto spawned = vesk_scene::plan::spawn_document(world, components, doc, {});
    if (!spawned) state.SkipWithError("planning failed");
    benchmark::DoNotOptimize(spawned);
  }
  per_node(state);
}
BENCHMARK(BM_PlanAndSpawnDocument)->Unit(benchmark::kMillisecond);

// No world is involved, so the difference from BM_PlanAndSpawnDocument is roughly the cost of the
// world and the spawning.
void BM_PlanDocumentOnly(benchmark::State& state) {
  const auto components = registry();
  const SceneDocument& doc = document();
  for (auto _ : state) {
    auto plan = vesk_scene::plan::plan_document(components, doc, {});
    if (!plan) state.SkipWithError("planning failed");
    benchmark::DoNotOptimize(plan);
  }
  per_node(state);
}
BENCHMARK(BM_PlanDocumentOnly)->Unit(benchmark::kMillisecond);

// The same end state without documents: values made directly, inserted in the same order.
void BM_HandWrittenWorldInserts(benchmark::State& state) {
  // Made once before the loop, so allocating this string is not timed.
  const auto source = std::make_shared<const std::string>("bench.scene");
  for (auto _ : state) {
    vesk_ecs::World world;
    std::vector<vesk_ecs::EntityId> ids;
    ids.reserve(kNodes);
    // All entities are spawned first, in id order, so ids[id] belongs to node id and ids[*parent]
    // can be used at once.
    for (std::uint32_t id = 0; id < kNodes; ++id) ids.push_back(world.spawn());
    for (std::uint32_t id = 0; id < kNodes; ++id) {
      const vesk_ecs::EntityId entity = ids[id];
      // Node 0 has no parent and skips this step.
      if (const auto parent = parent_of(id)) (void)world.set_parent(entity, ids[*parent]);
      (void)world.insert(entity, vesk_scene::registry::Name{"node_" + std::to_string(id)});
      (void)world.insert(entity, vesk_scene::plan::SceneEntity{source, id});
      (void)world.insert(entity, mesh_of(id));
      (void)world.insert(entity, placement_of(id));
    }
    benchmark::DoNotOptimize(ids);
  }
  per_node(state);
}
BENCHMARK(BM_HandWrittenWorldInserts)->Unit(benchmark::kMillisecond);

}  // namespace
