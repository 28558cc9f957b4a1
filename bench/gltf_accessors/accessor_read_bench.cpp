// read_accessor_f32 beside memcpy (packed floats: what the copy itself costs) and beside a hand
// loop (strided normalised shorts: what the general path adds over a loop written for one layout).
// Both accessor reads allocate their output, as in an import; the baselines write into a block
// allocated once, and the copy once more into a new block, to tell allocation from conversion.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/assets/gltf/accessors.h"

namespace {

using namespace vesk_assets::gltf;

constexpr std::size_t kElements = 10'000'000;

struct Fixture {
  std::vector<std::uint8_t> bytes;
  Root root;
  ResolvedBuffers buffers;

  Fixture(std::size_t stride, std::uint32_t component_type, const char* type, bool normalized) {
    bytes.resize(kElements * stride);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    root.buffers.push_back(Buffer{std::nullopt, bytes.size(), {}});
    root.buffer_views.push_back(BufferView{0, 0, bytes.size(), stride, {}});
    Accessor accessor;
    accessor.buffer_view = 0;
    accessor.component_type = component_type;
    accessor.normalized = normalized;
    accessor.count = kElements;
    accessor.type = type;
    root.accessors.push_back(accessor);
    buffers.buffers.push_back(buffer_data::Glb{bytes});
    buffers.views.push_back(view_data::Range{0, 0, bytes.size()});
  }
};

void set_bytes(benchmark::State& state, std::size_t bytes_read) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes_read));
}

void BM_PackedVec3F32_ReadAccessor(benchmark::State& state) {
  const Fixture fixture(12, 5126, "VEC3", false);
  for (auto _ : state) {
    auto read = read_accessor_f32(fixture.root, fixture.buffers, 0);
    benchmark::DoNotOptimize(read->values.data());
  }
  set_bytes(state, fixture.bytes.size());
}
BENCHMARK(BM_PackedVec3F32_ReadAccessor)->Unit(benchmark::kMillisecond);

void BM_PackedVec3F32_Memcpy(benchmark::State& state) {
  const Fixture fixture(12, 5126, "VEC3", false);
  std::vector<float> out(kElements * 3);
  for (auto _ : state) {
    std::memcpy(out.data(), fixture.bytes.data(), fixture.bytes.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_bytes(state, fixture.bytes.size());
}
BENCHMARK(BM_PackedVec3F32_Memcpy)->Unit(benchmark::kMillisecond);

// The copy into a new block, as the read makes one: what allocating and first touching it costs.
void BM_PackedVec3F32_MemcpyIntoNewVector(benchmark::State& state) {
  const Fixture fixture(12, 5126, "VEC3", false);
  for (auto _ : state) {
    std::vector<float> out(kElements * 3);
    std::memcpy(out.data(), fixture.bytes.data(), fixture.bytes.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_bytes(state, fixture.bytes.size());
}
BENCHMARK(BM_PackedVec3F32_MemcpyIntoNewVector)->Unit(benchmark::kMillisecond);

// 8 bytes of shorts in 12-byte elements, as a normalised tangent beside other attributes.
void BM_StridedVec4I16Normalized_ReadAccessor(benchmark::State& state) {
  const Fixture fixture(12, 5122, "VEC4", true);
  for (auto _ : state) {
    auto read = read_accessor_f32(fixture.root, fixture.buffers, 0);
    benchmark::DoNotOptimize(read->values.data());
  }
  set_bytes(state, fixture.bytes.size());
}
BENCHMARK(BM_StridedVec4I16Normalized_ReadAccessor)->Unit(benchmark::kMillisecond);

void hand_loop(const std::vector<std::uint8_t>& bytes, float* values) {
  const std::uint8_t* element = bytes.data();
  for (std::size_t i = 0; i < kElements; ++i, element += 12, values += 4) {
    for (int c = 0; c < 4; ++c) {
      std::int16_t v;
      std::memcpy(&v, element + 2 * c, 2);
      values[c] = std::max(static_cast<float>(v) / 32767.0f, -1.0f);
    }
  }
}

void BM_StridedVec4I16Normalized_HandLoop(benchmark::State& state) {
  const Fixture fixture(12, 5122, "VEC4", true);
  std::vector<float> out(kElements * 4);
  for (auto _ : state) {
    hand_loop(fixture.bytes, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_bytes(state, fixture.bytes.size());
}
BENCHMARK(BM_StridedVec4I16Normalized_HandLoop)->Unit(benchmark::kMillisecond);

void BM_StridedVec4I16Normalized_HandLoopIntoNewVector(benchmark::State& state) {
  const Fixture fixture(12, 5122, "VEC4", true);
  for (auto _ : state) {
    std::vector<float> out(kElements * 4);
    hand_loop(fixture.bytes, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_bytes(state, fixture.bytes.size());
}
BENCHMARK(BM_StridedVec4I16Normalized_HandLoopIntoNewVector)->Unit(benchmark::kMillisecond);

}  // namespace
