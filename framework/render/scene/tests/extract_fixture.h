/*
 * Builds small scenes for extraction tests: components are spawned into a world, their assets go
 * into a server, and one extraction call reads both through a shared set of queries. The helpers
 * that spawn or add return an entity id or an asset handle, which the test puts into further
 * components or compares with the frame. A test fills the scene first and extracts afterwards,
 * since the frame is what it then checks.
 */
#pragma once
// A world with an asset server and the extraction state over it, and the few assets the
// extraction tests draw with.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/assets/texture/texture.h"
#include "framework/ecs/hierarchy.h"
#include "framework/ecs/world.h"
#include "framework/math/transform.h"
#include "framework/render/material/material.h"
#include "framework/render/mesh/mesh_data.h"
#include "framework/render/scene/components.h"
#include "framework/render/scene/extract.h"
#include "framework/render/scene/morph_target_set.h"

namespace extract_fixture {

using vesk_assets::AssetHandle;
using vesk_ecs::EntityId;
using vesk_ecs::hierarchy::GlobalMatrix;
using vesk_math::Mat4;
using vesk_math::Quat;
using vesk_math::Vec3;
using vesk_render::AssetLease;

inline Mat4 placed(Vec3 translation, Quat rotation = {}, Vec3 scale = {1.0f, 1.0f, 1.0f}) {
  vesk_math::Transform3d t;
  t.translation = translation;
  t.rotation = rotation;
  t.scale = scale;
  return vesk_math::transform3d_to_mat4(t);
}

// Copies just the two numbers, so a test can compare a lease in a frame with the handle it
// spawned.
inline AssetLease lease_of(const AssetHandle& handle) { return {handle.index(), handle.generation()}; }

// A slot no asset was ever stored in.
inline constexpr AssetLease kNeverLoaded{4000, 0};

struct ExtractScene {
  vesk_assets::AssetServer server;
  vesk_ecs::World world;
  // Initialised from `world`, so it must stay declared after it: members are built in declaration
  // order.
  vesk_render::scene::ExtractionQueries queries = vesk_render::scene::ExtractionQueries::create(world);

  std::optional<vesk_render::scene::SceneFrame> extract() {
    return vesk_render::scene::extract_scene_frame(queries, world, server);
  }

  EntityId camera(Mat4 matrix, std::int32_t order = 0,
                  vesk_render::scene::Projection projection = vesk_render::scene::Perspective{}) {
    vesk_render::scene::Camera3d camera;
    camera.order = order;
    camera.projection = projection;
    return world.spawn(camera, GlobalMatrix{matrix});
  }

  AssetHandle texture() {
    return server.add(vesk_assets::texture::Texture::new_rgba8(1, 1, {1, 2, 3, 4}, false).value());
  }

  AssetHandle triangle_mesh() {
    vesk_render::mesh::MeshGpuData mesh;
    // Vertex 0 keeps its default position; the other two lie one unit along X and Y.
    mesh.vertices.resize(3);
    mesh.vertices[1].position = {1.0f, 0.0f, 0.0f};
    mesh.vertices[2].position = {0.0f, 1.0f, 0.0f};
    return server.add(std::move(mesh));
  }

  // The textures go to the base colour, metallic-roughness and normal slots, in that order.
  AssetHandle material(std::vector<AssetLease> textures = {}) {
    vesk_render::material::Material material;
    // Pointers into the local material, good until the move below. Two leases fill the first two
    // slots and leave the normal texture unset; a fourth lease would be ignored.
    std::optional<vesk_render::material::MaterialTexture>* slots[] = {
        &material.base_color_texture, &material.metallic_roughness_texture, &material.normal_texture};
    for (std::size_t i = 0; i < textures.size() && i < 3; ++i) {
      *slots[i] = vesk_render::material::MaterialTexture{textures[i]};
    }
    return server.add(std::move(material));
  }

  AssetHandle morph_set() {
    vesk_render::scene::MorphTargetSet set;
    set.targets.resize(2);
    return server.add(std::move(set));
  }
};

}  // namespace extract_fixture
