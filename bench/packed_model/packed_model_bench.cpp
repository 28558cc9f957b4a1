/*
 * Measures writing a million-vertex glTF model to its binary body, reading that body back, and
 * decoding a separate buffer of packed vertices. A plain memcpy of the same body serves as the
 * baseline for the first two. The model and the body are function-local statics, built on first
 * use and then shared read-only, the body being made from the model. Each benchmark fetches its
 * input before its loop, so that building it is not timed.
 */
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/assets/gltf/model/gltf_body.h"
#include "framework/assets/gltf/packed/packed_document.h"
#include "framework/assets/gltf/packed/packed_vertex.h"

namespace {

using namespace vesk_assets::gltf::model;
constexpr std::size_t kVertices = 1'000'000;

// One triangle mesh of a million vertices with normals, tangents, uv0 and an index per vertex.
const GltfAsset& million_vertex_model() {
  static const GltfAsset model = [] {
    GltfPrimitive primitive;
    primitive.positions.resize(kVertices);
    primitive.normals = std::vector<Float3>(kVertices);
    primitive.tangents = std::vector<Float4>(kVertices);
    primitive.uv0 = std::vector<Float2>(kVertices);
    // Rounded down to whole triangles: 999,999 indices make 333,333 triangles, and the last vertex
    // stays unreferenced.
    primitive.indices = std::vector<std::uint32_t>(kVertices - kVertices % 3);
    for (std::size_t i = 0; i < kVertices; ++i) {
      // A float holds each integer up to 16,777,216 exactly, so no two vertices share a position.
      const float f = static_cast<float>(i);
      primitive.positions[i] = {f, f * 0.5f, -f};
      (*primitive.normals)[i] = {0, 0, 1};
      (*primitive.tangents)[i] = {1, 0, 0, 1};
      (*primitive.uv0)[i] = {f / kVertices, 1 - f / kVertices};
    }
    for (std::size_t i = 0; i < primitive.indices->size(); ++i) (*primitive.indices)[i] = static_cast<std::uint32_t>(i);
    GltfAsset asset;
    asset.meshes.push_back(GltfMesh{.primitives = {std::move(primitive)}});
    return asset;
  }();
  return model;
}

const std::vector<std::uint8_t>& million_vertex_body() {
  static const std::vector<std::uint8_t> body = [] {
    std::vector<std::uint8_t> out;
    write_gltf_body(million_vertex_model(), out);
    return out;
  }();
  return body;
}

void BM_GltfBodyWrite(benchmark::State& state) {
  const GltfAsset& model = million_vertex_model();
  for (auto _ : state) {
    // A fresh vector each pass, so the time includes allocating the output and freeing it.
    std::vector<std::uint8_t> out;
    write_gltf_body(model, out);
    benchmark::DoNotOptimize(out.data());
  }
  // If this call is the first to need the body, it is built here, after the timed loop has ended.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * million_vertex_body().size()));
}

void BM_GltfBodyRead(benchmark::State& state) {
  const std::vector<std::uint8_t>& body = million_vertex_body();
  for (auto _ : state) {
    auto model = read_gltf_body(body);
    benchmark::DoNotOptimize(model);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_BodyMemcpy(benchmark::State& state) {
  const std::vector<std::uint8_t>& body = million_vertex_body();
  for (auto _ : state) {
    // The vector is zero-filled before the copy, so the baseline covers allocation, fill and
    // memcpy.
    std::vector<std::uint8_t> copy(body.size());
    std::memcpy(copy.data(), body.data(), body.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

std::vector<std::uint8_t> million_packed_vertices() {
  std::vector<std::uint8_t> bytes(kVertices * vesk_assets::gltf::packed_model::kPackedVertexSize);
  for (std::size_t i = 0; i < kVertices; ++i) {
    // The stride of 32 has to match kPackedVertexSize, which sized the buffer. Position takes
    // bytes 0 to 11, the five 16-bit values 12 to 21 and the uv values 24 to 31; bytes 22 and 23
    // keep their initial zero.
    std::uint8_t* v = bytes.data() + i * 32;
    const float position[3] = {static_cast<float>(i), 1, 2};
    std::memcpy(v, position, 12);
    // The first value sweeps the whole signed 16-bit range: i = 0 gives -32768, i = 32768 gives 0,
    // i = 65535 gives 32767, and then it starts over.
    const std::int16_t octahedral[5] = {static_cast<std::int16_t>(i % 65536 - 32768), 1000, 32767, 0, -1};
    std::memcpy(v + 12, octahedral, 10);
    // The cast keeps the low 16 bits, so i = 65537 gives 1 and the decoder meets each 16-bit
    // pattern.
    const std::uint16_t uv[4] = {0x3C00, static_cast<std::uint16_t>(i), 65535, static_cast<std::uint16_t>(i)};
    std::memcpy(v + 24, uv, 8);
  }
  return bytes;
}

void BM_GeometryStreamDecode(benchmark::State& state) {
  const std::vector<std::uint8_t> vertices = million_packed_vertices();
  for (auto _ : state) {
    auto decoded = vesk_assets::gltf::packed_model::decode_vertices(vertices);
    benchmark::DoNotOptimize(decoded.positions.data());
  }
  // Throughput counts the packed input bytes, not the larger or smaller size of the decoded
  // arrays.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * vertices.size()));
}

BENCHMARK(BM_GltfBodyWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GltfBodyRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BodyMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeometryStreamDecode)->Unit(benchmark::kMillisecond);

}  // namespace
