// The frame asset upload's bookkeeping on lavapipe: leases of the very objects uploaded, the
// textures and material rows given back once their assets are gone, and the materials placed in
// the table with a full table deferred to the end.
#include "framework/gpu_render/frame_renderer/frame_assets.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/gpu_render/frame_renderer/upload_outcome.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace frame_assets_test {

using namespace vesk_render;
namespace tex = vesk_assets::texture;
using HeldMaterial = scene::HeldAsset<material::Material>;

// Makes a new object on every call. The pixels are always equal, so tests can tell whether a lease
// follows the object or merely its content. The single level holds the four bytes of one RGBA
// texel.
std::shared_ptr<const tex::Texture> white_pixel() {
  auto made = std::make_shared<tex::Texture>();
  made->format = {tex::TextureFormat::Kind::Rgba8UnormSrgb};
  made->width = 1;
  made->height = 1;
  made->levels.push_back({255, 255, 255, 255});
  return made;
}

// A default material, with a base colour texture only if a lease is given; nullopt therefore
// yields a valid material that depends on no upload. The filter defaults to Nearest.
std::shared_ptr<const material::Material> sampling(std::optional<AssetLease> texture,
                                                   material::TextureSampling filter = material::TextureSampling::Nearest) {
  auto made = std::make_shared<material::Material>();
  if (texture) made->base_color_texture = material::MaterialTexture(*texture, 0, {}, filter);
  return made;
}

// Polls the upload exactly once with an empty waker. An upload that is not finished by then comes
// back as a TexturePending error, so the calling test fails instead of waiting.
std::expected<void, RenderError> upload_texture(SceneMaterialResources& resources, const vesk_gpu::Device& device,
                                                AssetLease id, std::shared_ptr<const tex::Texture> texture) {
  TextureUpsert running = upsert_texture_rgba8(resources, device, id, std::move(texture));
  auto answer = running.poll(vesk::Waker());
  if (!answer) return std::unexpected(RenderError(TexturePending{}));
  return *answer;
}

TEST(FrameAssets, LeasesResolveOnlyToTheVeryObjectUploaded) {
  FrameAssetLeases leases;
  auto first = white_pixel();
  const AssetLease id{2, 1};
  EXPECT_FALSE(lease_is_current(leases.textures, id, first));
  // Writing the entry by hand stands for a finished upload; no GPU is needed for this check.
  leases.textures[id] = first;
  EXPECT_TRUE(lease_is_current(leases.textures, id, first));
  EXPECT_FALSE(lease_is_current(leases.textures, id, white_pixel())) << "a new object under the id uploads again";
}

// The answer is kept per texture over all materials: one Nearest use is enough to turn it false,
// whatever the order of the materials.
TEST(FrameAssets, SamplingUsageIsLinearOnlyWhileNoSlotSamplesNearest) {
  const AssetLease both{3, 1}, linear{4, 1};
  const std::vector<HeldMaterial> materials{
      {AssetLease{10, 1}, sampling(both, material::TextureSampling::Linear)},
      {AssetLease{11, 1}, sampling(both, material::TextureSampling::Nearest)},
      {AssetLease{12, 1}, sampling(linear, material::TextureSampling::Linear)},
      {AssetLease{13, 1}, sampling(linear, material::TextureSampling::Linear)}};
  const TextureSamplingUsage usage = texture_sampling_usage(materials);
  EXPECT_FALSE(usage.at(both)) << "Linear in one material and Nearest in another never goes to the detail array";
  EXPECT_TRUE(usage.at(linear));
  // The result is a set, so a texture named by two materials is listed once.
  EXPECT_EQ(referenced_texture_ids(materials), (TextureIdSet{both, linear}));
}

