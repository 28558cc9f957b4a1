// Buffers and views resolved once per import: where each buffer's bytes come from, and that no
// view can name bytes a buffer does not hold.
#include <gtest/gtest.h>

#include <limits>

#include "framework/assets/gltf/import_buffers.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"

namespace vesk_assets::gltf {
namespace {

using gltf_fixture::Bytes;
using gltf_fixture::Document;

// Small JSON documents go through resolve(), which parses them and passes the root to
// resolve_buffers together with an optional binary chunk and a Neighbours context. The table
// compares the result as text, either "ok" or the error message. The later tests look inside the
// result: the bytes a view yields, the dependencies recorded in the context and the fields of an
// external-file error. Each document gets a Neighbours of its own, so files and dependencies never
// carry over from one to another.
struct BufferCase {
  const char* name;
  Document document;
  std::optional<Bytes> bin;  // the GLB's binary chunk; none for a .gltf
  std::string outcome;
};

std::expected<ResolvedBuffers, GltfError> resolve(const Document& document, const std::optional<Bytes>& bin,
                                                  gltf_fixture::Neighbours& neighbours) {
  auto root = read_gltf_root(document.text());
  // A document that does not parse is a mistake in the test itself. The failure is recorded with
  // the text, and NotGltf is returned only because the function needs some error to give back.
  if (!root) {
    ADD_FAILURE() << document.text() << ": " << vesk_json::to_string(root.error());
    return std::unexpected(GltfError{errors::NotGltf{}});
  }
  std::optional<std::span<const std::uint8_t>> chunk;
  // Without a chunk the optional stays unset rather than turning into an empty span, so the
  // resolver can tell a missing chunk from one of zero bytes.
  if (bin) chunk = std::span<const std::uint8_t>(*bin);
  return resolve_buffers(*root, chunk, neighbours.context());
}

// Each string is the JSON of one buffer or one view. With no views given, only the buffers
// themselves can cause an error.
Document buffers(std::vector<std::string> list, std::vector<std::string> views = {}) {
  Document document;
  document.buffers = std::move(list);
  document.buffer_views = std::move(views);
  return document;
}

TEST(GltfBuffers, ResolveEachBufferFromItsSource) {
  const Bytes four{1, 2, 3, 4};
  const std::string fallback_ext = R"({"byteLength":8,"extensions":{"EXT_meshopt_compression":{"fallback":true}}})";
  const std::string fallback_khr = R"({"byteLength":8,"extensions":{"KHR_meshopt_compression":{"fallback":true}}})";
  // This is 2^64 - 1. In the overflow case a view has this offset and length 2; a plain 64-bit sum
  // would wrap to 1 and seem to fit into the 4 bytes held.
  const std::string max = std::to_string(std::numeric_limits<std::uint64_t>::max());
  // The cases fix an order of sources: a uri counts before a fallback declaration, and buffer 0
  // takes the chunk before its own fallback flag matters. A fallback buffer may exist without
  // data, but a plain view on it is an error. Views are checked against the bytes held, not the
  // declared length: with 1025 declared and a chunk of 1028, a view of all 1028 passes, while a
  // chunk of 1024 is refused.
  const std::vector<BufferCase> cases{
      {"GLB buffer 0 is the binary chunk", buffers({R"({"byteLength":4})"}, {R"({"buffer":0,"byteLength":4})"}), four,
       "ok"},
      {"the same document as .gltf", buffers({R"({"byteLength":4})"}), std::nullopt,
       "buffer 0: has no uri and is not the GLB BIN chunk"},
      {"a second buffer without uri, even in a GLB", buffers({R"({"byteLength":4})", R"({"byteLength":4})"}), four,
       "buffer 1: has no uri and is not the GLB BIN chunk"},
      {"buffer 0 takes the chunk even when declaring a fallback", buffers({fallback_ext}, {R"({"buffer":0,"byteLength":4})"}),
       Bytes(8, 0), "ok"},
      {"EXT fallback buffer", buffers({R"({"byteLength":4})", fallback_ext}), four, "ok"},
      {"KHR fallback buffer", buffers({fallback_khr}), std::nullopt, "ok"},
      {"plain view on a fallback buffer", buffers({fallback_ext}, {R"({"buffer":0,"byteLength":4})"}), std::nullopt,
       "buffer view 0: reads meshopt fallback buffer 0, which has no data"},
      {"fallback given as a string", buffers({R"({"byteLength":8,"extensions":{"EXT_meshopt_compression":{"fallback":"true"}}})"}),
       std::nullopt, "buffer 0: has no uri and is not the GLB BIN chunk"},
      {"fallback object not an object", buffers({R"({"byteLength":8,"extensions":{"EXT_meshopt_compression":true}})"}),
       std::nullopt, "buffer 0: has no uri and is not the GLB BIN chunk"},
      {"a longer chunk is accepted, all of it addressable",
       buffers({R"({"byteLength":1025})"}, {R"({"buffer":0,"byteLength":1028})"}), Bytes(1028, 7), "ok"},
      {"a shorter chunk is refused", buffers({R"({"byteLength":1025})"}), Bytes(1024, 7),
       "buffer 0: holds 1024 bytes but declares byteLength 1025"},
      {"a view past the bytes held", buffers({R"({"byteLength":4})"}, {R"({"buffer":0,"byteOffset":2,"byteLength":3})"}),
       four, "buffer view 0: range 2+3 is outside buffer 0 (4 bytes)"},
      {"offset and length overflowing 64 bits",
       buffers({R"({"byteLength":4})"}, {R"({"buffer":0,"byteOffset":)" + max + R"(,"byteLength":2})"}), four,
       "buffer view 0: range " + max + "+2 is outside buffer 0 (4 bytes)"},
      {"buffer out of range",
       buffers({R"({"byteLength":4})", fallback_ext}, {R"({"buffer":0,"byteLength":4})", R"({"buffer":5,"byteLength":1})"}),
       four, "buffer index 5 is out of range (2 defined)"},
      {"data URI", buffers({R"({"byteLength":3,"uri":"data:application/octet-stream;base64,AQID"})"}), std::nullopt,
       "ok"},
      {"data URI shorter than declared", buffers({R"({"byteLength":4,"uri":"data:application/octet-stream;base64,AQID"})"}),
       std::nullopt, "buffer 0: holds 3 bytes but declares byteLength 4"},
      {"data URI without base64", buffers({R"({"byteLength":3,"uri":"data:application/octet-stream,AQID"})"}),
       std::nullopt, "buffer 0: only base64 data URIs are supported"},
      {"a uri wins over a fallback declaration",
       buffers({R"({"byteLength":3,"uri":"data:;base64,AQID","extensions":{"EXT_meshopt_compression":{"fallback":true}}})"},
               {R"({"buffer":0,"byteLength":3})"}),
       std::nullopt, "ok"},
  };
  for (const BufferCase& c : cases) {
    // Nothing is put into these neighbours, so a case can get its bytes only from the chunk or a
    // data URI.
    gltf_fixture::Neighbours neighbours;
    EXPECT_EQ(gltf_fixture::outcome(resolve(c.document, c.bin, neighbours)), c.outcome) << c.name;
  }
}

TEST(GltfBuffers, NeighbouringFilesAreReadAsDependencies) {
  // The argument is the path of the importing document. A uri is resolved against its folder, so
  // data/mesh.bin becomes models/data/mesh.bin.
  gltf_fixture::Neighbours neighbours("models/scene.gltf");
  neighbours.put("models/data/mesh.bin", Bytes{9, 8, 7, 6});
  const auto resolved =
      resolve(buffers({R"({"byteLength":4,"uri":"data/mesh.bin"})"}, {R"({"buffer":0,"byteOffset":1,"byteLength":2})"}),
              std::nullopt, neighbours);
  ASSERT_TRUE(resolved) << gltf_fixture::outcome(resolved);
  ASSERT_TRUE(std::holds_alternative<buffer_data::Resource>(resolved->buffers[0]));
  const auto view = view_bytes(*resolved, 0);
  ASSERT_TRUE(view);
  // Offset 1 and length 2 within 9, 8, 7, 6 select 8 and 7.
  EXPECT_EQ(Bytes(view->begin(), view->end()), (Bytes{8, 7}));
  // Reading the file has to record it in the context, once and under its resolved path rather than
  // the uri as written.
  ASSERT_EQ(neighbours.context().dependencies.size(), 1u);
  EXPECT_EQ(neighbours.context().dependencies[0].path.path(), "models/data/mesh.bin");
}

TEST(GltfBuffers, UnreadableNeighboursNameTheUriAsWritten) {
  struct Case {
    std::string uri;
    std::string reason_part;
  };
  // The first file was never put there. In the other two the escape is at fault: %zz is not
  // hexadecimal, and %00 is, but stands for a NUL byte; both are reported with the same reason.
  const std::vector<Case> cases{
      {"missing.bin", "missing.bin"},
      {"a%00.bin", "invalid percent escape"},
      {"a%zz.bin", "invalid percent escape"},
  };
  for (const Case& c : cases) {
    gltf_fixture::Neighbours neighbours;
    const auto resolved = resolve(buffers({R"({"byteLength":1,"uri":")" + c.uri + R"("})"}), std::nullopt, neighbours);
    ASSERT_FALSE(resolved) << c.uri;
    const auto* external = std::get_if<errors::External>(&resolved.error().value);
    ASSERT_NE(external, nullptr) << gltf_fixture::outcome(resolved);
    EXPECT_EQ(external->uri, c.uri);
    // Only a part of the reason is compared, so the wording around it may change.
    EXPECT_NE(external->reason.find(c.reason_part), std::string::npos) << external->reason;
    // A neighbour that could not be read leaves no dependency behind.
    EXPECT_TRUE(neighbours.context().dependencies.empty());
  }
}

TEST(GltfBuffers, ViewBytesChecksItsIndex) {
  gltf_fixture::Neighbours neighbours;
  // Parentheses matter here: Bytes(4, 1) is four bytes of value 1, while braces would make two
  // bytes, too few for the declared length of 4.
  const auto resolved = resolve(buffers({R"({"byteLength":4})"}, {R"({"buffer":0,"byteLength":4})"}), Bytes(4, 1),
                                neighbours);
  ASSERT_TRUE(resolved);
  // With one view defined, index 1 is the first one past the end.
  EXPECT_EQ(gltf_fixture::outcome(view_bytes(*resolved, 1)), "bufferView index 1 is out of range (1 defined)");
  // A fallback buffer yields no bytes at all, rather than an empty range.
  EXPECT_FALSE(buffer_bytes(BufferData{buffer_data::Fallback{}}).has_value());
}

}  // namespace
}  // namespace vesk_assets::gltf
