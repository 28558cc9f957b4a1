// World-space text through a whole scene frame on lavapipe: what the preparation keeps and draws
// for each kind of batch across frames, and a label of Noto Sans glyphs (a coverage mask and a
// distance field, handed over as atlas uploads) read back from the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "framework/gpu/request.h"
#include "framework/gpu_render/frame_renderer/frame_encode.h"
#include "framework/gpu_render/offscreen/offscreen_renderer.h"
#include "framework/gpu_render/scene_pass/scene_pipelines.h"
#include "framework/gpu_render/tests/offscreen_fixtures.h"
#include "framework/gpu_render/tests/render_gpu.h"
#include "framework/gpu_render/tests/texel_io.h"
#include "framework/gpu_render/text3d_pass/text3d_state.h"
#include "framework/paint/software/coverage_glyph.h"
#include "framework/paint/software/msdf.h"
#include "framework/paint/software/tests/glyph_fixtures.h"
#include "framework/render/camera/frame_camera.h"
#include "framework/text/fonts/tests/font_fixtures.h"

namespace text3d_frame_test {

using namespace vesk_render;
using vesk_render_testing::Texel;

struct GlyphPlace {
  std::array<float, 4> uv{0, 0, 1, 1};
  vesk_math::Vec3 centre{};
  vesk_math::Vec3 right{0.5f, 0, 0};
  vesk_math::Vec3 up{0, 0.5f, 0};
  float glyph_px = 32.0f;
};

// A white glyph record (sRGB white is linear white).
scene::SceneGlyph glyph_at(const GlyphPlace& place) {
  scene::SceneGlyph glyph;
  auto& w = glyph.words;
  std::copy(place.uv.begin(), place.uv.end(), w.begin());
  std::fill(w.begin() + 4, w.begin() + 8, 1.0f);
  const vesk_math::Vec3 vectors[] = {place.centre, place.right, place.up};
  for (std::size_t v = 0; v < 3; ++v) {
    w[8 + v * 3] = vectors[v].x;
    w[9 + v * 3] = vectors[v].y;
    w[10 + v * 3] = vectors[v].z;
  }
  w[17] = place.glyph_px;
  return glyph;
}

scene::SceneText batch_of(AssetLease atlas, std::size_t glyphs, std::optional<float> range = std::nullopt) {
  scene::SceneText text;
  text.atlas = atlas;
  text.msdf_pixel_range = range;
  text.glyphs.assign(glyphs, glyph_at({}));
  return text;
}

class Text3dFrame : public vesk_render_testing::OffscreenRendererTest<96> {
 protected:
  FrameRenderer& frame() { return *renderer->frame_renderer; }
  Text3dState& text() { return frame().text3d; }

  // The atlas asset `lease` under texture key `key`, as the renderer's texture upload registers it.
  AssetLease atlas_asset(std::uint32_t index, std::uint32_t key) {
    const AssetLease lease{index, 1};
    frame().scene_pass->textures[lease] = key;
    return lease;
  }

  // The list through frame_encode as a capture (the scene colour copied into the target as it
  // is), under a validation scope; the target read back.
  std::vector<Texel> encode(const scene::FrameDrawList& list) {
    gpu->device.push_error_scope(vesk_gpu::ErrorFilter::validation);
    vesk_gpu::CommandEncoder encoder = gpu->device.create_command_encoder("text3d-frame-test");
    const FrameEncodeContext context{.camera = list.camera,
                                     .list = list,
                                     .render_width = kSize,
                                     .render_height = kSize,
                                     .target_width = kSize,
                                     .target_height = kSize,
                                     .capture = true};
    auto outcome = frame_encode(frame(), *gpu, encoder, context, renderer->color_target.view, pool);
    EXPECT_TRUE(outcome) << to_string(outcome.error());
    gpu->device.submit_one(encoder.finish("text3d-frame-test"));
    vesk_render_testing::expect_no_validation_error(gpu->device);
    return vesk_render_testing::texels_of(*gpu, renderer->color_target.texture,
                                          vesk_gpu::c::WGPUTextureFormat::RGBA8UnormSrgb, kSize, kSize);
  }

  static scene::FrameDrawList list_of(std::vector<scene::SceneText> texts) {
    scene::FrameDrawList list;
    list.camera.eye = {0.0f, 0.0f, 3.0f};
    list.camera_extra = {0.0f, 0.0f, 0.0f, 1.0f};
    list.texts = std::move(texts);
    return list;
  }

