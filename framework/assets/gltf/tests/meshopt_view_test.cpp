// Compressed buffer views: the record and layout checks in their order, on streams written by
// the reference encoder (a test oracle, never linked into the program), and a compressed model
// importing to the same views and values as its uncompressed twin.
#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <cstring>

#include "framework/assets/gltf/accessors.h"
#include "framework/assets/gltf/glb_container.h"
#include "framework/assets/gltf/import_gltf.h"
#include "framework/assets/gltf/meshopt_view.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"
#include "framework/testing/alloc/count_allocations.h"
#include "framework/testing/bounded_child.h"

namespace vesk_assets::gltf {
namespace {

using gltf_fixture::Bytes;

// Encodes `elements` as a vertex stream. The version is a global setting of the encoder, so it is
// set on each call. The buffer starts at the worst-case size and is cut to the length the encoder
// returns, because the record's `byteLength` is taken from it.
Bytes encoded_vertices(const Bytes& elements, std::size_t stride) {
  meshopt_encodeVertexVersion(0);
  const std::size_t count = elements.size() / stride;
  Bytes out(meshopt_encodeVertexBufferBound(count, stride));
  out.resize(meshopt_encodeVertexBuffer(out.data(), out.size(), elements.data(), count, stride));
  return out;
}

Bytes encoded_triangles(const std::vector<unsigned>& indices, std::size_t vertex_count) {
  meshopt_encodeIndexVersion(1);  // the encoder's setting is global: other tests change it
  // `vertex_count` only sizes the worst-case buffer and must be greater than the largest index, or
  // the bound may be too small.
  Bytes out(meshopt_encodeIndexBufferBound(indices.size(), vertex_count));
  out.resize(meshopt_encodeIndexBuffer(out.data(), out.size(), indices.data(), indices.size()));
  return out;
}

// Uses the index sequence codec, which takes a plain list of indices and not triangles, for the
// INDICES mode. The two formats have different header bytes, which one case below relies on.
Bytes encoded_sequence(const std::vector<unsigned>& indices, std::size_t vertex_count) {
  Bytes out(meshopt_encodeIndexSequenceBound(indices.size(), vertex_count));
  out.resize(meshopt_encodeIndexSequence(out.data(), out.size(), indices.data(), indices.size()));
  return out;
}

Bytes counting_bytes(std::size_t n) {
  Bytes out(n);
  // A repeatable pattern in which neighbouring bytes differ, so shifted or swapped elements would
  // show in a comparison. Values wrap at 256: byte 36 is 252 + 7 = 259, stored as 3.
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + i / 5);
  return out;
}

// Streams laid one after another in buffer 0; buffer 1 is a fallback buffer.
struct Streams {
  // Grows with each `add`; its final size becomes the byteLength of the buffer, so the JSON is
  // written after the last stream is in.
  Bytes bin;
  struct Placed {
    std::size_t offset, length;
  };
  Placed add(const Bytes& stream) {
    // Taken before the insert, while the size of `bin` is still the start of the new stream. The
    // length leaves out the padding: a 5-byte stream is recorded as 5, and the next one starts at
    // 8.
    const Placed placed{bin.size(), stream.size()};
    bin.insert(bin.end(), stream.begin(), stream.end());
    while (bin.size() % 4 != 0) bin.push_back(0);
    return placed;
  }
};

// Writes the compression record that goes inside a view's extension. Nothing is checked against
// the stream, so a test can claim a wrong stride, count or mode. `more` is pasted in after the
// mode and must begin with its own comma.
std::string record(Streams::Placed at, std::size_t stride, std::size_t count, std::string mode, std::string more = "",
                   std::size_t buffer = 0) {
  return R"({"buffer":)" + std::to_string(buffer) + R"(,"byteOffset":)" + std::to_string(at.offset) +
         R"(,"byteLength":)" + std::to_string(at.length) + R"(,"byteStride":)" + std::to_string(stride) +
         R"(,"count":)" + std::to_string(count) + R"(,"mode":")" + mode + "\"" + more + "}";
}

