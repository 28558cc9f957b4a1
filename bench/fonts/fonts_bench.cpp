// Loading a large font collection (every face opened, ids derived from one hash of the file)
// against the floor of reading and hashing it once; and the per-style-lookup cost of a family key
// and its faces.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/font_stack.h"

namespace {

const char kCjkCollection[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

void BM_FontFileFacesFreshCache(benchmark::State& state) {
  for (auto _ : state) {
    vesk_text::FontFileCache cache;
    const auto faces = cache.faces(kCjkCollection);
    if (!faces || faces->count == 0) {
      state.SkipWithError("the CJK collection is not installed");
      return;
    }
    benchmark::DoNotOptimize(faces->faces->data());
  }
}
BENCHMARK(BM_FontFileFacesFreshCache)->Unit(benchmark::kMillisecond);

void BM_ReadAndHashOnce(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(kCjkCollection, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(vesk_text::font_file_hash(bytes));
  }
}
BENCHMARK(BM_ReadAndHashOnce)->Unit(benchmark::kMillisecond);

void BM_FamilyKeyAndFaces(benchmark::State& state) {
  vesk_text::FontStack stack = vesk_text::FontStack::make(std::nullopt);
  for (auto _ : state) {
    const std::uint64_t key = vesk_text::font_family_key("Inter Display");
    benchmark::DoNotOptimize(vesk_text::faces_for_family(stack, key));
  }
}
BENCHMARK(BM_FamilyKeyAndFaces);

}  // namespace

BENCHMARK_MAIN();
