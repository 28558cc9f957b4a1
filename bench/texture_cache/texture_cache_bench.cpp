// A 1024 x 1024 PNG loaded through the texture importer by a fresh server each time: from a warm
// import cache (read the cache file, unpack, validate) against imported afresh (decode, build the
// mip chain), timed in turn every iteration so a loaded machine slows both alike.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/ours_beside_reference.h"
#include "framework/assets/server_builder.h"
#include "framework/assets/texture/png_encode.h"
#include "framework/assets/texture/texture_importer.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"

namespace {

using vesk_assets::AssetServer;
using vesk_assets::AssetServerBuilder;
using vesk_assets::FileSystemSource;
using vesk_assets::texture::Texture;
using vesk_assets::texture::TextureImporter;

constexpr std::uint32_t kSide = 1024;

std::string noisy_png() {
  std::vector<std::uint8_t> pixels(std::size_t{kSide} * kSide * 4);
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Smooth gradients with a little noise: compresses like a photo-ish texture, not like a flat fill.
    state = state * 1664525u + 1013904223u;
    pixels[i] = static_cast<std::uint8_t>((i / 4 % kSide) / 4 + (state >> 29));
  }
  const auto png = vesk_assets::texture::encode_rgba8_png(kSide, kSide, pixels);
  if (!png) std::abort();
  return {png->begin(), png->end()};
}

AssetServer texture_server(const std::filesystem::path& root, std::optional<std::filesystem::path> cache) {
  AssetServerBuilder builder;
  builder.default_source(std::make_shared<FileSystemSource>(root))
      .loader<TextureImporter>(vesk_assets::texture::texture_importer_entry());
  if (cache) builder.cache_folder(*cache);
  return builder.build();
}

void load_once(const std::filesystem::path& root, std::optional<std::filesystem::path> cache) {
  const AssetServer server = texture_server(root, std::move(cache));
  const auto handle = server.load<Texture>("photo.png");
  server.update();
  const auto texture = server.get<Texture>(handle);
  if (!texture) std::abort();
  benchmark::DoNotOptimize(texture);
}

void BM_CachedTextureBesideFreshImport(benchmark::State& state) {
  vesk_testing::ScratchDir dir("bench-texture-cache");
  const std::string png = noisy_png();
  vesk_testing::write_file(dir.path() / "assets" / "photo.png", png);
  const auto root = dir.path() / "assets";
  const auto cache = dir.path() / "cache";
  load_once(root, cache);  // warms the cache
  bench_common::time_ours_beside_reference(
      state, [&] { load_once(root, cache); }, [&] { load_once(root, std::nullopt); }, bench_common::kMilliseconds);
  state.counters["png_bytes"] = static_cast<double>(png.size());
}
BENCHMARK(BM_CachedTextureBesideFreshImport)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
