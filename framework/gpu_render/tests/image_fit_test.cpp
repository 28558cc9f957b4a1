#include "framework/gpu_render/image_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "framework/gpu_render/image_atlas.h"
#include "framework/gpu_render/tests/canvas_compare.h"
#include "framework/gpu_render/tests/ui_frame_rig.h"
#include "framework/testing/bounded_child.h"

namespace {

using namespace vesk_render;
using State = ImagePlacement::State;

TEST(ImageFit, FittedSizesKeepTheAspectWithTheLongerSideAtTheLimit) {
  struct Case {
    std::uint32_t w, h, limit, fitted_w, fitted_h;
  };
  for (const Case& c : std::vector<Case>{{20000, 4, 8192, 8192, 1},
                                         {4, 20000, 8192, 1, 8192},
                                         {300, 200, 256, 256, 170},
                                         {8192, 8192, 8192, 8192, 8192},
                                         {100, 50, 200, 100, 50},
                                         {0, 0, 16, 1, 1},
                                         {10, 3, 0, 1, 1}}) {
    EXPECT_EQ(fitted_size(c.w, c.h, c.limit), std::pair(c.fitted_w, c.fitted_h))
        << c.w << " x " << c.h << " within " << c.limit;
  }
}

TEST(ImageFit, ScalingAveragesTheCoveredTexelsByTheirAlpha) {
  // Four columns, two rows: red, red, clear, blue. Down to 2 x 1 the clear texels weigh nothing.
  const std::array<std::uint8_t, 4> red{200, 10, 20, 255}, clear{0, 0, 0, 0}, blue{10, 20, 240, 255};
  RasterImage image{4, 2, {}};
  for (int row = 0; row < 2; ++row) {
    for (const auto& texel : {red, red, clear, blue}) image.rgba.insert(image.rgba.end(), texel.begin(), texel.end());
  }
  const RasterImage fitted = scale_to_fit(image, 2);
  EXPECT_EQ(std::pair(fitted.width, fitted.height), std::pair(2u, 1u));
  EXPECT_EQ(fitted.source_size, std::pair(4u, 2u));
  EXPECT_EQ(fitted.rgba, (std::vector<std::uint8_t>{200, 10, 20, 255, 10, 20, 240, 128}));
  // One that fits comes back as it was, without a source size.
  const RasterImage kept = scale_to_fit(image, 4);
  EXPECT_EQ(kept.rgba, image.rgba);
  EXPECT_FALSE(kept.source_size);
}

// A w x 4 image, red on its left half and blue on its right.
RasterImage halves(std::uint32_t w) {
  RasterImage image{w, 4, {}};
  image.rgba.reserve(std::size_t{w} * 16);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::array<std::uint8_t, 4> texel = x < w / 2 ? std::array<std::uint8_t, 4>{220, 30, 20, 255}
                                                          : std::array<std::uint8_t, 4>{20, 40, 230, 255};
      image.rgba.insert(image.rgba.end(), texel.begin(), texel.end());
    }
  }
  return image;
}

vesk_ui::PaintOp image_op(const char* key, float sw, float sh) {
  vesk_ui::PaintOp::ImageRect picture;
  picture.x = 0, picture.y = 0, picture.w = 64, picture.h = 16, picture.sw = sw, picture.sh = sh;
  picture.opacity = 1, picture.scale_x = 1, picture.src = key, picture.tint = {1, 1, 1, 1};
  return picture;
}

