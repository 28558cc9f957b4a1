// Paint images end to end on the process-wide default server. This executable runs from a folder
// of its own, beside an "assets" folder the build fills (an atlas file copied, images and a cell
// written by a build step), so its default server finds that folder and no other test sees it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/paint_images/paint_image_assets.h"
#include "framework/app/paint_images/resolve_paint_images.h"
#include "framework/app/paint_images/server_paint_image_assets.h"
#include "framework/app/tests/paint_images_cell/test_asset_pixels.h"
#include "framework/assets/atlas/sprite_table_importer.h"
#include "framework/assets/cell/cell_content.h"
#include "framework/assets/default_asset_server.h"
#include "framework/assets/texture/texture_importer.h"
#include "framework/base/clock.h"
#include "framework/paint/software/software_canvas.h"

namespace vesk_app {
namespace {

vesk_ui::PaintOp image(std::string src) {
  vesk_ui::PaintOp::ImageRect rect;
  rect.w = 10;
  rect.h = 10;
  rect.opacity = 1.0f;
  rect.src = std::move(src);
  rect.tint = {1.0f, 1.0f, 1.0f, 1.0f};
  return rect;
}

TEST(PaintImagesCell, AFrameResolvesSpritesAndPathsFromTheAssetFiles) {
  ASSERT_EQ(global_paint_image_assets(), nullptr);
  install_default_paint_image_assets();
  const auto assets = std::dynamic_pointer_cast<ServerPaintImageAssets>(global_paint_image_assets());
  ASSERT_NE(assets, nullptr);
  EXPECT_EQ(assets->server(), vesk_assets::global_asset_source());

  PaintImageState state;
  auto canvas = vesk_paint::software::SoftwareCanvas::make(1, 1);
  vesk::ManualClock clock;
  const std::vector<vesk_ui::PaintOp> ops{image("assets/ui/close.png"), image("icons/mic.png")};
  // The server imports on its workers: each frame asks again, as a window's frames would, until
  // both images are in the store. The server's load condition is the signal between frames.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(canvas.has_image("assets/ui/close.png") && canvas.has_image("icons/mic.png")) &&
         std::chrono::steady_clock::now() < deadline) {
    resolve_paint_images(state, ops, canvas, clock);
    if (std::holds_alternative<AtlasRequested>(state.atlas)) {
      const vesk_assets::AssetHandle atlas =
          assets->server()->load_with<vesk_assets::atlas::SpriteTableImporter, vesk_assets::atlas::SpriteTable>(
              {}, "vesk.atlas.json");
      assets->server()->wait_for_load(atlas, deadline);
    }
    for (const auto& [key, request] : state.requests) {
      if (request.stage != RequestStage::loading) continue;
      const vesk_assets::AssetHandle held = assets->server()->load_with<vesk_assets::texture::TextureImporter,
                                                                      vesk_assets::texture::Texture>(
          application_image_settings(), key);
      assets->server()->wait_for_load(held, deadline);
    }
  }
  ASSERT_TRUE(canvas.has_image("assets/ui/close.png"));
  ASSERT_TRUE(canvas.has_image("icons/mic.png"));
  EXPECT_TRUE(canvas.has_image("ui/page0.png"));
  EXPECT_EQ(canvas.images.at("icons/mic.png").pixels, paint_images_cell::icon_pixels());
  const auto page = paint_images_cell::page_pixels();
  std::vector<std::uint8_t> expected;
  for (std::uint32_t y = 2; y < 4; ++y) {
    expected.insert(expected.end(), page.begin() + (y * 4 + 1) * 4, page.begin() + (y * 4 + 3) * 4);
  }
  EXPECT_EQ(canvas.images.at("assets/ui/close.png").pixels, expected);
}

TEST(PaintImagesCell, TheCellsFolderLoadsThroughTheCellImporter) {
  const auto server = vesk_assets::global_asset_source();
  const auto cell = server->load<vesk_assets::cell::CellContent>("cells/terrain/3_-1_0.vcell");
  server->wait_for_load(cell, std::chrono::steady_clock::now() + std::chrono::seconds(60));
  const auto content = server->get<vesk_assets::cell::CellContent>(cell);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->layer, "terrain");
}

}  // namespace
}  // namespace vesk_app