// Each case changes one or two things in a view and compares the full outcome text. Where a record
// breaks two rules, the expected message shows which check comes first.
TEST(GltfMeshoptViews, RecordAndLayoutChecksInOrder) {
  Streams streams;
  // The sizes are stride times count: 20 elements of 4 bytes, 5 of 12 and 2 of 256. The cases
  // repeat these numbers in their records and must change along with them.
  const Bytes elements4 = counting_bytes(4 * 20);
  const Bytes elements12 = counting_bytes(12 * 5);
  const Bytes elements256 = counting_bytes(256 * 2);
  const auto s4 = streams.add(encoded_vertices(elements4, 4));
  const auto s12 = streams.add(encoded_vertices(elements12, 12));
  const auto s256 = streams.add(encoded_vertices(elements256, 256));
  const std::vector<unsigned> triangle_indices{0, 1, 2, 2, 1, 3};
  const auto tri = streams.add(encoded_triangles(triangle_indices, 4));
  // Starts at 5 so that the decoded values cannot be mistaken for positions in the list.
  const auto seq = streams.add(encoded_sequence({5, 6, 7}, 8));
  const std::string ext = "EXT_meshopt_compression";
  const std::string khr = "KHR_meshopt_compression";
  const std::string byte_stride_message = "; attributes need a multiple of 4 up to 256, indices need 2 or 4";

  // A case with only the first three fields set checks the outcome alone, as the cases with a
  // filter do: a filter changes the decoded bytes, so the encoder's input is no longer the
  // expected result.
  struct Case {
    const char* name;
    std::string extensions;  // the view's "extensions" object
    std::string outcome;
    Bytes decoded = {};      // checked when the outcome is "ok" and this is not empty
    // The default length of 16 is less than the 80 bytes that several cases decode to, so the
    // view's own length does not limit the decoded data.
    std::string own = R"("buffer":1,"byteLength":16)";  // the view's own (fallback) fields
  };
  const auto one = [](const std::string& name, const std::string& value) {
    return "{\"" + name + "\":" + value + "}";
  };
  // The limit is 2^31 bytes: 536870912 x 4 would just fit and 536870913 x 4 does not. 400000000 x
  // 6 is 2.4 billion, so it fails on size before its bad stride is seen. 144115188075855873 is
  // 2^57 + 1; times 256 it would wrap to 256 in 64 bits and look small, so the check must not rely
  // on the wrapped product. In the case with both names, the KHR record has an invalid mode, which
  // does no harm because the EXT record is used.
  const std::vector<Case> cases{
      {"no filter is None", one(ext, record(s4, 4, 20, "ATTRIBUTES")), "ok", elements4},
      {"under the KHR name", one(khr, record(s4, 4, 20, "ATTRIBUTES")), "ok", elements4},
      {"filter text is case-sensitive", one(ext, record(s4, 4, 20, "ATTRIBUTES", R"(,"filter":"none")")),
       "buffer view 0: EXT_meshopt_compression filter \"none\" is not supported"},
      {"COLOR under KHR", one(khr, record(s4, 4, 20, "ATTRIBUTES", R"(,"filter":"COLOR")")), "ok"},
      {"COLOR under EXT", one(ext, record(s4, 4, 20, "ATTRIBUTES", R"(,"filter":"COLOR")")),
       "buffer view 0: EXT_meshopt_compression filter \"COLOR\" is not supported"},
      {"stride 0", one(ext, record(s4, 0, 20, "ATTRIBUTES")),
       "buffer view 0: meshopt Attributes buffer view has byteStride 0" + byte_stride_message},
      {"stride 2", one(ext, record(s4, 2, 20, "ATTRIBUTES")),
       "buffer view 0: meshopt Attributes buffer view has byteStride 2" + byte_stride_message},
      {"stride 6", one(ext, record(s4, 6, 20, "ATTRIBUTES")),
       "buffer view 0: meshopt Attributes buffer view has byteStride 6" + byte_stride_message},
      {"stride 260", one(ext, record(s4, 260, 20, "ATTRIBUTES")),
       "buffer view 0: meshopt Attributes buffer view has byteStride 260" + byte_stride_message},
      {"stride 256", one(ext, record(s256, 256, 2, "ATTRIBUTES")), "ok", elements256},
      {"QUATERNION at stride 4", one(ext, record(s4, 4, 20, "ATTRIBUTES", R"(,"filter":"QUATERNION")")),
       "buffer view 0: meshopt filter Quaternion does not accept byteStride 4"},
      {"EXPONENTIAL at stride 12", one(ext, record(s12, 12, 5, "ATTRIBUTES", R"(,"filter":"EXPONENTIAL")")), "ok"},
      {"triangles", one(ext, record(tri, 2, 6, "TRIANGLES")), "ok", gltf_fixture::le_bytes<std::uint16_t>({0, 1, 2, 2, 1, 3})},
      {"triangle count 4", one(ext, record(tri, 2, 4, "TRIANGLES")),
       "buffer view 0: meshopt triangle buffer view has count 4, which is not a multiple of 3"},
      {"indices", one(ext, record(seq, 4, 3, "INDICES")), "ok", gltf_fixture::le_bytes<std::uint32_t>({5, 6, 7})},
      {"a filter on indices", one(ext, record(seq, 4, 3, "INDICES", R"(,"filter":"OCTAHEDRAL")")),
       "buffer view 0: meshopt filter Octahedral is only valid on ATTRIBUTES buffer views, not Indices"},
      {"one past the size limit", one(ext, record(s4, 4, 536870913, "ATTRIBUTES")),
       "buffer view 0: EXT_meshopt_compression decodes to 536870913 x 4 bytes, which exceeds the import limit"},
      {"the size limit before the stride", one(ext, record(s4, 6, 400000000, "ATTRIBUTES")),
       "buffer view 0: EXT_meshopt_compression decodes to 400000000 x 6 bytes, which exceeds the import limit"},
      {"a size overflowing 64 bits", one(ext, record(s4, 256, 144115188075855873, "ATTRIBUTES")),
       "buffer view 0: EXT_meshopt_compression decodes to 144115188075855873 x 256 bytes, which exceeds the import limit"},
      {"a bad mode before a bad filter", one(ext, record(s4, 4, 20, "POINTS", R"(,"filter":"X")")),
       "buffer view 0: EXT_meshopt_compression mode \"POINTS\" is not ATTRIBUTES/TRIANGLES/INDICES"},
      {"the view's own buffer may be the fallback", one(ext, record(s4, 4, 20, "ATTRIBUTES")), "ok", elements4,
       R"("buffer":1,"byteLength":80)"},
      {"the stream may not be in the fallback", one(ext, record(s4, 4, 20, "ATTRIBUTES", "", 1)),
       "buffer view 0: reads meshopt fallback buffer 1, which has no data"},
      {"the stream's buffer out of range", one(ext, record(s4, 4, 20, "ATTRIBUTES", "", 9)),
       "buffer index 9 is out of range (2 defined)"},
      {"the stream's range checked", one(ext, record({streams.bin.size() - 2, 3}, 4, 20, "ATTRIBUTES")),
       "buffer view 0: range " + std::to_string(streams.bin.size() - 2) + "+3 is outside buffer 0 (" +
           std::to_string(streams.bin.size()) + " bytes)"},
      {"no byteStride", one(ext, R"({"buffer":0,"byteLength":4,"count":1,"mode":"ATTRIBUTES"})"),
       "buffer view 0: EXT_meshopt_compression: missing field `byteStride`"},
      {"both names decode once, with the EXT record",
       "{\"" + ext + "\":" + record(s4, 4, 20, "ATTRIBUTES") + ",\"" + khr + "\":{\"mode\":7}}", "ok", elements4},
      {"a stream not of its mode", one(ext, record(tri, 4, 3, "INDICES")),
       "buffer view 0: meshopt stream header byte 0xe1 is not a index sequence stream; re-encode the buffer view with "
       "meshoptimizer"},
  };
  for (const Case& c : cases) {
    gltf_fixture::Document document;
    // Buffer 0 has no `uri`, so its bytes come from the binary chunk passed to `resolve_buffers`.
    // Buffer 1 is marked as a fallback and has no bytes at all.
    document.buffers = {R"({"byteLength":)" + std::to_string(streams.bin.size()) + "}",
                        R"({"byteLength":80,"extensions":{"EXT_meshopt_compression":{"fallback":true}}})"};
    document.buffer_views = {"{" + c.own + R"(,"extensions":)" + c.extensions + "}"};
    auto root = read_gltf_root(document.text());
    // The root has to parse even for the bad records, since they are examined only when the
    // buffers are resolved. A failure here means the test's JSON is broken.
    ASSERT_TRUE(root) << c.name << ": " << vesk_json::to_string(root.error());
    gltf_fixture::Neighbours neighbours;
    const auto resolved = resolve_buffers(*root, std::span<const std::uint8_t>(streams.bin), neighbours.context());
    EXPECT_EQ(gltf_fixture::outcome(resolved), c.outcome) << c.name;
    if (resolved && !c.decoded.empty()) {
      // Reading view 0 returns the decoded elements, not the compressed range that its record
      // names.
      const auto bytes = view_bytes(*resolved, 0);
      ASSERT_TRUE(bytes);
      EXPECT_EQ(Bytes(bytes->begin(), bytes->end()), c.decoded) << c.name;
    }
  }
}

