// The door from file bytes to an asset: which bytes are a model at all, the GLB container's walk,
// and the version and extension gates every document passes before any stage.
#include <gtest/gtest.h>

#include "framework/assets/gltf/import_buffers.h"
#include "framework/assets/gltf/import_gltf.h"
#include "framework/assets/gltf/tests/gltf_fixture.h"

namespace vesk_assets::gltf {
namespace {

using gltf_fixture::Bytes;
using gltf_fixture::bytes_of;
using gltf_fixture::Chunk;
using gltf_fixture::glb;
using gltf_fixture::glb_of;
using gltf_fixture::kBinChunk;
using gltf_fixture::kJsonChunk;

// Raw file bytes go into import_gltf, and the result is compared as text, either "ok" or the full
// error message. The first tests cover telling a GLB from a JSON document and walking the chunks;
// the next one covers the version and required-extension gates. The last two inspect the extension
// lists of an imported asset and the JSON form of the settings. The document below imports without
// error as it stands, so a case built on it can fail only because of what the case puts around it.
constexpr std::string_view kMinimal = R"({"asset":{"version":"2.0"}})";

// No neighbouring files are provided, so every input has to carry all its data itself.
std::string import_outcome(const Bytes& bytes) {
  gltf_fixture::Neighbours neighbours;
  return gltf_fixture::outcome(import_gltf(bytes, GltfImportSettings{}, neighbours.context()));
}

// Adds the prefix that container errors share, so the cases spell out only the part that differs.
std::string container(std::string_view message) { return "GLB container is malformed: " + std::string(message); }

const std::string kNotGltf = "not a glTF file: expected a GLB container or a JSON document";

// The first argument is taken by value, so a named input such as `eighty` stays unchanged for
// other uses.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(GltfImportEntry, DetectsTheInputAndWalksTheGlbContainer) {
  // A document whose only buffer is the binary chunk: it imports only when the chunk was found.
  const std::string needs_bin = R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":4}]})";
  const Bytes bin{1, 2, 3, 4};
  Bytes json_of_60 = bytes_of(kMinimal);
  // 12 bytes of file header, 8 of chunk header and 60 of JSON make 80. The added blanks are
  // whitespace after the document, and 60 is a multiple of 4, so no padding is added.
  json_of_60.resize(60, ' ');  // with the headers, an 80-byte file
  const Bytes eighty = glb_of({{kJsonChunk, json_of_60, {}}});
  ASSERT_EQ(eighty.size(), 80u);
  // needs_bin has 56 characters; the extra blank makes 57, so three bytes of padding are needed to
  // reach 60. A walk that skipped the padding would look for the BIN header in the wrong place.
  Bytes odd_json = bytes_of(needs_bin + " ");  // odd length: padding follows before the BIN header
  ASSERT_EQ(odd_json.size() % 2, 1u);