// Walks through three textures: one dropped and unnamed, one dropped but still named by a
// material, and the white one, whose handle has to survive.
TEST(FrameAssets, UnreferencedDroppedTexturesAreEvictedAndTheWhiteOneOnlyLosesItsLease) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  SceneMaterialResources resources = SceneMaterialResources::create(gpu.device, 2048, 1, {});
  FrameAssetLeases leases;
  const AssetLease dropped{5, 1}, named{6, 1};
  {
    // The inner scope ends the life of the test's only pointer to this pixel. Both leases made
    // from it, the ordinary one and the white one, then count as dropped when the eviction runs.
    auto dropped_texture = white_pixel();
    ASSERT_TRUE(upload_texture(resources, gpu.device, dropped, dropped_texture));
    leases.textures[dropped] = dropped_texture;
    leases.textures[kWhiteTexture] = dropped_texture;
  }
  auto named_texture = white_pixel();
  ASSERT_TRUE(upload_texture(resources, gpu.device, named, named_texture));
  leases.textures[named] = named_texture;
  // Read before the eviction, which erases the entry; afterwards the number could no longer be
  // looked up.
  const std::uint32_t freed = resources.texture_handles.at(dropped);
  // Set by hand, without an upload, because only the presence of the entry is checked later.
  resources.texture_handles[kWhiteTexture] = 0;
  named_texture.reset();  // dropped too, but a material still names it

  const std::vector<HeldMaterial> materials{{AssetLease{10, 1}, sampling(named)}};
  const std::vector<AssetLease> evicted = evict_frame_textures(resources, leases, materials);
  // The two are the dropped texture and the white one. The white one is counted although it loses
  // only its lease and not its handle.
  EXPECT_EQ(evicted.size(), 2u);
  EXPECT_FALSE(leases.textures.contains(dropped));
  EXPECT_FALSE(resources.texture_handles.contains(dropped));
  // The handle is looked up directly among the free slots of the albedo array, so the freed number
  // can be handed to a later texture.
  EXPECT_NE(std::ranges::find(resources.albedo.free_slots, freed), resources.albedo.free_slots.end())
      << "the evicted handle's layer is free again";
  EXPECT_FALSE(leases.textures.contains(kWhiteTexture));
  EXPECT_TRUE(resources.texture_handles.contains(kWhiteTexture)) << "the white texture keeps its handle";
  EXPECT_TRUE(leases.textures.contains(named));
}

// Three materials compete for one free row: the first gets it, the second finds the table full,
// and the third shows that the loop went on after that failure instead of stopping there.
TEST(FrameAssets, AFullTableIsReturnedAtTheEndAndThePresentationGoesOn) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  // One line of one 57-texel row beside the default material: room for one more material.
  SceneMaterialResources resources = SceneMaterialResources::create(gpu.device, 57, 55, {});
  // Guards the setup: with a larger capacity all three materials would fit and the rest of the
  // test would prove nothing.
  ASSERT_EQ(resources.table.maximum_capacity(), 2u);
  FrameAssetLeases leases;
  const std::vector<HeldMaterial> materials{{AssetLease{1, 1}, sampling(std::nullopt)},
                                            {AssetLease{2, 1}, sampling(std::nullopt)},
                                            {AssetLease{3, 1}, sampling(std::nullopt)}};
  auto uploaded = upload_frame_materials(resources, gpu.device, leases, materials);
  ASSERT_FALSE(uploaded);
  // Relies on the table-full kind being the first alternative of the error variant; reordering the
  // alternatives breaks this check.
  EXPECT_EQ(uploaded.error().index(), 0u) << "the table-full kind";
  // Only a material that got a row of its own is leased. The missing leases of the other two are
  // what makes the next call try them again.
  EXPECT_TRUE(lease_is_current(leases.materials, AssetLease{1, 1}, materials[0].asset));
  EXPECT_FALSE(leases.materials.contains(AssetLease{2, 1})) << "tried again next frame";
  EXPECT_FALSE(leases.materials.contains(AssetLease{3, 1}));
  EXPECT_TRUE(resources.material_rows.fallback.contains(AssetLease{3, 1})) << "later materials go on to row 0";
  EXPECT_TRUE(frame_upload_outcome(uploaded)) << "a full table does not stop the frame";
}