// The record claims 536870912 elements of 4 bytes, exactly the allowed 2^31 bytes, while the
// stream holds 20. The decoder must find that out from the stream without first reserving room for
// the claim.
TEST(GltfMeshoptViewsDeathTest, AStreamClaimingTheWholeLimitAllocatesLittle) {
  Streams streams;
  const auto s4 = streams.add(encoded_vertices(counting_bytes(4 * 20), 4));
  const auto parsed = vesk_json::parse_tree(record(s4, 4, 536870912, "ATTRIBUTES"));
  ASSERT_TRUE(parsed);
  // The view decoder is called directly, without a document, so it needs only the parsed record
  // and this one buffer.
  const std::vector<BufferData> buffers{buffer_data::Glb{streams.bin}};
  // In a child under a 1 GiB address-space cap, so a decoder claiming its 2 GiB output first fails
  // there rather than in the test run.
  vesk_testing::use_threadsafe_children();
  // The view number 3 passed to the decoder matters only for the message, which must name it. The
  // largest single request has to stay under 1 MiB, far below the claimed 2 GiB.
  EXPECT_EXIT(
      {
        vesk_testing::bound_this_process({.seconds = 60, .address_space_bytes = std::uint64_t{1} << 30});
        std::size_t largest = 0;
        std::string outcome;
        {
          const vesk_testing::CountAllocations counting;
          const auto decoded = decode_meshopt_view("EXT_meshopt_compression", *parsed, buffers, 3);
          largest = counting.largest_request();
          outcome = gltf_fixture::outcome(decoded);
        }
        // Exactly 2^31 bytes pass the limit; the stream then runs out long before.
        EXPECT_TRUE(outcome.starts_with("buffer view 3: meshopt vertex stream ")) << outcome;
        EXPECT_LT(largest, 1u << 20);
        vesk_testing::end_child(true);
      },
      ::testing::ExitedWithCode(0), "");
}

