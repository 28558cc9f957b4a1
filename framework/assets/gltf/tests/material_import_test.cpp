// Materials as an import gives them: factors and alpha modes, the core slots and the extension
// slots resolved to textures decoded once per image and usage, in order of first use, and the
// features a renderer is told it lacks.
#include <gtest/gtest.h>
#include <squish.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/assets/gltf/import_gltf.h"
#include "framework/assets/gltf/sampler.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"
#include "framework/assets/texture/container.h"
#include "framework/assets/texture/data_uri.h"
#include "framework/assets/texture/png_encode.h"
#include "framework/assets/texture/tests/ktx2_test_writer.h"
#include "framework/text/quoted_text.h"

namespace vesk_assets::gltf::material_import_test {

using gltf_fixture::Bytes;
using model::GltfAsset;
using model::GltfMaterial;
using model::GltfTextureRef;
using model::MaterialFeature;
using texture::TextureFormat;

// Fills all four channels with 0x80, alpha included. The result is dereferenced directly, so the
// size must be one the encoder accepts. Widening to size_t before multiplying keeps the byte count
// out of 32-bit arithmetic.
Bytes solid_png(std::uint32_t width, std::uint32_t height) {
  const std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, 0x80);
  return *texture::encode_rgba8_png(width, height, pixels);
}

