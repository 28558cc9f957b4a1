// Gathering an instance into its GpuInstance row and instance table entry: dedup, the HDR tint,
// morph weights, the atlas halves, the checks' order and texts, and the skinned bounds.
#include "framework/gpu_render/scene_draws/gather.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/gpu_render/scene_draws/prepared_draw.h"

namespace scene_gather_test {

using namespace vesk_render;
using scene::Instance;

constexpr AssetLease kMaterial{1, 1};
constexpr AssetLease kTexture{5, 1};
// Mesh 4 has no entry in Scene's shape map, so it counts as a mesh without morph targets. Mesh 9
// has one, with three targets.
constexpr std::uint32_t kPlainMesh = 4;
constexpr std::uint32_t kMorphMesh = 9;

// Row 0 the default material, row 1 the uploaded one (with the outline bit), a third row that is
// mapped but has no feature word (a row the table never wrote).
struct Scene {
  MaterialRowMaps materials;
  MaterialTable table;
  TextureHandleMap textures{{kTexture, 7}};
  MorphShapeMap shapes{{kMorphMesh, MorphShape{3, 100, 2}}};
  PreviousWeightMap previous;
  InstanceTable frame;
  // Five weights, so a range can sit inside the list ({1, 3} picks 0.2, 0.3, 0.4) or run off its
  // end ({3, 3} would need six).
  std::vector<float> weights{0.1f, 0.2f, 0.3f, 0.4f, 0.5f};

  Scene() {
    materials.rows = {{kMaterial, 1}, {AssetLease{2, 1}, 2}};
    // Two words against three records: row 2 has a record but no feature word, and gathering must
    // refuse it just like an unknown material.
    table.words = {0, 0x200};
    table.records.resize(3);
    table.current_frame = 42;
  }
  // `frame` and `table` live as long as the Scene, so repeated calls build up one frame. Tests
  // that look for shared rows gather several times on one Scene; tests that need an empty frame
  // make a new one.
  std::expected<GatheredInstance, RenderError> gather(const Instance& instance, std::uint32_t mesh = kPlainMesh) {
    GatherResources resources{materials, table, textures, shapes};
    return gather_instance(frame, weights, instance, mesh, resources, previous);
  }
};

Instance plain() {
  Instance instance;
  instance.material = kMaterial;
  instance.texture = kTexture;
  instance.uv_scroll = {0.25f, -0.5f};
  return instance;
}

// Red is in the lowest byte and alpha in the highest: rgba(255, 188, 137, 255) is 0xff89bcff.
// Nothing is masked, so an argument above 255 would spill into the next channel.
std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | g << 8 | b << 16 | a << 24;
}

TEST(SceneGather, EqualLooksShareARowAndTheHueLivesInTheRow) {
  Scene scene;
  Instance a = plain();
  // The largest channel of this tint and of b's is 1, so both have scale 1. Hue and position go
  // into the GpuInstance row and leave the table entry equal, which is why both land on entry 0.
  a.tint = {1.0f, 0.0f, 0.0f, 1.0f};
  Instance b = plain();
  b.transform.translation = {3.0f, 0.0f, 0.0f};
  b.tint = {0.0f, 1.0f, 0.0f, 1.0f};
  Instance brighter = plain();
  // Divided by its scale of 2 this is the same red as `a`, but the scale is part of the entry
  // (word 7), so the entry can't be shared.
  brighter.tint = {2.0f, 0.0f, 0.0f, 1.0f};
  const auto ga = scene.gather(a);
  const auto gb = scene.gather(b);
  const auto gc = scene.gather(brighter);
  ASSERT_TRUE(ga && gb && gc);
  EXPECT_EQ(ga->row.table_row, 0u);
  EXPECT_EQ(gb->row.table_row, 0u);
  EXPECT_NE(ga->row.tint, gb->row.tint);
  EXPECT_EQ(gc->row.table_row, 1u) << "another tint scale is another entry";
  ASSERT_EQ(scene.frame.entries.size(), 2u);
  const InstanceTableEntry& entry = scene.frame.entries[0];
  // Word 0 is the material's row and word 1 the texture's slot from the handle map. The floats
  // that follow are stored as raw bits, so they are compared bit for bit.
  EXPECT_EQ(entry.words[0], 1u);
  EXPECT_EQ(entry.words[1], 7u);
  EXPECT_EQ(entry.words[2], std::bit_cast<std::uint32_t>(0.25f));
  EXPECT_EQ(entry.words[3], std::bit_cast<std::uint32_t>(-0.5f));
  EXPECT_EQ(entry.words[7], std::bit_cast<std::uint32_t>(1.0f));
  EXPECT_EQ(ga->features, 0x200u);
  // Three instances drew this material, yet `held` is 1, so it doesn't count instances.
  EXPECT_EQ(scene.table.records[1].held, 1u);
  EXPECT_EQ(scene.table.records[1].last_use_frame, 42u);
  // The placement's rows: row i holds element i of each column, the translation last.
  EXPECT_EQ(gb->row.affine[3], 3.0f);
  // The affine is three rows of four, indexed row * 4 + column: 0 and 5 are the first two diagonal
  // elements, and 3 ends row 0, where the x translation sits.
  EXPECT_EQ(gb->row.affine[0], 1.0f);
  EXPECT_EQ(gb->row.affine[5], 1.0f);
}

