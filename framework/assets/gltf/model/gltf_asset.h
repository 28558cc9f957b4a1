#pragma once
// The imported model: what the glTF import gives and what scenes, animation and secondary motion
// read. Every cross-reference is a position in one of the asset's own lists; the asset owns every
// list and shares its textures with whoever else holds them. The declaration order of every
// record is its stored order in the packed body and in packed model files, so reordering a field
// changes the format.
//
// The same records under the names the asset system's packed-body tables use:
//
//   packed-body name            record here
//   ModelScene                  GltfAssetScene
//   ModelNode                   GltfNode (transform = translation, rotation, scale)
//   ModelMesh                   GltfMesh
//   ModelPrimitive (mode)       GltfPrimitive (topology)
//   PrimitiveMode               Topology
//   MorphTarget                 GltfMorphTarget
//   ModelSkin                   GltfSkin
//   ModelMaterial               GltfMaterial (base_color_factor = base_color, metallic_factor =
//                               metallic, roughness_factor = roughness, emissive_factor = emissive)
//   clearcoat/transmission/...  GltfClearcoat, GltfTransmission, GltfSpecular, GltfSheen,
//                               GltfVolume, GltfLightmap (roughness_factor = roughness,
//                               color_factor = color, thickness_factor = thickness)
//   TextureRef                  GltfTextureRef (filters and wraps grouped in its sampler)
//   ModelAnimation              GltfAnimation
//   ChannelValues (count)       AnimationChannelOutputs (WeightKeys::width)
//   ModelCamera                 GltfCamera, projection GltfProjection
//   colliders, springs          spring_colliders, spring_chains
//   ColliderShape               SpringShape
//   unsupported_extensions      ignored_extensions
//   unsupported_material_features  unsupported_features
//   MaterialFeature SecondaryUv MaterialFeature::SecondUv
//   import_notes, ImportNote    warnings, GltfWarning:
//     0 NormalsGenerated          GeneratedNormals
//     1 TangentsGenerated         GeneratedTangents
//     2 TopologyConverted         ConvertedTopology
//     3 MorphAttributeIgnored     IgnoredAttribute
//     4 TextureWithoutSource      TextureWithoutSource
//     5 ChannelSkipped            SkippedChannel
//     6 MorphWeightCountMismatch  TargetNamesMismatch
//     7 Vrm0SpringsPresent        IgnoredLegacySprings
//     8 SpringTooShort            SkippedSpring
//
// Two of the warnings mean more here than their packed-body names say; the layout is the same.
// IgnoredAttribute (3) records any attribute key the import did not read, a morph-target entry
// named "target <key>", not only morph-target attributes; TargetNamesMismatch (6) records that
// the morph target names were dropped (mesh, number of names, number of targets), not the
// default weights.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/assets/texture/texture.h"
#include "framework/math/colour.h"
#include "framework/math/vector.h"