// A grey RGB JPEG, as a camera or an exporter writes one.
Bytes grey_jpeg(std::uint32_t width, std::uint32_t height) {
  // Three bytes per pixel, matching the input_components set below, with no padding between rows.
  const std::vector<std::uint8_t> pixels(std::size_t{width} * height * 3, 0x80);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error manager has to be in place before jpeg_create_compress, which already reports
  // through it. The standard one ends the process on a fatal error, so no return codes are checked
  // here.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // A null pointer and a size of 0 make the library allocate the output buffer itself and grow it
  // as needed. That leaves this function to free it.
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &memory, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults are derived from in_color_space, so the input fields must be set before this
  // call.
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  for (std::uint32_t y = 0; y < height; ++y) {
    // The library's row type is not const although compression only reads the row, hence the cast.
    // With width 8, row 2 starts at byte 2 * 8 * 3 = 48.
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + std::size_t{y} * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // The pointer and the size are final only after jpeg_finish_compress, and the bytes must be
  // copied out before the buffer is freed.
  Bytes out(memory, memory + size);
  jpeg_destroy_compress(&info);
  // Destroying the compressor does not release the output buffer. It came from the C allocator, so
  // it goes back through free.
  std::free(memory);
  return out;
}

// Gives one entry for an "images" array. The PNG travels inside the document as a data URI, so the
// import needs no neighbouring file to read it.
std::string png_image(std::uint32_t side = 4) {
  return R"({"uri":")" + gltf_fixture::data_uri(solid_png(side, side)) + R"("})";
}

// A document of the given top-level members, after the asset record.
Bytes document(const std::string& members) {
  // The joining comma is written only when there are members, as a trailing one would not be valid
  // JSON.
  return gltf_fixture::bytes_of(R"({"asset":{"version":"2.0"})" + (members.empty() ? "" : "," + members) + "}");
}

// No file is put beside the document here, so a case must embed the images it wants decoded.
std::expected<GltfAsset, GltfError> import_members(const std::string& members, const GltfImportSettings& settings = {}) {
  gltf_fixture::Neighbours neighbours;
  return import_gltf(document(members), settings, neighbours.context());
}

// `count` textures, texture i showing image i, over `count` decodable images.
std::string textures_and_images(int count) {
  std::string textures = R"("textures":[)";
  std::string images = R"("images":[)";
  for (int i = 0; i < count; ++i) {
    // Entries after the first bring their own comma. For a count of 2 this gives
    // [{"source":0},{"source":1}].
    textures += (i ? "," : "") + std::string(R"({"source":)") + std::to_string(i) + "}";
    images += (i ? "," : "") + png_image();
  }
  // The result neither starts nor ends with a comma, so a caller adding more members has to begin
  // them with one.
  return textures + "]," + images + "]";
}

// The expected reference for a plain slot: an empty sampler and no transform. The number is a
// position in the imported asset's textures, which follow first use, and not the index written in
// the document.
GltfTextureRef ref(std::uint64_t texture, std::uint32_t tex_coord = 0) {
  return GltfTextureRef{.texture = texture, .sampler = {}, .tex_coord = tex_coord, .transform = {}};
}

TEST(GltfMaterials, CoreFieldsAndAlphaModes) {
  struct Case {
    const char* name;
    std::string material;
    GltfMaterial expected;
  };
  // Every expected material starts from the default one and sets just the fields its case is
  // about. As whole materials are compared, a field that changes by mistake fails the case as
  // well.
  GltfMaterial factors;
  factors.base_color = {0.5f, 0.25f, 0.125f, 0.75f};
  factors.metallic = 0.0f;
  factors.roughness = 0.5f;
  GltfMaterial mask_given;
  mask_given.alpha_mode = model::AlphaMask{0.25f};
  GltfMaterial mask_default;
  mask_default.alpha_mode = model::AlphaMask{0.5f};
  GltfMaterial blend;
  blend.alpha_mode = model::AlphaBlend{};
  GltfMaterial emissive_sided;
  emissive_sided.name = "lamp";
  emissive_sided.emissive = {0.0f, 0.0f, 0.01f, 1.0f};
  emissive_sided.double_sided = true;
  GltfMaterial pbr_empty;  // the record's own defaults, the same as no record
  // The alpha mode is matched by exact case: "mask" is not known, so the material stays at its
  // default and the cutoff 0.25 is dropped. The cutoff counts for MASK alone, where a missing one
  // becomes 0.5. BLEND ignores it.
  const std::vector<Case> cases{
      {"no pbrMetallicRoughness", "{}", GltfMaterial{}},
      {"empty pbrMetallicRoughness", R"({"pbrMetallicRoughness":{}})", pbr_empty},
      {"factors as written",
       R"({"pbrMetallicRoughness":{"baseColorFactor":[0.5,0.25,0.125,0.75],"metallicFactor":0,"roughnessFactor":0.5}})",
       factors},
      {"lower-case mask", R"({"alphaMode":"mask","alphaCutoff":0.25})", GltfMaterial{}},
      {"OPAQUE", R"({"alphaMode":"OPAQUE"})", GltfMaterial{}},
      {"MASK with a cutoff", R"({"alphaMode":"MASK","alphaCutoff":0.25})", mask_given},
      {"MASK without a cutoff", R"({"alphaMode":"MASK"})", mask_default},
      {"BLEND", R"({"alphaMode":"BLEND","alphaCutoff":0.25})", blend},
      {"emissive gets alpha 1", R"({"name":"lamp","emissiveFactor":[0,0,0.01],"doubleSided":true})", emissive_sided},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto asset = import_members(R"("materials":[)" + c.material + "]");
    ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
    // Guards the index below, and shows that the single record gave a single material.
    ASSERT_EQ(asset->materials.size(), 1u);
    EXPECT_EQ(asset->materials[0], c.expected);
  }
}

TEST(GltfMaterials, SlotsResolveInOrderOfFirstUse) {
  // Material A uses images 2, 1, 0 through its base colour, metallic-roughness and normal slots;
  // B's base colour is the only user of image 3 and so comes after all of A's.
  const std::string members = textures_and_images(4) + R"(,"materials":[
      {"pbrMetallicRoughness":{"baseColorTexture":{"index":2},"metallicRoughnessTexture":{"index":1}},
       "normalTexture":{"index":0,"scale":0.5},"occlusionTexture":{"index":1,"strength":0.25},
       "emissiveTexture":{"index":2,"texCoord":1}},
      {"pbrMetallicRoughness":{"baseColorTexture":{"index":3}}}])";
  const auto asset = import_members(members);
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  const GltfMaterial& a = asset->materials[0];
  // Slots are walked as base colour, metallic-roughness, normal, occlusion, emissive, one material
  // after the other. First uses are therefore images 2, 1, 0 and 3, which become textures 0, 1, 2
  // and 3.
  EXPECT_EQ(a.base_color_texture, ref(0));
  EXPECT_EQ(a.metallic_roughness_texture, ref(1));
  EXPECT_EQ(a.normal_texture, ref(2));
  EXPECT_EQ(a.normal_scale, 0.5f);
  EXPECT_EQ(a.occlusion_texture, ref(1));  // image 1 as data again: shared with metallic-roughness
  EXPECT_EQ(a.occlusion_strength, 0.25f);
  EXPECT_EQ(a.emissive_texture, ref(0, 1));  // image 2 as colour again: shared with the base colour
  EXPECT_EQ(asset->materials[1].base_color_texture, ref(3));
  // Six slots need just four textures, since occlusion and emissive find theirs already decoded.
  ASSERT_EQ(asset->textures.size(), 4u);
  // The usage picks the format: texture 0 serves colour slots and is sRGB, while 1 and 2 carry
  // data and must stay linear.
  EXPECT_EQ(asset->textures[0]->format.kind, TextureFormat::Kind::Rgba8UnormSrgb);
  EXPECT_EQ(asset->textures[1]->format.kind, TextureFormat::Kind::Rgba8Unorm);
  EXPECT_EQ(asset->textures[2]->format.kind, TextureFormat::Kind::Rgba8Unorm);
  EXPECT_TRUE(asset->warnings.empty());
}

