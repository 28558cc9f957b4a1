// A 3D world from its set-up to a drawn frame and a pick: a GLB of one animated, skinned model
// with a camera, imported by the real importer and spawned under a requester.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/product_root/host_resources.h"
#include "framework/app/scene_layers/scene_layers.h"
#include "framework/app/scene_render/install_systems.h"
#include "framework/app/scene_render/scene_picking.h"
#include "framework/app/window_input/host_input.h"
#include "framework/assets/asset_server_resource.h"
#include "framework/ecs/schedule/executor.h"
#include "framework/render/scene/components.h"
#include "framework/scene/gltf_spawn_components.h"
#include "framework/scene/tests/gltf_spawn_test_models.h"

namespace scene_world_end_to_end_test {
namespace {

// Under "root": a skinned tetrahedron whose one joint moves along x over one second, the joint,
// and a camera five units back on +Z looking at it.
std::vector<std::uint8_t> animated_skinned_glb() {
  // The binary part is written first, in the order the JSON lists its buffer views. The number in
  // each comment below is the byte offset where that block starts, and it must agree with the
  // JSON.
  std::vector<std::uint8_t> bin;
  // Appends each value in little-endian order, as glTF requires of buffer data.
  const auto floats = [&bin](std::initializer_list<float> values) {
    for (const float v : values) gltf_fixture::put_le(bin, v);
  };
  const auto shorts = [&bin](std::initializer_list<std::uint16_t> values) {
    for (const std::uint16_t v : values) gltf_fixture::put_le(bin, v);
  };
  // Four vertices of three floats, 4 * 3 * 4 = 48 bytes, so the next block starts at 48. The
  // highest z is 1, which sets the pick distance the test expects.
  floats({-1, -1, 0, 1, -1, 0, 0, 1, 0, 0, 0, 1});          // 0: positions
  // Four joint indices per vertex at two bytes each, 32 bytes in all. They are zeros because the
  // skin has a single joint.
  shorts({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // 48: joints
  // Each vertex gives its whole weight to the first of its four joints. The weights of a vertex
  // have to add up to 1.
  floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});  // 80: weights
  // Six two-byte indices take 12 bytes, which ends the block at 156. That is a multiple of four,
  // so the floats after it are aligned without padding.
  shorts({0, 1, 2, 0, 1, 3});                                // 144: indices
  floats({0, 1});                                            // 156: key times
  // One translation for each key time. These 24 bytes bring the buffer to 164 + 24 = 188, the
  // byteLength given in the JSON.
  floats({0, 0, 0, 0.5f, 0, 0});                             // 164: joint translations
  // Offsets, counts and node numbers are written by hand. A change to the data above needs the
  // views after it shifted, and a change to the node order needs the skin, the animation target
  // and the children updated, as these refer to nodes by position: node 2 is the joint.
  const std::string json = R"({
    "asset": {"version": "2.0"},
    "buffers": [{"byteLength": 188}],
    "bufferViews": [
      {"buffer": 0, "byteOffset": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 32},
      {"buffer": 0, "byteOffset": 80, "byteLength": 64}, {"buffer": 0, "byteOffset": 144, "byteLength": 12},
      {"buffer": 0, "byteOffset": 156, "byteLength": 8}, {"buffer": 0, "byteOffset": 164, "byteLength": 24}],
    "accessors": [
      {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [-1, -1, 0], "max": [1, 1, 1]},
      {"bufferView": 1, "componentType": 5123, "count": 4, "type": "VEC4"},
      {"bufferView": 2, "componentType": 5126, "count": 4, "type": "VEC4"},
      {"bufferView": 3, "componentType": 5123, "count": 6, "type": "SCALAR"},
      {"bufferView": 4, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1]},
      {"bufferView": 5, "componentType": 5126, "count": 2, "type": "VEC3"}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}, "indices": 3}]}],
    "skins": [{"joints": [2]}],
    "animations": [{"name": "move", "samplers": [{"input": 4, "output": 5}],
      "channels": [{"sampler": 0, "target": {"node": 2, "path": "translation"}}]}],
    "cameras": [{"type": "perspective", "perspective": {"yfov": 0.8, "znear": 0.1}}],
    "nodes": [
      {"name": "root", "children": [1, 2, 3]},
      {"name": "body", "mesh": 0, "skin": 0},
      {"name": "joint"},
      {"name": "eye", "camera": 0, "translation": [0, 0, 5]}],
    "scenes": [{"nodes": [0]}], "scene": 0})";
  return gltf_fixture::glb(json, bin);
}