  // In the inputs below, a third chunk member replaces the chunk's real length, and the arguments
  // after the chunk list set the version and the total length in the header.
  struct Case {
    const char* name;
    Bytes input;
    std::string outcome;
  };
  // The offsets in the messages follow from the layout. The minimal JSON has 27 bytes, padded to
  // 28, so a second chunk starts at 12 + 8 + 28 = 48. A declared total of 19 is one byte short of
  // the two headers, so no chunk is found. A chunk length of 0xFFFFFFFF added to offset 20 would
  // wrap to 19 in 32 bits and seem to fit. Bytes after the declared total are ignored, but a total
  // larger than the file is an error.
  const std::vector<Case> cases{
      {"empty", {}, kNotGltf},
      {"blanks only", bytes_of(" \t\r\n  "), kNotGltf},
      {"markup", bytes_of("<gltf/>"), kNotGltf},
      {"top-level array", bytes_of(R"([{"asset":{"version":"2.0"}}])"), kNotGltf},
      {"blanks then a document", bytes_of("\n\n  \r\n\t" + std::string(kMinimal)), "ok"},
      {"byte-order mark then a document", bytes_of("\xEF\xBB\xBF" + std::string(kMinimal)), "ok"},
      {"blank then a byte-order mark", bytes_of(" \xEF\xBB\xBF" + std::string(kMinimal)), kNotGltf},
      {"magic alone", bytes_of("glTF"), container("truncated at byte 4")},
      {"magic and version only", concat(bytes_of("glTF"), Bytes{2, 0, 0, 0, 0, 0}), container("truncated at byte 8")},
      {"version 1", glb_of({{kJsonChunk, bytes_of(kMinimal), {}}}, 1),
       container("GLB version 1; only version 2 is glTF 2.0")},
      {"declares more than it has", glb_of({{kJsonChunk, json_of_60, {}}}, 2, 100),
       container("header declares 100 bytes but the file has 80")},
      {"declares 80 of 100 bytes", concat(eighty, Bytes(20, 0xEE)), "ok"},
      {"declared length below one chunk header", glb_of({{kJsonChunk, bytes_of(kMinimal), {}}}, 2, 19),
       container("no JSON chunk")},
      {"chunk runs past the declared length", glb_of({{kJsonChunk, bytes_of(kMinimal), 200}}),
       container("chunk at byte 12 runs past the file end")},
      {"a chunk length near 2^32 does not wrap", glb_of({{kJsonChunk, bytes_of(kMinimal), 0xFFFFFFFFu}}),
       container("chunk at byte 12 runs past the file end")},
      {"second chunk runs past", glb_of({{kJsonChunk, bytes_of(kMinimal), {}}, {kBinChunk, bin, 9}}),
       container("chunk at byte 48 runs past the file end")},
      {"no JSON chunk", glb_of({{kBinChunk, bin, {}}}), container("no JSON chunk")},
      {"JSON then BIN", glb(needs_bin, bin), "ok"},
      {"BIN before JSON is skipped", glb_of({{kBinChunk, bin, {}}, {kJsonChunk, bytes_of(needs_bin), {}}}),
       "buffer 0: has no uri and is not the GLB BIN chunk"},
      {"odd JSON length, padded", glb_of({{kJsonChunk, odd_json, {}}, {kBinChunk, bin, {}}}), "ok"},
      {"unknown chunk between", glb_of({{kJsonChunk, bytes_of(needs_bin), {}}, {0x58585858, Bytes{9}, {}}, {kBinChunk, bin, {}}}),
       "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(import_outcome(c.input), c.outcome) << c.name;
}

TEST(GltfImportEntry, GlbJsonChunkReachesTheReaderUnchanged) {
  // A mark inside a GLB is the JSON reader's to refuse, not the detection's to drop.
  const std::string outcome = import_outcome(glb("\xEF\xBB\xBF" + std::string(kMinimal)));
  // Only the prefix is compared, as the rest is the JSON reader's own wording. In front of a bare
  // JSON document the same mark is accepted, as the table above shows.
  EXPECT_TRUE(outcome.starts_with("glTF JSON is invalid: ")) << outcome;
  // The reader's message keeps its position.
  EXPECT_EQ(import_outcome(bytes_of(R"({"asset":{}})")),
            "glTF JSON is invalid: missing field `version` at line 1 column 11");
}

TEST(GltfImportEntry, GatesVersionsAndRequiredExtensions) {
  // `members` is pasted straight after the asset object, so a non-empty value has to start with
  // its own comma.
  const auto with = [](std::string asset, std::string members = "") {
    std::string text = R"({"asset":)" + asset + members + "}";
    return bytes_of(text);
  };
  const auto version = [&](std::string v) { return with(R"({"version":")" + v + R"("})"); };
  // The version stays at 2.0, so a refusal can only come from minVersion, and the message quotes
  // that value.
  const auto min_version = [&](std::string v) {
    return with(R"({"version":"2.0","minVersion":")" + v + R"("})");
  };
  const auto required = [&](std::string name) {
    return with(R"({"version":"2.0"})", R"(,"extensionsRequired":[")" + name + R"("])");
  };
  const auto refused = [](std::string v) {
    return "glTF asset version " + v + " is not 2.x; re-export as glTF 2.0";
  };
  struct Case {
    Bytes input;
    std::string outcome;
  };
  // The two gates differ in strictness. For version only the major number counts, so "2", "2.1"
  // and "+2.0" pass. For minVersion the minor has to be 0 as well: "2.0.1" passes, but "2", which
  // lacks a minor, and "2.1" are refused. Extension names are compared with case, so the
  // lower-case spelling of a supported one is refused.
  const std::vector<Case> cases{
      {version("2"), "ok"},
      {version("2.0"), "ok"},
      {version("2.1"), "ok"},
      {version("02.0"), "ok"},
      {version("+2.0"), "ok"},
      {version("1.0"), refused("1.0")},
      {version("3.0"), refused("3.0")},
      {version(""), refused("")},
      {version("v2.0"), refused("v2.0")},
      {version("4294967298.0"), refused("4294967298.0")},  // 2 modulo 2^32 does not pass
      {min_version("2.0"), "ok"},
      {min_version("2.0.1"), "ok"},
      {min_version("2"), refused("2")},
      {min_version("2.1"), refused("2.1")},
      {min_version("3.0"), refused("3.0")},
      {required("KHR_draco_mesh_compression"),
       "the file requires extension KHR_draco_mesh_compression, which Vesk does not import; re-export without it"},
      {required("KHR_mesh_quantization"), "ok"},
      {required("khr_mesh_quantization"),
       "the file requires extension khr_mesh_quantization, which Vesk does not import; re-export without it"},
  };
  for (const Case& c : cases) {
    // The cases have no names, so the document itself is printed when one fails.
    EXPECT_EQ(import_outcome(c.input), c.outcome) << std::string(c.input.begin(), c.input.end());
  }
}

TEST(GltfImportEntry, UsedExtensionsAreCopiedAndTheUnknownOnesListed) {
  gltf_fixture::Neighbours neighbours;
  const Bytes input = bytes_of(
      R"({"asset":{"version":"2.0"},"extensionsUsed":["X_one","KHR_lights_punctual","KHR_draco_mesh_compression","X_one"]})");
  // An unsupported extension that is merely used does not stop the import; the same Draco name
  // under extensionsRequired is refused above.
  const auto asset = import_gltf(input, GltfImportSettings{}, neighbours.context());
  ASSERT_TRUE(asset) << gltf_fixture::outcome(asset);
  EXPECT_EQ(asset->extensions_used,
            (std::vector<std::string>{"X_one", "KHR_lights_punctual", "KHR_draco_mesh_compression", "X_one"}));
  // Of the four names only KHR_lights_punctual drops out. Order and duplicates are kept, so X_one
  // appears twice here too.
  EXPECT_EQ(asset->ignored_extensions, (std::vector<std::string>{"X_one", "KHR_draco_mesh_compression", "X_one"}));
}

TEST(GltfImportEntry, SettingsWriteTheirCompactJson) {
  // The importer's default settings are expected to give this same text when no texture
  // capabilities have been published.
  EXPECT_EQ(gltf_import_settings_json(GltfImportSettings{}),
            R"({"mipmaps":true,"capabilities":{"bc":false,"astc_ldr":false,"astc_hdr":false,"etc2":false},)"
            R"("generate_tangents":true,"renderer_features":[]})");
  // Everything except the two ASTC flags is moved away from its default, so a member that was
  // dropped or written as a constant would show up in the text.
  GltfImportSettings settings;
  settings.mipmaps = false;
  settings.capabilities.bc = true;
  settings.capabilities.etc2 = true;
  settings.generate_tangents = false;
  // The features are written by name, in the order given here.
  settings.renderer_features = {model::MaterialFeature::Emissive, model::MaterialFeature::Lightmap,
                                model::MaterialFeature::AlphaBlend};
  EXPECT_EQ(gltf_import_settings_json(settings),
            R"({"mipmaps":false,"capabilities":{"bc":true,"astc_ldr":false,"astc_hdr":false,"etc2":true},)"
            R"("generate_tangents":false,"renderer_features":["Emissive","Lightmap","AlphaBlend"]})");
}

}  // namespace
}  // namespace vesk_assets::gltf