// A decoded texture is identified by image and usage together. The document's own texture index
// plays no part, as two of them may show the same image.
TEST(GltfMaterials, TexturesAreSharedPerImageAndUsage) {
  struct Case {
    const char* name;
    std::string textures;
    std::string materials;
    // How many textures the asset must end up with, one for each distinct pair of image and usage.
    std::size_t decoded;
  };
  // Textures 0 and 1 both show image 0, with different samplers.
  const std::string two_on_one = R"("samplers":[{"magFilter":9728}],"textures":[{"source":0},{"source":0,"sampler":0}])";
  // Base colour through texture 0 is image 0 as colour, and occlusion through texture 1 is image 0
  // as data: two pairs, two textures. Clearcoat and transmission both read image 0 as data, which
  // is one pair and one texture.
  const std::vector<Case> cases{
      {"two materials' base colours on one image", two_on_one,
       R"([{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}},
           {"pbrMetallicRoughness":{"baseColorTexture":{"index":1}}}])",
       1},
      {"base colour and occlusion on one image", two_on_one,
       R"([{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}},"occlusionTexture":{"index":1}}])", 2},
      {"clearcoat and transmission, both data, on one image", two_on_one,
       R"([{"extensions":{"KHR_materials_clearcoat":{"clearcoatTexture":{"index":0}},
                          "KHR_materials_transmission":{"transmissionTexture":{"index":1}}}}])",
       1},
      {"base colour and clearcoat on one image", two_on_one,
       R"([{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}},
            "extensions":{"KHR_materials_clearcoat":{"clearcoatTexture":{"index":1}}}}])",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The one image is image 0, the source that both textures name.
    const auto asset = import_members(c.textures + R"(,"images":[)" + png_image() + R"(],"materials":)" + c.materials);
    ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
    EXPECT_EQ(asset->textures.size(), c.decoded);
  }
}

TEST(GltfMaterials, TextureSourcesTransformsAndSamplers) {
  // Image 0 does not decode: only the basisu source, image 1, may be read.
  const std::string members = R"("samplers":[{"minFilter":9987,"wrapS":33071,"wrapT":12345}],
      "textures":[{"source":0,"sampler":0,"extensions":{"KHR_texture_basisu":{"source":1}}}],
      "images":[{"uri":"data:image/png;base64,AAAA"},)" +
                              png_image() + R"(],
      "materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0,"texCoord":0,
          "extensions":{"KHR_texture_transform":{"texCoord":1,"offset":[0.5,0],"rotation":1}}}}}])";
  const auto asset = import_members(members);
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  // The transform's texCoord replaces the slot's, and its missing scale becomes (1, 1). Wrap code
  // 12345 falls back to Repeat, while the absent magFilter stays empty instead of being given a
  // filter. Texture 0 is the first one decoded, although it comes from image 1.
  const GltfTextureRef expected{
      .texture = 0,
      .sampler = {.mag_filter = std::nullopt,
                  .min_filter = model::TextureFilter::Linear,
                  .mipmap_filter = model::TextureFilter::Linear,
                  .wrap_s = model::TextureWrap::ClampToEdge,
                  .wrap_t = model::TextureWrap::Repeat},
      .tex_coord = 1,
      .transform = model::GltfUvTransform{.offset = {0.5f, 0.0f}, .rotation = 1.0f, .scale = {1.0f, 1.0f}},
  };
  EXPECT_EQ(asset->materials[0].base_color_texture, expected);
  ASSERT_EQ(asset->textures.size(), 1u);
  // Four is the side of the image from png_image, so this confirms which source was read.
  EXPECT_EQ(asset->textures[0]->width, 4u);
}

