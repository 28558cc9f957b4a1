/*
 * Holds the body format to hand-written bytes: write_gltf_body must produce them exactly, and
 * read_gltf_body must turn them back into an equal asset. The record helpers spell out an
 * otherwise default mesh, primitive or material, and body_with_one places one such record in a
 * body. A second table feeds malformed bodies to the reader and expects a particular error for
 * each. Because the bytes do not come from the writer, a changed tag, field order or enum value
 * fails here even when writer and reader still agree with each other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/assets/gltf/model/gltf_body.h"
#include "framework/assets/gltf/model/tests/body_bytes.h"

namespace {
namespace gltf_body_layout_test_cases {

using namespace vesk_assets::gltf::model;
using vesk_assets::packed::PackedDecodeError;
using vesk_packed_test::body_with_one;
using vesk_packed_test::Bytes;
using vesk_packed_test::f32_bytes;
using vesk_packed_test::join;

Bytes layout_body_of(const GltfAsset& asset) {
  Bytes out;
  write_gltf_body(asset, out);
  return out;
}

// A mesh holding one primitive, as the body stores it.
Bytes body_mesh_record(const Bytes& primitive) { return join({{0, 1}, primitive, {0, 0}}); }

// An unnamed triangle primitive without any list, with the given joints, indices and topology.
Bytes body_primitive_record(std::uint8_t topology, const Bytes& joints, const Bytes& indices) {
  // `joints` and `indices` bring their own count or tag: {0} is no joint sets for the one and no
  // index list for the other. The fixed zeros are absent options or empty lists.
  return join({{0, topology, 0, 0, 0, 0, 0, 0}, joints, {0}, indices, {0, 0}});
}

// In order: texture 3, three absent filters, both wrap modes at their default 2, coordinate set 0
// and no transform. The presence tag 1 is not part of it; the row that uses it joins the tag in
// front.
const Bytes kBodyTextureRefThree = {3, 0, 0, 0, 2, 2, 0, 0};

// The default material with `alpha` in place of its alpha mode and `base_texture` after its
// base colour.
Bytes body_material_record(const Bytes& base_texture, const Bytes& alpha) {
  // Both arguments include their leading tag, so {0} stands for no texture in the one and for the
  // default mode in the other. The first zero after `alpha` is the double-sided flag, and 1.5 is
  // the default `ior`.
  return join({{0}, f32_bytes({1, 1, 1, 1}), base_texture, f32_bytes({1, 1}), {0, 0}, f32_bytes({1}), {0},
               f32_bytes({1}), f32_bytes({0, 0, 0, 1}), {0}, f32_bytes({1}), alpha, {0, 0}, {0, 0},
               f32_bytes({1.5f}), {0, 0, 0, 0}});
}

// `expected` is the complete body rather than the one record of interest, so a stray byte in any
// other section fails the comparison too.
struct BodyLayoutCase {
  const char* name;
  std::function<GltfAsset()> build;
  Bytes expected;
};

// `edit` has to run before the primitive is copied into the mesh, or its changes would not reach
// the asset. Fields it leaves alone keep their defaults, which is where the topology byte 2 in the
// expected rows comes from.
GltfAsset model_with_primitive(const std::function<void(GltfPrimitive&)>& edit) {
  GltfAsset asset;
  GltfPrimitive primitive;
  edit(primitive);
  asset.meshes.push_back(GltfMesh{.primitives = {primitive}});
  return asset;
}

TEST(GltfBodyLayout, WritesEachRecordInDeclarationOrder) {
  // How to read the expected bytes: an option is the tag 0, or 1 and then its value; a list or
  // string is its count and then its elements; indices and counts are varints with seven bits per
  // byte, lowest group first, the high bit set on all but the last byte. So 300 is 0xAC 0x02: 0x2C
  // + 2 * 128 = 44 + 256.
  const BodyLayoutCase cases[] = {
      {"empty model: sixteen zero bytes", [] { return GltfAsset{}; }, Bytes(16, 0)},
      {"identity node",
       [] {
         GltfAsset asset;
         // The ten floats are translation 0, rotation (0, 0, 0, 1) and scale 1. The zeros before
         // them are no name, parent or children, those after them no mesh, skin, camera, light or
         // weights.
         asset.nodes.emplace_back();
         return asset;
       },
       body_with_one(3, join({{0, 0, 0}, f32_bytes({0, 0, 0, 0, 0, 0, 1, 1, 1, 1}), {0, 0, 0, 0, 0}}))},
      {"node with its fields",
       [] {
         GltfAsset asset;
         GltfNode node;
         node.name = "n";
         node.parent = 300;
         node.children = {1, 2};
         node.light = 4;
         // An empty list that is present takes two bytes, tag 1 and count 0, where an absent one
         // is the single byte 0. The two must stay distinct for the read-back comparison to hold.
         node.weights = std::vector<float>{};
         asset.nodes.push_back(node);
         return asset;
       },
       body_with_one(3, join({{1, 1, 'n', 1, 0xAC, 0x02, 2, 1, 2}, f32_bytes({0, 0, 0, 0, 0, 0, 1, 1, 1, 1}),
                              {0, 0, 0, 1, 4, 1, 0}}))},
      {"primitive without indices", [] { return model_with_primitive([](GltfPrimitive&) {}); },
       body_with_one(4, body_mesh_record(body_primitive_record(2, {0}, {0})))},
      {"primitive with empty indices",
       [] { return model_with_primitive([](GltfPrimitive& p) { p.indices = std::vector<std::uint32_t>{}; }); },
       body_with_one(4, body_mesh_record(body_primitive_record(2, {0}, {1, 0})))},
      {"indices as varints",
       [] {
         return model_with_primitive([](GltfPrimitive& p) {
           p.topology = Topology::Lines;
           // The largest index needs five bytes: four groups of seven bits cover 28, and the last
           // byte 0x0F holds the remaining four.
           p.indices = std::vector<std::uint32_t>{1, 300, 0xFFFFFFFFu};
         });
       },
       body_with_one(4, body_mesh_record(body_primitive_record(1, {0}, {1, 3, 1, 0xAC, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F})))},
      {"joints 300 and 65535",
       [] {
         return model_with_primitive([](GltfPrimitive& p) {
           p.topology = Topology::Points;
           // One set with one vertex, then its four joints: 300 in two bytes, 65535 in three (127
           // + 127 * 128 + 3 * 16384), and 0 and 127 in one each, 127 being the largest value that
           // fits a single byte.
           p.joints = {{{300, 65535, 0, 127}}};
         });
       },
       body_with_one(4, body_mesh_record(body_primitive_record(0, {1, 1, 0xAC, 0x02, 0xFF, 0xFF, 0x03, 0, 127}, {0})))},
      {"default material",
       [] {
         GltfAsset asset;
         asset.materials.emplace_back();
         return asset;
       },
       body_with_one(5, body_material_record({0}, {0}))},
      {"mask with cutoff 0.5",
       [] {
         GltfAsset asset;
         // The cutoff follows tag 1 as a little-endian float: 0.5 is 0x3F000000, so 0x3F comes
         // last. Blend has tag 2 and no value.
         asset.materials.push_back(GltfMaterial{.alpha_mode = AlphaMask{0.5f}});
         return asset;
       },
       body_with_one(5, body_material_record({0}, {1, 0x00, 0x00, 0x00, 0x3F}))},
      {"blend",
       [] {
         GltfAsset asset;
         asset.materials.push_back(GltfMaterial{.alpha_mode = AlphaBlend{}});
         return asset;
       },
       body_with_one(5, body_material_record({0}, {2}))},
      {"texture reference 3",
       [] {
         GltfAsset asset;
         asset.materials.push_back(GltfMaterial{.base_color_texture = GltfTextureRef{.texture = 3}});
         return asset;
       },
       body_with_one(5, body_material_record(join({{1}, kBodyTextureRefThree}), {0}))},
      {"texture reference with sampler and transform",
       [] {
         GltfAsset asset;
         // After the presence tag come texture 1, Linear as 1 1, Nearest as 1 0, the absent third
         // filter as 0, the wraps 0 and 1, coordinate set 1 and the transform's tag with its five
         // floats. The two filters and the two wraps differ, so swapping either pair would show.
         GltfTextureRef ref{.texture = 1,
                            .sampler = {TextureFilter::Linear, TextureFilter::Nearest, std::nullopt,
                                        TextureWrap::ClampToEdge, TextureWrap::MirroredRepeat},
                            .tex_coord = 1,
                            .transform = GltfUvTransform{{0.5f, 0}, 1.0f, {2, 2}}};
         asset.materials.push_back(GltfMaterial{.base_color_texture = ref});
         return asset;
       },
       body_with_one(5, body_material_record(join({{1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1}, f32_bytes({0.5f, 0, 1, 2, 2})}),
                                        {0}))},
      {"weights channel of 2 per key and 3 keys",
       [] {
         GltfAsset asset;
         // Weights output has kind 2 and states the weights per key before its value count, hence
         // {2, 2, 6}: two weights for each of three keys make six values. The duration closes the
         // record, after all channels.
         AnimationChannel channel{.node = 0,
                                  .path = ChannelPath::Weights,
                                  .interpolation = Interpolation::Linear,
                                  .times = {0, 1, 2},
                                  .output = WeightKeys{2, {1, 2, 3, 4, 5, 6}}};
         asset.animations.push_back(GltfAnimation{.channels = {channel}, .duration = 2});
         return asset;
       },
       body_with_one(8, join({{0, 1, 0, 3, 1, 3}, f32_bytes({0, 1, 2}), {2, 2, 6}, f32_bytes({1, 2, 3, 4, 5, 6}),
                              f32_bytes({2})}))},
      {"cubic spline vec3 channel",
       [] {
         GltfAsset asset;
         // A glTF cubic spline stores three values per key, in-tangent, value and out-tangent, so
         // one time goes with three vectors. The count byte 3 counts vectors, and nine floats
         // follow it.
         AnimationChannel channel{.node = 1,
                                  .path = ChannelPath::Scale,
                                  .interpolation = Interpolation::CubicSpline,
                                  .times = {0},
                                  .output = Vec3Keys{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}};
         asset.animations.push_back(GltfAnimation{.name = "a", .channels = {channel}});
         return asset;
       },
       body_with_one(8, join({{1, 1, 'a', 1, 1, 2, 2, 1}, f32_bytes({0}), {0, 3},
                              f32_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}), f32_bytes({0})}))},
      {"perspective camera without aspect and far plane",
       [] {
         GltfAsset asset;
         // The absent aspect is a 0 between the field of view and the near plane; the absent far
         // plane is the 0 that ends the record.
         asset.cameras.push_back(GltfCamera{.projection = PerspectiveProjection{.yfov = 0.5f, .znear = 0.25f}});
         return asset;
       },
       body_with_one(9, join({{0, 0}, f32_bytes({0.5f}), {0}, f32_bytes({0.25f}), {0}}))},
      {"orthographic camera",
       [] {
         GltfAsset asset;
         asset.cameras.push_back(GltfCamera{.projection = OrthographicProjection{1, 2, 3, 4}});
         return asset;
       },
       body_with_one(9, join({{0, 1}, f32_bytes({1, 2, 3, 4})}))},
      {"spot light: cone angles before its colour",
       [] {
         GltfAsset asset;
         // The fields of the kind come directly after the kind byte, ahead of colour, intensity
         // and the tagged range. A point light has none, so its colour follows the kind at once.
         asset.lights.push_back(GltfLight{.kind = SpotLight{0.25f, 0.5f},
                                          .color = {1, 0.5f, 0, 1},
                                          .intensity = 2,
                                          .range = 10.0f});
         return asset;
       },
       body_with_one(10, join({{0, 2}, f32_bytes({0.25f, 0.5f}), f32_bytes({1, 0.5f, 0, 1}), f32_bytes({2}), {1},
                               f32_bytes({10})}))},
      {"point light: kind is the byte 1",
       [] {
         GltfAsset asset;
         asset.lights.push_back(GltfLight{.kind = PointLight{}});
         return asset;
       },
       body_with_one(10, join({{0, 1}, f32_bytes({1, 1, 1, 1}), f32_bytes({1}), {0}}))},
      {"capsule collider",
       [] {
         GltfAsset asset;
         // Node 2 and shape 1 come first, then the two points and the radius as seven floats, then
         // the flag as one byte.
         asset.spring_colliders.push_back(SpringCollider{2, SpringCapsule{{1, 2, 3}, {4, 5, 6}, 0.5f, true}});
         return asset;
       },
       body_with_one(11, join({{2, 1}, f32_bytes({1, 2, 3, 4, 5, 6, 0.5f}), {1}}))},
      {"spring chain",
       [] {
         GltfAsset asset;
         // The joint's node 3 stands before its seven floats, and the collider list follows once
         // all joints are written.
         asset.spring_chains.push_back(SpringChain{.joints = {SpringJoint{3, 0.1f, 0.2f, 0.3f, {0, -1, 0}, 0.4f}},
                                                   .colliders = {0, 1}});
         return asset;
       },
       body_with_one(12, join({{0, 1, 3}, f32_bytes({0.1f, 0.2f, 0.3f, 0, -1, 0, 0.4f}), {2, 0, 1}}))},
      {"extension names",
       [] {
         GltfAsset asset;
         asset.extensions_used = {"KHR_x"};
         return asset;
       },
       body_with_one(13, {5, 'K', 'H', 'R', '_', 'x'})},
      {"unsupported feature",
       [] {
         GltfAsset asset;
         // 300 takes two varint bytes, and the feature is stored as its code, 14 for Lightmap.
         asset.unsupported_features.push_back({300, MaterialFeature::Lightmap});
         return asset;
       },
       body_with_one(15, {0xAC, 0x02, 14})},
      {"warning 7 is the byte 7",
       [] {
         GltfAsset asset;
         asset.warnings.push_back(IgnoredLegacySprings{});
         return asset;
       },
       body_with_one(16, {7})},
      {"warning 3 with its text",
       [] {
         GltfAsset asset;
         // A warning is its kind byte and then whatever fields that kind has: here two numbers and
         // a text with its length 8. IgnoredLegacySprings has no fields, so it is the kind byte
         // alone.
         asset.warnings.push_back(IgnoredAttribute{1, 2, "target X"});
         return asset;
       },
       body_with_one(16, {3, 1, 2, 8, 't', 'a', 'r', 'g', 'e', 't', ' ', 'X'})},
  };
  for (const BodyLayoutCase& c : cases) {
    const GltfAsset asset = c.build();
    const Bytes body = layout_body_of(asset);
    EXPECT_EQ(body, c.expected) << c.name;
    const auto read = read_gltf_body(body);
    // An ASSERT because the next line dereferences the result; a failure here also skips the
    // remaining rows.
    ASSERT_TRUE(read.has_value()) << c.name;
    EXPECT_TRUE(*read == asset) << c.name;
  }
}

struct BodyRefusalCase {
  const char* name;
  Bytes body;
  PackedDecodeError error;
};

// The error tells what was wrong: an unknown enum or variant value is Custom, an option tag other
// than 0 or 1 is BadOption, a flag other than 0 or 1 is BadBool, and a varint too long or too
// large for its type is BadVarint.
TEST(GltfBodyLayout, RefusesWhatNoRecordHolds) {
  const auto texture_ref_material = [](const Bytes& ref) { return body_with_one(5, body_material_record(ref, {0})); };
  // No keys and no values, so the argument out of range is the one bad byte. channel(0, 0, 3) gets
  // past path and interpolation and fails at the output kind.
  const auto channel = [](std::uint8_t path, std::uint8_t interpolation, std::uint8_t values) {
    return body_with_one(8, join({{0, 1, 0, path, interpolation, 0, values, 0}, f32_bytes({0})}));
  };
  // The varint rows sit just past the limits of their types. A joint has 16 bits: a third byte of
  // 4 adds 4 * 16384 = 65536, and a fourth byte is refused even where the bytes spell 0. An index
  // has 32 bits: a fifth byte of 16 adds 16 * 2^28 = 2^32.
  const BodyRefusalCase cases[] = {
      {"mode 3", body_with_one(4, body_mesh_record(body_primitive_record(3, {0}, {0}))), PackedDecodeError::Custom},
      {"joint in four bytes", body_with_one(4, body_mesh_record(body_primitive_record(0, {1, 1, 0x80, 0x80, 0x80, 0x00, 0, 0, 0}, {0}))),
       PackedDecodeError::BadVarint},
      {"joint third byte 4", body_with_one(4, body_mesh_record(body_primitive_record(0, {1, 1, 0xFF, 0xFF, 0x04, 0, 0, 0}, {0}))),
       PackedDecodeError::BadVarint},
      {"index fifth byte 16", body_with_one(4, body_mesh_record(body_primitive_record(0, {0}, {1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x10}))),
       PackedDecodeError::BadVarint},
      {"indices tag 2", body_with_one(4, body_mesh_record(body_primitive_record(0, {0}, {2}))), PackedDecodeError::BadOption},
      {"filter 2", texture_ref_material({1, 3, 1, 2, 0, 0, 2, 2, 0, 0}), PackedDecodeError::Custom},
      {"wrap 3", texture_ref_material({1, 3, 0, 0, 0, 3, 2, 0, 0}), PackedDecodeError::Custom},
      {"texture ref tag 2", texture_ref_material({2}), PackedDecodeError::BadOption},
      {"alpha mode 3", body_with_one(5, body_material_record({0}, {3})), PackedDecodeError::Custom},
      {"double sided 2",
       body_with_one(5, join({{0}, f32_bytes({1, 1, 1, 1}), {0}, f32_bytes({1, 1}), {0, 0}, f32_bytes({1}), {0},
                              f32_bytes({1}), f32_bytes({0, 0, 0, 1}), {0}, f32_bytes({1}), {0}, {2}})),
       PackedDecodeError::BadBool},
      {"path 4", channel(4, 0, 0), PackedDecodeError::Custom},
      {"interpolation 3", channel(0, 3, 0), PackedDecodeError::Custom},
      {"values 3", channel(0, 0, 3), PackedDecodeError::Custom},
      {"projection 2", body_with_one(9, {0, 2}), PackedDecodeError::Custom},
      {"light kind 3", body_with_one(10, {0, 3}), PackedDecodeError::Custom},
      {"collider shape 3", body_with_one(11, {0, 3}), PackedDecodeError::Custom},
      {"sphere inside 2", body_with_one(11, join({{0, 0}, f32_bytes({0, 0, 0, 1}), {2}})), PackedDecodeError::BadBool},
      {"material feature 15", body_with_one(15, {0, 15}), PackedDecodeError::Custom},
      {"warning 9", body_with_one(16, {9}), PackedDecodeError::Custom},
      {"scene tag 2", {0, 2}, PackedDecodeError::BadOption},
      {"node name not utf-8", body_with_one(3, {1, 1, 0xFF}), PackedDecodeError::BadUtf8},
      {"body one byte short", Bytes(15, 0), PackedDecodeError::UnexpectedEnd},
  };
  for (const BodyRefusalCase& c : cases) {
    const auto read = read_gltf_body(c.body);
    ASSERT_FALSE(read.has_value()) << c.name;
    EXPECT_EQ(read.error(), c.error) << c.name;
  }
}

// The reader stops after the sixteen bytes that make an empty model, so a successful read says
// nothing about bytes left over behind the body.
TEST(GltfBodyLayout, TrailingBytesAreNotRead) {
  Bytes body(16, 0);
  body.insert(body.end(), {0xFF, 2, 3});
  const auto read = read_gltf_body(body);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(*read == GltfAsset{});
}

// The lightmap points at texture 0 while the asset has no textures, and both writer and reader
// accept it. A successful read therefore does not mean that texture indices are in range.
TEST(GltfBodyLayout, TextureIndicesAreNotCompared) {
  GltfAsset asset;
  asset.materials.push_back(GltfMaterial{.lightmap = GltfLightmap{GltfTextureRef{.texture = 0}, 2.0f}});
  const auto read = read_gltf_body(layout_body_of(asset));
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(*read == asset);
}

}  // namespace gltf_body_layout_test_cases
}  // namespace
