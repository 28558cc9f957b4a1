// Ids derived per second, beside BLAKE3 over the same input bytes built once, in the same run.
#include <benchmark/benchmark.h>
#include <blake3.h>

#include <string>
#include <string_view>
#include <vector>

#include "framework/identity/derive.h"

namespace {

// The component-source derivation as the UI makes it: four parts, one of them 100 bytes or so.
const std::vector<std::string_view>& component_parts() {
  static const std::string package = std::string("murmel-app") + '\0' + "0.1.1" + '\0' + std::string(32, 'p') +
                                     '\0' + std::string(32, 'm');
  static const std::vector<std::string_view> parts = {"foundation-abi-v1", package, "SettingsWindow",
                                                      "component-abi-v1"};
  return parts;
}

void BM_DeriveId128(benchmark::State& state) {
  const auto& parts = component_parts();
  for (auto _ : state) {
    auto id = vesk_identity::derive_id128(vesk_identity::kComponentSourceDomain, parts);
    benchmark::DoNotOptimize(id);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeriveId128);

void BM_Blake3SameBytes(benchmark::State& state) {
  const std::string input = vesk_identity::id_hash_input(vesk_identity::kComponentSourceDomain, component_parts());
  for (auto _ : state) {
    blake3_hasher hasher;
    blake3_hasher_init(&hasher);
    blake3_hasher_update(&hasher, input.data(), input.size());
    unsigned char out[16];
    blake3_hasher_finalize(&hasher, out, sizeof out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["input_bytes"] = static_cast<double>(input.size());
}
BENCHMARK(BM_Blake3SameBytes);

}  // namespace