TEST(GltfMaterials, SamplerCodes) {
  using model::TextureFilter;
  using model::TextureWrap;
  constexpr auto N = TextureFilter::Nearest;
  constexpr auto L = TextureFilter::Linear;
  // A code and what it must turn into. An empty mipmap means that the code says nothing about
  // blending between levels.
  struct Case {
    std::optional<std::uint32_t> code;
    std::optional<TextureFilter> filter;
    std::optional<TextureFilter> mipmap;
  };
  // 9985 and 9986 are easy to swap: the first is linear within a level and nearest between levels,
  // the second the reverse. Codes outside the table, such as 9727 and 0, give the same empty
  // result as no code.
  const Case filters[] = {
      {9728, N, {}}, {9729, L, {}}, {9984, N, N}, {9985, L, N},      {9986, N, L},
      {9987, L, L},  {9727, {}, {}}, {0, {}, {}}, {std::nullopt, {}, {}},
  };
  for (const Case& c : filters) {
    // An absent code is traced as 0, the same label as the real code 0 just before it.
    SCOPED_TRACE(c.code.value_or(0));
    // Magnification takes the same table without its mipmap column.
    const model::GltfSampler sampler = sampler_from_gltf(Sampler{.mag_filter = c.code, .min_filter = c.code});
    EXPECT_EQ(sampler.mag_filter, c.filter);
    EXPECT_EQ(sampler.min_filter, c.filter);
    EXPECT_EQ(sampler.mipmap_filter, c.mipmap);
  }
  const std::pair<std::uint32_t, TextureWrap> wraps[] = {
      {33071, TextureWrap::ClampToEdge}, {33648, TextureWrap::MirroredRepeat},
      {10497, TextureWrap::Repeat},      {12345, TextureWrap::Repeat},
  };
  for (const auto& [code, wrap] : wraps) {
    SCOPED_TRACE(code);
    // The T axis stays at mirrored while S varies, so a mix-up of the two axes shows in every case
    // but the one where both are mirrored.
    const model::GltfSampler sampler = sampler_from_gltf(Sampler{.mag_filter = {}, .min_filter = {}, .wrap_s = code, .wrap_t = 33648});
    EXPECT_EQ(sampler.wrap_s, wrap);
    EXPECT_EQ(sampler.wrap_t, TextureWrap::MirroredRepeat);
  }
  // With nothing set, the result equals a default sampler, which is also what ref() expects of a
  // texture that names none.
  EXPECT_EQ(sampler_from_gltf(Sampler{}), model::GltfSampler{});
}

TEST(GltfMaterials, ATextureWithoutImageLeavesItsSlotEmpty) {
  // Sampler 7 does not exist, and reading it would end the import, as the case "sampler index 0 of
  // none" shows below. The import succeeds because a texture without a source is given up before
  // its sampler is looked at.
  const std::string members = R"("textures":[{},{"sampler":7}],"images":[{}],"materials":[
      {"occlusionTexture":{"index":0,"strength":0.3}},
      {"extensions":{"MOZ_lightmap":{"index":1,"intensity":2}}}])";
  const auto asset = import_members(members);
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  EXPECT_EQ(asset->materials[0].occlusion_texture, std::nullopt);
  // The strength belongs to the material and outlives the missing texture. A lightmap is one
  // record built around its texture, so there the intensity of 2 goes as well.
  EXPECT_EQ(asset->materials[0].occlusion_strength, 0.3f);
  EXPECT_EQ(asset->materials[1].lightmap, std::nullopt);  // and its sampler went unread
  // Warnings carry the document's texture index and come in the order in which the materials reach
  // the textures.
  const std::vector<model::GltfWarning> warnings{model::TextureWithoutSource{0}, model::TextureWithoutSource{1}};
  EXPECT_EQ(asset->warnings, warnings);
  EXPECT_TRUE(asset->textures.empty());
  // The material features see no occlusion either.
  EXPECT_TRUE(asset->unsupported_features.empty());
}