TEST(SceneGather, TintsKeepTheirBrightnessInTheScale) {
  struct Case {
    vesk_math::LinearRgba colour;
    std::uint32_t packed;
    float scale;
  };
  // sRGB of 0.5 is 0.73536 (x 255 = 187.52), of 0.25 0.53710 (136.96); alpha 0.5 x 255 = 127.5.
  for (const Case& c : {Case{{2.0f, 1.0f, 0.5f, 1.0f}, rgba(255, 188, 137, 255), 2.0f},
                        Case{{4.0f, 2.0f, 1.0f, 0.5f}, rgba(255, 188, 137, 128), 4.0f},
                        Case{{0.5f, 0.25f, 0.0f, 1.0f}, rgba(188, 137, 0, 255), 1.0f},
                        Case{{std::nanf(""), 3.0f, -1.0f, 2.0f}, rgba(0, 255, 0, 255), 3.0f}}) {
    // The scale is the largest colour channel but at least 1, and colour is divided by it before
    // encoding: {2, 1, 0.5} becomes {1, 0.5, 0.25} with scale 2. Alpha isn't divided, only
    // clamped, so 2 packs as 255. NaN and negative channels pack as 0 and don't disturb the scale.
    const PackedTint tint = pack_linear_tint(c.colour);
    EXPECT_EQ(tint.packed, c.packed) << c.colour.r;
    EXPECT_EQ(tint.scale, c.scale) << c.colour.r;
  }
  // The sRGB-encoded form decodes first and encodes back: sRGB 0.6 stays 153.
  const PackedTint encoded = pack_instance_tint({0.6f, 0.6f, 0.6f, 1.0f});
  // If the decode step were left out, 0.6 would be encoded twice and come out near 203 instead of
  // 153.
  EXPECT_EQ(encoded.packed, rgba(153, 153, 153, 255));
  EXPECT_EQ(encoded.scale, 1.0f);
}

TEST(SceneGather, RenderClassFollowsTransmissionBlendAndOpacity) {
  // The opacity limit is inclusive: exactly 0.999 still counts as opaque, anything below it is
  // translucent.
  EXPECT_EQ(render_class(0, 0.999f), DrawClass::opaque);
  EXPECT_EQ(render_class(0, 0.9989f), DrawClass::translucent);
  EXPECT_EQ(render_class(kFeatureBlend, 1.0f), DrawClass::translucent);
  // Transmission is decided first and wins even when the blend bit and a low opacity would both
  // say translucent.
  EXPECT_EQ(render_class(kFeatureTransmission | kFeatureBlend, 0.5f), DrawClass::transmissive);
}

