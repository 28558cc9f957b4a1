/*
 * Builds a GltfAsset whose values are partly random and partly fixed, chosen to reach the corners
 * of the packed format. model() assembles the asset from private helpers, one for each larger
 * record, and they all draw from one random engine, so the order of calls decides the values.
 * References between records are mostly plausible, but numbers and image data are not meant to be
 * rendered.
 */
#pragma once
// A model from a fixed seed that holds every record and every variant, present-and-empty lists
// among them, for round trips through the packed body.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/assets/gltf/model/gltf_asset.h"

namespace vesk_packed_test {
namespace generated {

using namespace vesk_assets::gltf::model;

// A generator is stateful: a second model() call continues the random sequence and yields other
// values. To get the same model again, construct a new generator with the same seed.
class ModelGenerator {
 public:
  explicit ModelGenerator(std::uint32_t seed) : random_(seed) {}

  GltfAsset model() {
    GltfAsset asset;
    // The second scene lacks both a name and nodes, and it is the default, so the stored index is
    // a nonzero one.
    asset.scenes = {GltfAssetScene{"scene", {0, 2}}, GltfAssetScene{std::nullopt, {}}};
    asset.scene = 1;
    for (int i = 0; i < 4; ++i) asset.nodes.push_back(node(i));
    asset.meshes = {mesh(true), mesh(false)};
    asset.materials = {GltfMaterial{}, rich_material()};
    // One format without parameters and one ASTC format with a block size and channel type, so
    // both shapes are carried.
    asset.textures = {texture(vesk_assets::texture::TextureFormat{vesk_assets::texture::TextureFormat::Kind::Rgba8Unorm}),
                      texture(vesk_assets::texture::TextureFormat::astc(vesk_assets::texture::AstcBlock::B8x5,
                                                                         vesk_assets::texture::AstcChannel::Hdr))};
    asset.skins = {GltfSkin{"skin", {0, 1}, {matrix(), matrix()}, 0}, GltfSkin{}};
    asset.animations = {animation(), GltfAnimation{}};
    // The second camera leaves out its aspect ratio and far plane, the two perspective values that
    // may be absent.
    asset.cameras = {GltfCamera{"persp", PerspectiveProjection{f(), f(), f(), f()}},
                     GltfCamera{std::nullopt, PerspectiveProjection{f(), std::nullopt, f(), std::nullopt}},
                     GltfCamera{"ortho", OrthographicProjection{f(), f(), f(), f()}}};
    // The ranges cover absent, random and a present 0.0, which must not come back as absent.
    asset.lights = {GltfLight{"sun", DirectionalLight{}, {f(), f(), f(), 1}, f(), std::nullopt},
                    GltfLight{std::nullopt, PointLight{}, {1, 1, 1, 1}, f(), f()},
                    GltfLight{"spot", SpotLight{f(), f()}, {f(), f(), f(), f()}, f(), 0.0f}};
    asset.spring_colliders = {SpringCollider{0, SpringSphere{float3(), f(), true}},
                              SpringCollider{1, SpringCapsule{float3(), float3(), f(), false}},
                              SpringCollider{2, SpringPlane{float3(), float3()}}};
    asset.spring_chains = {SpringChain{"hair", {joint(1), joint(2)}, {0, 2}}, SpringChain{}};
    asset.extensions_used = {"KHR_materials_unlit", "EXT_unknown", ""};
    asset.ignored_extensions = {"EXT_unknown"};
    // Runs over the feature count, so a newly added feature is covered without a change here. The
    // material number alternates between 0 and 1.
    for (std::uint32_t code = 0; code < kMaterialFeatureCount; ++code) {
      asset.unsupported_features.push_back({code % 2, static_cast<MaterialFeature>(code)});
    }
    // IgnoredLegacySprings has no fields and tests a warning made of its index alone. The three
    // different numbers in TargetNamesMismatch would reveal swapped fields.
    asset.warnings = {GeneratedNormals{0, 1},      GeneratedTangents{1, 0}, ConvertedTopology{0, 0},
                      IgnoredAttribute{0, 1, "target _X"}, TextureWithoutSource{5}, SkippedChannel{0, 3},
                      TargetNamesMismatch{1, 2, 3}, IgnoredLegacySprings{}, SkippedSpring{1}};
    return asset;
  }