TEST(GltfMaterials, ExtensionsFillTheirFields) {
  struct Case {
    const char* name;
    std::string extensions;
    GltfMaterial expected;
  };
  // Lets a table row build its expected material in one expression: it starts from the default,
  // and the callable changes just the fields that the extension should fill.
  const auto with = [](auto fill) {
    GltfMaterial material;
    fill(material);
    return material;
  };
  // Unlit goes by presence alone, so {}, 5 and null all switch it on. The other extensions are
  // read as records. An empty clearcoat still yields a present record with default values, whereas
  // an empty ior or emissive strength leaves the material equal to the default one.
  const std::vector<Case> cases{
      {"empty map", "{}", GltfMaterial{}},
      {"unlit as {}", R"({"KHR_materials_unlit":{}})", with([](GltfMaterial& m) { m.unlit = true; })},
      {"unlit as 5", R"({"KHR_materials_unlit":5})", with([](GltfMaterial& m) { m.unlit = true; })},
      {"unlit as null", R"({"KHR_materials_unlit":null})", with([](GltfMaterial& m) { m.unlit = true; })},
      {"emissive strength as {}", R"({"KHR_materials_emissive_strength":{}})", GltfMaterial{}},
      {"emissive strength 4", R"({"KHR_materials_emissive_strength":{"emissiveStrength":4}})",
       with([](GltfMaterial& m) { m.emissive_strength = 4.0f; })},
      {"clearcoat as {}", R"({"KHR_materials_clearcoat":{}})",
       with([](GltfMaterial& m) { m.clearcoat = model::GltfClearcoat{}; })},
      {"transmission", R"({"KHR_materials_transmission":{"transmissionFactor":0.5}})",
       with([](GltfMaterial& m) { m.transmission = model::GltfTransmission{.factor = 0.5f, .texture = {}}; })},
      {"ior 0.5 kept", R"({"KHR_materials_ior":{"ior":0.5}})", with([](GltfMaterial& m) { m.ior = 0.5f; })},
      {"ior as {}", R"({"KHR_materials_ior":{}})", GltfMaterial{}},
      {"specular colour", R"({"KHR_materials_specular":{"specularColorFactor":[0.5,0.25,0]}})",
       with([](GltfMaterial& m) {
         // A factor that is not given becomes 1, and the three colour numbers gain an alpha of 1.
         m.specular = model::GltfSpecular{
             .factor = 1.0f, .texture = {}, .color = {0.5f, 0.25f, 0.0f, 1.0f}, .color_texture = {}};
       })},
      {"sheen", R"({"KHR_materials_sheen":{"sheenColorFactor":[1,0.5,0],"sheenRoughnessFactor":0.25}})",
       with([](GltfMaterial& m) {
         m.sheen = model::GltfSheen{
             .color = {1.0f, 0.5f, 0.0f, 1.0f}, .color_texture = {}, .roughness = 0.25f, .roughness_texture = {}};
       })},
      {"volume without distance or transmission", R"({"KHR_materials_volume":{"thicknessFactor":2}})",
       with([](GltfMaterial& m) {
         // A missing distance stays empty instead of turning into a number, and the missing
         // attenuation colour is white.
         m.volume = model::GltfVolume{.thickness = 2.0f,
                                      .thickness_texture = {},
                                      .attenuation_distance = std::nullopt,
                                      .attenuation_color = {1.0f, 1.0f, 1.0f, 1.0f}};
       })},
      {"volume with distance",
       R"({"KHR_materials_volume":{"attenuationDistance":3,"attenuationColor":[0.5,0.5,0.5]}})",
       with([](GltfMaterial& m) {
         m.volume = model::GltfVolume{.thickness = 0.0f,
                                      .thickness_texture = {},
                                      .attenuation_distance = 3.0f,
                                      .attenuation_color = {0.5f, 0.5f, 0.5f, 1.0f}};
       })},
      {"an unread extension", R"({"KHR_materials_anisotropy":{"anisotropyStrength":1}})", GltfMaterial{}},
  };
  // An extension the import does not read, such as the last row's, must neither fail it nor change
  // the material.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto asset = import_members(R"("materials":[{"extensions":)" + c.extensions + "}]");
    ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
    EXPECT_EQ(asset->materials[0], c.expected);
  }
}

TEST(GltfMaterials, ExtensionTexturesTakeTheirUsagesAndOnlyTheirIndexAndUv) {
  // Five slots over three images: clearcoat and its roughness share image 0 as data, the clearcoat
  // normal takes image 1, and specular colour and the lightmap share image 2 as colour. That makes
  // three textures, numbered like their images because they are first used in that order.
  const std::string members = textures_and_images(3) + R"(,"materials":[{"extensions":{
      "KHR_materials_clearcoat":{"clearcoatTexture":{"index":0},"clearcoatRoughnessTexture":{"index":0},
                                 "clearcoatNormalTexture":{"index":1,"scale":0.5,"texCoord":1}},
      "KHR_materials_specular":{"specularColorTexture":{"index":2}},
      "MOZ_lightmap":{"index":2,"intensity":3}}}])";
  const auto asset = import_members(members);
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  const GltfMaterial& material = asset->materials[0];
  // The record is optional and is dereferenced below, so the test has to stop here when it is
  // absent.
  ASSERT_TRUE(material.clearcoat);
  EXPECT_EQ(material.clearcoat->texture, ref(0));
  EXPECT_EQ(material.clearcoat->roughness_texture, ref(0));
  // The slot's texCoord of 1 is carried over, unlike its scale.
  EXPECT_EQ(material.clearcoat->normal_texture, ref(1, 1));
  EXPECT_EQ(material.normal_scale, 1.0f);  // a clearcoat normal's scale has nowhere to go
  ASSERT_TRUE(material.specular);
  EXPECT_EQ(material.specular->color_texture, ref(2));
  EXPECT_EQ(material.lightmap, (model::GltfLightmap{.texture = ref(2), .intensity = 3.0f}));  // colour, shared
  ASSERT_EQ(asset->textures.size(), 3u);
  // The clearcoat image is linear because it holds data, while image 2 was first asked for as
  // colour and is sRGB.
  EXPECT_EQ(asset->textures[0]->format.kind, TextureFormat::Kind::Rgba8Unorm);
  EXPECT_EQ(asset->textures[2]->format.kind, TextureFormat::Kind::Rgba8UnormSrgb);
}

