/*
 * Turns the ECS world into one self-contained frame for the renderer. The camera is chosen first,
 * and without a usable one no frame is made; lights and environment settings follow, then static
 * meshes, skinned meshes and particles. Those three passes share a builder that looks up each
 * asset, keeps it alive in the frame through a shared pointer and lists it once. An entity whose
 * assets are not loaded yet is left out of this frame. The camera has to be written before the
 * meshes, because billboards read it.
 */
#include "framework/render/scene/extract.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "framework/base/overloaded.h"
#include "framework/base/saturating.h"
#include "framework/ecs/archetype.h"
#include "framework/ecs/hierarchy.h"
#include "framework/ecs/relation.h"
#include "framework/fx/effect_replay.h"
#include "framework/fx/particle_module.h"
#include "framework/math/transform.h"
#include "framework/render/material/texture_slots.h"
#include "framework/render/mesh_billboard/mesh_billboard.h"
#include "framework/render/scene/components.h"
#include "framework/render/scene/morph_weights.h"
#include "framework/render/scene/uv_rect.h"

namespace vesk_render::scene {
namespace extract_detail {

using vesk_ecs::EntityId;
using vesk_ecs::World;
using vesk_ecs::hierarchy::GlobalMatrix;
using vesk_math::Mat4;
using vesk_math::Quat;
using vesk_math::Vec3;

// The matrix is addressed as at(column, row). Columns 0 to 2 are the entity's axes in world space,
// scale included, and column 3 is its position.
Vec3 column(const Mat4& m, std::size_t c) { return {m.at(c, 0), m.at(c, 1), m.at(c, 2)}; }
Vec3 scaled(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3 negated(Vec3 v) { return {-v.x, -v.y, -v.z}; }
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Normalised only when the reciprocal of the length is a finite positive number.
std::optional<Vec3> normalized(Vec3 v) {
  // A zero vector gives an infinite reciprocal, a length that overflows gives 0 and a NaN stays
  // NaN; the test below turns each of them into an empty result.
  const float inverse = 1.0f / std::sqrt(vesk_math::dot(v, v));
  if (!std::isfinite(inverse) || !(inverse > 0.0f)) return std::nullopt;
  return scaled(v, inverse);
}

Vec3 normalized_or(Vec3 v, Vec3 fallback) { return normalized(v).value_or(fallback); }

// The standard clamp spelled out, so that a NaN input stays NaN (and its cosine with it).
float clamp_keeping_nan(float v, float lo, float hi) { return v < lo ? lo : (hi < v ? hi : v); }

// A lease is the plain index and generation, used as a key. It does not keep the asset alive; the
// shared pointer stored beside it in the frame does that.
AssetLease lease_of(const vesk_assets::AssetHandle& handle) { return {handle.index(), handle.generation()}; }

// Splits a matrix into translation, rotation and scale. Scale is read from the column lengths and
// rotation from the normalised columns, so shear cannot be represented.
vesk_math::Transform3d decompose(const Mat4& m) {
  vesk_math::Transform3d t;
  t.translation = column(m, 3);
  const Vec3 x = column(m, 0);
  const Vec3 y = column(m, 1);
  const Vec3 z = column(m, 2);
  // A negative determinant means the matrix mirrors, which no rotation can express, so the mirror
  // goes into the x scale and the x axis is flipped to match. Scale (1, -1, 1) comes out as scale
  // (-1, 1, 1) with a half turn about Z, which is the same matrix.
  const float sign = vesk_math::mat4_determinant3(m) < 0.0f ? -1.0f : 1.0f;
  t.scale = {sign * std::sqrt(vesk_math::dot(x, x)), std::sqrt(vesk_math::dot(y, y)), std::sqrt(vesk_math::dot(z, z))};
  // A column without a direction (an axis scaled to zero) leaves no rotation to read; the identity
  // keeps the instance finite where the scale already collapses it.
  const std::optional<Vec3> rx = normalized(scaled(x, sign));
  const std::optional<Vec3> ry = normalized(y);
  const std::optional<Vec3> rz = normalized(z);
  if (rx && ry && rz) t.rotation = vesk_math::quat_from_basis(*rx, *ry, *rz);
  return t;
}

// The entity's own weights, else those of its ChildOf target, one level up only.
const std::vector<float>* find_morph_weights(const World& world, EntityId entity) {
  // An own component wins even when its list is empty; the parent is consulted only when the
  // component is absent.
  if (const MorphWeights* own = world.get<MorphWeights>(entity)) return &own->weights;
  const std::optional<vesk_ecs::FragmentId> child_of = world.fragment_id<vesk_ecs::relation::ChildOf>();
  // The alive check comes before the slot lookup, because the index of a dead entity may by now
  // belong to another one.
  if (!child_of || !world.entities().is_alive(entity)) return nullptr;
  const auto& slots = world.entities().slots();
  const vesk_ecs::Archetype& archetype = world.archetypes()[vesk_ecs::ArchetypeId{slots[entity.index].archetype}];
  for (const std::uint64_t entry : archetype.signature) {
    // The parent is not a stored field but a pair in the archetype's signature. The first ChildOf
    // pair decides, and the loop does not go on to another.
    if (!vesk_ecs::is_pair(entry) || vesk_ecs::pair_kind(entry) != *child_of) continue;
    const std::uint32_t target = vesk_ecs::pair_target(entry);
    // The pair yields a bare slot index, so the bounds and the free flag are checked here, and the
    // full entity id is read back from the row that the slot points to.
    if (target >= slots.size() || slots[target].is_free()) return nullptr;
    const vesk_ecs::Archetype& holder = world.archetypes()[vesk_ecs::ArchetypeId{slots[target].archetype}];
    const MorphWeights* parent = world.get<MorphWeights>(holder.entities[slots[target].row]);
    return parent == nullptr ? nullptr : &parent->weights;
  }
  return nullptr;
}

// The frame being built, with the sets of what it holds already.
class FrameBuilder {
 public:
  // Holds both arguments by reference, so the world and the asset server must outlive the builder.
  FrameBuilder(World& world, const vesk_assets::AssetServer& assets) : world_(world), assets_(assets) {}

  SceneFrame& frame() { return frame_; }
  // Callable only on an expiring builder, since it moves the frame out. References obtained from
  // frame() must not be used for the frame's contents afterwards.
  SceneFrame take() && { return std::move(frame_); }

  // Has three outcomes: kNoAsset for an entity without a material, the lease once the material and
  // its textures are held, and an empty result when something is not loaded and the entity must be
  // skipped.
  std::optional<AssetLease> resolve_material(const MeshMaterial3d* component) {
    if (component == nullptr) return kNoAsset;
    const AssetLease lease = lease_of(component->material);
    // A material is entered in this set only after all its textures were found, so a hit needs no
    // further lookup.
    if (held_materials_.contains(lease)) return lease;
    std::shared_ptr<const material::Material> found = assets_.get<material::Material>(component->material);
    if (!found) return std::nullopt;
    // The scratch list may still hold textures from an earlier material that turned out
    // incomplete; without the clear they would be committed with this one.
    pending_textures_.clear();
    bool missing = false;
    material::for_each_texture_slot(*found, [&](std::string_view, const material::MaterialTexture& binding) {
      const AssetLease texture = binding.texture;
      // The callback has no way to end the walk over the slots, so once a texture is missing the
      // remaining calls return at once. Unused slots and textures already in the frame need no
      // work.
      if (missing || texture == kNoAsset || held_textures_.contains(texture)) return;
      // One texture may sit in two slots of the same material. It is not in held_textures_ until
      // the commit below, so the pending list has to be searched as well.
      const bool listed = std::any_of(pending_textures_.begin(), pending_textures_.end(),
                                      [&](const auto& held) { return held.lease == texture; });
      if (listed) return;
      std::shared_ptr<const vesk_assets::texture::Texture> loaded =
          assets_.get<vesk_assets::texture::Texture>(texture.index, texture.generation);
      if (!loaded) {
        missing = true;
        return;
      }
      pending_textures_.push_back({texture, std::move(loaded)});
    });
    // One texture not loaded makes the material wait whole: nothing of it is held.
    if (missing) return std::nullopt;
    // Every texture was found, so the commit can no longer fail halfway.
    for (auto& texture : pending_textures_) {
      held_textures_.insert(texture.lease);
      frame_.textures.push_back(std::move(texture));
    }
    held_materials_.insert(lease);
    frame_.materials.push_back({lease, std::move(found)});
    return lease;
  }

  // An empty optional means the target set is not loaded and the entity waits. An empty range
  // means it is drawn without morph weights.
  std::optional<ListRange> resolve_morphs(AssetLease mesh, const MeshMorphs* morphs,
                                          const std::vector<float>* weights) {
    if (morphs == nullptr) return ListRange{};
    std::shared_ptr<const MorphTargetSet> set = assets_.get<MorphTargetSet>(morphs->targets);
    if (!set) return std::nullopt;
    // Keyed by the mesh's lease, not by the target set's handle: a frame lists one set per mesh,
    // the first that resolves.
    if (held_morph_sets_.insert(mesh).second) frame_.morph_sets.push_back({mesh, std::move(set)});
    // The set is already held at this point, so it is listed in the frame even when the entity has
    // no weights.
    if (weights == nullptr) return ListRange{};
    return frame_.draws.push_morph_weights(*weights);
  }

  bool mesh_held(AssetLease lease) const { return held_meshes_.contains(lease); }
  // The insertion doubles as the duplicate test: the mesh is listed only when its lease was new to
  // the set.
  void hold_mesh(AssetLease lease, std::shared_ptr<const mesh::MeshGpuData> found) {
    if (held_meshes_.insert(lease).second) frame_.meshes.push_back({lease, std::move(found)});
  }
  void hold_skinned_mesh(AssetLease lease, std::shared_ptr<const skinned_mesh::SkinnedMeshGpuData> found) {
    if (held_meshes_.insert(lease).second) frame_.skinned_meshes.push_back({lease, std::move(found)});
  }

  // Shares held_textures_ with the materials, so a texture used by both is listed once. Unlike the
  // material path it asks the asset server on every call, even for a texture already held.
  std::optional<AssetLease> hold_particle_texture(const vesk_assets::AssetHandle& handle) {
    const AssetLease lease = lease_of(handle);
    std::shared_ptr<const vesk_assets::texture::Texture> found = assets_.get<vesk_assets::texture::Texture>(handle);
    if (!found) return std::nullopt;
    if (held_textures_.insert(lease).second) frame_.textures.push_back({lease, std::move(found)});
    return lease;
  }

  World& world() { return world_; }
  const vesk_assets::AssetServer& assets() const { return assets_; }

 private:
  World& world_;
  const vesk_assets::AssetServer& assets_;
  SceneFrame frame_;
  // Static and skinned meshes share one set: a lease names one slot, whichever kind it holds.
  std::unordered_set<AssetLease> held_meshes_;
  std::unordered_set<AssetLease> held_morph_sets_;
  std::unordered_set<AssetLease> held_materials_;
  std::unordered_set<AssetLease> held_textures_;
  // A member rather than a local, so its storage is reused from one material to the next.
  std::vector<HeldAsset<vesk_assets::texture::Texture>> pending_textures_;
};

// The ProjectionOff branch exists because a visit must cover each alternative; extract_scene_frame
// returns before calling this for such a camera.
camera::FrameCamera frame_camera(const Camera3d& camera, const Mat4& matrix) {
  camera::FrameCamera out;
  std::visit(vesk::Overloaded{
                 [&](const Orthographic& p) {
                   out.projection = camera::OrthographicProjection{p.half_height};
                   out.near = p.near;
                   out.far = p.far;
                 },
                 [&](const Perspective& p) {
                   out.projection = camera::PerspectiveProjection{p.fov_y};
                   out.near = p.near;
                   out.far = p.far;
                 },
                 [](const ProjectionOff&) {},
             },
             camera.projection);
  out.view = camera.view;
  out.eye = column(matrix, 3);
  // The camera looks along its local -Z, so the target is one unit ahead of the eye. With an
  // identity matrix the eye is (0, 0, 0), the target (0, 0, -1) and up (0, 1, 0).
  out.target = out.eye - normalized_or(column(matrix, 2), {0.0f, 0.0f, 1.0f});
  out.up = normalized_or(column(matrix, 1), {0.0f, 1.0f, 0.0f});
  return out;
}

DirectionalSlot directional_slot(const DirectionalLight& light, const Mat4& matrix) {
  DirectionalSlot slot;
  // The light shines along -Z, so its +Z axis, stored here, points back towards the light. A
  // matrix with no usable Z axis gives straight up.
  slot.direction = normalized_or(column(matrix, 2), {0.0f, 1.0f, 0.0f});
  const float luminance = 0.2126f * light.color.r + 0.7152f * light.color.g + 0.0722f * light.color.b;
  // The luminance moves from the colour into the intensity, leaving their product unchanged.
  // Colour (0.5, 0.5, 0.5) at intensity 2 has luminance 0.5 and becomes white at intensity 1.
  const float intensity = std::max(0.0f, light.intensity) * luminance;
  // A colour this dark would make the division below blow up. White takes its place, and the
  // intensity, already scaled by the tiny luminance, keeps the light dark.
  if (luminance > 1e-6f) {
    slot.color = {light.color.r / luminance, light.color.g / luminance, light.color.b / luminance};
  } else {
    slot.color = {1.0f, 1.0f, 1.0f};
  }
  slot.intensity = intensity;
  return slot;
}

// Direction and cone cosines keep the record's defaults, which pass the later GPU checks.
ClusterLight point_record(const PointLight& light, const Mat4& matrix) {
  ClusterLight record;
  record.position = column(matrix, 3);
  record.color = light.color;
  // With 0 as the first argument std::max also turns a NaN intensity into 0, because the
  // comparison with NaN is false.
  record.intensity = std::max(0.0f, light.intensity);
  record.kind = kClusterPointLight;
  // Here the range is the first argument, so a NaN survives and is left for the GPU conversion to
  // refuse. Zero and negative ranges become 0.001.
  record.range = std::max(light.range, 0.001f);
  record.shadows = light.shadows ? 1 : 0;
  return record;
}

ClusterLight spot_record(const SpotLight& light, const Mat4& matrix) {
  ClusterLight record;
  record.position = column(matrix, 3);
  record.color = light.color;
  record.intensity = std::max(0.0f, light.intensity);
  record.kind = kClusterSpotLight;
  record.range = std::max(light.range, 0.001f);
  // The outer angle is limited to 0.001..pi/2 and the inner one to at most the outer, which keeps
  // the inner cosine at or above the outer as the GPU check demands. Inner 1.0 with outer 0.5
  // gives 0.5 for both.
  const float outer = clamp_keeping_nan(light.outer_angle, 0.001f, std::numbers::pi_v<float> / 2.0f);
  const float inner = clamp_keeping_nan(light.inner_angle, 0.0f, outer);
  record.inner_cone_cos = std::cos(inner);
  record.outer_cone_cos = std::cos(outer);
  // Points the way the light travels, local -Z, whereas directional_slot stores the opposite
  // sense.
  record.direction = negated(normalized_or(column(matrix, 2), {0.0f, 0.0f, 1.0f}));
  record.shadows = light.shadows ? 1 : 0;
  return record;
}

Instance instance_at(EntityId entity, AssetLease mesh, AssetLease material, ListRange morph, const Mat4& matrix) {
  Instance instance;
  instance.transform = decompose(matrix);
  instance.mesh = mesh;
  instance.material = material;
  instance.morph = morph;
  // Derived from the slot index alone, without the generation.
  instance.pick_id = instance_pick_id(entity.index);
  return instance;
}

// Adds one instance per entity whose mesh, material and morph set all resolve. Each early return
// inside skips just the current entity, which gets another chance in the next extraction.
void extract_meshes(ExtractionQueries& queries, FrameBuilder& builder) {
  World& world = builder.world();
  FrameDrawList& draws = builder.frame().draws;
  queries.meshes.query().for_each(world, [&](EntityId entity, const Mesh3d& mesh, const MeshMaterial3d* material,
                                             const MeshMorphs* morphs, const GlobalMatrix& global) {
    const AssetLease lease = lease_of(mesh.mesh);
    std::shared_ptr<const mesh::MeshGpuData> found;
    // The asset server is asked only for a mesh the frame lacks. From here on a null `found` means
    // that the mesh is held already.
    if (!builder.mesh_held(lease)) {
      found = builder.assets().get<mesh::MeshGpuData>(mesh.mesh);
      if (!found) return;
    }
    const std::optional<AssetLease> material_lease = builder.resolve_material(material);
    if (!material_lease) return;
    const std::optional<ListRange> morph = builder.resolve_morphs(lease, morphs, find_morph_weights(world, entity));
    if (!morph) return;
    // Held after the last check that can fail, so an entity that is skipped does not bring its
    // mesh into the frame.
    if (found) builder.hold_mesh(lease, std::move(found));
    Instance instance = instance_at(entity, lease, *material_lease, *morph, global.matrix);
    if (const MeshUvRect* rect = world.get<MeshUvRect>(entity)) {
      instance.uv_rect = {rect->u_offset, rect->v_offset, rect->u_scale, rect->v_scale};
    }
    // Reads the eye and up vector from the draw list, so the camera must have been filled in
    // before this pass. Only the rotation is replaced; position and scale stay.
    if (const auto* billboard = world.get<mesh_billboard::MeshBillboard3d>(entity)) {
      instance.transform.rotation = billboard_rotation(billboard->mode, instance.transform.translation,
                                                       instance.transform.rotation, draws.camera.eye, draws.camera.up);
    }
    draws.instances.push_back(instance);
  });
}

void extract_skinned_meshes(ExtractionQueries& queries, FrameBuilder& builder) {
  World& world = builder.world();
  FrameDrawList& draws = builder.frame().draws;
  std::vector<Mat4> joints;
  queries.skinned_meshes.query().for_each(world, [&](EntityId entity, const SkinnedMesh3d& skinned,
                                                     const MeshMaterial3d* material, const MeshMorphs* morphs,
                                                     const GlobalMatrix& global) {
    // Fetched for each entity, even when the mesh is already held, because the bind matrices are
    // needed below.
    std::shared_ptr<const skinned_mesh::SkinnedMeshGpuData> found =
        builder.assets().get<skinned_mesh::SkinnedMeshGpuData>(skinned.mesh);
    if (!found) return;
    // Joint matrices are made relative to the entity, because the instance carries the entity's
    // own transform separately. With the entity at x = 10, a joint at x = 12 and an identity bind
    // matrix, the result is a shift of 2.
    const Mat4 to_entity = vesk_math::mat4_inverse(global.matrix);
    // The buffer is shared by all entities of this pass, and one skipped at a missing joint leaves
    // it partly filled.
    joints.clear();
    for (std::size_t j = 0; j < skinned.joints.size(); ++j) {
      const GlobalMatrix* joint = world.get<GlobalMatrix>(skinned.joints[j]);
      // One joint without a global matrix drops the whole entity for this frame. Nothing has been
      // put in the frame for it yet.
      if (joint == nullptr) return;
      // The bind matrices come from the loaded mesh asset, not from the block the component
      // carries. In the product below a vertex meets the bind matrix first, then the joint, then
      // the inverse of the entity.
      const Mat4 bind = j < found->inverse_bind_matrices.size() ? found->inverse_bind_matrices[j] : Mat4::identity();
      joints.push_back(vesk_math::mat4_multiply(vesk_math::mat4_multiply(to_entity, joint->matrix), bind));
    }
    const AssetLease lease = lease_of(skinned.mesh);
    const std::optional<AssetLease> material_lease = builder.resolve_material(material);
    if (!material_lease) return;
    const std::optional<ListRange> morph = builder.resolve_morphs(lease, morphs, find_morph_weights(world, entity));
    if (!morph) return;
    builder.hold_skinned_mesh(lease, std::move(found));
    SkinnedDraw draw;
    draw.instance = instance_at(entity, lease, *material_lease, *morph, global.matrix);
    draws.push_skinned(std::move(draw), joints);
  });
}

// Treats the matrix as affine: the point's fourth coordinate is taken as 1 and there is no
// perspective divide.
Vec3 transform_point(const Mat4& m, Vec3 p) {
  return {m.at(0, 0) * p.x + m.at(1, 0) * p.y + m.at(2, 0) * p.z + m.at(3, 0),
          m.at(0, 1) * p.x + m.at(1, 1) * p.y + m.at(2, 1) * p.z + m.at(3, 1),
          m.at(0, 2) * p.x + m.at(1, 2) * p.y + m.at(2, 2) * p.z + m.at(3, 2)};
}

void extract_particles(ExtractionQueries& queries, FrameBuilder& builder) {
  World& world = builder.world();
  FrameDrawList& draws = builder.frame().draws;
  queries.particle_effects.query().for_each(world, [&](EntityId, const ParticleEffect3d& effect,
                                                       const GlobalMatrix& global) {
    // An effect without a description has nothing to replay.
    if (!effect.effect) return;
    // Looked up before the replay, so an effect whose texture is not loaded costs no simulation.
    const std::optional<AssetLease> texture = builder.hold_particle_texture(effect.texture);
    if (!texture) return;
    const vesk_fx::ParticleEffectDefinition& definition = *effect.effect;
    ParticleDraw draw;
    draw.texture = *texture;
    const vesk_fx::SpriteSheet sheet = vesk_fx::sprite_sheet_of(definition.modules);
    draw.sheet_columns = sheet.columns;
    draw.sheet_rows = sheet.rows;
    // A missing distance and a negative one both become 0.
    draw.soft_distance = definition.soft_distance ? std::max(0.0f, *definition.soft_distance) : 0.0f;
    draw.blend = definition.blend;

    // The particles are computed anew from the definition and the effect's age; this pass keeps no
    // particle state between frames.
    const std::vector<vesk_fx::Particle> particles = vesk_fx::replay_effect(definition, effect.time);
    // A second list reserved once at the live count: rewriting each particle as a sprite in its own
    // buffer would need the two records to share storage, which C++ allows only by punning types.
    const auto live = [](const vesk_fx::Particle& p) { return p.life > 0.0f; };
    draw.sprites.reserve(static_cast<std::size_t>(std::count_if(particles.begin(), particles.end(), live)));
    for (const vesk_fx::Particle& particle : particles) {
      if (!live(particle)) continue;
      ParticleSprite sprite = particle_sprite(particle, global.matrix);
      draw.sprites.push_back(sprite);
    }
    // Added even when no particle is live, so a draw may have an empty sprite list.
    draws.particles.push_back(std::move(draw));
  });
}

}  // namespace extract_detail

// The result is never 0. Entity index 0 gives 1 and 41 gives 42; the largest index wraps to 0 and
// is turned into 1, the same id as index 0.
std::uint32_t instance_pick_id(std::uint32_t entity_index) {
  const std::uint32_t pick = entity_index + 1;  // wraps at the top of the range
  return pick == 0 ? 1 : pick;
}

// Only the length of the global X axis scales the size, so a non-uniform scale does not stretch
// the sprite: size 0.5 under an X scale of 2 becomes 1. The particle's rotation is not combined
// with the entity's.
ParticleSprite particle_sprite(const vesk_fx::Particle& particle, const vesk_math::Mat4& global) {
  const vesk_math::Vec3 axis = extract_detail::column(global, 0);
  ParticleSprite sprite;
  sprite.color = {particle.color.r, particle.color.g, particle.color.b, particle.color.a};
  sprite.centre = extract_detail::transform_point(global, particle.position);
  sprite.size = particle.size * std::sqrt(vesk_math::dot(axis, axis));
  sprite.rotation = particle.rotation;
  // A plain conversion of a negative or too large float to an unsigned integer is undefined in
  // C++, hence the saturating cast.
  sprite.sheet_frame = vesk::saturating_cast<std::uint32_t>(particle.custom.x);
  return sprite;
}

// The initialisers are positional, so their order has to follow the struct's members. The stats
// cell made here is the one every extracted frame will share.
ExtractionQueries ExtractionQueries::create(vesk_ecs::World& world) {
  return {CameraQuery::create(world),
          MeshDrawQuery::create(world),
          SkinnedDrawQuery::create(world),
          DirectionalLightQuery::create(world),
          PointLightQuery::create(world),
          SpotLightQuery::create(world),
          ParticleEffectQuery::create(world),
          std::make_shared<SceneStatsCell>()};
}

// Mode 0 turns the Z axis fully towards the eye; any other mode turns about the world's vertical
// only. Where no direction can be derived, the given rotation is returned unchanged.
vesk_math::Quat billboard_rotation(std::uint8_t mode, vesk_math::Vec3 translation, vesk_math::Quat rotation,
                                   vesk_math::Vec3 eye, vesk_math::Vec3 up) {
  using extract_detail::finite;
  using vesk_math::Vec3;
  constexpr float kTiny = 1e-12f;
  if (mode == 0) {
    const Vec3 d = eye - translation;
    // The limit applies to the squared length, so an eye within about 1e-6 units of the object
    // counts as being at the same place.
    if (!finite(d) || !(vesk_math::dot(d, d) > kTiny)) return rotation;
    const Vec3 z = vesk_math::normalize(d);
    const Vec3 u = finite(up) && vesk_math::dot(up, up) > kTiny ? vesk_math::normalize(up) : Vec3{0.0f, 1.0f, 0.0f};
    Vec3 x = vesk_math::cross(u, z);
    // When up runs along the view direction the cross product vanishes and there is no sideways
    // axis to build on.
    if (!(vesk_math::dot(x, x) > kTiny)) return rotation;
    x = vesk_math::normalize(x);
    // The Y axis is recomputed from the other two, since the camera's up need not be perpendicular
    // to the view direction.
    return vesk_math::quat_from_basis(x, vesk_math::cross(z, x), z);
  }
  // Dropping the height keeps the object upright. An eye at (3, 10, 0) and an object at the origin
  // give z = (1, 0, 0) and x = (0, 0, -1); an eye straight above leaves no direction, and the
  // rotation stays.
  const Vec3 d{eye.x - translation.x, 0.0f, eye.z - translation.z};
  if (!std::isfinite(d.x) || !std::isfinite(d.z) || !(vesk_math::dot(d, d) > kTiny)) return rotation;
  const Vec3 vertical{0.0f, 1.0f, 0.0f};
  const Vec3 z = vesk_math::normalize(d);
  // The vertical and z are perpendicular unit vectors here, so this cross product cannot vanish
  // and needs no check.
  const Vec3 x = vesk_math::normalize(vesk_math::cross(vertical, z));
  return vesk_math::quat_from_basis(x, vertical, z);
}

std::optional<SceneFrame> extract_scene_frame(ExtractionQueries& queries, vesk_ecs::World& world,
                                              const vesk_assets::AssetServer& assets) {
  using namespace extract_detail;
  // 1. The camera of greatest order, the later one on a tie.
  std::optional<std::pair<Camera3d, Mat4>> chosen;
  queries.cameras.query().for_each(world, [&](EntityId, const Camera3d& camera, const GlobalMatrix& global) {
    // Camera and matrix are copied, so the choice does not depend on the query's references after
    // the loop.
    if (!chosen || camera.order >= chosen->first.order) chosen.emplace(camera, global.matrix);
  });
  // A switched-off camera still takes part in the choice: if it has the greatest order there is no
  // frame, even when a camera of lower order could render. The stats are cleared, so counts from
  // an earlier frame do not linger.
  if (!chosen || std::holds_alternative<ProjectionOff>(chosen->first.projection)) {
    queries.stats->clear();
    return std::nullopt;
  }

  FrameBuilder builder(world, assets);
  FrameDrawList& draws = builder.frame().draws;
  // 2. The camera.
  const Camera3d& camera = chosen->first;
  draws.camera = frame_camera(camera, chosen->second);
  draws.camera_extra = camera.extra;
  draws.camera_flag = camera.flag;
  draws.default_view = 0;
  // 3. Ambient.
  const AmbientLevel* ambient = world.get_resource<AmbientLevel>();
  // Without the resource the level is 0.25. A negative or NaN level becomes 0.
  draws.ambient = ambient == nullptr ? 0.25f : std::max(0.0f, ambient->level);
  // 4 and 8. The first two directional lights light the scene; any of them may ask for shadows.
  draws.key_light = kDefaultKeyLight;
  // The default lights supply direction and colour, but at zero intensity, so a scene without
  // directional lights gets no light from them.
  draws.key_light.intensity = 0.0f;
  draws.fill_light = kDefaultFillLight;
  draws.fill_light.intensity = 0.0f;
  bool shadows = false;
  std::size_t directional = 0;
  queries.directional_lights.query().for_each(world, [&](EntityId, const DirectionalLight& light,
                                                         const GlobalMatrix& global) {
    // Key and fill follow the query's order, not brightness. A third light and later ones count
    // only for the shadow request.
    if (directional == 0) draws.key_light = directional_slot(light, global.matrix);
    if (directional == 1) draws.fill_light = directional_slot(light, global.matrix);
    ++directional;
    shadows = shadows || light.shadows;
  });
  // 5 to 7. Environment, sky (with its own copy of the keys) and fog.
  if (const FrameEnvironment* environment = world.get_resource<FrameEnvironment>()) draws.environment = *environment;
  if (const sky::FrameSky* sky = world.get_resource<sky::FrameSky>()) draws.sky = *sky;
  if (const sky::FogSettings* fog = world.get_resource<sky::FogSettings>()) draws.fog = *fog;
  // 9. Point lights, then spot lights.
  queries.point_lights.query().for_each(world, [&](EntityId, const PointLight& light, const GlobalMatrix& global) {
    draws.cluster_lights.push_back(point_record(light, global.matrix));
  });
  queries.spot_lights.query().for_each(world, [&](EntityId, const SpotLight& light, const GlobalMatrix& global) {
    draws.cluster_lights.push_back(spot_record(light, global.matrix));
  });
  // 10. Shadows: any light asks, unless the world's settings say otherwise.
  shadows = shadows || std::any_of(draws.cluster_lights.begin(), draws.cluster_lights.end(),
                                   [](const ClusterLight& light) { return light.shadows != 0; });
  draws.shadows.enabled = shadows ? 1 : 0;
  // The settings replace the whole block, including the enabled flag just derived from the lights.
  if (const shadow::ShadowSettings* settings = world.get_resource<shadow::ShadowSettings>()) draws.shadows = *settings;
  // 11 to 13.
  extract_meshes(queries, builder);
  // The passes share the builder, so materials and textures held for the static meshes are not
  // listed again here.
  extract_skinned_meshes(queries, builder);
  extract_particles(queries, builder);
  // 14.
  SceneFrame frame = std::move(builder).take();
  // The frame and the queries point to the same cell, so what is written through the frame can be
  // read through the queries.
  frame.stats = queries.stats;
  return frame;
}

}  // namespace vesk_render::scene
