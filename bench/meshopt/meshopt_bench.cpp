// Decoding time of the meshopt codecs beside the reference library's decoders on the same
// streams (written by the reference encoder). "grown" is the importer's path, whose output grows
// as the stream decodes; "zeroed" allocates the whole zero-filled output first and decodes into
// it (the allocate-then-decode form that "grown" replaces); "into" decodes into a block allocated
// beforehand, as the reference does.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench/common/ours_beside_reference.h"
#include "framework/assets/meshopt/index.h"
#include "framework/assets/meshopt/vertex.h"

namespace {

enum class OutputForm { Grown, Zeroed, Into };

using Bytes = std::vector<std::uint8_t>;

// Both sides decode this many elements, so at a stride of 16 one iteration yields 16,000,000
// bytes.
constexpr std::size_t kVertices = 1'000'000;

// Attribute-like elements: positions on a smooth path, then normals and texture coordinates of
// 16-bit components, as a quantised mesh holds them.
Bytes bench_vertices(std::size_t stride) {
  // The fixed seed gives the same elements, and so the same stream, for each output form.
  std::mt19937 rng(17);
  Bytes out(kVertices * stride);
  // One running value per 16-bit component: 8 for a stride of 16, 16 for a stride of 32. The
  // stride must be even for the components to fill the element.
  std::vector<std::uint16_t> walk(stride / 2);
  for (auto& w : walk) w = static_cast<std::uint16_t>(rng());
  for (std::size_t i = 0; i < kVertices; ++i) {
    for (std::size_t k = 0; k < walk.size(); ++k) {
      // Each step moves a component by −16 to +16, and the cast wraps it round at 16 bits: 5 − 16
      // becomes 65525. Small differences between neighbours are what the vertex codec is built to
      // compress.
      walk[k] = static_cast<std::uint16_t>(walk[k] + static_cast<int>(rng() % 33) - 16);
      std::memcpy(out.data() + i * stride + 2 * k, &walk[k], 2);
    }
  }
  return out;
}

Bytes bench_vertex_stream(std::size_t stride) {
  const Bytes elements = bench_vertices(stride);
  // This sets the format version for the encoder as a whole, so it has to come before the encode
  // call.
  meshopt_encodeVertexVersion(0);
  // The buffer starts at the encoder's worst-case size and is then cut to the number of bytes
  // written, since the decoders take the vector's size as the stream's length.
  Bytes out(meshopt_encodeVertexBufferBound(kVertices, stride));
  out.resize(meshopt_encodeVertexBuffer(out.data(), out.size(), elements.data(), kVertices, stride));
  return out;
}

// A grid of 1 million triangles in row order.
std::vector<std::uint32_t> bench_triangles() {
  // 708 vertices a side make 707 × 707 cells, so 999,698 triangles or 2,999,094 indices. That
  // stays just under the reserved 3,000,000, so the vector does not have to grow.
  constexpr std::uint32_t side = 708;
  std::vector<std::uint32_t> out;
  out.reserve(3'000'000);
  for (std::uint32_t y = 0; y + 1 < side && out.size() < 3'000'000; ++y) {
    for (std::uint32_t x = 0; x + 1 < side && out.size() < 3'000'000; ++x) {
      const std::uint32_t v = y * side + x;
      // Both triangles of a cell use the diagonal from v to v + side + 1. The first cell gives 0,
      // 1, 709 and 0, 709, 708.
      out.insert(out.end(), {v, v + 1, v + side + 1});
      if (out.size() < 3'000'000) out.insert(out.end(), {v, v + side + 1, v + side});
    }
  }
  return out;
}

Bytes bench_index_stream(const std::vector<std::uint32_t>& indices) {
  meshopt_encodeIndexVersion(1);
  // The bound depends on the vertex count too, which is the 708 × 708 points of the grid in
  // `bench_triangles`.
  Bytes out(meshopt_encodeIndexBufferBound(indices.size(), 708 * 708));
  out.resize(meshopt_encodeIndexBuffer(out.data(), out.size(), indices.data(), indices.size()));
  return out;
}

void BM_VertexDecode(benchmark::State& state, OutputForm form) {
  const auto stride = static_cast<std::size_t>(state.range(0));
  const Bytes stream = bench_vertex_stream(stride);
  // The reference writes into this one block in each iteration, and so does the "into" form with
  // its own, so neither pays for an allocation while timed.
  Bytes theirs(kVertices * stride);
  Bytes into(kVertices * stride);
  bench_common::time_ours_beside_reference(
      state,
      [&] {
        if (form == OutputForm::Grown) {
          auto decoded = vesk_assets::meshopt::decode_vertex_stream(kVertices, stride, stream);
          benchmark::DoNotOptimize(decoded);
          if (!decoded) state.SkipWithError("ours failed");
        } else if (form == OutputForm::Zeroed) {
          // Created inside the lambda on purpose: the allocation and the zero fill are the cost
          // this form is meant to show.
          Bytes zeroed(kVertices * stride);
          auto ok = vesk_assets::meshopt::decode_vertex_stream_into(zeroed, stride, stream);
          benchmark::DoNotOptimize(zeroed.data());
          if (!ok) state.SkipWithError("ours failed");
        } else {
          auto ok = vesk_assets::meshopt::decode_vertex_stream_into(into, stride, stream);
          benchmark::DoNotOptimize(into.data());
          if (!ok) state.SkipWithError("ours failed");
        }
      },
      [&] {
        // The reference decoder returns 0 on success and another value for a stream it rejects.
        const int rc = meshopt_decodeVertexBuffer(theirs.data(), kVertices, stride, stream.data(), stream.size());
        benchmark::DoNotOptimize(theirs.data());
        if (rc != 0) state.SkipWithError("reference failed");
      },
      bench_common::kMilliseconds);
  // Counts decoded bytes, not the length of the compressed stream, so the rate does not depend on
  // how well the data compressed.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kVertices * stride));
}

void BM_IndexDecode(benchmark::State& state, OutputForm form) {
  const std::vector<std::uint32_t> indices = bench_triangles();
  const Bytes stream = bench_index_stream(indices);
  std::vector<std::uint32_t> theirs(indices.size());
  // Sized in bytes, with 4 for each index, to match the index size passed to the decoders below.
  Bytes into(indices.size() * 4);
  bench_common::time_ours_beside_reference(
      state,
      [&] {
        if (form == OutputForm::Grown) {
          auto decoded = vesk_assets::meshopt::decode_index_buffer(indices.size(), 4, stream);
          benchmark::DoNotOptimize(decoded);
          if (!decoded) state.SkipWithError("ours failed");
        } else if (form == OutputForm::Zeroed) {
          Bytes zeroed(indices.size() * 4);
          auto ok = vesk_assets::meshopt::decode_index_buffer_into(zeroed, 4, stream);
          benchmark::DoNotOptimize(zeroed.data());
          if (!ok) state.SkipWithError("ours failed");
        } else {
          auto ok = vesk_assets::meshopt::decode_index_buffer_into(into, 4, stream);
          benchmark::DoNotOptimize(into.data());
          if (!ok) state.SkipWithError("ours failed");
        }
      },
      [&] {
        const int rc = meshopt_decodeIndexBuffer(theirs.data(), indices.size(), 4, stream.data(), stream.size());
        benchmark::DoNotOptimize(theirs.data());
        if (rc != 0) state.SkipWithError("reference failed");
      },
      bench_common::kMilliseconds);
  // Three indices make a triangle, so the reported items are triangles.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * indices.size() / 3));
}

// The argument is the vertex stride in bytes, read back through `state.range(0)`. The index
// benchmarks take none, as their index size is fixed at 4.
BENCHMARK_CAPTURE(BM_VertexDecode, grown, OutputForm::Grown)->Arg(16)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VertexDecode, zeroed, OutputForm::Zeroed)->Arg(16)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VertexDecode, into, OutputForm::Into)->Arg(16)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IndexDecode, grown, OutputForm::Grown)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IndexDecode, zeroed, OutputForm::Zeroed)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IndexDecode, into, OutputForm::Into)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
