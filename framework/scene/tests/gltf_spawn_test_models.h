#pragma once
// Models for the glTF spawn tests: small in-memory models for the cases a file cannot give cheaply
// (skins with two joint sets, refused skinned data, line primitives, spring chains), GLB files
// for what the import itself should produce, and a world with an asset server as a resource.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/assets/asset_server_resource.h"
#include "framework/assets/gltf/gltf_importer.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"
#include "framework/assets/server_builder.h"
#include "framework/assets/tests/server_test_doubles.h"
#include "framework/ecs/world.h"
#include "framework/scene/gltf_spawn.h"

namespace gltf_spawn_test {

namespace model = vesk_assets::gltf::model;

inline model::GltfPrimitive triangle(std::optional<std::uint64_t> material = std::nullopt,
                                     model::Topology topology = model::Topology::Triangles) {
  model::GltfPrimitive primitive;
  primitive.topology = topology;
  primitive.positions = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
  if (topology == model::Topology::Lines) primitive.positions.pop_back();
  primitive.material = material;
  return primitive;
}

inline model::GltfNode node(std::optional<std::uint64_t> parent = std::nullopt,
                            std::vector<std::uint64_t> children = {}) {
  model::GltfNode out;
  out.parent = parent;
  out.children = std::move(children);
  return out;
}

// Nodes 0 (mesh 0) and 1 (mesh 1) under a root, node 2 (mesh 2) beside them: mesh 0 one
// triangle with a morph target and material 0, mesh 1 three triangles without material, mesh 2
// a line and a triangle.
inline model::GltfAsset meshes_model() {
  model::GltfAsset asset;
  model::GltfPrimitive morphing = triangle(0);
  morphing.targets = {model::GltfMorphTarget{.positions = std::vector<model::Float3>(3, {0.0f, 0.0f, 1.0f})}};
  asset.meshes = {model::GltfMesh{.primitives = {morphing}},
                  model::GltfMesh{.primitives = {triangle(), triangle(), triangle()}},
                  model::GltfMesh{.primitives = {triangle(std::nullopt, model::Topology::Lines), triangle()}}};
  asset.materials = {model::GltfMaterial{.base_color = {1.0f, 0.0f, 0.0f, 1.0f}}};
  asset.nodes = {node(std::nullopt, {1, 2}), node(0), node(0), node()};
  asset.nodes[1].mesh = 0;
  asset.nodes[2].mesh = 1;
  asset.nodes[3].mesh = 2;
  asset.scenes = {model::GltfAssetScene{.nodes = {0, 3}}};
  asset.scene = 0;
  return asset;
}

// Node 0 carries mesh 0 with skin 0, whose one joint is node 1. Every vertex of the first
// primitive has the influences (3, 0.2), (1, 0.2), (7, 0.5) in its first set and (2, 0.05),
// (9, 0.05) in its second; `with_refused` adds a second primitive whose weights are all zero.
inline model::GltfAsset skinned_model(bool with_refused) {
  model::GltfAsset asset;
  model::GltfPrimitive weighted = triangle();
  weighted.joints = {std::vector<std::array<std::uint16_t, 4>>(3, {3, 1, 7, 0}),
                     std::vector<std::array<std::uint16_t, 4>>(3, {2, 9, 0, 0})};
  weighted.weights = {std::vector<model::Float4>(3, {0.2f, 0.2f, 0.5f, 0.0f}),
                      std::vector<model::Float4>(3, {0.05f, 0.05f, 0.0f, 0.0f})};
  model::GltfMesh mesh{.primitives = {weighted}};
  if (with_refused) {
    model::GltfPrimitive zero = triangle();
    zero.joints = {std::vector<std::array<std::uint16_t, 4>>(3, {0, 0, 0, 0})};
    zero.weights = {std::vector<model::Float4>(3, {0.0f, 0.0f, 0.0f, 0.0f})};
    mesh.primitives.push_back(zero);
  }
  asset.meshes = {mesh};
  model::Float16 identity{};
  identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
  asset.skins = {model::GltfSkin{.joints = {1}, .inverse_bind_matrices = {identity}}};
  asset.nodes = {node(std::nullopt, {1}), node(0)};
  asset.nodes[0].mesh = 0;
  asset.nodes[0].skin = 0;
  asset.scenes = {model::GltfAssetScene{.nodes = {0}}};
  return asset;
}

// A file-backed server: models in memory under their paths, imported by the real glTF importer
// on one worker (`workers` 0: inline, run by update()).
struct FileServer {
  explicit FileServer(std::size_t workers = 1)
      : source(std::make_shared<vesk_assets::server_testing::MemorySource>()),
        server(vesk_assets::AssetServerBuilder()
                   .default_source(source)
                   .loader<vesk_assets::gltf::GltfImporter>(vesk_assets::gltf::gltf_importer_entry())
                   .worker_count(workers)
                   .build()) {}
  vesk_assets::AssetHandle loaded(std::string_view path) const {
    vesk_assets::AssetHandle handle = server.load<model::GltfAsset>(path);
    server.wait_for_load(handle, std::chrono::steady_clock::now() + std::chrono::seconds(120));
    return handle;
  }
  std::shared_ptr<vesk_assets::server_testing::MemorySource> source;
  vesk_assets::AssetServer server;
};

// A world that holds `server` as its resource, and the spawn system over it.
struct SpawnRig {
  explicit SpawnRig(vesk_assets::AssetServer asset_server = {}) : server(std::move(asset_server)) {
    world.insert_resource(vesk_assets::AssetServerResource{std::make_shared<vesk_assets::AssetServer>(server)});
  }
  vesk_ecs::EntityId request(vesk_assets::AssetHandle asset, std::optional<std::uint64_t> scene = std::nullopt) {
    return world.spawn(vesk_scene::gltf_spawn::GltfScene{std::move(asset), scene});
  }
  void run() { system.run(world); }