TEST(GltfMaterials, FailuresNameTheirElement) {
  struct Case {
    const char* name;
    std::string members;
    // The expected outcome as text. It is "ok" where the import must succeed, which lets a failing
    // document sit next to a near twin that passes.
    std::string message;
  };
  const std::string one = textures_and_images(1);
  const std::string three = textures_and_images(3);
  // The two escaped bytes form a single character, so the first 48 characters take 49 bytes. That
  // is why the expected text below cuts at 49: a cut at 48 bytes would be one character short. The
  // payload "@@@@" lies outside the base64 alphabet.
  const std::string long_bad_uri = "data:\xC3\xAF" "mage/png;charset=some-long-name-here-to-pass-48;base64,@@@@";
  // Starts with the PNG signature, but what follows is no PNG data.
  const std::string undecodable_png = gltf_fixture::data_uri(gltf_fixture::bytes_of("\x89PNG\r\n\x1a\nnot a png"));
  // The decoder is asked for its own message, so the test pins the "image 0: " prefix and that the
  // text is passed on, not the decoder's wording. It must be given the same bytes as the data URI
  // above.
  const std::string undecodable_text = [&] {
    const Bytes bytes = gltf_fixture::bytes_of("\x89PNG\r\n\x1a\nnot a png");
    return texture::decode_texture_container(bytes, {}).error().text();
  }();
  const std::string external_tail =
      "; pack the asset as GLB or embed it as a data URI, or load it through the asset server";
  // Images are read on demand: one without a source, or one that cannot be decoded, fails just
  // when a material slot reaches it. A bad basisu record is blamed on the texture, a bad transform
  // on the material whose slot holds it. In the last row both extensions are wrong, and the
  // clearcoat index is reported because its texture is resolved before transmission is read.
  const std::vector<Case> cases{
      {"texture 3 of 3", three + R"(,"materials":[{"normalTexture":{"index":3}}])",
       "texture index 3 is out of range (3 defined)"},
      {"image out of range", R"("textures":[{"source":1}],"images":[{}],"materials":[{"normalTexture":{"index":0}}])",
       "image index 1 is out of range (1 defined)"},
      {"no sampler", one + R"(,"materials":[{"normalTexture":{"index":0}}])", "ok"},
      {"sampler index 0 of none",
       R"("textures":[{"source":0,"sampler":0}],"images":[)" + png_image() +
           R"(],"materials":[{"normalTexture":{"index":0}}])",
       "sampler index 0 is out of range (0 defined)"},
      {"image without a source, used",
       R"("textures":[{"source":0}],"images":[{}],"materials":[{"emissiveTexture":{"index":0}}])",
       "image 0 has neither a uri nor a bufferView"},
      {"image without a source, unused", R"("textures":[{"source":0}],"images":[{}],"materials":[{}])", "ok"},
      {"an undecodable image, unused", R"("images":[{"uri":")" + undecodable_png + R"("}])", "ok"},
      {"an undecodable image",
       R"("textures":[{"source":0}],"images":[{"uri":")" + undecodable_png +
           R"("}],"materials":[{"normalTexture":{"index":0}}])",
       "image 0: " + undecodable_text},
      {"a malformed data URI, named by its first 48 characters",
       R"("textures":[{"source":0}],"images":[{"uri":")" + long_bad_uri +
           R"("}],"materials":[{"normalTexture":{"index":0}}])",
       "external resource " + vesk_text::quoted_text(long_bad_uri.substr(0, 49)) +
           " could not be read: " + std::get<texture::DataUriFailure>(texture::decode_data_uri(long_bad_uri)).text +
           external_tail},
      {"basisu that does not read",
       R"("textures":[{"extensions":{"KHR_texture_basisu":{}}}],"materials":[{"normalTexture":{"index":0}}])",
       "extension KHR_texture_basisu on texture 0: missing field `source`"},
      {"a transform that does not read",
       one + R"(,"materials":[{},{"normalTexture":{"index":0,"extensions":{"KHR_texture_transform":{"rotation":"x"}}}}])",
       "extension KHR_texture_transform on material 1: invalid type: string \"x\", expected f32"},
      {"emissive strength null", R"("materials":[{"extensions":{"KHR_materials_emissive_strength":null}}])",
       "extension KHR_materials_emissive_strength on material 0: invalid type: null, expected struct "
       "EmissiveStrength"},
      {"sheen 3", R"("materials":[{"extensions":{"KHR_materials_sheen":3}}])",
       "extension KHR_materials_sheen on material 0: invalid type: integer `3`, expected struct Sheen"},
      {"lightmap out of range", one + R"(,"materials":[{"extensions":{"MOZ_lightmap":{"index":1}}}])",
       "texture index 1 is out of range (1 defined)"},
      {"a clearcoat texture fails before a later malformed extension",
       one + R"(,"materials":[{"extensions":{"KHR_materials_clearcoat":{"clearcoatTexture":{"index":4}},
                                            "KHR_materials_transmission":7}}])",
       "texture index 4 is out of range (1 defined)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gltf_fixture::outcome(import_members(c.members)), c.message);
  }
}