// Positions, normals and indices compressed into one GLB beside the same data stored plainly.
TEST(GltfMeshoptViews, ACompressedModelImportsLikeItsUncompressedTwin) {
  // Six faces of four vertices each; the accessor counts 24 and 36 in the JSON below depend on it.
  constexpr std::size_t kVertices = 24;
  Bytes positions;
  Bytes normals;
  for (std::size_t i = 0; i < kVertices; ++i) {
    for (int c = 0; c < 3; ++c) {
      // Quarter steps from -1.0 to 0.5 are exact in a float, and the repeating pattern leaves the
      // encoder something to compress.
      gltf_fixture::put_le<float>(positions, static_cast<float>((i * 3 + c) % 7) * 0.25f - 1.0f);
      // A unit vector along x, y or z in turn, so vertex 4 gets (0, 1, 0).
      gltf_fixture::put_le<float>(normals, c == static_cast<int>(i % 3) ? 1.0f : 0.0f);
    }
  }
  std::vector<unsigned> indices;
  for (unsigned face = 0; face < 6; ++face) {
    const unsigned base = face * 4;
    // Two triangles per face that share the edge between corners 1 and 2. Face 5 starts at 20, so
    // the highest index is 23.
    for (unsigned corner : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(base + corner);
  }
  Bytes index_bytes;
  // The plain file stores 16-bit indices, which fits component type 5123 and the stride of 2 in
  // the compressed record.
  for (unsigned index : indices) gltf_fixture::put_le<std::uint16_t>(index_bytes, static_cast<std::uint16_t>(index));

  // Both files use this same text, so views 0, 1 and 2 must be positions, normals and indices in
  // each of them.
  const std::string accessors =
      R"("accessors":[{"bufferView":0,"componentType":5126,"count":24,"type":"VEC3"},)"
      R"({"bufferView":1,"componentType":5126,"count":24,"type":"VEC3"},)"
      R"({"bufferView":2,"componentType":5123,"count":36,"type":"SCALAR"}],)"
      R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2}]}])";

  Streams plain;
  const auto p = plain.add(positions);
  const auto n = plain.add(normals);
  const auto x = plain.add(index_bytes);
  // `stride` is a piece of JSON with a leading comma, or empty for the indices, whose view has no
  // byteStride.
  const auto plain_view = [](Streams::Placed at, std::string stride) {
    return R"({"buffer":0,"byteOffset":)" + std::to_string(at.offset) + R"(,"byteLength":)" +
           std::to_string(at.length) + stride + "}";
  };
  const std::string plain_json = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" +
                                 std::to_string(plain.bin.size()) + R"(}],"bufferViews":[)" +
                                 plain_view(p, R"(,"byteStride":12)") + "," + plain_view(n, R"(,"byteStride":12)") +
                                 "," + plain_view(x, "") + "]," + accessors + "}";

  Streams packed;
  const auto cp = packed.add(encoded_vertices(positions, 12));
  const auto cn = packed.add(encoded_vertices(normals, 12));
  const auto cx = packed.add(encoded_triangles(indices, kVertices));
  // The view's own fields point into fallback buffer 1 at the offsets of the plain layout, while
  // the record points at the stream in buffer 0. The record always has a stride, but the view's
  // own stride is left out for the indices, as in the plain file.
  const auto compressed_view = [&](Streams::Placed fallback, Streams::Placed at, std::size_t stride, std::size_t count,
                                   std::string mode, std::string own_stride) {
    return R"({"buffer":1,"byteOffset":)" + std::to_string(fallback.offset) + R"(,"byteLength":)" +
           std::to_string(fallback.length) + own_stride + R"(,"extensions":{"EXT_meshopt_compression":)" +
           record(at, stride, count, mode) + "}}";
  };
  // Buffer 1 declares the size of the plain data but carries none of it. The right values can
  // therefore come only from decoding the streams.
  const std::string packed_json =
      R"({"asset":{"version":"2.0"},"extensionsUsed":["EXT_meshopt_compression"],)"
      R"("extensionsRequired":["EXT_meshopt_compression"],"buffers":[{"byteLength":)" +
      std::to_string(packed.bin.size()) + R"(},{"byteLength":)" + std::to_string(plain.bin.size()) +
      R"(,"extensions":{"EXT_meshopt_compression":{"fallback":true}}}],"bufferViews":[)" +
      compressed_view(p, cp, 12, kVertices, "ATTRIBUTES", R"(,"byteStride":12)") + "," +
      compressed_view(n, cn, 12, kVertices, "ATTRIBUTES", R"(,"byteStride":12)") + "," +
      compressed_view(x, cx, 2, indices.size(), "TRIANGLES", "") + "]," + accessors + "}";
  // If packing saved nothing, the file would be a poor example of a compressed model; the plain
  // data takes 288 + 288 + 72 = 648 bytes.
  ASSERT_LT(packed.bin.size(), plain.bin.size());

  const Bytes plain_file = gltf_fixture::glb(plain_json, plain.bin);
  const Bytes packed_file = gltf_fixture::glb(packed_json, packed.bin);
  struct Read {
    std::vector<Bytes> views;
    AccessorValues<float> positions, normals;
    AccessorValues<std::uint32_t> indices;
  };
  // Each file goes through the full import once and is then taken apart step by step, because the
  // comparison needs the raw views and accessor values.
  const auto read = [](const Bytes& file) {
    gltf_fixture::Neighbours neighbours("models/box.glb");
    EXPECT_EQ(gltf_fixture::outcome(import_gltf(file, GltfImportSettings{}, neighbours.context())), "ok");
    Read out;
    const auto chunks = split_glb(file);
    const auto root = read_gltf_root(chunks->json);
    const auto resolved = resolve_buffers(*root, chunks->bin, neighbours.context());
    if (!resolved) {
      // `ASSERT_` macros return without a value and cannot be used in a lambda that returns
      // `Read`, so the failure is recorded and an empty result returned.
      ADD_FAILURE() << gltf_fixture::outcome(resolved);
      return out;
    }
    for (Index v = 0; v < 3; ++v) {
      const auto bytes = view_bytes(*resolved, v);
      // The bytes are copied out because `resolved` ends with this call.
      out.views.emplace_back(bytes->begin(), bytes->end());
    }
    out.positions = *read_accessor_f32(*root, *resolved, 0);
    out.normals = *read_accessor_f32(*root, *resolved, 1);
    out.indices = *read_accessor_u32(*root, *resolved, 2);
    return out;
  };
  const Read from_plain = read(plain_file);
  const Read from_packed = read(packed_file);
  // After a failed read the list of views is empty; stopping here keeps the indexing below within
  // bounds.
  ASSERT_EQ(from_plain.views.size(), 3u);
  // The plain file is held against the source bytes first. Comparing only the two files with each
  // other would miss an error they share.
  EXPECT_EQ(from_plain.views[0], positions);
  EXPECT_EQ(from_plain.views[2], index_bytes);
  // Decoded views must match byte for byte, padding excluded, before the accessor values are
  // compared.
  EXPECT_EQ(from_packed.views, from_plain.views);
  EXPECT_EQ(from_packed.positions, from_plain.positions);
  EXPECT_EQ(from_packed.normals, from_plain.normals);
  EXPECT_EQ(from_packed.indices, from_plain.indices);
  // Guards against two empty results, which would also compare equal.
  EXPECT_EQ(from_packed.indices.values.size(), 36u);
}

}  // namespace
}  // namespace vesk_assets::gltf