  vesk_assets::AssetServer server;
  vesk_ecs::World world;
  vesk_scene::gltf_spawn::GltfSpawnSystem system;
};

}  // namespace gltf_spawn_test

namespace gltf_spawn_test {

// One GLB with what the spawn reads from a real import: a hierarchy under "root"; mesh 0, one
// triangle with a morph target and a material with every supported material extension; mesh 1,
// three triangles; mesh 2, a line and a triangle; mesh 3, a triangle skinned by two joint and
// weight sets; a spring chain over the two joint nodes.
inline std::vector<std::uint8_t> rig_glb() {
  std::vector<std::uint8_t> bin;
  const auto floats = [&bin](std::initializer_list<float> values) {
    for (const float v : values) gltf_fixture::put_le(bin, v);
  };
  const auto shorts = [&bin](std::initializer_list<std::uint16_t> values) {
    for (const std::uint16_t v : values) gltf_fixture::put_le(bin, v);
  };
  floats({0, 0, 0, 1, 0, 0, 0, 1, 0});                                 // 0: positions, 36 bytes
  floats({0, 0, 1, 0, 0, 1, 0, 0, 1});                                 // 36: morph deltas
  shorts({3, 1, 7, 0, 3, 1, 7, 0, 3, 1, 7, 0});                        // 72: joints 0
  floats({0.2f, 0.2f, 0.5f, 0, 0.2f, 0.2f, 0.5f, 0, 0.2f, 0.2f, 0.5f, 0});  // 96: weights 0
  shorts({2, 9, 0, 0, 2, 9, 0, 0, 2, 9, 0, 0});                        // 144: joints 1
  floats({0.05f, 0.05f, 0, 0, 0.05f, 0.05f, 0, 0, 0.05f, 0.05f, 0, 0});  // 168: weights 1
  for (int m = 0; m < 2; ++m) floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});  // 216: matrices
  shorts({0, 1});                                                      // 344: line indices
  const std::string json = R"({
    "asset": {"version": "2.0"},
    "extensionsUsed": ["VRMC_springBone", "KHR_materials_emissive_strength", "KHR_materials_unlit",
      "KHR_materials_clearcoat", "KHR_materials_transmission", "KHR_materials_ior", "KHR_materials_specular",
      "KHR_materials_sheen", "KHR_materials_volume"],
    "extensions": {"VRMC_springBone": {"specVersion": "1.0", "springs": [{"joints": [{"node": 5}, {"node": 6}]}]}},
    "buffers": [{"byteLength": 348}],
    "bufferViews": [
      {"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 36},
      {"buffer": 0, "byteOffset": 72, "byteLength": 24}, {"buffer": 0, "byteOffset": 96, "byteLength": 48},
      {"buffer": 0, "byteOffset": 144, "byteLength": 24}, {"buffer": 0, "byteOffset": 168, "byteLength": 48},
      {"buffer": 0, "byteOffset": 216, "byteLength": 128}, {"buffer": 0, "byteOffset": 344, "byteLength": 4}],
    "accessors": [
      {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
      {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 1], "max": [0, 0, 1]},
      {"bufferView": 2, "componentType": 5123, "count": 3, "type": "VEC4"},
      {"bufferView": 3, "componentType": 5126, "count": 3, "type": "VEC4"},
      {"bufferView": 4, "componentType": 5123, "count": 3, "type": "VEC4"},
      {"bufferView": 5, "componentType": 5126, "count": 3, "type": "VEC4"},
      {"bufferView": 6, "componentType": 5126, "count": 2, "type": "MAT4"},
      {"bufferView": 7, "componentType": 5123, "count": 2, "type": "SCALAR"}],
    "materials": [{"pbrMetallicRoughness": {"metallicFactor": 1.7, "roughnessFactor": -0.2},
      "extensions": {"KHR_materials_emissive_strength": {"emissiveStrength": 40}, "KHR_materials_unlit": {},
        "KHR_materials_clearcoat": {"clearcoatFactor": 0.5}, "KHR_materials_transmission": {"transmissionFactor": 0.4},
        "KHR_materials_ior": {"ior": 9}, "KHR_materials_specular": {"specularFactor": 0.3},
        "KHR_materials_sheen": {"sheenRoughnessFactor": 0.7}, "KHR_materials_volume": {"thicknessFactor": 2}}}],
    "meshes": [
      {"primitives": [{"attributes": {"POSITION": 0}, "targets": [{"POSITION": 1}], "material": 0}]},
      {"primitives": [{"attributes": {"POSITION": 0}}, {"attributes": {"POSITION": 0}}, {"attributes": {"POSITION": 0}}]},
      {"primitives": [{"attributes": {"POSITION": 0}, "indices": 7, "mode": 1}, {"attributes": {"POSITION": 0}}]},
      {"primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 2, "WEIGHTS_0": 3, "JOINTS_1": 4, "WEIGHTS_1": 5}}]}],
    "skins": [{"joints": [5, 6], "inverseBindMatrices": 6}],
    "nodes": [
      {"name": "root", "children": [1, 2, 3, 4, 5]},
      {"mesh": 0}, {"mesh": 1}, {"mesh": 2}, {"mesh": 3, "skin": 0},
      {"name": "joint_a", "children": [6], "translation": [0, 1, 0]}, {"name": "joint_b", "translation": [0, 1, 0]}],
    "scenes": [{"nodes": [0]}], "scene": 0})";
  return gltf_fixture::glb(json, bin);
}

}  // namespace gltf_spawn_test
