/*
 * Builds packed files in memory with the writer helpers, decodes them and compares the restored
 * model or the error. FakeNestedImport stands in for the import of the nested document, so a test
 * chooses its answer and can see the bytes it received. packed_outcome_of reduces a decode to one
 * string, which lets failure cases sit in a table. The remaining tests check restored values, the
 * merging of the nested model, the body reader alone and the reservation limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/assets/gltf/packed/packed_document.h"
#include "framework/assets/gltf/packed/packed_model.h"
#include "framework/assets/gltf/packed/tests/packed_file_writer.h"
#include "framework/testing/limited_child.h"

namespace {
namespace packed_document_test_cases {

using namespace vesk_assets::gltf::model;
using namespace vesk_assets::gltf::packed_model;
using vesk_packed_test::full_stream;
using vesk_packed_test::packed_file;
using vesk_packed_test::PackedBytes;
using vesk_packed_test::TestVertex;

// A type of its own, so the error variant shows whether a failure came from the packed file or
// from the nested import.
struct NestedImportFailure {
  std::string reason;
  friend bool operator==(const NestedImportFailure&, const NestedImportFailure&) = default;
};
using NestedAnswer = std::expected<GltfAsset, NestedImportFailure>;

// The nested document's import, standing in for the glTF import: it gives a fixed answer and
// keeps the bytes it was handed.
struct FakeNestedImport {
  NestedAnswer answer;
  // Optional and owned by the test; when it is null the bytes are not recorded. The call operator
  // is const, but it can still append through the pointer.
  std::vector<PackedBytes>* seen = nullptr;
  NestedAnswer operator()(std::span<const std::uint8_t> bytes) const {
    if (seen != nullptr) seen->emplace_back(bytes.begin(), bytes.end());
    return answer;
  }
};

// Only positions are given; the other attributes keep the defaults of TestVertex. Three vertices
// make index 3 the first one out of range.
const TestVertex kPackedTriangle[3] = {
    {.position = {0, 0, 0}}, {.position = {1, 0, 0}}, {.position = {0, 1, 0}}};
const std::uint32_t kPackedTriangleIndices[3] = {0, 1, 2};

// Makes one mesh per number with that many empty primitives, as a packed model must have before
// its geometry is restored: {2, 3} gives two meshes and five primitives.
GltfAsset packed_model_of_meshes(std::initializer_list<int> primitive_counts) {
  GltfAsset model;
  for (const int count : primitive_counts) {
    GltfMesh mesh;
    mesh.primitives.resize(static_cast<std::size_t>(count));
    model.meshes.push_back(mesh);
  }
  return model;
}

std::vector<GeometryStream> packed_triangle_streams(std::size_t count) {
  return std::vector<GeometryStream>(count, full_stream(kPackedTriangle, kPackedTriangleIndices));
}

// The fake import never parses these bytes; they only have to be recognisable and not begin with
// the packed magic.
const PackedBytes kNestedDocumentStandIn = {'g', 'l', 'T', 'F'};

// The message after "packed mesh: ", the nested error's reason prefixed "nested: ", or "ok".
std::string packed_outcome_of(std::span<const std::uint8_t> file, const NestedAnswer& nested = GltfAsset{}) {
  // The default nested answer is an empty model, so a file decoded with it has no materials and
  // its primitives must not refer to one.
  const auto decoded = decode_packed_document(file, FakeNestedImport{nested});
  if (decoded) return "ok";
  if (const auto* message = std::get_if<PackedMeshMessage>(&decoded.error())) return message->text;
  return "nested: " + std::get<NestedImportFailure>(decoded.error()).reason;
}


TEST(PackedDocument, RecognisesThePackedMagic) {
  struct Case {
    std::string_view bytes;
    bool packed;
  };
  const Case cases[] = {{"VESKM", true}, {"VESKMxyz", true}, {"VESK", false}, {"", false}, {"vESKM01", false},
                        {std::string_view("VESKM01\0", 8), true}};
  for (const Case& c : cases) {
    const PackedBytes bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(is_packed_document(bytes), c.packed) << c.bytes;
  }
}

// Starts from one valid file with five streams and changes one thing in each failing case, so the
// expected message can only come from that change. The table also holds valid neighbours of some
// failures, such as colours of exactly n entries.
TEST(PackedDocument, FailsEachStepWithItsMessage) {
  const GltfAsset five = packed_model_of_meshes({2, 3});
  const std::vector<GeometryStream> five_streams = packed_triangle_streams(5);
  PackedBytes whole = packed_file(five, kNestedDocumentStandIn, five_streams);
  PackedBytes cut = whole;
  cut.pop_back();

  // Stream 3 belongs to the second primitive of the second mesh, so these cases also show that the
  // stream position carries on from one mesh to the next.
  const auto with_stream = [&](const std::function<void(GeometryStream&)>& edit) {
    std::vector<GeometryStream> streams = five_streams;
    edit(streams[3]);
    return packed_file(five, kNestedDocumentStandIn, streams);
  };
  // Edits the first primitive of the second mesh, which is paired with stream 2; the streams stay
  // valid, so only the model's side is at fault.
  const auto with_primitive = [&](const std::function<void(GltfPrimitive&)>& edit) {
    GltfAsset model = five;
    edit(model.meshes[1].primitives[0]);
    return packed_file(model, kNestedDocumentStandIn, five_streams);
  };

  struct Case {
    const char* name;
    PackedBytes file;
    std::string outcome;
  };
  const std::string end_text = "Hit the end of buffer, expected more data";
  const Case cases[] = {
      {"five streams for 2 + 3 primitives", whole, "ok"},
      {"VESKM alone", {'V', 'E', 'S', 'K', 'M'}, "unsupported version"},
      {"version 02", packed_file(five, kNestedDocumentStandIn, five_streams, std::string_view("VESKM02\0", 8)),
       "unsupported version"},
      {"version without its zero byte", packed_file(five, kNestedDocumentStandIn, five_streams, "VESKM01X"),
       "unsupported version"},
      {"magic alone", {'V', 'E', 'S', 'K', 'M', '0', '1', 0}, end_text},
      {"body cut one byte short", cut, end_text},
      {"four streams", packed_file(five, kNestedDocumentStandIn, packed_triangle_streams(4)), "primitive count mismatch"},
      {"six streams", packed_file(five, kNestedDocumentStandIn, packed_triangle_streams(6)), "primitive count mismatch"},
      {"33 vertex bytes", with_stream([](GeometryStream& s) { s.vertices.push_back(0); }), "invalid geometry lengths"},
      {"6 index bytes for 2 wide indices",
       with_stream([](GeometryStream& s) {
         // Two wide indices need 8 bytes, and 6 are given.
         s.wide_indices = true;
         s.index_count = 2;
         s.indices.assign(6, 0);
       }),
       "invalid geometry lengths"},
      {"odd index bytes of 2-byte indices",
       with_stream([](GeometryStream& s) {
         // One 2-byte index needs 2 bytes, and 3 are given.
         s.index_count = 1;
         s.indices.assign(3, 0);
       }),
       "invalid geometry lengths"},
      {"index count whose byte length overflows",
       with_stream([](GeometryStream& s) {
         s.wide_indices = true;
         // 2^62 indices of 4 bytes come to 2^64, which wraps to 0 in 64 bits. The index list is
         // emptied so that a wrapped product would match its size, leaving the overflow test as
         // the only thing that can refuse this file.
         s.index_count = std::uint64_t{1} << 62;
         s.indices.clear();
       }),
       "invalid geometry lengths"},
      {"primitive with positions",
       with_primitive([](GltfPrimitive& p) { p.positions = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}; }),
       "duplicate geometry streams"},
      {"primitive with an empty normal list",
       with_primitive([](GltfPrimitive& p) { p.normals = std::vector<Float3>{}; }), "duplicate geometry streams"},
      {"primitive with indices",
       with_primitive([](GltfPrimitive& p) { p.indices = std::vector<std::uint32_t>{}; }),
       "duplicate geometry streams"},
      {"colours of n + 1 entries",
       with_primitive([](GltfPrimitive& p) { p.colors = std::vector<Float4>(4, Float4{1, 1, 1, 1}); }),
       "side stream length mismatch"},
      {"colours of n entries",
       with_primitive([](GltfPrimitive& p) { p.colors = std::vector<Float4>(3, Float4{1, 1, 1, 1}); }), "ok"},
      {"two joint sets and one weight set",
       with_primitive([](GltfPrimitive& p) {
         // Each set has the right length of 3, so only the unequal number of sets can fail.
         p.joints = {std::vector<std::array<std::uint16_t, 4>>(3), std::vector<std::array<std::uint16_t, 4>>(3)};
         p.weights = {std::vector<Float4>(3)};
       }),
       "side stream length mismatch"},
      {"a joint set of n - 1",
       with_primitive([](GltfPrimitive& p) {
         // The numbers of sets agree here, so it is the length of 2 against 3 vertices that fails.
         p.joints = {std::vector<std::array<std::uint16_t, 4>>(2)};
         p.weights = {std::vector<Float4>(3)};
       }),
       "side stream length mismatch"},
      {"index beyond the vertex count",
       with_stream([](GeometryStream& s) { s.indices = vesk_packed_test::index_bytes(std::vector<std::uint32_t>{0, 1, 3}, false); }),
       "index out of range"},
      {"index beyond the vertex count without has_indices",
       with_stream([](GeometryStream& s) {
         s.indices = vesk_packed_test::index_bytes(std::vector<std::uint32_t>{0, 1, 3}, false);
         // The primitive would not keep these indices, yet index 3 of three vertices must still be
         // refused.
         s.has_indices = false;
       }),
       "index out of range"},
      {"nested packed document", packed_file(five, PackedBytes{'V', 'E', 'S', 'K', 'M'}, five_streams),
       "nested packed texture document"},
      {"nested document of four bytes", packed_file(five, PackedBytes{'V', 'E', 'S', 'K'}, five_streams), "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(packed_outcome_of(c.file), c.outcome) << c.name;
}

// Decodes two streams built from the same vertices, one with all attributes and one with its flags
// cleared, to show that the flags and not the bytes decide what a primitive receives.
TEST(PackedDocument, RestoresGeometryByTheStreamFlags) {
  GltfAsset model = packed_model_of_meshes({2});
  // Colours are not part of the stream, so they must come through the restoration untouched.
  model.meshes[0].primitives[0].colors = std::vector<Float4>(3, Float4{0.5f, 0.5f, 0.5f, 1});
  // The values sit at the edges of the encodings: full-scale octahedral components, handedness
  // below, at and above zero, and half floats for infinity, negative zero and the smallest
  // subnormal.
  const TestVertex vertices[3] = {
      {.position = {1.5f, -2, 3}, .normal = {0, 0}, .tangent = {32767, 0}, .handedness = -32768,
       .uv0 = {0x3C00, 0x3800}, .uv1 = {65535, 0}},
      {.position = {4, 5, 6}, .normal = {32767, 0}, .tangent = {0, -32767}, .handedness = 0,
       .uv0 = {0x0000, 0x7C00}, .uv1 = {0, 65535}},
      {.position = {7, 8, 9}, .normal = {0, -32767}, .tangent = {0, 0}, .handedness = 5,
       .uv0 = {0x8000, 0x0001}, .uv1 = {32768, 1}}};
  // Reversed, so that indices rebuilt from vertex order instead of read from the stream would not
  // match.
  const std::uint32_t wide_indices[3] = {2, 1, 0};
  GeometryStream everything = full_stream(vertices, wide_indices, true);
  GeometryStream positions_only = full_stream(vertices, {});
  // The attribute bytes stay in the records; only the flags say to leave them out.
  positions_only.has_indices = positions_only.has_normals = positions_only.has_tangents = positions_only.has_uv0 =
      positions_only.has_uv1 = false;
  const GeometryStream streams[2] = {everything, positions_only};

  std::vector<PackedBytes> seen;
  const auto decoded =
      decode_packed_document(packed_file(model, kNestedDocumentStandIn, streams), FakeNestedImport{GltfAsset{}, &seen});
  ASSERT_TRUE(decoded.has_value());
  // The nested import must run exactly once, with the stored document's bytes unchanged.
  ASSERT_EQ(seen, std::vector<PackedBytes>{kNestedDocumentStandIn});

  const GltfPrimitive& full = decoded->meshes[0].primitives[0];
  EXPECT_EQ(full.positions, (std::vector<Float3>{{1.5f, -2, 3}, {4, 5, 6}, {7, 8, 9}}));
  // A zero pair points along +z, and a full-scale component leaves z at 0, so the results are
  // exact and can be compared without a tolerance.
  EXPECT_EQ(full.normals, (std::vector<Float3>{{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}));
  // The fourth number follows the handedness sign: -32768 gives -1, while 0 and 5 both give 1.
  EXPECT_EQ(full.tangents, (std::vector<Float4>{{1, 0, 0, -1}, {0, -1, 0, 1}, {0, 0, 1, 1}}));
  ASSERT_TRUE(full.uv0.has_value());
  // 0x3C00 is 1 and 0x3800 is 0.5 as half floats.
  EXPECT_EQ((*full.uv0)[0], (Float2{1.0f, 0.5f}));
  EXPECT_EQ((*full.uv0)[1][1], std::numeric_limits<float>::infinity());
  // Negative zero compares equal to zero, so its sign bit is tested instead.
  EXPECT_TRUE(std::signbit((*full.uv0)[2][0]));
  // 0x0001 is the smallest half float above zero, 2^-24, which a decoder that flushed subnormals
  // would turn into 0.
  EXPECT_EQ((*full.uv0)[2][1], std::ldexp(1.0f, -24));
  EXPECT_EQ(full.uv1, (std::vector<Float2>{{1.0f, 0.0f}, {0.0f, 1.0f}, {32768.0f / 65535.0f, 1.0f / 65535.0f}}));
  EXPECT_EQ(full.indices, (std::vector<std::uint32_t>{2, 1, 0}));
  EXPECT_EQ(full.colors, std::vector<Float4>(3, Float4{0.5f, 0.5f, 0.5f, 1}));

  const GltfPrimitive& bare = decoded->meshes[0].primitives[1];
  EXPECT_EQ(bare.positions.size(), 3u);
  // The optional lists must be absent, not merely empty.
  EXPECT_FALSE(bare.normals || bare.tangents || bare.uv0 || bare.uv1 || bare.indices);
}

// Gives the outer and nested models different contents in the same lists, so the result shows
// which side each list came from.
TEST(PackedDocument, NestedDocumentSuppliesMaterialsTexturesAndFeatures) {
  GltfAsset model = packed_model_of_meshes({1});
  model.materials = {GltfMaterial{.name = "own"}, GltfMaterial{}, GltfMaterial{}};
  model.unsupported_features = {{2, MaterialFeature::Sheen}};
  model.warnings = {IgnoredLegacySprings{}};
  GltfAsset nested;
  nested.materials = {GltfMaterial{.name = "nested"}};
  nested.textures = {std::make_shared<const vesk_assets::texture::Texture>()};
  nested.unsupported_features = {{0, MaterialFeature::Unlit}};
  nested.warnings = {SkippedSpring{4}};
  nested.nodes.emplace_back();
  // Material 0 exists in both models, so the first decode passes validation whichever list is
  // used; the later part of the test tells them apart.
  model.meshes[0].primitives[0].material = 0;

  const auto decoded =
      decode_packed_document(packed_file(model, kNestedDocumentStandIn, packed_triangle_streams(1)), FakeNestedImport{nested});
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->materials, nested.materials);
  ASSERT_EQ(decoded->textures.size(), 1u);
  // Compares the shared pointers, so the result must hold the same texture object and not an equal
  // copy.
  EXPECT_EQ(decoded->textures[0], nested.textures[0]);
  EXPECT_EQ(decoded->unsupported_features, nested.unsupported_features);
  // Warnings and nodes stay the outer model's: the nested warning does not appear, and neither
  // does the nested node.
  EXPECT_EQ(decoded->warnings, model.warnings);
  EXPECT_TRUE(decoded->nodes.empty());

  // Validation runs on the combined model: material 1 exists only among the model's own.
  model.meshes[0].primitives[0].material = 1;
  // Index 1 is below the model's own three materials but not below the single nested one.
  EXPECT_EQ(packed_outcome_of(packed_file(model, kNestedDocumentStandIn, packed_triangle_streams(1)), nested), "invalid primitive metadata");
}

TEST(PackedDocument, NestedImportErrorComesBackUnchanged) {
  // An empty nested document is not a packed one, so it passes that check and reaches the import,
  // whose error is then the one returned.
  const PackedBytes file = packed_file(packed_model_of_meshes({1}), PackedBytes{}, packed_triangle_streams(1));
  const auto decoded = decode_packed_document(file, FakeNestedImport{std::unexpected(NestedImportFailure{"empty"})});
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(std::get<NestedImportFailure>(decoded.error()), NestedImportFailure{"empty"});
}

// Calls read_packed_model directly, which compares streams as stored without any geometry being
// restored.
TEST(PackedDocument, ReadsTheFileBodyStreamByStream) {
  // One wide, filled stream and one default stream, so that empty byte lists and cleared flags are
  // read back as well.
  const std::vector<GeometryStream> streams = {full_stream(kPackedTriangle, kPackedTriangleIndices, true), GeometryStream{}};
  PackedBytes file = packed_file(packed_model_of_meshes({1, 1}), kNestedDocumentStandIn, streams);
  file.insert(file.end(), {9, 9, 9});  // trailing bytes are ignored
  // The body reader expects the magic to be gone already.
  const auto packed = read_packed_model(std::span(file).subspan(kPackedMagicSize));
  ASSERT_TRUE(packed.has_value());
  EXPECT_EQ(packed->texture_document, kNestedDocumentStandIn);
  EXPECT_EQ(packed->geometry, streams);

  // A flag byte of 2 is a decoding error like any bool.
  PackedBytes bad_flag = packed_file(packed_model_of_meshes({1}), kNestedDocumentStandIn, packed_triangle_streams(1));
  // A stream ends with its flags and the streams end the file, so the last byte is the last
  // stream's has_uv1.
  bad_flag.back() = 2;
  EXPECT_EQ(packed_outcome_of(bad_flag), "Found a bool that wasn't 0 or 1");
}

TEST(PackedDocument, StreamListReservesWithinLimits) {
  // 2^40 streams cannot fit in 20 unread bytes, so nothing is reserved.
  EXPECT_EQ(geometry_stream_reservation(std::uint64_t{1} << 40, 20), 0u);
  // The count fits the unread bytes here, so the smaller of the two fixed caps applies. The
  // expectation computes the memory cap from sizeof, so it holds when GeometryStream changes size.
  EXPECT_EQ(geometry_stream_reservation(100'000, 1'000'000), std::min<std::size_t>(16'384, (1u << 20) / sizeof(GeometryStream)));
  // A count equal to the unread bytes is still accepted, which fixes the boundary of the
  // comparison.
  EXPECT_EQ(geometry_stream_reservation(10, 10), 10u);
  const vesk_testing::LimitedCase cases[] = {
      {"2^40 streams in a short file", [] {
         PackedBytes file = packed_file(packed_model_of_meshes({}), kNestedDocumentStandIn, {});
         file.pop_back();  // the zero stream count
         vesk_assets::packed::PackedWriter(file).write_count(std::uint64_t{1} << 40);
         // Twelve bytes are far too few for the claimed streams, so no room is reserved and the
         // read loop stops at the end of the buffer.
         file.insert(file.end(), 12, 0);
         return packed_outcome_of(file) == "Hit the end of buffer, expected more data";
       }}};
  // Room for 2^40 records would take far more than the 2^28 bytes given here, so a decoder that
  // trusted the count could not pass.
  vesk_testing::expect_each_within_limits(60, std::uint64_t{256} << 20, cases);
}

}  // namespace packed_document_test_cases
}  // namespace