 private:
  // Finite values only: a NaN would compare unequal to itself and spoil a comparison after a round
  // trip.
  float f() { return std::uniform_real_distribution<float>(-1000.0f, 1000.0f)(random_); }
  // The upper bound is inclusive, giving 0 to 1048576, well past the two textures in the model.
  std::uint64_t index() { return std::uniform_int_distribution<std::uint64_t>(0, 1u << 20)(random_); }
  Float2 float2() { return {f(), f()}; }
  Float3 float3() { return {f(), f(), f()}; }
  Float4 float4() { return {f(), f(), f(), f()}; }
  Float16 matrix() {
    Float16 m{};
    for (float& value : m) value = f();
    return m;
  }
  template <class T, class Make>
  std::vector<T> many(std::size_t count, Make make) {
    std::vector<T> items;
    for (std::size_t i = 0; i < count; ++i) items.push_back(make());
    return items;
  }

  GltfNode node(int i) {
    GltfNode node;
    if (i != 3) node.name = "node " + std::to_string(i);
    // Mirrors the children {1, 3} given to node 0, which leaves nodes 0 and 2 as roots, the two
    // that the first scene lists.
    if (i == 1 || i == 3) node.parent = 0;
    if (i == 0) node.children = {1, 3};
    node.translation = {f(), f(), f()};
    node.rotation = {f(), f(), f(), f()};
    node.scale = {f(), f(), f()};
    if (i == 0) {
      node.mesh = 0;
      node.skin = 0;
      node.camera = 2;
      node.light = 1;
      node.weights = std::vector<float>{f(), f()};
    }
    // Present but empty, in contrast to nodes 1 and 3, which have no weights at all.
    if (i == 2) node.weights = std::vector<float>{};
    return node;
  }

  GltfPrimitive primitive(Topology topology, std::size_t vertices, bool full) {
    GltfPrimitive p;
    p.topology = topology;
    p.positions = many<Float3>(vertices, [this] { return float3(); });
    if (full) {
      p.name = "prim";
      p.normals = many<Float3>(vertices, [this] { return float3(); });
      p.tangents = many<Float4>(vertices, [this] { return float4(); });
      p.uv0 = many<Float2>(vertices, [this] { return float2(); });
      p.uv1 = many<Float2>(vertices, [this] { return float2(); });
      p.colors = many<Float4>(vertices, [this] { return float4(); });
      for (int set = 0; set < 2; ++set) {
        p.joints.push_back(many<std::array<std::uint16_t, 4>>(vertices, [this] {
          std::uniform_int_distribution<std::uint32_t> joint(0, 65535);
          // 300 is 0x012C, whose two bytes differ, so a swapped byte order would show; 65535 and 0
          // are the limits of the type.
          return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(joint(random_)), 300, 65535, 0};
        }));
        p.weights.push_back(many<Float4>(vertices, [this] { return float4(); }));
      }
      p.indices = many<std::uint32_t>(vertices * 3, [this, vertices] {
        return std::uniform_int_distribution<std::uint32_t>(0, static_cast<std::uint32_t>(vertices - 1))(random_);
      });
      // The largest u32 comes after the random indices, so six vertices give 18 indices in 0 to 5
      // plus this one, 19 in total.
      p.indices->push_back(0xFFFFFFFFu);
      p.material = 1;
      // Three targets mix the cases for each optional list: filled, present but empty, and absent.
      p.targets = {GltfMorphTarget{many<Float3>(vertices, [this] { return float3(); }), std::nullopt,
                                   many<Float3>(vertices, [this] { return float3(); })},
                   GltfMorphTarget{std::vector<Float3>{}, std::vector<Float3>{}, std::nullopt}, GltfMorphTarget{}};
    } else {
      // These lists exist but hold nothing, and joints and weights each get one set without
      // entries, so inner zero counts are written too.
      p.normals = std::vector<Float3>{};
      p.uv1 = std::vector<Float2>{};
      p.indices = std::vector<std::uint32_t>{};
      p.joints = {{}};
      p.weights = {{}};
    }
    return p;
  }

