// 200 icons of 64 x 64 named by one frame's paint ops: through a fresh default server each time
// (no atlas file, so every name loads as a path) until all are in the canvas's store, against
// reading and decoding each file in turn on one thread. Ours and the floor alternate within each
// iteration so that a loaded machine slows both alike.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/common/ours_beside_reference.h"
#include "framework/app/paint_images/resolve_paint_images.h"
#include "framework/app/paint_images/server_paint_image_assets.h"
#include "framework/assets/default_asset_server.h"
#include "framework/assets/texture/container.h"
#include "framework/assets/texture/png_encode.h"
#include "framework/base/clock.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"

namespace {

constexpr int kIcons = 200;
constexpr std::uint32_t kSide = 64;

struct IconFolder {
  IconFolder() {
    for (int i = 0; i < kIcons; ++i) {
      std::vector<std::uint8_t> pixels(std::size_t{kSide} * kSide * 4);
      for (std::size_t p = 0; p < pixels.size(); ++p) pixels[p] = static_cast<std::uint8_t>((p * 7 + i * 13) >> 2);
      const auto png = vesk_assets::texture::encode_rgba8_png(kSide, kSide, pixels);
      if (!png) std::abort();
      names.push_back(fmt::format("icons/icon-{}.png", i));
      vesk_testing::write_file(dir.path() / names.back(), std::string(png->begin(), png->end()));
      vesk_ui::PaintOp::ImageRect rect;
      rect.w = 16;
      rect.h = 16;
      rect.opacity = 1.0f;
      rect.tint = {1, 1, 1, 1};
      rect.src = names.back();
      ops.emplace_back(std::move(rect));
    }
  }
  vesk_testing::ScratchDir dir{"bench-paint-images"};
  std::vector<std::string> names;
  std::vector<vesk_ui::PaintOp> ops;
};

void resolve_through_server(const IconFolder& icons) {
  auto server = vesk_assets::make_default_asset_server(icons.dir.path());
  vesk_app::PaintImageState state;
  state.assets = std::make_shared<vesk_app::ServerPaintImageAssets>(server);
  auto canvas = vesk_paint::software::SoftwareCanvas::make(1, 1);
  vesk::ManualClock clock;
  // Frames follow one another until every icon is in; a failed icon would never arrive.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (canvas.images.size() != icons.names.size()) {
    if (std::chrono::steady_clock::now() > deadline) std::abort();
    vesk_app::resolve_paint_images(state, icons.ops, canvas, clock);
  }
  benchmark::DoNotOptimize(canvas.images);
}

void decode_one_by_one(const IconFolder& icons) {
  const vesk_assets::texture::TextureSettings settings = vesk_app::application_image_settings();
  for (const std::string& name : icons.names) {
    const std::string bytes = vesk_testing::read_file(icons.dir.path() / name);
    auto texture = vesk_assets::texture::decode_texture_container(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), settings);
    if (!texture) std::abort();
    benchmark::DoNotOptimize(texture);
  }
}

void BM_FirstFrameOfIconsBesideDecodingInTurn(benchmark::State& state) {
  static const IconFolder icons;
  bench_common::time_ours_beside_reference(
      state, [] { resolve_through_server(icons); }, [] { decode_one_by_one(icons); }, bench_common::kMilliseconds);
  state.counters["workers"] = static_cast<double>(vesk_assets::default_worker_count());
}
BENCHMARK(BM_FirstFrameOfIconsBesideDecodingInTurn)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
