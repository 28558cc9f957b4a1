/*
 * Pins how asset ids are derived: schema ids from a label, a key and a version, synthetic ids from
 * an index, and import keys from importer name, version, settings and source bytes. Fixed hex
 * digests catch a change in the hashed layout, while the comparison tables show which input
 * affects the schema and which the digest. Equality and hashing are checked to ignore the kind.
 */
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "framework/assets/asset_id.h"
#include "framework/identity/blake3_hash.h"

namespace vesk_assets {
namespace {

// Two digits per byte with leading zeros. Kept apart from hex_lower, which a later test compares
// against it.
template <std::size_t N>
std::string hex(const std::array<std::uint8_t, N>& bytes) {
  return fmt::format("{:02x}", fmt::join(bytes, ""));
}

// Expected values from b3sum over the bytes written out by hand.
TEST(AssetId, SchemaIdsHashTheLabelledLayout) {
  EXPECT_EQ(hex(derive_schema_id("vesk.asset", "synthetic", 1)), "a5f4b5d2f21fdff3b364493a9333204c");
  // An empty key still writes both zero separators.
  EXPECT_EQ(hex(derive_schema_id("d", "", 7)), "a2d77071c411a44ac874e04a9344eba2");
  EXPECT_NE(derive_schema_id("vesk.asset", "synthetic", 2), derive_schema_id("vesk.asset", "synthetic", 1));
}

TEST(AssetId, SyntheticIdsShareTheSchemaAndDifferInTheDigest) {
  const struct {
    std::uint32_t index;
    const char* digest;
    std::uint32_t slot;
  } cases[] = {
      {0, "84033326ab0f42fa5f328a215d103054cabe1e987adb526f4f554e4b7ec40782", 0x26330384},
      {1, "e2a4069e73ec18702d1ff1aedca8a6f1c93b9427cc684c99d8550d94c95abe88", 0x9e06a4e2},
      {2, "8eb5df85025c9759d7b640e20d794fb4d559f62c4e51bf3fe8abf8a4aa57ad44", 0x85dfb58e},
  };
  for (const auto& c : cases) {
    const AssetId id = synthetic_asset_id(c.index);
    EXPECT_EQ(id.kind, 1);
    EXPECT_EQ(hex(id.schema), "a5f4b5d2f21fdff3b364493a9333204c");
    EXPECT_EQ(hex(id.digest), c.digest);
    // The slot is the first four digest bytes read as a little-endian number: 84 03 33 26 gives
    // 0x26330384.
    EXPECT_EQ(id.sample_slot(), c.slot);
  }
  EXPECT_FALSE(synthetic_asset_id(0) == synthetic_asset_id(1));
  AssetId unkinded = synthetic_asset_id(0);
  unkinded.kind = 0;
  // The kind is not part of an id's identity, so clearing it leaves the two equal.
  EXPECT_TRUE(unkinded == synthetic_asset_id(0));
}

// A view without a copy; the text must outlive it, which string literals do.
std::span<const std::uint8_t> span_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ImportKey, NamesAndVersionsMakeTheSchemaSettingsAndBytesTheDigest) {
  const AssetId base = import_key("vesk.texture", 1, "{\"srgb\":true}", span_of("png bytes"));
  EXPECT_EQ(base.kind, 1);
  EXPECT_EQ(base.schema, derive_schema_id("vesk.asset.import", "vesk.texture", 1));
  // The digest: the settings text, a zero byte, then the BLAKE3 hash of the bytes.
  std::string material = "{\"srgb\":true}";
  // Appended as a single char, because appending the literal "\0" as a C string would add nothing.
  material += '\0';
  const auto source_hash = vesk_identity::blake3_digest("png bytes");
  material.append(reinterpret_cast<const char*>(source_hash.data()), source_hash.size());
  EXPECT_EQ(base.digest, vesk_identity::blake3_digest(material));

  // Each row changes at most one input of base. Name and version move only the schema, settings
  // and bytes only the digest. The settings count as plain text: the changed row is not even valid
  // JSON and still gets a key.
  const struct {
    const char* name;
    AssetId id;
    bool same_schema;
    bool same_digest;
  } cases[] = {
      {"the same bytes from another file", import_key("vesk.texture", 1, "{\"srgb\":true}", span_of("png bytes")),
       true, true},
      {"one settings character", import_key("vesk.texture", 1, "{\"srgb\":fals}", span_of("png bytes")), true,
       false},
      {"another version", import_key("vesk.texture", 2, "{\"srgb\":true}", span_of("png bytes")), false, true},
      {"another name", import_key("vesk.atlas", 1, "{\"srgb\":true}", span_of("png bytes")), false, true},
      {"other bytes", import_key("vesk.texture", 1, "{\"srgb\":true}", span_of("png bytez")), true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.id.schema == base.schema, c.same_schema) << c.name;
    EXPECT_EQ(c.id.digest == base.digest, c.same_digest) << c.name;
  }
  // A caller that already has the hash of the source bytes gets the same key without supplying the
  // bytes.
  EXPECT_EQ(import_key_from_hash("vesk.texture", 1, "{\"srgb\":true}", source_hash), base);
}

TEST(ImportKey, HexAndHashing) {
  const std::uint8_t bytes[] = {0x00, 0xAB};
  EXPECT_EQ(hex_lower(bytes), "00ab");
  EXPECT_EQ(hex_lower({}), "");
  // Empty settings and empty bytes still give a full 32-byte digest, hence 64 hex digits.
  const AssetId id = import_key("n", 1, "", {});
  EXPECT_EQ(hex_lower(id.digest).size(), 64U);
  EXPECT_EQ(hex_lower(id.digest), hex(id.digest));
  AssetId unkinded = id;
  unkinded.kind = 0;
  EXPECT_EQ(std::hash<AssetId>{}(unkinded), std::hash<AssetId>{}(id));
  AssetId other_schema = id;
  // Flipping one schema bit must change the hash, which shows that the digest is not the only part
  // hashed.
  other_schema.schema[0] ^= 1;
  EXPECT_NE(std::hash<AssetId>{}(other_schema), std::hash<AssetId>{}(id));
}

}  // namespace
}  // namespace vesk_assets