  GltfMesh mesh(bool full) {
    GltfMesh mesh;
    if (full) {
      // The name ends in bytes outside ASCII, which must survive unchanged.
      mesh.name = "mesh \xE2\x9C\x93";
      mesh.primitives = {primitive(Topology::Triangles, 6, true), primitive(Topology::Lines, 4, false),
                         primitive(Topology::Points, 0, false)};
      mesh.weights = {f(), f(), f()};
      mesh.target_names = {"smile", "", "blink"};
    }
    return mesh;
  }

  GltfTextureRef texture_ref(std::uint64_t texture) {
    return GltfTextureRef{texture,
                          GltfSampler{TextureFilter::Nearest, TextureFilter::Linear, TextureFilter::Nearest,
                                      TextureWrap::ClampToEdge, TextureWrap::MirroredRepeat},
                          1, GltfUvTransform{float2(), f(), float2()}};
  }

  GltfMaterial rich_material() {
    GltfMaterial m;
    m.name = "rich";
    m.base_color = float4();
    m.base_color_texture = texture_ref(0);
    m.metallic = f();
    m.roughness = f();
    // Sets the texture number alone and leaves the rest at its defaults, unlike texture_ref, which
    // fills every part including the transform.
    m.metallic_roughness_texture = GltfTextureRef{.texture = 1};
    m.normal_texture = texture_ref(1);
    m.normal_scale = f();
    m.occlusion_texture = texture_ref(0);
    m.occlusion_strength = f();
    m.emissive = float4();
    m.emissive_texture = texture_ref(index());
    m.emissive_strength = f();
    m.alpha_mode = AlphaMask{f()};
    m.double_sided = true;
    m.unlit = true;
    m.clearcoat = GltfClearcoat{f(), texture_ref(0), f(), std::nullopt, texture_ref(1)};
    m.transmission = GltfTransmission{f(), std::nullopt};
    m.ior = f();
    m.specular = GltfSpecular{f(), texture_ref(0), float4(), texture_ref(1)};
    m.sheen = GltfSheen{float4(), std::nullopt, f(), texture_ref(0)};
    m.volume = GltfVolume{f(), texture_ref(1), f(), float4()};
    m.lightmap = GltfLightmap{texture_ref(0), f()};
    return m;
  }

  SharedTexture texture(vesk_assets::texture::TextureFormat format) {
    vesk_assets::texture::Texture texture;
    texture.format = format;
    texture.dimension = vesk_assets::texture::TextureDimension::Cube;
    texture.width = 16;
    texture.height = 300;
    texture.depth_or_layers = 6;
    // The first level has 64 bytes whatever the format and size, and the second is empty. Each
    // byte is the low eight bits of a draw, since the standard's integer distribution doesn't
    // accept uint8_t.
    texture.levels = {many<std::uint8_t>(64, [this] { return static_cast<std::uint8_t>(random_()); }), {}};
    return std::make_shared<const vesk_assets::texture::Texture>(std::move(texture));
  }

  GltfAnimation animation() {
    GltfAnimation animation;
    animation.name = "walk";
    // Key counts follow the interpolation: the cubic spline has one time but three values, as glTF
    // stores a tangent on either side of each value. The linear weights have three times of width
    // 2, hence six floats, and the last channel is empty with width 0.
    animation.channels = {
        AnimationChannel{0, ChannelPath::Translation, Interpolation::Step, {0, 1}, Vec3Keys{{float3(), float3()}}},
        AnimationChannel{1, ChannelPath::Rotation, Interpolation::Linear, {0.5f}, QuatKeys{{float4()}}},
        AnimationChannel{2, ChannelPath::Scale, Interpolation::CubicSpline, {0}, Vec3Keys{{float3(), float3(), float3()}}},
        AnimationChannel{0, ChannelPath::Weights, Interpolation::Linear, {0, 1, 2},
                         WeightKeys{2, many<float>(6, [this] { return f(); })}},
        AnimationChannel{3, ChannelPath::Weights, Interpolation::Step, {}, WeightKeys{0, {}}},
    };
    animation.duration = 2;
    return animation;
  }

  SpringJoint joint(std::uint64_t node) { return SpringJoint{node, f(), f(), f(), float3(), f()}; }

  // Shared by all the helpers, so one extra draw anywhere shifts the values drawn after it.
  std::mt19937 random_;
};

}  // namespace generated

using generated::ModelGenerator;

}  // namespace vesk_packed_test
