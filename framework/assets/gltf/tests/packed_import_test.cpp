// Packed model files through the glTF import: how their failures read behind the container
// error, the nested document imported with the import's own settings and context, and a model
// written as a packed file coming back within each stream's quantisation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/assets/gltf/import_gltf.h"
#include "framework/assets/gltf/packed/tests/packed_file_writer.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"
#include "framework/assets/gltf/tests/gltf_importer_model.h"
#include "framework/assets/gltf/tests/gltf_importer_packed_writer.h"
#include "framework/math/binary16.h"

namespace vesk_assets::gltf {
namespace {
namespace packed_import_test_cases {

using gltf_fixture::Bytes;
using gltf_fixture::bytes_of;
using model::GltfAsset;
using packed_model::GeometryStream;

// It has no materials, textures or meshes, so a packed file that nests it gains nothing from it.
const Bytes kMinimalDocument = bytes_of(R"({"asset":{"version":"2.0"}})");
const std::string kNotGltf = "not a glTF file: expected a GLB container or a JSON document";
const std::string kPackedPrefix = "GLB container is malformed: packed mesh: ";

const vesk_packed_test::TestVertex kTriangle[3] = {
    {.position = {0, 0, 0}}, {.position = {1, 0, 0}}, {.position = {0, 1, 0}}};
const std::uint32_t kTriangleIndices[3] = {0, 1, 2};

// The primitives are empty and only their number matters: {2, 3} makes two meshes that need five
// streams between them. The geometry reaches the imported primitives from the streams.
GltfAsset meshes_of(std::initializer_list<int> primitive_counts) {
  GltfAsset asset;
  for (const int count : primitive_counts) {
    model::GltfMesh mesh;
    mesh.primitives.resize(static_cast<std::size_t>(count));
    asset.meshes.push_back(mesh);
  }
  return asset;
}

std::vector<GeometryStream> triangle_streams(std::size_t count) {
  return std::vector<GeometryStream>(count, vesk_packed_test::full_stream(kTriangle, kTriangleIndices));
}

Bytes packed(const GltfAsset& asset, const Bytes& nested, const std::vector<GeometryStream>& streams) {
  return vesk_packed_test::packed_file(asset, nested, streams);
}

// Each call gets new, empty neighbours, so the document must carry all its data itself. Tests that
// need files beside the model call import_gltf with their own context.
std::expected<GltfAsset, GltfError> imported(const Bytes& bytes, const GltfImportSettings& settings = {}) {
  gltf_fixture::Neighbours neighbours;
  return import_gltf(bytes, settings, neighbours.context());
}

// A successful import reads as "ok", which lets one table hold both failures and successes.
std::string outcome_of(const Bytes& bytes) { return gltf_fixture::outcome(imported(bytes)); }

TEST(PackedImport, FailuresReadBehindTheContainerError) {
  // Node 0 names itself as parent while no children list mentions it, so the cycle can be found
  // only through the parent link.
  GltfAsset self_parent;
  self_parent.nodes.resize(1);
  self_parent.nodes[0].parent = 0;
  // Node 1 is both a child of node 0 and a root of the scene. The import accepts this, as its "ok"
  // case below records.
  GltfAsset scene_root_with_parent;
  scene_root_with_parent.nodes.resize(2);
  scene_root_with_parent.nodes[0].children = {1};
  scene_root_with_parent.nodes[1].parent = 0;
  scene_root_with_parent.scenes = {model::GltfAssetScene{std::nullopt, {1}}};

  // The text is taken from the reader given no bytes at all, so the expectation follows the
  // reader's wording. It must not be empty, or the first case would compare against the bare
  // prefix.
  const std::string empty_body = std::string(vesk_assets::packed::to_string(
      packed_model::read_packed_model(std::span<const std::uint8_t>()).error()));
  ASSERT_FALSE(empty_body.empty());
  // The asset record lacks its version, so this document fails to import on its own as well.
  const Bytes invalid_nested = bytes_of(R"({"asset":{}})");

  struct Case {
    const char* name;
    Bytes input;
    std::string outcome;
  };
  // The magic's eighth byte is zero, so its length is passed explicitly; a view built from the
  // literal alone would stop after seven. Five bytes are enough to be taken for a packed file,
  // which then fails on its version, while four are not. Errors of the nested document itself,
  // such as an empty one, come back without the packed prefix.
  const std::vector<Case> cases{
      {"the magic alone", bytes_of(std::string_view("VESKM01\0", 8)), kPackedPrefix + empty_body},
      {"version 02", vesk_packed_test::packed_file(GltfAsset{}, kMinimalDocument, {}, std::string_view("VESKM02\0", 8)),
       kPackedPrefix + "unsupported version"},
      {"five bytes", bytes_of("VESKM"), kPackedPrefix + "unsupported version"},
      {"four bytes", bytes_of("VESK"), kNotGltf},
      {"2 + 3 primitives, 4 streams", packed(meshes_of({2, 3}), kMinimalDocument, triangle_streams(4)),
       kPackedPrefix + "primitive count mismatch"},
      {"empty nested document", packed(GltfAsset{}, {}, {}), kNotGltf},
      {"nested packed document", packed(GltfAsset{}, bytes_of("VESKM"), {}),
       kPackedPrefix + "nested packed texture document"},
      {"nested error unchanged", packed(GltfAsset{}, invalid_nested, {}), outcome_of(invalid_nested)},
      {"self-parent", packed(self_parent, kMinimalDocument, {}), kPackedPrefix + "cyclic node hierarchy"},
      {"scene root with a parent", packed(scene_root_with_parent, kMinimalDocument, {}), "ok"},
      {"a valid triangle", packed(meshes_of({1}), kMinimalDocument, triangle_streams(1)), "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome_of(c.input), c.outcome) << c.name;
  // The nested case above compares two outcomes of the same import code, so this line pins down
  // that the shared text really is a JSON error.
  EXPECT_TRUE(outcome_of(invalid_nested).starts_with("glTF JSON is invalid: "));
}

TEST(PackedImport, IndicesWithoutTheirFlagAreCheckedAndDropped) {
  std::vector<GeometryStream> streams = triangle_streams(1);
  // The index data stays in the stream and only the flag is cleared, so the import still has
  // indices to check.
  streams[0].has_indices = false;
  const auto asset = imported(packed(meshes_of({1}), kMinimalDocument, streams));
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  const model::GltfPrimitive& primitive = asset->meshes[0].primitives[0];
  EXPECT_EQ(primitive.indices, std::nullopt);
  EXPECT_EQ(primitive.positions.size(), 3u);

  // The triangle has vertices 0 to 2, so 3 is the first index out of range. It must fail even
  // though the indices would have been dropped.
  const std::uint32_t past_the_end[3] = {0, 1, 3};
  std::vector<GeometryStream> bad{vesk_packed_test::full_stream(kTriangle, past_the_end)};
  bad[0].has_indices = false;
  EXPECT_EQ(outcome_of(packed(meshes_of({1}), kMinimalDocument, bad)), kPackedPrefix + "index out of range");
}

// The nested document brings materials, textures and unsupported features; everything else of it,
// its warnings included, is dropped, and its neighbouring files are read through the import's
// own context.
TEST(PackedImport, TheNestedDocumentBringsMaterialsAndTextures) {
  // The spring entry is empty, so importing this document yields a SkippedSpring warning. That
  // gives the test a nested warning whose absence it can check afterwards.
  gltf_importer_model::ModelShape shape;
  shape.meshes = 0;
  shape.images = 2;
  shape.materials = 2;
  shape.root_extensions = R"({"VRMC_springBone":{"springs":[{}]}})";
  const gltf_importer_model::ModelFiles nested = gltf_importer_model::generate_model(shape);

  // These values differ from the nested document's on purpose: three materials against two, and a
  // different warning. The result then shows which side each list came from: materials and
  // unsupported features from the nested document, warnings from the packed file.
  GltfAsset own = meshes_of({1});
  own.materials.resize(3);
  own.warnings = {model::GeneratedNormals{0, 0}};
  own.unsupported_features = {model::UnsupportedFeature{}};

  const GltfImportSettings settings{.renderer_features = {model::MaterialFeature::Emissive}};
  // Importing the nested document directly, with the same settings, gives the baseline.
  // Unsupported features can be compared only because both imports are given the same renderer
  // features.
  gltf_fixture::Neighbours direct_neighbours;
  const auto direct = import_gltf(nested.glb, settings, direct_neighbours.context());
  ASSERT_TRUE(direct) << gltf_fixture::outcome(direct);
  EXPECT_EQ(direct->warnings, (std::vector<model::GltfWarning>{model::SkippedSpring{0}}));

  const auto from_glb = imported(packed(own, nested.glb, triangle_streams(1)), settings);
  ASSERT_TRUE(from_glb) << gltf_fixture::outcome(from_glb);
  EXPECT_EQ(from_glb->materials, direct->materials);
  EXPECT_EQ(from_glb->textures.size(), direct->textures.size());
  // The two imports build their textures separately, so the contents behind the pointers are
  // compared, not the pointers.
  EXPECT_TRUE(std::ranges::equal(from_glb->textures, direct->textures,
                                 [](const auto& a, const auto& b) { return model::same_texture(*a, *b); }));
  EXPECT_EQ(from_glb->unsupported_features, direct->unsupported_features);
  EXPECT_EQ(from_glb->warnings, own.warnings);
  EXPECT_TRUE(from_glb->spring_chains.empty());

  // The same document as JSON beside its files: they are read through the packed import's
  // context, and recorded there.
  gltf_fixture::Neighbours neighbours("models/packed.glb");
  // The nested JSON names its files relative to the packed file at models/packed.glb, so they must
  // be stored under models/ to be found.
  neighbours.put("models/model.bin", nested.bin);
  for (std::size_t i = 0; i < nested.pngs.size(); ++i) neighbours.put("models/image" + std::to_string(i) + ".png", nested.pngs[i]);
  const auto from_json = import_gltf(packed(own, bytes_of(nested.gltf_json), triangle_streams(1)), settings,
                                     neighbours.context());
  ASSERT_TRUE(from_json) << gltf_fixture::outcome(from_json);
  EXPECT_EQ(from_json->materials, direct->materials);
  // This has to stop the test when the list is empty, because the next line reads its first entry.
  ASSERT_FALSE(neighbours.context().dependencies.empty());
  EXPECT_EQ(vesk_assets::to_string(neighbours.context().dependencies[0].path), "models/model.bin");

  // The path and document are the same but no files are stored, so the nested document's missing
  // buffer has to fail the whole import as an External error.
  gltf_fixture::Neighbours without_files("models/packed.glb");
  const auto missing = import_gltf(packed(own, bytes_of(nested.gltf_json), triangle_streams(1)), settings,
                                   without_files.context());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(std::holds_alternative<errors::External>(missing.error().value)) << gltf_fixture::outcome(missing);
}

// Each stream within what its stored form keeps: positions exactly, directions within the
// octahedral pair's step, uv0 within half precision, uv1 within 1/65535, handedness as its sign.
void expect_within_quantisation(const GltfAsset& read_back, const GltfAsset& original) {
  ASSERT_EQ(read_back.meshes.size(), original.meshes.size());
  // The copies lose each primitive's streams once those are compared with their own tolerances.
  // What is left must match exactly, so a field added to the asset later is covered without a
  // check of its own here.
  GltfAsset rest_read = read_back;
  GltfAsset rest_original = original;
  for (std::size_t m = 0; m < original.meshes.size(); ++m) {
    ASSERT_EQ(read_back.meshes[m].primitives.size(), original.meshes[m].primitives.size());
    for (std::size_t p = 0; p < original.meshes[m].primitives.size(); ++p) {
      SCOPED_TRACE(::testing::Message() << "mesh " << m << " primitive " << p);
      const model::GltfPrimitive& got = read_back.meshes[m].primitives[p];
      const model::GltfPrimitive& want = original.meshes[m].primitives[p];
      EXPECT_EQ(got.positions, want.positions);
      EXPECT_EQ(got.indices, want.indices);
      // An ASSERT in this lambda leaves only the lambda, so the streams after a failed one are
      // still compared. A stream absent on both sides passes; one present on a single side fails.
      const auto near = [](const auto& a, const auto& b, std::size_t components, float tolerance) {
        ASSERT_EQ(a.has_value(), b.has_value());
        if (!a) return;
        ASSERT_EQ(a->size(), b->size());
        for (std::size_t v = 0; v < a->size(); ++v) {
          for (std::size_t c = 0; c < components; ++c) {
            ASSERT_NEAR((*a)[v][c], (*b)[v][c], tolerance) << "vertex " << v << " component " << c;
          }
        }
      };
      near(got.normals, want.normals, 3, 1e-4f);
      near(got.tangents, want.tangents, 3, 1e-4f);
      // Between 1 and 2, half precision steps by 2^-10, so rounding is off by at most 2^-11, about
      // 4.88e-4, just under the tolerance. Coordinates of 2 or more would need a larger one.
      near(got.uv0, want.uv0, 2, 5e-4f);  // binary16 over [0, 2)
      near(got.uv1, want.uv1, 2, 1.0f / 65535.0f);
      // Both sides are tested because a mismatch reported by the lambda above does not stop this
      // function, and reading an absent stream would be undefined.
      if (want.tangents && got.tangents) {
        for (std::size_t v = 0; v < want.tangents->size(); ++v) {
          // Only the sign survives storage, so an original of -0.5 is expected back as -1, and
          // zero counts as positive.
          EXPECT_EQ((*got.tangents)[v][3], (*want.tangents)[v][3] < 0 ? -1.0f : 1.0f);
        }
      }
      for (GltfAsset* rest : {&rest_read, &rest_original}) {
        model::GltfPrimitive& cleared = rest->meshes[m].primitives[p];
        cleared.positions.clear();
        cleared.normals.reset();
        cleared.tangents.reset();
        cleared.uv0.reset();
        cleared.uv1.reset();
        cleared.indices.reset();
      }
    }
  }
  EXPECT_TRUE(rest_read == rest_original);
}

TEST(PackedImport, AGlbImportWrittenAsAPackedFileComesBack) {
  gltf_importer_model::ModelShape shape;
  shape.meshes = 2;
  shape.grid = 6;
  shape.images = 2;
  const gltf_importer_model::ModelFiles files = gltf_importer_model::generate_model(shape);
  const auto glb = imported(files.glb);
  ASSERT_TRUE(glb) << gltf_fixture::outcome(glb);
  // The GLB itself is nested in the packed file, so the materials and textures read back come from
  // the same document as the originals, and the exact comparison of the remaining fields can hold.
  const auto read_back = imported(gltf_importer_packed_writer::packed_document_of(*glb, files.glb));
  ASSERT_TRUE(read_back) << gltf_fixture::outcome(read_back);
  expect_within_quantisation(*read_back, *glb);
}

// The writer's quantiser against the reader, on streams the import may give: every optional
// stream, wide indices, and points without indices.
TEST(PackedImport, EveryStreamComesBackWithinItsQuantisation) {
  GltfAsset asset;
  model::GltfPrimitive full;
  model::GltfPrimitive wide;
  model::GltfPrimitive points;
  points.topology = model::Topology::Points;
  const std::size_t kFull = 300;
  full.normals.emplace();
  full.tangents.emplace();
  full.uv0.emplace();
  full.uv1.emplace();
  for (std::size_t v = 0; v < kFull; ++v) {
    const float a = static_cast<float>(v) * 0.37f;
    const float b = static_cast<float>(v) * 0.11f - 1.5f;
    full.positions.push_back({std::cos(a), std::sin(b), a});
    // The squares add up to cos²b + sin²b = 1, so the normal has the unit length that a stored
    // direction needs.
    const model::Float3 n{std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};  // both hemispheres
    full.normals->push_back(n);
    // Swapping x and y with one sign change turns the normal a quarter about z, which keeps its
    // length at 1. It is not generally perpendicular to the normal, which does not matter for a
    // storage check. Every third vertex gets negative handedness, so both signs occur.
    full.tangents->push_back({-n[1], n[0], n[2], v % 3 == 0 ? -1.0f : 1.0f});
    // The largest value is 16 / 9, about 1.78, which stays inside the [0, 2) range that the uv0
    // tolerance assumes. The uv1 values below stay within 0 to 1, ending at 299 / 300.
    full.uv0->push_back({static_cast<float>(v % 17) / 9.0f, 0.125f});
    full.uv1->push_back({static_cast<float>(v) / static_cast<float>(kFull), 1.0f});
    points.positions.push_back({a, b, 0});
  }
  full.indices.emplace();
  // Overlapping triangles run from {0, 1, 2} to {297, 298, 299}, which makes 298 triangles and 894
  // indices.
  for (std::uint32_t i = 0; i + 2 < kFull; ++i) full.indices->insert(full.indices->end(), {i, i + 1, i + 2});
  // With 70,000 vertices the indices no longer fit 16 bits. Cut to 16 bits, 65536 would read back
  // as 0 and 69999 as 4463, so the exact index comparison would catch it.
  wide.positions.resize(70000, model::Float3{1, 2, 3});
  wide.indices = std::vector<std::uint32_t>{0, 69999, 65536};
  asset.meshes = {model::GltfMesh{.name = "streams", .primitives = {full, wide}}, model::GltfMesh{.primitives = {points}}};
  // The warning belongs to the packed asset itself, so it has to come back; the final comparison
  // of the remaining fields checks it.
  asset.warnings = {model::GeneratedTangents{0, 0}};

  const auto read_back = imported(gltf_importer_packed_writer::packed_document_of(asset, kMinimalDocument));
  ASSERT_TRUE(read_back) << gltf_fixture::outcome(read_back);
  expect_within_quantisation(*read_back, asset);
}

}  // namespace packed_import_test_cases
}  // namespace
}  // namespace vesk_assets::gltf
