// The asset server's cost per load: 1,000 files of 4 KiB, each distinct, loaded through a fresh
// server with 4 workers and a fake importer that hashes the bytes, waited for in full; beside the
// floor of reading and hashing the same files on one thread. A fresh server each time, so nothing
// is reused from memory. The cache rows load the same files from a warm import cache instead (the
// importer never runs; the payload is unpacked). Ours and the floor alternate within each
// iteration so that a loaded machine slows both alike; the medians and ours_over_reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/assets/asset_server.h"
#include "framework/assets/import_context.h"
#include "framework/assets/server_builder.h"
#include "framework/base/file_io.h"
#include "framework/identity/blake3_hash.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"

namespace bench_assets {

struct Digest {
  vesk_identity::Blake3Digest hash;
};

}  // namespace bench_assets

template <>
struct vesk::TypeName<bench_assets::Digest> : vesk::NamedAs<"bench_assets::Digest"> {};

namespace bench_assets {
namespace {

using namespace vesk_assets;

constexpr int kFiles = 1000;
constexpr std::size_t kFileBytes = 4096;

class HashingImporter final : public ErasedImporter {
 public:
  ImporterSettings default_settings() const override { return {SharedValue::of(0), "{}"}; }
  std::expected<SharedValue, SharedImporterError> import(const AssetBytes& bytes, const SharedValue&,
                                                         ImportContext&) const override {
    return SharedValue::of(Digest{vesk_identity::blake3_digest(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))});
  }
  std::optional<std::vector<std::uint8_t>> pack(const SharedValue& asset) const override {
    const auto& hash = asset.as<Digest>()->hash;
    return std::vector<std::uint8_t>(hash.begin(), hash.end());
  }
  std::optional<SharedValue> unpack(std::span<const std::uint8_t> payload) const override {
    if (payload.size() != 32) return std::nullopt;
    Digest digest;
    std::copy(payload.begin(), payload.end(), digest.hash.begin());
    return SharedValue::of(digest);
  }
};

struct Corpus {
  vesk_testing::ScratchDir dir{"bench-assets"};
  std::vector<std::string> names;
  Corpus() {
    for (int i = 0; i < kFiles; ++i) {
      names.push_back(fmt::format("f/{:04}.hash", i));
      std::string bytes(kFileBytes, static_cast<char>('a' + i % 26));
      std::copy_n(fmt::format("{:08}", i).begin(), 8, bytes.begin());
      vesk_testing::write_file(dir.path() / "assets" / names.back(), bytes);
    }
  }
};

const Corpus& corpus() {
  static const Corpus files;
  return files;
}

AssetServer make_server(const std::optional<std::filesystem::path>& cache) {
  AssetServerBuilder builder;
  builder.default_source(std::make_shared<FileSystemSource>(corpus().dir.path() / "assets"))
      .loader(vesk::type_identity<Digest>(),  // the key: the one importer of its asset type
              ImporterEntry{"bench.hash", {"hash"}, std::make_unique<HashingImporter>(),
                            vesk::type_identity<Digest>(), 1})
      .worker_count(4);
  if (cache) builder.cache_folder(*cache);
  return builder.build();
}

// How long the loads took to issue, of the last run.
double g_issue_ms = 0;

void load_all(const std::optional<std::filesystem::path>& cache) {
  const AssetServer server = make_server(cache);
  std::vector<AssetHandle> handles;
  handles.reserve(kFiles);
  const auto issue_start = std::chrono::steady_clock::now();
  for (const std::string& name : corpus().names) handles.push_back(server.load<Digest>(name));
  g_issue_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - issue_start).count();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  for (const AssetHandle& handle : handles) {
    const auto status = server.wait_for_load(handle, deadline);
    if (!status || !std::holds_alternative<SlotLoaded>(*status)) std::abort();
  }
}

void read_and_hash_all() {
  const auto root = corpus().dir.path() / "assets";
  std::uint8_t mix = 0;
  for (const std::string& name : corpus().names) {
    const auto bytes = vesk::read_regular_file(root / name);
    if (!bytes) std::abort();
    mix ^= vesk_identity::blake3_digest(*bytes)[0];
  }
  benchmark::DoNotOptimize(mix);
}

double milliseconds_of(void (*work)(const std::optional<std::filesystem::path>&),
                       const std::optional<std::filesystem::path>& cache) {
  const auto start = std::chrono::steady_clock::now();
  work(cache);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double milliseconds_of_floor() {
  const auto start = std::chrono::steady_clock::now();
  read_and_hash_all();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void report(benchmark::State& state, const std::vector<double>& ours_ms, const std::vector<double>& floor_ms) {
  const double ours = median(ours_ms);
  const double floor = median(floor_ms);
  state.counters["ours_ms"] = ours;
  state.counters["floor_ms"] = floor;
  state.counters["ours_over_reference"] = ours / floor;
  state.counters["last_issue_ms"] = g_issue_ms;
}

void BM_Import1000FilesOn4WorkersBesideOneThreadReadAndHash(benchmark::State& state) {
  (void)corpus();
  read_and_hash_all();  // the page cache warm for both
  std::vector<double> ours_ms;
  std::vector<double> floor_ms;
  for (auto _ : state) {
    ours_ms.push_back(milliseconds_of(load_all, std::nullopt));
    floor_ms.push_back(milliseconds_of_floor());
  }
  report(state, ours_ms, floor_ms);
}

void BM_WarmCache1000FilesOn4WorkersBesideOneThreadReadAndHash(benchmark::State& state) {
  vesk_testing::ScratchDir cache_dir("bench-assets-cache");
  const auto cache = cache_dir.path() / "cache";
  load_all(cache);  // writes the cache
  read_and_hash_all();
  std::vector<double> ours_ms;
  std::vector<double> floor_ms;
  for (auto _ : state) {
    ours_ms.push_back(milliseconds_of(load_all, cache));
    floor_ms.push_back(milliseconds_of_floor());
  }
  report(state, ours_ms, floor_ms);
}

}  // namespace
}  // namespace bench_assets

BENCHMARK(bench_assets::BM_Import1000FilesOn4WorkersBesideOneThreadReadAndHash)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK(bench_assets::BM_WarmCache1000FilesOn4WorkersBesideOneThreadReadAndHash)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