TEST(GltfMaterials, ImagesFromBufferViewsAndNeighbouringFiles) {
  // The sizes tell the sources apart later: width 2 can come only from the buffer view and width 8
  // only from the neighbouring file.
  const Bytes png = solid_png(2, 2);
  gltf_fixture::Neighbours neighbours;
  // The document asks for "maps/wood.png", so its URIs are resolved against the models directory.
  neighbours.put("models/maps/wood.png", grey_jpeg(8, 8));  // the extension does not decide the decoder
  // Image 0 names both a view and a file that does not exist: the view wins.
  const std::string members = R"("buffers":[{"uri":")" + gltf_fixture::data_uri(png) + R"(","byteLength":)" +
                              std::to_string(png.size()) + R"(}],"bufferViews":[{"buffer":0,"byteLength":)" +
                              std::to_string(png.size()) + R"(}],
      "textures":[{"source":0},{"source":1},{"source":2}],
      "images":[{"bufferView":0,"uri":"missing.png"},{"uri":"maps/wood.png"},{"uri":"maps/gone.png"}],
      "materials":[{"normalTexture":{"index":0},"emissiveTexture":{"index":1}}])";
  const auto asset = import_gltf(document(members), GltfImportSettings{}, neighbours.context());
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  ASSERT_EQ(asset->textures.size(), 2u);
  EXPECT_EQ(asset->textures[0]->width, 2u);
  EXPECT_EQ(asset->textures[1]->width, 8u);
  // A side of 8 halves to 4, 2 and 1, which makes four levels.
  EXPECT_EQ(asset->textures[1]->levels.size(), 4u);  // mip levels by default
  // The wood file is the one dependency: image 0 was taken from its view and image 2 was never
  // wanted. This is checked before the further imports below, which go through the same
  // neighbours.
  ASSERT_EQ(neighbours.context().dependencies.size(), 1u);

  GltfImportSettings no_mips;
  // With mipmaps off, just the base level may remain, hence the count of 1 below.
  no_mips.mipmaps = false;
  // The missing file is named by texture 1, which no slot uses, so it must not disturb this import
  // either.
  const std::string with_gone = R"("textures":[{"source":0},{"source":1}],
      "images":[{"uri":"maps/wood.png"},{"uri":"maps/gone.png"}],"materials":[{"emissiveTexture":{"index":0}}])";
  const auto unmipped = import_gltf(document(with_gone), no_mips, neighbours.context());
  ASSERT_TRUE(unmipped) << gltf_fixture::outcome(unmipped);
  EXPECT_EQ(unmipped->textures[0]->levels.size(), 1u);

  // The same missing file, now reached by an emissive slot, has to end the import.
  const std::string uses_gone = R"("textures":[{"source":0}],"images":[{"uri":"maps/gone.png"}],
      "materials":[{"emissiveTexture":{"index":0}}])";
  const auto missing = import_gltf(document(uses_gone), GltfImportSettings{}, neighbours.context());
  // The error may be read only when there is no value, so the test must stop here if the import
  // succeeded.
  ASSERT_FALSE(missing);
  // get_if yields null for any other kind of error, so a wrong kind fails the next assertion
  // instead of throwing.
  const auto* external = std::get_if<errors::External>(&missing.error().value);
  ASSERT_NE(external, nullptr) << gltf_fixture::outcome(missing);
  // The error keeps the URI as the document wrote it, without the models directory.
  EXPECT_EQ(external->uri, "maps/gone.png");
}

