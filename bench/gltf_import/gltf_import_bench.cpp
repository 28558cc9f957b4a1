// A model of eight 200,000-triangle grids with normals and texture coordinates and four 512 x 512
// PNGs, about 50 MB as one GLB. Tangent generation is off: tinygltf does not generate them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <tiny_gltf.h>
#include <vector>

#include "bench/common/ours_beside_reference.h"
#include "framework/assets/asset_path.h"
#include "framework/assets/gltf/import_gltf.h"
#include "framework/assets/gltf/tests/gltf_importer_model.h"
#include "framework/assets/gltf/tests/gltf_importer_packed_writer.h"
#include "framework/assets/import_context.h"
#include "framework/assets/server_builder.h"

namespace {

namespace gltf = vesk_assets::gltf;
namespace model = vesk_assets::gltf::model;

constexpr int kMeshes = 8;
constexpr int kGrid = 316;  // 2 * 316 * 316 = 199,712 triangles per mesh

// The mesh count is the one thing that varies: kMeshes gives the full model, and 0 gives the same
// images and materials without geometry, for the packed file.
gltf_importer_model::ModelShape bench_shape(int meshes) {
  gltf_importer_model::ModelShape shape;
  shape.meshes = meshes;
  shape.grid = kGrid;
  shape.images = 4;
  shape.image_size = 512;
  shape.materials = 4;
  return shape;
}

// Generated once and kept for the whole run. The benchmarks import its glb, while the packed file
// is built from its bin, so both describe the same geometry.
const gltf_importer_model::ModelFiles& bench_model() {
  static const gltf_importer_model::ModelFiles files = gltf_importer_model::generate_model(bench_shape(kMeshes));
  return files;
}

// Copies count elements starting at byte offset at, then moves at past them, so consecutive calls
// walk through the buffer. T must have exactly the layout of the stored bytes, and the caller must
// keep the run inside bin. Copying with memcpy avoids any demand on the alignment of the source.
template <class T>
std::vector<T> read_run(const std::vector<std::uint8_t>& bin, std::size_t& at, std::size_t count) {
  std::vector<T> out(count);
  std::memcpy(out.data(), bin.data() + at, count * sizeof(T));
  at += count * sizeof(T);
  return out;
}

// The grids' streams as the model holds them, read straight from the generated buffer (each mesh
// is positions, normals, uvs, then indices), so the packed file carries the whole geometry.
model::GltfAsset asset_of_generated_streams(const gltf_importer_model::ModelFiles& files) {
  model::GltfAsset asset;
  // A grid of 316 cells a side has 317 * 317 = 100,489 vertices, and two triangles per cell give
  // 599,136 indices. With 12-byte positions and normals, 8-byte uvs and 4-byte indices that is
  // 5,612,192 bytes per mesh, or about 45 MB for all eight.
  const std::size_t vertices = static_cast<std::size_t>(kGrid + 1) * (kGrid + 1);
  const std::size_t indices = static_cast<std::size_t>(kGrid) * kGrid * 6;
  std::size_t at = 0;
  for (int m = 0; m < kMeshes; ++m) {
    model::GltfPrimitive primitive;
    // These four reads must keep the buffer's order. Positions and normals have the same type and
    // length, so swapping them would still compile and only mix up the data.
    primitive.positions = read_run<model::Float3>(files.bin, at, vertices);
    primitive.normals = read_run<model::Float3>(files.bin, at, vertices);
    primitive.uv0 = read_run<model::Float2>(files.bin, at, vertices);
    primitive.indices = read_run<std::uint32_t>(files.bin, at, indices);
    asset.meshes.push_back(model::GltfMesh{.name = "grid", .primitives = {std::move(primitive)}});
  }
  return asset;
}

// The packed file: geometry from the generated streams, materials and images from a GLB of the
// same model without its meshes.
const std::vector<std::uint8_t>& bench_packed_document() {
  // The first call also triggers bench_model if nothing has yet, so it is slow; the benchmark
  // makes it before timing starts.
  static const std::vector<std::uint8_t> file = [] {
    const gltf_importer_model::ModelFiles texture_document = gltf_importer_model::generate_model(bench_shape(0));
    return gltf_importer_packed_writer::packed_document_of(asset_of_generated_streams(bench_model()),
                                                           texture_document.glb);
  }();
  return file;
}

// Keeps one server and one set of settings across runs, while each run gets a new import context.
// GLB and packed bytes both go through here under the same path, so a difference in time comes
// from the bytes and not from the setup.
struct ImportRun {
  vesk_assets::AssetServer server = vesk_assets::AssetServerBuilder().build();
  gltf::GltfImportSettings settings{.generate_tangents = false};

  std::expected<model::GltfAsset, gltf::GltfError> run(const std::vector<std::uint8_t>& bytes) {
    vesk_assets::ImportContext context(server, *vesk_assets::AssetPath::parse("bench/model.glb"));
    return gltf::import_gltf(bytes, settings, context);
  }
};

void import_gltf_beside_tinygltf(benchmark::State& state) {
  const std::vector<std::uint8_t>& glb = bench_model().glb;
  ImportRun ours;
  // This untimed import catches a failure before anything is measured. Its result lives only as
  // long as the if statement, so the asset is freed before timing begins.
  if (auto check = ours.run(glb); !check) {
    state.SkipWithError(gltf::to_string(check.error()).c_str());
    return;
  }
  bench_common::time_ours_beside_reference(
      state,
      [&] {
        auto asset = ours.run(glb);
        benchmark::DoNotOptimize(asset);
      },
      [&] {
        // Loader, model and strings are made anew in each call, so no earlier result is reused and
        // their destruction counts towards the reference.
        tinygltf::TinyGLTF loader;
        tinygltf::Model loaded;
        std::string error;
        std::string warning;
        const bool read = loader.LoadBinaryFromMemory(&loaded, &error, &warning, glb.data(),
                                                      static_cast<unsigned int>(glb.size()));
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(loaded);
      },
      bench_common::kMilliseconds);
  state.counters["file_mb"] = static_cast<double>(glb.size()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(glb.size()));
}
BENCHMARK(import_gltf_beside_tinygltf)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// "ours" is the packed file, the reference its GLB import.
void packed_document_beside_glb_import(benchmark::State& state) {
  const std::vector<std::uint8_t>& glb = bench_model().glb;
  const std::vector<std::uint8_t>& packed = bench_packed_document();
  ImportRun run;
  // Only the packed file is checked here; the GLB's import has its own check in
  // import_gltf_beside_tinygltf.
  if (auto check = run.run(packed); !check) {
    state.SkipWithError(gltf::to_string(check.error()).c_str());
    return;
  }
  bench_common::time_ours_beside_reference(
      state,
      [&] {
        auto asset = run.run(packed);
        benchmark::DoNotOptimize(asset);
      },
      [&] {
        auto asset = run.run(glb);
        benchmark::DoNotOptimize(asset);
      },
      bench_common::kMilliseconds);
  // The two inputs differ in size, so each is reported in units of a million bytes rather than as
  // one throughput.
  state.counters["packed_mb"] = static_cast<double>(packed.size()) / 1e6;
  state.counters["glb_mb"] = static_cast<double>(glb.size()) / 1e6;
}
BENCHMARK(packed_document_beside_glb_import)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
