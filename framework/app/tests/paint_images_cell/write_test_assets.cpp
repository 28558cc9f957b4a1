// Writes the image and cell files of the process-wide paint-image test into the assets folder
// beside its executable: files in binary formats are made by the build, not kept as sources.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/tests/paint_images_cell/test_asset_pixels.h"
#include "framework/assets/cell/tests/cell_sample.h"
#include "framework/assets/cell/tests/cell_test_writer.h"
#include "framework/assets/texture/png_encode.h"
#include "framework/testing/file_bytes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_test_assets <assets folder>\n", stderr);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const auto png = [](std::uint32_t side, const std::vector<std::uint8_t>& pixels) {
    const auto bytes = vesk_assets::texture::encode_rgba8_png(side, side, pixels);
    if (!bytes) std::abort();
    return std::string(bytes->begin(), bytes->end());
  };
  vesk_testing::write_file(root / "ui" / "page0.png", png(4, paint_images_cell::page_pixels()));
  vesk_testing::write_file(root / "icons" / "mic.png", png(2, paint_images_cell::icon_pixels()));
  const auto cell = vesk_assets::cell::test_writer::cell_file(vesk_assets::cell::test_writer::sample_cell());
  vesk_testing::write_file(root / "cells" / "terrain" / "3_-1_0.vcell", std::string(cell.begin(), cell.end()));
  return 0;
}
