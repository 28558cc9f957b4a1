// The glyph residency step of one frame: 2,000 glyph references over 300 distinct keys, all
// resident (sort, deduplicate, one lookup and touch per key), beside 2,000 std::unordered_map
// lookups of the same keys; then a churn frame whose working set is larger than the atlas, so
// every frame empties pages and places glyphs again. Uploads go to a sink that only counts bytes,
// so the figures are the bookkeeping alone. Each reports microseconds per frame.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "framework/gpu_render/glyph_atlas.h"

namespace {

using namespace vesk_render;

struct CountingUploader : AtlasUploader {
  std::uint64_t bytes = 0;
  void write_region(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::span<const std::uint8_t> texels) override {
    bytes += texels.size();
  }
};

GlyphKey key(std::uint32_t id) { return {.kind = 1, .face_key = 42, .id = id, .size_bits = GlyphKey::bits_of(14)}; }

std::vector<GlyphKey> references(std::uint32_t distinct, std::uint32_t count) {
  std::vector<GlyphKey> out;
  for (std::uint32_t i = 0; i < count; ++i) out.push_back(key((i * 7919u) % distinct));
  return out;
}

const std::vector<std::uint8_t> kMask(13 * 17, 200);
const auto kSource = [](const GlyphKey&) -> std::optional<GlyphBitmap> { return GlyphBitmap{13, 17, kMask}; };

void BM_ResidencyAllResident(benchmark::State& state) {
  CoverageAtlas atlas = make_glyph_atlas<GlyphKey>(glyph_atlas_geometry(4096), AtlasFormat::r8);
  CountingUploader uploader;
  AtlasStats stats;
  const std::vector<GlyphKey> frame = references(300, 2000);
  std::vector<GlyphKey> requests = frame;
  sort_glyph_requests(requests);
  dedup_glyph_keys(requests);
  glyph_residency<GlyphKey>(atlas, requests, kSource, uploader, stats);
  for (auto _ : state) {
    ++atlas.frame;
    requests = frame;
    sort_glyph_requests(requests);
    dedup_glyph_keys(requests);
    glyph_residency<GlyphKey>(atlas, requests, kSource, uploader, stats);
    benchmark::DoNotOptimize(atlas.pages.data());
  }
  state.counters["us_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResidencyAllResident);

void BM_UnorderedMapLookups(benchmark::State& state) {
  std::unordered_map<GlyphKey, AtlasSlot, vesk_paint::software::GlyphKeyHash> map;
  const std::vector<GlyphKey> frame = references(300, 2000);
  for (const GlyphKey& k : frame) map.emplace(k, AtlasSlot{});
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (const GlyphKey& k : frame) sum += map.find(k)->second.page;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["us_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UnorderedMapLookups);

void BM_ResidencyEvictionChurn(benchmark::State& state) {
  // 16 pages of 256 take 196 cells of 14 x 18 each; 6,000 distinct keys over three frames exceed that.
  CoverageAtlas atlas = make_glyph_atlas<GlyphKey>(glyph_atlas_geometry(1024), AtlasFormat::r8);
  CountingUploader uploader;
  AtlasStats stats;
  std::uint32_t base = 0;
  for (auto _ : state) {
    ++atlas.frame;
    std::vector<GlyphKey> requests;
    for (std::uint32_t i = 0; i < 2000; ++i) requests.push_back(key(base + i));
    base = (base + 2000) % 6000;
    sort_glyph_requests(requests);
    dedup_glyph_keys(requests);
    glyph_residency<GlyphKey>(atlas, requests, kSource, uploader, stats);
  }
  state.counters["pages_evicted"] = static_cast<double>(stats.pages_evicted);
  state.counters["us_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResidencyEvictionChurn);

}  // namespace
