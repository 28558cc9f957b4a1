#pragma once
// Model files for the import tests, built from parts: JSON documents, GLB framing (regular or
// deliberately malformed), base64 data: URIs, and neighbouring files served from memory through
// a real import context, so dependency recording is what an import in the server sees.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets/asset_path.h"
#include "framework/assets/import_context.h"
#include "framework/assets/server_builder.h"
#include "framework/assets/tests/server_test_doubles.h"

namespace gltf_fixture {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

template <class T>
void put_le(Bytes& out, T value) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));  // the test hosts are little-endian, as the formats are
  out.insert(out.end(), raw, raw + sizeof(T));
}

template <class T>
Bytes le_bytes(std::initializer_list<T> values) {
  Bytes out;
  for (T v : values) put_le(out, v);
  return out;
}

inline std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t b0 = bytes[i];
    const std::uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    const std::uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
    const std::uint32_t word = (b0 << 16) | (b1 << 8) | b2;
    out += alphabet[(word >> 18) & 63];
    out += alphabet[(word >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(word >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[word & 63] : '=';
  }
  return out;
}

inline std::string data_uri(std::span<const std::uint8_t> bytes) {
  return "data:application/octet-stream;base64," + base64(bytes);
}

// A document from its parts; each entry is one JSON value (or member, for `members`) as written.
struct Document {
  std::string asset = R"({"version":"2.0"})";
  std::vector<std::string> buffers;
  std::vector<std::string> buffer_views;
  std::vector<std::string> accessors;
  std::vector<std::string> meshes;
  std::vector<std::string> members;  // further top-level members, as "\"extensionsUsed\":[...]"

  std::string text() const {
    std::string out = "{\"asset\":" + asset;
    const auto list = [&out](std::string_view key, const std::vector<std::string>& items) {
      if (items.empty()) return;
      out += ",\"" + std::string(key) + "\":[";
      for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
      out += "]";
    };
    list("buffers", buffers);
    list("bufferViews", buffer_views);
    list("accessors", accessors);
    list("meshes", meshes);
    for (const std::string& member : members) out += "," + member;
    return out + "}";
  }
  Bytes bytes() const { return bytes_of(text()); }
};

inline constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
inline constexpr std::uint32_t kBinChunk = 0x004E4942;

struct Chunk {
  std::uint32_t type = kJsonChunk;
  Bytes data;
  std::optional<std::uint32_t> declared_length;  // what the header says, when not the data's size
};

// A GLB of `chunks` as given: each is padded to 4 bytes (JSON with blanks, others with zeros)
// unless `pad` is false; the header's length is the file's unless `declared_length` is set.
inline Bytes glb_of(const std::vector<Chunk>& chunks, std::uint32_t version = 2,
                    std::optional<std::uint32_t> declared_length = std::nullopt, bool pad = true) {
  Bytes out = bytes_of("glTF");
  put_le<std::uint32_t>(out, version);
  put_le<std::uint32_t>(out, 0);
  for (const Chunk& chunk : chunks) {
    put_le<std::uint32_t>(out, chunk.declared_length.value_or(static_cast<std::uint32_t>(chunk.data.size())));
    put_le<std::uint32_t>(out, chunk.type);
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    while (pad && out.size() % 4 != 0) out.push_back(chunk.type == kJsonChunk ? ' ' : 0);
  }
  const auto length = declared_length.value_or(static_cast<std::uint32_t>(out.size()));
  std::memcpy(out.data() + 8, &length, 4);
  return out;
}

// The usual GLB: a JSON chunk and, when given, a BIN chunk after it.
inline Bytes glb(std::string_view json, std::optional<Bytes> bin = std::nullopt) {
  std::vector<Chunk> chunks{{kJsonChunk, bytes_of(json), {}}};
  if (bin) chunks.push_back({kBinChunk, *bin, {}});
  return glb_of(chunks);
}

// An import context whose asset is `asset_path` in a source of files held in memory.
class Neighbours {
 public:
  explicit Neighbours(std::string_view asset_path = "models/scene.gltf")
      : source_(std::make_shared<vesk_assets::server_testing::MemorySource>()),
        server_(vesk_assets::AssetServerBuilder().default_source(source_).build()),
        context_(server_, *vesk_assets::AssetPath::parse(asset_path)) {}

  void put(const std::string& path, const Bytes& bytes) { source_->put(path, std::string(bytes.begin(), bytes.end())); }
  vesk_assets::ImportContext& context() { return context_; }

 private:
  std::shared_ptr<vesk_assets::server_testing::MemorySource> source_;
  vesk_assets::AssetServer server_;
  vesk_assets::ImportContext context_;
};

// "ok" or the error's display text.
template <class T, class E>
std::string outcome(const std::expected<T, E>& result) {
  return result ? std::string("ok") : fmt::format("{}", result.error());
}

}  // namespace gltf_fixture