// Unlike a full table, these errors end the call at once. Each case puts a valid material after
// the failing one, so an empty lease map proves that the loop did not go on to it.
TEST(FrameAssets, MaterialFailuresStopTheCallWithTheirTexts) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  SceneMaterialResources resources = SceneMaterialResources::create(gpu.device, 2048, 1, {});
  FrameAssetLeases leases;
  // Out of range and with a volume but no transmission: clamping cannot mend the volume.
  auto out_of_range = std::make_shared<material::Material>();
  // Clamping would bring this to 1, which leaves the volume as the only reason for the error; the
  // expected text names the volume and not metallic.
  out_of_range->metallic = 2.0f;
  out_of_range->volume = material::Volume{};
  struct Case {
    const char* what;
    std::shared_ptr<const material::Material> material;
    std::string text;
  };
  const Case cases[] = {
      {"texture not uploaded", sampling(AssetLease{9, 1}),
       "render backend: material AssetLease { index: 5, generation: 1 } names texture AssetLease { index: 9, "
       "generation: 1 }, which the presenter has not uploaded; upsert the texture first"},
      {"invalid after clamping", out_of_range,
       "render backend: material `AssetLease { index: 5, generation: 1 }`: material volume needs transmission: set "
       "`transmission` or drop `volume`"},
  };
  for (const Case& c : cases) {
    // The failing material always has index 5, which the expected texts contain. Index 6 is the
    // valid follower.
    const std::vector<HeldMaterial> materials{{AssetLease{5, 1}, c.material}, {AssetLease{6, 1}, sampling(std::nullopt)}};
    auto uploaded = upload_frame_materials(resources, gpu.device, leases, materials);
    ASSERT_FALSE(uploaded) << c.what;
    EXPECT_EQ(to_string(uploaded.error()), c.text) << c.what;
    EXPECT_FALSE(std::holds_alternative<TableFull>(uploaded.error()));
    EXPECT_FALSE(frame_upload_outcome(uploaded)) << "any other error reaches the compositor";
    // Also the precondition of the next case, since resources and leases are shared by both.
    EXPECT_TRUE(leases.materials.empty()) << c.what << ": the failed material is tried again and ends the call";
  }
}

// Follows one id through three calls: placed, given back after its material is dropped, then
// placed again with a different object.
TEST(FrameAssets, ADroppedMaterialGivesItsRowBackBeforeTheFramesMaterials) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  SceneMaterialResources resources = SceneMaterialResources::create(gpu.device, 2048, 1, {});
  FrameAssetLeases leases;
  const AssetLease id{7, 1};
  {
    // The vector holds the only pointer to the material, so leaving this scope is what drops it.
    // Keeping the vector alive would keep the row in use.
    const std::vector<HeldMaterial> frame{{id, sampling(std::nullopt)}};
    ASSERT_TRUE(upload_frame_materials(resources, gpu.device, leases, frame));
    ASSERT_TRUE(resources.material_rows.rows.contains(id));
  }
  // The scene let go of the material: the next call gives its row back.
  ASSERT_TRUE(upload_frame_materials(resources, gpu.device, leases, {}));
  // The call had no materials to place, so giving rows back does not depend on a new material
  // asking for one.
  EXPECT_FALSE(resources.material_rows.rows.contains(id));
  EXPECT_FALSE(leases.materials.contains(id));
  // The same id submitted again gets a row anew.
  const std::vector<HeldMaterial> again{{id, sampling(std::nullopt)}};
  ASSERT_TRUE(upload_frame_materials(resources, gpu.device, leases, again));
  EXPECT_TRUE(resources.material_rows.rows.contains(id));
  // The lease must refer to the new object; an entry left over from the first one would not count
  // as current.
  EXPECT_TRUE(lease_is_current(leases.materials, id, again[0].asset));
}

}  // namespace frame_assets_test