  TransientPool pool;
};

TEST_F(Text3dFrame, EachBatchDrawsFromItsAtlasOrIsSkippedAndTheStateOnlyGrows) {
  const AssetLease known = atlas_asset(20, 7);
  const AssetLease without_upload = atlas_asset(21, 8);
  const AssetLease at_key_zero = atlas_asset(22, 0);
  const AssetLease unknown{23, 1};
  hand_over_text3d_atlas(text(), 7, {.width = 1, .height = 1, .pixels = {255, 255, 255, 255}});
  hand_over_text3d_atlas(text(), 0, {.width = 1, .height = 1, .pixels = {255, 255, 255, 255}});
  EXPECT_FALSE(text().pending_atlases.contains(0)) << "key 0 names no texture";

  // Only empty batches: nothing is made and nothing drawn.
  encode(list_of({batch_of(known, 0), batch_of(unknown, 0)}));
  EXPECT_FALSE(text().pipelines.has_value());
  EXPECT_FALSE(text().instances);
  EXPECT_TRUE(text().items.empty());
  EXPECT_TRUE(text().pending_atlases.contains(7)) << "not taken before a batch draws from it";

  // 65 glyphs drawn from one atlas: an MSDF batch without a usable range through the bitmap
  // pipeline with the MSDF path and range 4, then a proper MSDF batch; the rest skipped.
  encode(list_of({batch_of(known, 0), batch_of(unknown, 1), batch_of(without_upload, 1), batch_of(at_key_zero, 1),
                  batch_of(known, 2, 0.0f), batch_of(known, 63, 6.0f)}));
  ASSERT_TRUE(text().pipelines.has_value());
  EXPECT_EQ(text().pipelines->sample_count, frame().scene_pass->pipelines->sample_count());
  ASSERT_EQ(text().items.size(), 2u);
  EXPECT_EQ(text().items[0].first, 0u);
  EXPECT_EQ(text().items[0].count, 2u);
  EXPECT_EQ(text().items[0].pipe, Text3dPipe::bitmap);
  EXPECT_EQ(text().items[1].first, 2u);
  EXPECT_EQ(text().items[1].count, 63u);
  EXPECT_EQ(text().items[1].pipe, Text3dPipe::msdf);
  EXPECT_EQ(text().items[0].group.get(), text().items[1].group.get()) << "one atlas, one group";
  EXPECT_EQ(text().glyph_count, 65u);
  ASSERT_EQ(text().rows.size(), 65u);
  EXPECT_EQ((std::array<float, 3>{text().rows[0].words[20], text().rows[0].words[21], text().rows[0].words[22]}),
            (std::array<float, 3>{32.0f, 4.0f, 1.0f}));
  EXPECT_EQ(text().rows[2].words[21], 6.0f);
  EXPECT_EQ(text().capacity_rows * text3d_row_size, 12'288u) << "64 rows grown to 128";
  EXPECT_EQ(text().atlases.size(), 1u);
  EXPECT_TRUE(text().atlases.contains(7));
  EXPECT_TRUE(text().pending_atlases.empty()) << "the upload was taken";
  const vesk_gpu::BindGroupHandle group = text().items[0].group;

  // The atlas stays: a later hand-over for its key is dropped, and its group is reused.
  hand_over_text3d_atlas(text(), 7, {.width = 2, .height = 2, .pixels = {}});
  EXPECT_TRUE(text().pending_atlases.empty());
  encode(list_of({batch_of(known, 1)}));
  ASSERT_EQ(text().items.size(), 1u);
  EXPECT_EQ(text().items[0].group.get(), group.get());

  // Empty batches again: no draws, and the buffer keeps its size.
  encode(list_of({batch_of(known, 0)}));
  EXPECT_TRUE(text().items.empty());
  EXPECT_TRUE(text().rows.empty());
  EXPECT_EQ(text().capacity_rows, 128u);

  // Another sample count makes the pipelines again, for the multisampled forward pass, which
  // draws the text and resolves.
  ScenePipelines& scene = *frame().scene_pass->pipelines;
  const std::uint32_t single = scene.sample_count();
  ASSERT_EQ(single, 1u);
  scene.set_sample_count(4);
  const std::vector<Texel> multisampled = encode(list_of({batch_of(known, 1)}));
  scene.set_sample_count(single);
  ASSERT_TRUE(text().pipelines.has_value());
  EXPECT_EQ(text().pipelines->sample_count, 4u);
  EXPECT_EQ(text().items.size(), 1u);
  EXPECT_GT(multisampled[(kSize / 2) * kSize + kSize / 2][0], 0.9f) << "the glyph over the centre";
}

// Where a texel centre of a glyph's atlas lands on the target: the shader's corner mapping
// (u right, v down the quad) and projection.
std::array<int, 2> target_pixel_of(const vesk_math::Mat4& view_proj, const GlyphPlace& place, float u, float v,
                                   std::uint32_t size) {
  const float cx = 2.0f * u - 1.0f;
  const float cy = 1.0f - 2.0f * v;
  const vesk_math::Vec3 p{place.centre.x + place.right.x * cx + place.up.x * cy,
                          place.centre.y + place.right.y * cx + place.up.y * cy,
                          place.centre.z + place.right.z * cx + place.up.z * cy};
  std::array<float, 4> clip{};
  for (std::size_t row = 0; row < 4; ++row) {
    clip[row] = view_proj.at(0, row) * p.x + view_proj.at(1, row) * p.y + view_proj.at(2, row) * p.z +
                view_proj.at(3, row);
  }
  const float s = static_cast<float>(size);
  return {static_cast<int>(std::floor((clip[0] / clip[3] * 0.5f + 0.5f) * s)),
          static_cast<int>(std::floor((1.0f - (clip[1] / clip[3] * 0.5f + 0.5f)) * s))};
}

// An atlas image whose texels are known inside (drawn lit) or outside (left black) of the glyph
// when their whole neighbourhood of `reach` texels agrees.
struct GlyphImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> inside;  // per texel: above 0.5 is inside
  int reach = 1;
};

// Checks the texels whose neighbourhood is all inside or all outside; returns how many of each.
std::array<int, 2> expect_glyph_drawn(const std::vector<Texel>& target, std::uint32_t size,
                                      const vesk_math::Mat4& view_proj, const GlyphPlace& place,
                                      const GlyphImage& image, const char* name) {
  std::array<int, 2> checked{0, 0};
  const int w = static_cast<int>(image.width);
  const int h = static_cast<int>(image.height);
  for (int y = image.reach; y < h - image.reach; ++y) {
    for (int x = image.reach; x < w - image.reach; ++x) {
      bool all_in = true;
      bool all_out = true;
      for (int dy = -image.reach; dy <= image.reach; ++dy) {
        for (int dx = -image.reach; dx <= image.reach; ++dx) {
          const float value = image.inside[static_cast<std::size_t>((y + dy) * w + x + dx)];
          all_in = all_in && value > 0.5f;
          all_out = all_out && value < 0.5f;
        }
      }
      if (!all_in && !all_out) continue;
      const auto [px, py] = target_pixel_of(view_proj, place, (static_cast<float>(x) + 0.5f) / image.width,
                                            (static_cast<float>(y) + 0.5f) / image.height, size);
      const float red = target[static_cast<std::size_t>(py) * size + static_cast<std::size_t>(px)][0];
      if (all_in) {
        EXPECT_GT(red, 0.5f) << name << " texel " << x << ", " << y << " inside, at " << px << ", " << py;
        ++checked[0];
      } else {
        EXPECT_LT(red, 0.1f) << name << " texel " << x << ", " << y << " outside, at " << px << ", " << py;
        ++checked[1];
      }
    }
  }
  return checked;
}

TEST_F(Text3dFrame, ANotoSansLabelOfACoverageAndADistanceFieldGlyphIsReadBack) {
  namespace sw = vesk_paint::software;
  const auto face = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  ASSERT_TRUE(face) << face.error();
  const vesk_text::FontStack stack = sw::testing::stack_of({*face});
  sw::GlyphCaches caches;
  const std::uint32_t f_glyph = sw::testing::glyph_of(*face, U'F');
  const std::shared_ptr<const sw::CoverageGlyph> coverage =
      sw::coverage_glyph(caches, sw::testing::face_glyph_key(*face, f_glyph, 44.0f), stack);
  const std::shared_ptr<const sw::MsdfGlyph> field =
      sw::rasterize_glyph(caches, sw::testing::face_glyph_key(*face, f_glyph, 64.0f), stack);
  ASSERT_TRUE(coverage && coverage->width > 0 && field);

  // The coverage mask as white with the coverage in alpha; the field as it was baked.
  GlyphImage mask{.width = coverage->width, .height = coverage->height, .inside = {}, .reach = 1};
  Text3dAtlasUpload mask_upload{.width = coverage->width, .height = coverage->height, .pixels = {}};
  for (const std::uint8_t c : coverage->pixels) {
    mask_upload.pixels.insert(mask_upload.pixels.end(), {255, 255, 255, c});
    // Only full coverage counts as inside, only none as outside.
    mask.inside.push_back(c >= 250 ? 1.0f : (c == 0 ? 0.0f : 0.5f));
  }
  GlyphImage distance{.width = field->width, .height = field->height, .inside = {}, .reach = 2};
  for (std::size_t i = 0; i < field->pixels.size(); i += 4) {
    const float r = field->pixels[i] / 255.0f, g = field->pixels[i + 1] / 255.0f, b = field->pixels[i + 2] / 255.0f;
    distance.inside.push_back(std::max(std::min(r, g), std::min(std::max(r, g), b)));
  }
  hand_over_text3d_atlas(text(), 3, std::move(mask_upload));
  hand_over_text3d_atlas(text(), 4, {.width = field->width, .height = field->height, .pixels = field->pixels});
  // Two texels of which the upload gives only the first: the second is padded transparent.
  hand_over_text3d_atlas(text(), 5, {.width = 2, .height = 1, .pixels = {255, 255, 255, 255}});

  // Each quad keeps its image's proportions, 0.6 high each side of its centre.
  const auto quad = [](const GlyphImage& image, vesk_math::Vec3 centre) {
    const float up = 0.6f;
    return GlyphPlace{.centre = centre,
                      .right = {up * static_cast<float>(image.width) / static_cast<float>(image.height), 0, 0},
                      .up = {0, up, 0},
                      .glyph_px = static_cast<float>(std::max(image.width, image.height))};
  };
  const GlyphPlace mask_place = quad(mask, {-0.8f, 0.4f, 0.0f});
  const GlyphPlace field_place = quad(distance, {0.8f, 0.4f, 0.0f});
  const GlyphPlace strip_place{.centre = {0.0f, -1.0f, 0.0f}, .right = {0.8f, 0, 0}, .up = {0, 0.25f, 0}};
  scene::SceneText mask_text{.glyphs = {glyph_at(mask_place)}, .atlas = atlas_asset(30, 3), .msdf_pixel_range = {}};
  // The field's values span twice its pad in texels.
  scene::SceneText field_text{.glyphs = {glyph_at(field_place)},
                              .atlas = atlas_asset(31, 4),
                              .msdf_pixel_range = 2.0f * static_cast<float>(field->pad)};
  scene::SceneText strip_text{.glyphs = {glyph_at(strip_place)}, .atlas = atlas_asset(32, 5), .msdf_pixel_range = {}};
  const scene::FrameDrawList list = list_of({mask_text, field_text, strip_text});
  const std::vector<Texel> target = encode(list);
  ASSERT_EQ(target.size(), std::size_t{kSize} * kSize);

  camera::FrameCamera camera = list.camera;
  camera.aspect = 1.0f;
  const vesk_math::Mat4 view_proj = camera::camera_view_proj(camera);
  for (const auto& [place, image, name] : {std::tuple{mask_place, &mask, "coverage"},
                                           std::tuple{field_place, &distance, "distance field"}}) {
    const std::array<int, 2> checked = expect_glyph_drawn(target, kSize, view_proj, place, *image, name);
    EXPECT_GE(checked[0], 8) << name << ": texels checked inside";
    EXPECT_GE(checked[1], 8) << name << ": texels checked outside";
  }
  const auto strip_at = [&](float u) {
    const auto [px, py] = target_pixel_of(view_proj, strip_place, u, 0.5f, kSize);
    return target[static_cast<std::size_t>(py) * kSize + static_cast<std::size_t>(px)][0];
  };
  EXPECT_GT(strip_at(0.1f), 0.9f) << "the texel the upload gave";
  EXPECT_LT(strip_at(0.9f), 0.05f) << "the padded texel";
  // Outside every quad the clear colour stays.
  EXPECT_LT(target[0][0], 0.05f);
}

}  // namespace text3d_frame_test