namespace vesk_assets::gltf::model {

using Float2 = std::array<float, 2>;
using Float3 = std::array<float, 3>;
using Float4 = std::array<float, 4>;
using Float16 = std::array<float, 16>;

struct GltfAssetScene {
  std::optional<std::string> name{};
  std::vector<std::uint64_t> nodes{};  // root nodes
  friend bool operator==(const GltfAssetScene&, const GltfAssetScene&) = default;
};

struct GltfNode {
  std::optional<std::string> name{};
  std::optional<std::uint64_t> parent{};
  std::vector<std::uint64_t> children{};
  vesk_math::Vec3 translation{};
  vesk_math::Quat rotation{};
  vesk_math::Vec3 scale{1.0f, 1.0f, 1.0f};
  std::optional<std::uint64_t> mesh{};
  std::optional<std::uint64_t> skin{};
  std::optional<std::uint64_t> camera{};
  std::optional<std::uint64_t> light{};
  std::optional<std::vector<float>> weights{};
  friend bool operator==(const GltfNode&, const GltfNode&) = default;
};

enum class Topology : std::uint8_t { Points, Lines, Triangles };

// Per-vertex deltas, one entry per vertex of the primitive.
struct GltfMorphTarget {
  std::optional<std::vector<Float3>> positions{};
  std::optional<std::vector<Float3>> normals{};
  std::optional<std::vector<Float3>> tangents{};
  friend bool operator==(const GltfMorphTarget&, const GltfMorphTarget&) = default;
};

// Every per-vertex list has one entry per position; joint set k pairs with weight set k.
struct GltfPrimitive {
  std::optional<std::string> name{};
  Topology topology = Topology::Triangles;
  std::vector<Float3> positions{};
  std::optional<std::vector<Float3>> normals{};
  std::optional<std::vector<Float4>> tangents{};  // direction, then handedness w
  std::optional<std::vector<Float2>> uv0{};
  std::optional<std::vector<Float2>> uv1{};
  std::optional<std::vector<Float4>> colors{};
  std::vector<std::vector<std::array<std::uint16_t, 4>>> joints{};
  std::vector<std::vector<Float4>> weights{};
  std::optional<std::vector<std::uint32_t>> indices{};
  std::optional<std::uint64_t> material{};
  std::vector<GltfMorphTarget> targets{};
  friend bool operator==(const GltfPrimitive&, const GltfPrimitive&) = default;
};

struct GltfMesh {
  std::optional<std::string> name{};
  std::vector<GltfPrimitive> primitives{};
  std::vector<float> weights{};  // default morph weights
  std::vector<std::string> target_names{};
  friend bool operator==(const GltfMesh&, const GltfMesh&) = default;
};

struct GltfSkin {
  std::optional<std::string> name{};
  std::vector<std::uint64_t> joints{};
  std::vector<Float16> inverse_bind_matrices{};  // column by column, one per joint
  std::optional<std::uint64_t> skeleton{};
  friend bool operator==(const GltfSkin&, const GltfSkin&) = default;
};

enum class TextureFilter : std::uint8_t { Nearest, Linear };
enum class TextureWrap : std::uint8_t { ClampToEdge, MirroredRepeat, Repeat };

struct GltfSampler {
  std::optional<TextureFilter> mag_filter{};
  std::optional<TextureFilter> min_filter{};
  std::optional<TextureFilter> mipmap_filter{};
  TextureWrap wrap_s = TextureWrap::Repeat;
  TextureWrap wrap_t = TextureWrap::Repeat;
  friend bool operator==(const GltfSampler&, const GltfSampler&) = default;
};

struct GltfUvTransform {
  Float2 offset{0.0f, 0.0f};
  float rotation = 0.0f;  // radians
  Float2 scale{1.0f, 1.0f};
  friend bool operator==(const GltfUvTransform&, const GltfUvTransform&) = default;
};

// A material's texture slot. `texture` is not compared with the asset's texture count by the
// packed reader or writer; that is the consumer's concern.
struct GltfTextureRef {
  std::uint64_t texture = 0;
  GltfSampler sampler{};
  std::uint32_t tex_coord = 0;  // 0 = uv0, 1 = uv1
  std::optional<GltfUvTransform> transform{};
  friend bool operator==(const GltfTextureRef&, const GltfTextureRef&) = default;
};

struct AlphaOpaque {
  friend bool operator==(const AlphaOpaque&, const AlphaOpaque&) = default;
};
struct AlphaMask {
  float cutoff = 0.5f;
  friend bool operator==(const AlphaMask&, const AlphaMask&) = default;
};
struct AlphaBlend {
  friend bool operator==(const AlphaBlend&, const AlphaBlend&) = default;
};
using AlphaMode = std::variant<AlphaOpaque, AlphaMask, AlphaBlend>;

struct GltfClearcoat {
  float factor = 0.0f;
  std::optional<GltfTextureRef> texture{};
  float roughness = 0.0f;
  std::optional<GltfTextureRef> roughness_texture{};
  std::optional<GltfTextureRef> normal_texture{};
  friend bool operator==(const GltfClearcoat&, const GltfClearcoat&) = default;
};

struct GltfTransmission {
  float factor = 0.0f;
  std::optional<GltfTextureRef> texture{};
  friend bool operator==(const GltfTransmission&, const GltfTransmission&) = default;
};

struct GltfSpecular {
  float factor = 1.0f;
  std::optional<GltfTextureRef> texture{};
  Float4 color{1.0f, 1.0f, 1.0f, 1.0f};
  std::optional<GltfTextureRef> color_texture{};
  friend bool operator==(const GltfSpecular&, const GltfSpecular&) = default;
};

struct GltfSheen {
  Float4 color{0.0f, 0.0f, 0.0f, 1.0f};
  std::optional<GltfTextureRef> color_texture{};
  float roughness = 0.0f;
  std::optional<GltfTextureRef> roughness_texture{};
  friend bool operator==(const GltfSheen&, const GltfSheen&) = default;
};

struct GltfVolume {
  float thickness = 0.0f;
  std::optional<GltfTextureRef> thickness_texture{};
  std::optional<float> attenuation_distance{};
  Float4 attenuation_color{1.0f, 1.0f, 1.0f, 1.0f};
  friend bool operator==(const GltfVolume&, const GltfVolume&) = default;
};

struct GltfLightmap {
  GltfTextureRef texture{};  // never absent inside the record
  float intensity = 1.0f;
  friend bool operator==(const GltfLightmap&, const GltfLightmap&) = default;
};

// Defaults are glTF's for a material that gives nothing. No value is clamped.
struct GltfMaterial {
  std::optional<std::string> name{};
  Float4 base_color{1.0f, 1.0f, 1.0f, 1.0f};
  std::optional<GltfTextureRef> base_color_texture{};
  float metallic = 1.0f;
  float roughness = 1.0f;
  std::optional<GltfTextureRef> metallic_roughness_texture{};
  std::optional<GltfTextureRef> normal_texture{};
  float normal_scale = 1.0f;
  std::optional<GltfTextureRef> occlusion_texture{};
  float occlusion_strength = 1.0f;
  Float4 emissive{0.0f, 0.0f, 0.0f, 1.0f};
  std::optional<GltfTextureRef> emissive_texture{};
  float emissive_strength = 1.0f;
  AlphaMode alpha_mode = AlphaOpaque{};
  bool double_sided = false;
  bool unlit = false;
  std::optional<GltfClearcoat> clearcoat{};
  std::optional<GltfTransmission> transmission{};
  float ior = 1.5f;
  std::optional<GltfSpecular> specular{};
  std::optional<GltfSheen> sheen{};
  std::optional<GltfVolume> volume{};
  std::optional<GltfLightmap> lightmap{};
  friend bool operator==(const GltfMaterial&, const GltfMaterial&) = default;
};

enum class ChannelPath : std::uint8_t { Translation, Rotation, Scale, Weights };
enum class Interpolation : std::uint8_t { Step, Linear, CubicSpline };

// Key values: one element per key, three (in-tangent, value, out-tangent) for CubicSpline.
struct Vec3Keys {
  std::vector<Float3> values{};
  friend bool operator==(const Vec3Keys&, const Vec3Keys&) = default;
};
struct QuatKeys {
  std::vector<Float4> values{};  // x, y, z, w
  friend bool operator==(const QuatKeys&, const QuatKeys&) = default;
};
struct WeightKeys {
  std::uint64_t width = 0;     // weights per element, one per morph target
  std::vector<float> values{};   // element after element
  friend bool operator==(const WeightKeys&, const WeightKeys&) = default;
};
using AnimationChannelOutputs = std::variant<Vec3Keys, QuatKeys, WeightKeys>;

struct AnimationChannel {
  std::uint64_t node = 0;
  ChannelPath path = ChannelPath::Translation;
  Interpolation interpolation = Interpolation::Linear;
  std::vector<float> times{};  // seconds
  AnimationChannelOutputs output{};
  friend bool operator==(const AnimationChannel&, const AnimationChannel&) = default;
};

struct GltfAnimation {
  std::optional<std::string> name{};
  std::vector<AnimationChannel> channels{};
  float duration = 0.0f;  // seconds
  friend bool operator==(const GltfAnimation&, const GltfAnimation&) = default;
};

struct PerspectiveProjection {
  float yfov = 0.0f;
  std::optional<float> aspect_ratio{};
  float znear = 0.0f;
  std::optional<float> zfar{};
  friend bool operator==(const PerspectiveProjection&, const PerspectiveProjection&) = default;
};
struct OrthographicProjection {
  float xmag = 0.0f;
  float ymag = 0.0f;
  float znear = 0.0f;
  float zfar = 0.0f;
  friend bool operator==(const OrthographicProjection&, const OrthographicProjection&) = default;
};
using GltfProjection = std::variant<PerspectiveProjection, OrthographicProjection>;

struct GltfCamera {
  std::optional<std::string> name{};
  GltfProjection projection{};
  friend bool operator==(const GltfCamera&, const GltfCamera&) = default;
};

struct DirectionalLight {
  friend bool operator==(const DirectionalLight&, const DirectionalLight&) = default;
};
struct PointLight {
  friend bool operator==(const PointLight&, const PointLight&) = default;
};
struct SpotLight {
  float inner_cone_angle = 0.0f;  // radians
  float outer_cone_angle = 0.7853982f;
  friend bool operator==(const SpotLight&, const SpotLight&) = default;
};
using LightKind = std::variant<DirectionalLight, PointLight, SpotLight>;

struct GltfLight {
  std::optional<std::string> name{};
  LightKind kind{};
  vesk_math::LinearRgba color{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 1.0f;
  std::optional<float> range{};
  friend bool operator==(const GltfLight&, const GltfLight&) = default;
};

struct SpringSphere {
  Float3 offset{};
  float radius = 0.0f;
  bool inside = false;
  friend bool operator==(const SpringSphere&, const SpringSphere&) = default;
};
struct SpringCapsule {
  Float3 offset{};
  Float3 tail{};
  float radius = 0.0f;
  bool inside = false;
  friend bool operator==(const SpringCapsule&, const SpringCapsule&) = default;
};
struct SpringPlane {
  Float3 offset{};
  Float3 normal{0.0f, 0.0f, 1.0f};
  friend bool operator==(const SpringPlane&, const SpringPlane&) = default;
};
using SpringShape = std::variant<SpringSphere, SpringCapsule, SpringPlane>;

struct SpringCollider {
  std::uint64_t node = 0;
  SpringShape shape{};
  friend bool operator==(const SpringCollider&, const SpringCollider&) = default;
};

struct SpringJoint {
  std::uint64_t node = 0;
  float hit_radius = 0.0f;
  float stiffness = 0.0f;
  float gravity_power = 0.0f;
  Float3 gravity_dir{0.0f, -1.0f, 0.0f};
  float drag_force = 0.0f;
  friend bool operator==(const SpringJoint&, const SpringJoint&) = default;
};

struct SpringChain {
  std::optional<std::string> name{};
  std::vector<SpringJoint> joints{};     // root first
  std::vector<std::uint64_t> colliders{};  // positions in spring_colliders
  friend bool operator==(const SpringChain&, const SpringChain&) = default;
};

// Codes of what a material needs from the renderer, in the order material_features lists them.
enum class MaterialFeature : std::uint8_t {
  Emissive, Occlusion, AlphaMask, AlphaBlend, DoubleSided, Unlit, TextureTransform, SecondUv,
  Clearcoat, Transmission, Ior, Specular, Sheen, Volume, Lightmap,
};
inline constexpr std::uint32_t kMaterialFeatureCount = 15;

struct UnsupportedFeature {
  std::uint64_t material = 0;
  MaterialFeature feature = MaterialFeature::Emissive;
  friend bool operator==(const UnsupportedFeature&, const UnsupportedFeature&) = default;
};

// What the import changed, generated or left out; data only, no texts.
struct GeneratedNormals {
  std::uint64_t mesh = 0, primitive = 0;
  friend bool operator==(const GeneratedNormals&, const GeneratedNormals&) = default;
};
struct GeneratedTangents {
  std::uint64_t mesh = 0, primitive = 0;
  friend bool operator==(const GeneratedTangents&, const GeneratedTangents&) = default;
};
struct ConvertedTopology {
  std::uint64_t mesh = 0, primitive = 0;
  friend bool operator==(const ConvertedTopology&, const ConvertedTopology&) = default;
};
struct IgnoredAttribute {
  std::uint64_t mesh = 0, primitive = 0;
  std::string name{};
  friend bool operator==(const IgnoredAttribute&, const IgnoredAttribute&) = default;
};
struct TextureWithoutSource {
  std::uint64_t texture = 0;
  friend bool operator==(const TextureWithoutSource&, const TextureWithoutSource&) = default;
};
struct SkippedChannel {
  std::uint64_t animation = 0, channel = 0;
  friend bool operator==(const SkippedChannel&, const SkippedChannel&) = default;
};
struct TargetNamesMismatch {
  std::uint64_t mesh = 0, names = 0, targets = 0;
  friend bool operator==(const TargetNamesMismatch&, const TargetNamesMismatch&) = default;
};
struct IgnoredLegacySprings {
  friend bool operator==(const IgnoredLegacySprings&, const IgnoredLegacySprings&) = default;
};
struct SkippedSpring {
  std::uint64_t spring = 0;
  friend bool operator==(const SkippedSpring&, const SkippedSpring&) = default;
};
using GltfWarning = std::variant<GeneratedNormals, GeneratedTangents, ConvertedTopology, IgnoredAttribute,
                                 TextureWithoutSource, SkippedChannel, TargetNamesMismatch, IgnoredLegacySprings,
                                 SkippedSpring>;

using SharedTexture = std::shared_ptr<const vesk_assets::texture::Texture>;

struct GltfAsset {
  std::vector<GltfAssetScene> scenes{};
  std::optional<std::uint64_t> scene{};
  std::vector<GltfNode> nodes{};
  std::vector<GltfMesh> meshes{};
  std::vector<GltfMaterial> materials{};
  std::vector<SharedTexture> textures{};
  std::vector<GltfSkin> skins{};
  std::vector<GltfAnimation> animations{};
  std::vector<GltfCamera> cameras{};
  std::vector<GltfLight> lights{};
  std::vector<SpringCollider> spring_colliders{};
  std::vector<SpringChain> spring_chains{};
  std::vector<std::string> extensions_used{};
  std::vector<std::string> ignored_extensions{};
  std::vector<UnsupportedFeature> unsupported_features{};
  std::vector<GltfWarning> warnings{};

  // Textures compare by what they hold, not by which shared object holds it: a model read back
  // from its packed body equals the one that was written.
  friend bool operator==(const GltfAsset& a, const GltfAsset& b);
};

// Format, dimension, sizes and every level byte for byte.
bool same_texture(const vesk_assets::texture::Texture& a, const vesk_assets::texture::Texture& b);

}  // namespace vesk_assets::gltf::model