TEST(SceneGather, MorphWeightsAppendCurrentThenPrevious) {
  struct Case {
    const char* name;
    std::uint32_t pick_id;
    std::vector<float> stored;  // under pick id 8
    std::vector<float> appended;
  };
  const std::vector<Case> cases = {
      {"no previous-weight key", 0, {9.0f, 9.0f, 9.0f}, {0.2f, 0.3f, 0.4f, 0.2f, 0.3f, 0.4f}},
      {"stored weights of another length", 8, {9.0f, 9.0f}, {0.2f, 0.3f, 0.4f, 0.2f, 0.3f, 0.4f}},
      {"nothing stored", 8, {}, {0.2f, 0.3f, 0.4f, 0.2f, 0.3f, 0.4f}},
      {"stored weights", 8, {7.0f, 8.0f, 9.0f}, {0.2f, 0.3f, 0.4f, 7.0f, 8.0f, 9.0f}},
  };
  for (const Case& c : cases) {
    Scene scene;
    // An empty `stored` leaves the key out of the map altogether, which is the "nothing stored"
    // case.
    if (!c.stored.empty()) scene.previous[8] = c.stored;
    // With one weight already in the list, this instance's block has to start at 1. A start
    // wrongly fixed at 0 would show up in word 4.
    scene.frame.morph_weights = {1.0f};  // an earlier instance's
    Instance instance = plain();
    instance.pick_id = c.pick_id;
    // Start 1 and count 3. The previous half always has the same length as the current one:
    // without a stored set of three weights, the current weights are appended a second time, which
    // means no morph motion.
    instance.morph = {1, 3};
    const auto gathered = scene.gather(instance, kMorphMesh);
    ASSERT_TRUE(gathered) << c.name;
    std::vector<float> appended(scene.frame.morph_weights.begin() + 1, scene.frame.morph_weights.end());
    EXPECT_EQ(appended, c.appended) << c.name;
    const InstanceTableEntry& entry = scene.frame.entries[gathered->row.table_row];
    // Words 4 and 5 are the block's start in the frame's list and the number of current weights:
    // 3, although six floats were appended.
    EXPECT_EQ(entry.words[4], 1u) << c.name;
    EXPECT_EQ(entry.words[5], 3u) << c.name;
    // The mesh's shape is packed into one word: 100 sits above the two low bits, which hold 2,
    // giving 402.
    EXPECT_EQ(entry.words[6], (100u << 2) | 2u) << c.name;
  }
  // A count of 0 on a morphing mesh: the shape is written, nothing appended.
  Scene scene;
  scene.frame.morph_weights = {1.0f, 2.0f};
  const auto gathered = scene.gather(plain(), kMorphMesh);
  ASSERT_TRUE(gathered);
  EXPECT_EQ(scene.frame.morph_weights.size(), 2u);
  const InstanceTableEntry& entry = scene.frame.entries[gathered->row.table_row];
  // The start is still the list's length at that moment, 2, although a count of 0 means no weight
  // is read from there.
  EXPECT_EQ(entry.words[4], 2u);
  EXPECT_EQ(entry.words[5], 0u);
  EXPECT_EQ(entry.words[6], (100u << 2) | 2u);
}

TEST(SceneGather, AtlasValuesBecomeHalvesRoundedToNearestEven) {
  Scene scene;
  Instance instance = plain();
  // Each call changes the captured instance and gathers again. The result is dereferenced
  // unchecked, so the instance must stay one that gathers successfully.
  const auto halves = [&](std::array<float, 4> rect) {
    instance.uv_rect = rect;
    return scene.gather(instance)->row.atlas;
  };
  // 65520 lies exactly between 65504, the largest finite half, and 65536, and the tie goes to
  // infinity. 1e-8 is less than half the smallest subnormal half (about 6e-8), so it becomes 0.
  EXPECT_EQ(halves({65520.0f, 1e9f, -65520.0f, 1e-8f}), (std::array<std::uint16_t, 4>{0x7c00, 0x7c00, 0xfc00, 0}));
  // The largest finite half stays finite, and negative zero keeps its sign bit.
  EXPECT_EQ(halves({65504.0f, 0.5f, 1.0f, -0.0f}), (std::array<std::uint16_t, 4>{0x7bff, 0x3800, 0x3c00, 0x8000}));
  const std::uint16_t nan = halves({std::nanf(""), 0, 0, 0})[0];
  // The mask covers the five exponent bits and the top mantissa bit, which marks a NaN as quiet.
  // Sign and payload are left open.
  EXPECT_EQ(nan & 0x7e00, 0x7e00) << "a quiet NaN";
}