// Runs the two schedule steps in a fixed order, so whatever the Late systems write is in place
// when the Render systems run.
void run_frame(vesk_ecs::World& world) {
  vesk_ecs::run_schedule_step(world, vesk_ecs::Phase::Late);
  vesk_ecs::run_schedule_step(world, vesk_ecs::Phase::Render);
}

// Uses the installed systems instead of calling one directly, so it also covers their order: a
// single frame has to spawn the model and extract its mesh.
TEST(SceneWorldEndToEnd, ASpawnedModelIsExtractedInItsFirstLoadedFrameAndPicked) {
  gltf_spawn_test::FileServer files;
  const std::vector<std::uint8_t> glb = animated_skinned_glb();
  // The string is built from iterators, so zero bytes in the binary do not cut it short. The file
  // has to be stored before it is requested by the same path below.
  files.source->put("models/figure.glb", std::string(glb.begin(), glb.end()));
  const vesk_assets::AssetHandle model = files.loaded("models/figure.glb");

  vesk_ecs::World world;
  // Made from the server that loaded the model, because the handle has to resolve in the world's
  // server too.
  world.insert_resource(vesk_assets::AssetServerResource{std::make_shared<vesk_assets::AssetServer>(files.server)});
  world.insert_resource(vesk_time::Time{1.0 / 60.0, 0.0, 0});
  // Has to come before the first frame, or the steps would run without the scene systems.
  vesk_app::scene_render::install_systems(world);
  // This entity only asks for the model. The spawned instance is then looked up on it.
  const vesk_ecs::EntityId requester = world.spawn(vesk_scene::gltf_spawn::GltfScene{model, {}});

  run_frame(world);
  // Checked after one frame only, so a spawn that came a frame late would fail here.
  ASSERT_NE(world.get<vesk_scene::gltf_spawn::GltfSceneInstance>(requester), nullptr);
  const vesk_render::scene::SceneFrame* frame = world.get_resource<vesk_render::scene::SceneFrame>();
  ASSERT_NE(frame, nullptr);
  // The mesh has to reach the drawn frame in the same run that spawned it.
  EXPECT_FALSE(frame->skinned_meshes.empty());
  // The first frame with the model must count as exactly one scene change.
  EXPECT_EQ(world.get_resource<vesk_app::SceneRevision>()->value, 1u);

  // Added after the first frame, so the press meets entities that already exist. The centre of the
  // viewport casts straight along the camera's axis, whatever its field of view.
  world.insert_resource(vesk_app::HostInput{{vesk_app::host_event::Pointer{50, 50, vesk_app::kPointerPrimaryPress}},
                                            {1, 0, 0, 100, 100}});
  run_frame(world);
  const auto* picks = world.get_resource<vesk_app::scene_render::ScenePicks>();
  ASSERT_NE(picks, nullptr);
  // One press gives one pick, and the element is read right after.
  ASSERT_EQ(picks->picks.size(), 1u);
  const vesk_ecs::EntityId picked{picks->picks[0].entity_index, picks->picks[0].entity_generation};
  // The pick must name the entity that carries the skinned mesh, not the requester or the model's
  // root node.
  EXPECT_NE(world.get<vesk_render::scene::SkinnedMesh3d>(picked), nullptr);
  // The camera stands at z 5 and the mesh reaches up to z 1, so the hit is 4 away. The joint moves
  // along x only, which leaves that depth unchanged.
  EXPECT_NEAR(picks->picks[0].distance, 4.0f, 1e-3f);
}

}  // namespace
}  // namespace scene_world_end_to_end_test