// Frames that draw an image wider than any texture the device takes: the first finds it still
// being fitted by its worker and draws nothing, none fails, and once the worker is done the image
// is drawn over its own size as the canvas draws it. Its sub-image and an oversized texture asset
// (decoded by the worker) follow; an asset without a decoder stays missing without new jobs.
bool draw_images_over_the_texture_limit() {
  const auto& made = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
  if (!made) return false;
  vesk_render_testing::UiFrameRig* rig = vesk_render_testing::ui_frame_rig();
  if (rig == nullptr) return false;
  const std::uint32_t limit = rig->context.limits.device.max_texture_dimension_2d;
  const std::uint32_t w = std::max(20000u, limit + limit / 2);
  RasterImage wide = halves(w);
  vesk_paint::software::SoftwareCanvas canvas = vesk_paint::software::SoftwareCanvas::make(64, 16);
  canvas.images["wide"] = vesk_paint::software::CanvasImage{wide.rgba, w, 4};
  RendererImageSink sink(rig->images);
  register_raster(rig->images, "wide", std::move(wide));
  register_sub_image(rig->images, "right", {"wide", w / 2, 0, w / 2, 4});

  const std::vector<vesk_ui::PaintOp> ops{image_op("wide", static_cast<float>(w), 4)};
  vesk_render_testing::UiRigTarget target(*rig, 64, 16);
  const std::vector<std::uint8_t> blank = target.draw({});
  EXPECT_EQ(target.draw(ops), blank) << "nothing is drawn while the image is being fitted";
  EXPECT_TRUE(image_fits_pending(rig->images));
  EXPECT_TRUE(sink.has_image("wide")) << "the host does not hand the image over again meanwhile";
  rig->images.fitting.at("wide").wait();
  for (int frame = 0; frame < 2; ++frame) {
    const std::vector<std::uint8_t> gpu = target.draw(ops);
    const auto faults = take_gpu_faults(rig->context, true);
    EXPECT_TRUE(faults) << "frame " << frame << ": " << to_string(faults.error());
    canvas.draw_ops(ops);
    // The two halves meet in one column of pixels, which the fitted texels blur a little.
    vesk_render_testing::expect_within(gpu, canvas.pixels, 64, 16, 1, 255, "the fitted image");
  }
  EXPECT_FALSE(image_fits_pending(rig->images));
  for (const ImageTexture& texture : rig->images.textures) {
    EXPECT_LE(std::max(texture.descriptor.width, texture.descriptor.height), limit) << texture.descriptor.label;
  }
  const ImagePlacement whole = resolve_image(rig->context.device, rig->images, "wide");
  EXPECT_EQ(whole.state, State::placed_with_display_size);
  EXPECT_EQ(std::pair(whole.display_w, whole.display_h), std::pair(static_cast<float>(w), 4.0f));
  const ImagePlacement right = resolve_image(rig->context.device, rig->images, "right");
  EXPECT_EQ(right.state, State::placed_with_display_size);
  EXPECT_EQ(std::pair(right.display_w, right.display_h), std::pair(static_cast<float>(w / 2), 4.0f));
  EXPECT_EQ(right.origin_x, whole.origin_x + whole.width / 2);
  EXPECT_LE(right.origin_x + right.width, whole.origin_x + whole.width);

  const auto rgba = [w] { return std::expected<std::vector<std::uint8_t>, std::string>(halves(w).rgba); };
  TextureAssetView compressed{.format = vesk_gpu::c::WGPUTextureFormat::ASTC4x4Unorm,
                              .feature = vesk_gpu::c::WGPUFeatureName::TextureCompressionASTC,
                              .block_width = 4, .block_height = 4, .block_bytes = 16,
                              .width = w, .height = 4, .first_level = {}, .decode = rgba};
  TextureAssetView undecodable = compressed;
  undecodable.decode = {};
  register_asset(rig->images, "asset", compressed);
  register_asset(rig->images, "undecodable", undecodable);
  EXPECT_EQ(resolve_image(rig->context.device, rig->images, "asset").state, State::missing);
  EXPECT_EQ(resolve_image(rig->context.device, rig->images, "undecodable").state, State::missing);
  rig->images.fitting.at("asset").wait();
  rig->images.fitting.at("undecodable").wait();
  const ImagePlacement asset = resolve_image(rig->context.device, rig->images, "asset");
  EXPECT_EQ(asset.state, State::placed_with_display_size);
  EXPECT_EQ(std::pair(asset.width, asset.display_w), std::pair(limit, static_cast<float>(w)));
  EXPECT_EQ(resolve_image(rig->context.device, rig->images, "undecodable").state, State::missing);
  EXPECT_FALSE(rig->images.fitting.contains("undecodable")) << "no second job for an image that cannot be fitted";
  EXPECT_TRUE(sink.has_image("undecodable"));

  // Removing an image whose fit is still running returns at once: the fit's result is dropped, not
  // waited for. The decoder holds until the removal has returned, and reports whether it was
  // released (true) or gave up waiting (false), which a removal that waited for it would cause.
  auto release = std::make_shared<std::promise<void>>();
  auto outcome = std::make_shared<std::promise<bool>>();
  std::future<bool> released = outcome->get_future();
  TextureAssetView held = compressed;
  held.decode = [rgba, wait = release->get_future().share(), outcome]() {
    outcome->set_value(wait.wait_for(std::chrono::seconds(30)) == std::future_status::ready);
    return rgba();
  };
  register_asset(rig->images, "held", held);
  EXPECT_EQ(resolve_image(rig->context.device, rig->images, "held").state, State::missing);
  remove_image(rig->images, "held");
  release->set_value();
  EXPECT_TRUE(released.get()) << "removing the image waited for its fit";
  EXPECT_FALSE(image_fits_pending(rig->images));
  const auto faults = take_gpu_faults(rig->context, true);
  EXPECT_TRUE(faults) << to_string(faults.error());
  return true;
}

TEST(ImageFitOnLavapipe, ImagesOverTheTextureLimitAreDrawnScaledDown) {
  VESK_CONTEXT_OR_END(context, vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan));
  (void)context;
  vesk_testing::use_threadsafe_children();
  EXPECT_EXIT(
      {
        vesk_testing::bound_this_process({});
        vesk_testing::end_child(draw_images_over_the_texture_limit());
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