TEST(SceneGather, ChecksRunInOrderAndAddNothingBeforeAFailure) {
  struct Case {
    const char* name;
    AssetLease material;
    AssetLease texture;
    std::uint32_t mesh;
    scene::ListRange morph;
    std::string text;
  };
  // Early cases carry later mistakes as well: the material cases also have an unknown texture and
  // a bad weight range, and the texture case has the bad range. The text that comes back therefore
  // shows which check ran first. In the last case the count of 3 is right and only the end, 3 + 3
  // = 6 of 5, is wrong.
  const std::vector<Case> cases = {
      {"material not uploaded", AssetLease{3, 1}, AssetLease{99, 1}, kPlainMesh, {0, 9},
       "render backend: instance draws material AssetLease { index: 3, generation: 1 }, which is not uploaded; "
       "upsert it with upsert_material first"},
      {"row without a feature word", AssetLease{2, 1}, AssetLease{99, 1}, kPlainMesh, {0, 9},
       "render backend: instance draws material AssetLease { index: 2, generation: 1 }, which is not uploaded; "
       "upsert it with upsert_material first"},
      {"texture not uploaded", kMaterial, AssetLease{99, 1}, kPlainMesh, {0, 9},
       "texture AssetLease { index: 99, generation: 1 } is not uploaded to this presenter; upsert it first"},
      {"morphs a mesh without targets", kMaterial, kTexture, kPlainMesh, {0, 2},
       "render backend: instance morphs mesh 4, which has no morph targets; register them with "
       "register_morph_targets or leave Instance::morph empty"},
      {"weights of another count", kMaterial, kTexture, kMorphMesh, {0, 2},
       "render backend: instance morphs mesh 9 with weights 0..2 of 5, but the mesh has 3 targets; push one weight "
       "per target with FrameDrawList::push_morph_weights"},
      {"weights past the list", kMaterial, kTexture, kMorphMesh, {3, 3},
       "render backend: instance morphs mesh 9 with weights 3..6 of 5, but the mesh has 3 targets; push one weight "
       "per target with FrameDrawList::push_morph_weights"},
  };
  for (const Case& c : cases) {
    Scene scene;
    Instance instance = plain();
    instance.material = c.material;
    instance.texture = c.texture;
    instance.morph = c.morph;
    const auto gathered = scene.gather(instance, c.mesh);
    ASSERT_FALSE(gathered) << c.name;
    EXPECT_EQ(to_string(gathered.error()), c.text) << c.name;
    // The operation is compared only when the error holds a Backend; for other error types the
    // text alone is checked.
    if (const auto* backend = std::get_if<vesk_render::Backend>(&gathered.error())) {
      EXPECT_EQ(backend->operation, "row_of");
    }
    EXPECT_TRUE(scene.frame.entries.empty()) << c.name;
    EXPECT_TRUE(scene.frame.morph_weights.empty()) << c.name;
  }
  // The use stamp is written as soon as the lease resolves, even when the texture then fails.
  Scene scene;
  Instance instance = plain();
  instance.texture = AssetLease{99, 1};
  EXPECT_FALSE(scene.gather(instance));
  EXPECT_EQ(scene.table.records[1].held, 1u);
}

TEST(SceneGather, NoMaterialDrawsTheDefaultRowAndNoTextureSlotZero) {
  Scene scene;
  Instance instance;
  const auto gathered = scene.gather(instance);
  // The message is evaluated only if the assertion fails, so error() isn't called on a result that
  // holds a value.
  ASSERT_TRUE(gathered) << to_string(gathered.error());
  EXPECT_EQ(scene.frame.entries[0].words[0], 0u);
  // The texture map holds only slot 7, so 0 can't have come from a lookup.
  EXPECT_EQ(scene.frame.entries[0].words[1], 0u);
}

TEST(SceneGather, SkinnedBoundsComeFromThePalette) {
  std::vector<vesk_math::Mat4> palette(3, vesk_math::Mat4::identity());
  palette[2].at(3, 0) = 10.0f;  // joint 1 of a draw whose palette starts at 1, moved along x
  const std::vector<JointBox> boxes = {{0, {{-1, -1, -1}, {1, 1, 1}}}, {1, {{0, 0, 0}, {1, 2, 3}}}};
  // The draw has two joints and its palette starts at 1, so joint j uses matrix 1 + j. Joint 0
  // gets an identity and keeps its box; joint 1 is moved by 10, so its x range becomes 10 to 11.
  // The result is the union of both boxes.
  const vesk_math::Aabb both = skinned_draw_bounds(boxes, palette, 2, 1);
  EXPECT_EQ(both.min, (vesk_math::Vec3{-1, -1, -1}));
  EXPECT_EQ(both.max, (vesk_math::Vec3{11, 2, 3}));
  // Every joint at or beyond the draw's count, or past the palette: the zero box.
  EXPECT_EQ(skinned_draw_bounds(boxes, palette, 0, 1), vesk_math::Aabb{});
  // A start of 3 is already past the three matrices, so neither joint has one to use.
  EXPECT_EQ(skinned_draw_bounds(boxes, palette, 2, 3), vesk_math::Aabb{});
  EXPECT_EQ(skinned_draw_bounds({}, palette, 2, 0), vesk_math::Aabb{});
}

}  // namespace scene_gather_test