namespace frame_assets_test {

// upload_view_assets wraps another step. It passes on "not ready", turns a table-full error into
// success and hands any other error through.
TEST(FrameAssets, TheViewUploadWaitsThenDropsOnlyAFullTable) {
  struct Case {
    const char* what;
    std::expected<void, RenderError> upload;
    bool succeeds;
  };
  const Case cases[] = {{"success", {}, true},
                        {"table full", std::unexpected(RenderError{TableFull{RenderTable::Material, 2}}), true},
                        {"other", std::unexpected(RenderError{Backend{"upsert_material", "x"}}), false}};
  for (const Case& c : cases) {
    int polls = 0;
    // Answers nothing on the first poll and the case's result on the second. It captures the
    // counter and the case by reference, so it must not outlive this round of the loop.
    PendingStep upload = [&](const vesk::Waker&) -> std::optional<std::expected<void, RenderError>> {
      if (++polls == 1) return std::nullopt;
      return c.upload;
    };
    PendingStep view = upload_view_assets(upload);
    EXPECT_FALSE(view(vesk::Waker())) << c.what << ": pending while the upload is";
    auto answer = view(vesk::Waker());
    ASSERT_TRUE(answer) << c.what;
    // The table-full case expects a value although its upload returned an error; the Backend case
    // shows that the error is not swallowed in general.
    EXPECT_EQ(answer->has_value(), c.succeeds) << c.what;
  }
}

}  // namespace frame_assets_test

#include "framework/gpu_render/frame_renderer/frame_assets_pipelines.h"
#include "framework/gpu_render/material_table/colour.h"

namespace frame_assets_test {

// Collects the feature words of table rows that sample a given texture handle as a colour, with
// the linear colour bit added. Rows that use the handle only for data must not contribute.
TEST(FrameAssets, LinearColourWordsComeFromRowsSamplingTheHandleInAColourSlot) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  SceneMaterialResources resources = SceneMaterialResources::create(gpu.device, 2048, 1, {});
  const AssetLease texture{8, 1};
  // A handle entered by hand is enough: rows are built from the handle map, so no texture has to
  // be uploaded.
  resources.texture_handles[texture] = 5;
  auto colour = std::make_shared<material::Material>();
  colour->base_color_texture = material::MaterialTexture(texture);
  // A copy with the same features but its own id takes a second row with an equal word, which is
  // how the test sees duplicates being merged.
  auto colour_again = std::make_shared<material::Material>(*colour);
  auto data_only = std::make_shared<material::Material>();
  data_only->metallic_roughness_texture = material::MaterialTexture(texture);
  for (const auto& [id, m] : {std::pair{AssetLease{1, 1}, colour}, std::pair{AssetLease{2, 1}, colour_again},
                              std::pair{AssetLease{3, 1}, data_only}}) {
    // Goes to the table directly, without leases, since only the resulting rows and words matter
    // here.
    ASSERT_TRUE(resources.table.upsert(resources.material_rows, resources.texture_handles, gpu.device, id, *m));
  }
  const std::uint32_t row = resources.material_rows.rows.at(AssetLease{1, 1});
  // Rows 1 and 2 both match handle 5 and carry the same word, so one entry is expected. The third
  // material holds the handle in its metallic-roughness slot and adds none.
  EXPECT_EQ(linear_colour_feature_words(resources.table, 5),
            (std::vector<std::uint32_t>{resources.table.words[row] | kLinearColourBit}))
      << "once for the two colour rows; the metallic-roughness slot is no colour slot";
  // No row samples handle 6, so the answer is an empty list and not an error.
  EXPECT_TRUE(linear_colour_feature_words(resources.table, 6).empty());
}

}  // namespace frame_assets_test

#include "framework/gpu_render/material_table/material_row.h"
#include "framework/render/material/validation.h"