// Makes a one-level KTX2 file of BC1 blocks, which the import can keep as they are when its
// settings allow BC formats.
Bytes bc1_ktx2(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  // The cast wraps the product at 256, so byte 7 is 259 - 256 = 3. The pixels vary instead of
  // forming one flat block.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 37);
  // BC1 stores 8 bytes for each block of 4 x 4 pixels, and a partly covered block counts in full.
  // Both 4 x 4 and 4 x 2 therefore need 8 bytes.
  std::vector<std::uint8_t> blocks(static_cast<std::size_t>(squish::GetStorageRequirements(
      static_cast<int>(width), static_cast<int>(height), squish::kDxt1)));
  squish::CompressImage(rgba.data(), static_cast<int>(width), static_cast<int>(height), blocks.data(), squish::kDxt1);
  return texture::testing::write_ktx2({.vk_format = 133, .width = width, .height = height, .levels = {{blocks}}});
}

TEST(GltfMaterials, BlockCompressedImagesKeepTheirBlocksWhenTheRetryCannotDecode) {
  // Neither image is retried into another form: a square power of two keeps its blocks as they
  // are, and the 4 x 2 one is decoded again without capabilities, which the decoder refuses for
  // BC1, so its first decode stays.
  GltfImportSettings bc;
  // This lets the decoder hand out BC blocks. The last check in the loop repeats the import
  // without it and expects a failure.
  bc.capabilities.bc = true;
  for (const auto& [width, height] : {std::pair{4u, 4u}, std::pair{4u, 2u}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    const std::string members =
        R"("textures":[{"source":0}],"images":[{"uri":")" + gltf_fixture::data_uri(bc1_ktx2(width, height)) +
        R"("}],"materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}])";
    const auto asset = import_members(members, bc);
    ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
    // The format stays the linear one of the file even though base colour is a colour slot:
    // compressed blocks are not relabelled as sRGB.
    EXPECT_EQ(asset->textures[0]->format.kind, TextureFormat::Kind::Bc1RgbaUnorm);
    // The height is that of the image, not of its blocks, so 4 x 2 must report 2 and not 4.
    EXPECT_EQ(asset->textures[0]->height, height);
    EXPECT_NE(gltf_fixture::outcome(import_members(members)), "ok");  // without bc it never decodes
  }
}

TEST(GltfMaterials, UnsupportedFeaturesPerMaterial) {
  using F = MaterialFeature;
  struct Case {
    const char* name;
    std::string materials;
    // The features the renderer is said to support. The expected list next to it pairs a
    // material's index with each feature it uses beyond these.
    std::vector<F> renderer;
    std::vector<model::UnsupportedFeature> missing;
  };
  const std::string one = textures_and_images(1);
  // A feature counts by its value, not by the presence of its field: ior 1.5 equals the default
  // and needs nothing, while 1.50001 is reported, and black emission needs nothing while 0.01 in
  // one channel does. In the last row doubleSided is written before alphaMode, yet AlphaMask is
  // reported first, so the order within a material is fixed and not the document's. The empty
  // third material adds nothing.
  const std::vector<Case> cases{
      {"ior 1.5", R"([{"extensions":{"KHR_materials_ior":{"ior":1.5}}}])", {}, {}},
      {"ior 1.5 + 1e-5", R"([{"extensions":{"KHR_materials_ior":{"ior":1.50001}}}])", {}, {{0, F::Ior}}},
      {"emissive (0,0,0) without texture", R"([{"emissiveFactor":[0,0,0]}])", {}, {}},
      {"emissive (0,0,0.01)", R"([{"emissiveFactor":[0,0,0.01]}])", {}, {{0, F::Emissive}}},
      {"blend with an emissive texture, emissive supported",
       R"([{"alphaMode":"BLEND","emissiveTexture":{"index":0}}])",
       {F::Emissive},
       {{0, F::AlphaBlend}}},
      {"material then feature order",
       R"([{"doubleSided":true,"alphaMode":"MASK"},{"extensions":{"KHR_materials_unlit":{}}},{}])",
       {F::Emissive},
       {{0, F::AlphaMask}, {0, F::DoubleSided}, {1, F::Unlit}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GltfImportSettings settings;
    settings.renderer_features = c.renderer;
    // The texture and its image are present in every case, but just the row with an emissive
    // texture refers to them.
    const auto asset = import_members(one + R"(,"materials":)" + c.materials, settings);
    ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
    EXPECT_EQ(asset->unsupported_features, c.missing);
  }
}

}  // namespace vesk_assets::gltf::material_import_test
