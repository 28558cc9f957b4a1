// A 16 MiB cell imported whole, beside cell_checksum of the same bytes and BLAKE3 of them, each
// timed in turn on the same file every iteration.
#include <benchmark/benchmark.h>
#include <blake3.h>

#include <cstdint>
#include <vector>

#include "bench/common/ours_beside_reference.h"
#include "framework/assets/cell/cell_hashes.h"
#include "framework/assets/cell/cell_import.h"
#include "framework/assets/cell/tests/cell_sample.h"
#include "framework/assets/cell/tests/cell_test_writer.h"

namespace {

using vesk_assets::cell::CellContent;

// One local mesh of about 280,000 vertices and as many indices: about 16 MiB on the wire, the
// shape of a dense terrain cell.
const std::vector<std::uint8_t>& large_cell_file() {
  // The lambda runs on the first call only; later calls return the same bytes, so both sides of a
  // pair read one buffer.
  static const std::vector<std::uint8_t> file = [] {
    CellContent content = vesk_assets::cell::test_writer::sample_cell();
    vesk_assets::mesh::MeshGpuData& mesh = content.meshes[0];
    constexpr std::uint32_t kVertices = 279'620;
    mesh.vertices.resize(kVertices);
    mesh.indices.resize(kVertices);
    for (std::uint32_t i = 0; i < kVertices; ++i) {
      auto& v = mesh.vertices[i];
      // Vertices lie on a grid 512 wide: vertex 1000 gets x = 488, y = 6, z = 1. The last row is z
      // = 546, so the second uv coordinate runs a little past 1.
      v.position = {static_cast<float>(i % 512), static_cast<float>(i % 7), static_cast<float>(i / 512)};
      v.uv0 = {static_cast<float>(i % 512) / 512.0f, static_cast<float>(i / 512) / 512.0f};
      v.uv1 = v.uv0;
      // 7919 shares no factor with kVertices, so each vertex is named exactly once, in scattered
      // order: i = 36 gives 285,084 - 279,620 = 5,464. The largest product, about 2.21 billion,
      // fits 32 unsigned bits but would overflow a signed int.
      mesh.indices[i] = (i * 7919u) % kVertices;
    }
    mesh.colors.reset();
    return vesk_assets::cell::test_writer::cell_file(content);
  }();
  return file;
}

// Counts the file once per iteration. Under UseManualTime the rate is divided by our time alone,
// so bytes per second leaves the reference out.
void set_cell_bytes_processed(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(large_cell_file().size()));
  state.counters["file_bytes"] = static_cast<double>(large_cell_file().size());
}

void import_large_cell() {
  auto result = vesk_assets::cell::import_cell(large_cell_file(), "cells/terrain/3_-1_0.vcell", std::nullopt);
  // A failed import could return early and pass for a fast one, so it ends the run instead.
  if (!result) std::abort();
  benchmark::DoNotOptimize(result);
}

void BM_CellImportBesideChecksum(benchmark::State& state) {
  bench_common::time_ours_beside_reference(
      state, import_large_cell,
      [] { benchmark::DoNotOptimize(vesk_assets::cell::cell_checksum(large_cell_file())); },
      bench_common::kMilliseconds);
  set_cell_bytes_processed(state);
}
// UseManualTime makes the reported time the one set through SetIterationTime; otherwise it would
// include the reference's run as well.
BENCHMARK(BM_CellImportBesideChecksum)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CellChecksumBesideBlake3(benchmark::State& state) {
  // Fetched ahead of the loop, so that building the file never falls inside a timed body.
  const auto& file = large_cell_file();
  bench_common::time_ours_beside_reference(
      state, [&] { benchmark::DoNotOptimize(vesk_assets::cell::cell_checksum(file)); },
      [&] {
        // Updates accumulate in a hasher, so each run starts a new one and digests the file
        // exactly once.
        blake3_hasher hasher;
        blake3_hasher_init(&hasher);
        blake3_hasher_update(&hasher, file.data(), file.size());
        std::uint8_t out[32];
        blake3_hasher_finalize(&hasher, out, sizeof out);
        benchmark::DoNotOptimize(out);
      },
      bench_common::kMilliseconds);
  set_cell_bytes_processed(state);
}
BENCHMARK(BM_CellChecksumBesideBlake3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Here ours_over_reference gives the whole import in units of one BLAKE3 pass: 1.5 means it takes
// half as long again as hashing the file.
void BM_CellImportBesideBlake3(benchmark::State& state) {
  const auto& file = large_cell_file();
  bench_common::time_ours_beside_reference(
      state, import_large_cell,
      [&] {
        blake3_hasher hasher;
        blake3_hasher_init(&hasher);
        blake3_hasher_update(&hasher, file.data(), file.size());
        std::uint8_t out[32];
        blake3_hasher_finalize(&hasher, out, sizeof out);
        benchmark::DoNotOptimize(out);
      },
      bench_common::kMilliseconds);
  set_cell_bytes_processed(state);
}
BENCHMARK(BM_CellImportBesideBlake3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