namespace frame_assets_test {

// Each case spoils one number of a default material and reads the same number back after clamping.
// An ior of 0.5 becomes 1, its lower bound, and a negative infinity becomes the lowest finite
// float.
TEST(FrameAssets, ClampingBringsEveryNumberIntoItsRangeANaNToTheLowerBound) {
  struct Case {
    const char* what;
    std::function<void(material::Material&)> spoil;
    std::function<float(const material::Material&)> read;
    float clamped;
  };
  // NaN compares false with everything, so an ordinary min and max would not reliably replace it;
  // that is why it has cases of its own.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"above", [](material::Material& m) { m.metallic = 2; }, [](const material::Material& m) { return m.metallic; }, 1},
      {"NaN", [nan](material::Material& m) { m.roughness = nan; }, [](const material::Material& m) { return m.roughness; }, 0},
      {"below a lower bound above 0", [](material::Material& m) { m.ior = 0.5f; },
       [](const material::Material& m) { return m.ior; }, 1},
      {"a NaN colour channel", [nan](material::Material& m) { m.emissive.g = nan; },
       [](const material::Material& m) { return m.emissive.g; }, 0},
      {"an infinite texture transform", [inf](material::Material& m) {
         // The texture is optional and has to be set before its transform can be written.
         m.base_color_texture = material::MaterialTexture(AssetLease{1, 1});
         m.base_color_texture->transform.rotation = -inf;
       },
       [](const material::Material& m) { return m.base_color_texture->transform.rotation; },
       -std::numeric_limits<float>::max()},
  };
  for (const Case& c : cases) {
    material::Material m;
    c.spoil(m);
    // Makes sure the change really is invalid; otherwise the check after clamping would pass
    // without clamping having done anything.
    ASSERT_FALSE(material::validate_material(m)) << c.what;
    material::clamp_material_into_range(m);
    EXPECT_EQ(c.read(m), c.clamped) << c.what;
    // Clamping must leave nothing else out of range: the whole material has to pass validation,
    // not just the number that was read.
    EXPECT_TRUE(material::validate_material(m)) << c.what;
  }
}

// The warning is given once per process, so the exact text below needs a process in which no
// earlier upload has used it up.
TEST(FrameAssets, AnOutOfRangeMaterialIsPlacedClampedWithOneWarningForTheProcess) {
  VESK_CONTEXT_OR_END(gpu, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  SceneMaterialResources resources = SceneMaterialResources::create(gpu.device, 2048, 1, {});
  FrameAssetLeases leases;
  auto metallic = std::make_shared<material::Material>();
  metallic->metallic = 2.0f;
  auto rough = std::make_shared<material::Material>();
  // The second offender, placed after the first. It is clamped as well, but its value must not
  // show up in the captured output.
  rough->roughness = -1.0f;
  const std::vector<HeldMaterial> materials{{AssetLease{5, 1}, metallic}, {AssetLease{6, 1}, rough}};
  // Started only after the resources exist, so the comparison sees nothing but what the upload
  // itself writes.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(upload_frame_materials(resources, gpu.device, leases, materials));
  const std::string warned = testing::internal::GetCapturedStderr();
  EXPECT_EQ(warned,
            "vesk: warning: material `AssetLease { index: 5, generation: 1 }`: material metallic is 2; it must be "
            "finite and in 0..=1; clamped into range (later materials are clamped silently)\n");
  // The expected row comes from a default material with metallic 1, the clamped value of 2.
  // Comparing whole rows shows that the other numbers were left alone.
  material::Material clamped;
  clamped.metallic = 1.0f;
  EXPECT_EQ(resources.table.rows.at(resources.material_rows.rows.at(AssetLease{5, 1})),
            build_material_row(clamped, resources.texture_handles));
  // Clamped materials are leased like valid ones, under the objects that the scene submitted.
  EXPECT_EQ(leases.materials.size(), 2u);
}

}  // namespace frame_assets_test
