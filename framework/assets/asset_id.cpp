/*
 * Derives asset ids by laying out names, numbers and bytes in a fixed order and hashing them. Each
 * id has two derived parts: derive_schema_id makes the schema, and a BLAKE3 digest of the key
 * material makes the rest. Changing a byte, a separator or the order in these layouts changes the
 * ids, so any stored under the old layout would no longer match.
 */
#include "framework/assets/asset_id.h"

#include <algorithm>
#include <string>

#include "framework/base/hash.h"
#include "framework/base/little_endian.h"
#include "framework/identity/blake3_hash.h"
#include "framework/identity/derive.h"

namespace vesk_assets {
namespace {

// Shifting gives the same bytes whatever the machine's own byte order: 258 becomes 00 00 01 02.
void append_u32_big_endian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

}  // namespace

// Uses 4 of the digest's 32 bytes, so different ids can share a slot number.
std::uint32_t AssetId::sample_slot() const {
  return vesk::load_le<std::uint32_t>(digest.data());
}

SchemaId derive_schema_id(std::string_view domain, std::string_view key, std::uint32_t version) {
  std::string inner(domain);
  // The zero bytes keep the parts apart: without them "ab" with "c" and "a" with "bc" would give
  // one schema. The version has a fixed width and needs no end mark.
  inner += '\0';
  inner += key;
  inner += '\0';
  append_u32_big_endian(inner, version);
  return vesk_identity::derive_id128("vesk.schema.id", {std::string_view(inner)}).bytes;
}

AssetId synthetic_asset_id(std::uint32_t index) {
  // The length is given because the text begins with zero bytes; measured as a C string it would
  // be empty.
  static constexpr std::string_view kMarker{"\x00\x00\x7a\xc4", 4};
  std::string key("vesk.asset.synthetic");
  key += kMarker;
  append_u32_big_endian(key, index);
  key += kMarker;
  AssetId id;
  id.kind = 1;
  id.schema = derive_schema_id("vesk.asset", "synthetic", 1);
  id.digest = vesk_identity::blake3_digest(key);
  return id;
}

AssetId import_key_from_hash(std::string_view importer, std::uint32_t version, std::string_view settings,
                             const std::array<std::uint8_t, 32>& source_hash) {
  // The hash at the end is always 32 bytes long, so where the settings stop is clear even if they
  // contain a zero byte. Importer and version are not in here: two importers given the same
  // settings and source get the same digest, and only the schema tells their ids apart.
  std::string material(settings);
  material += '\0';
  material.append(reinterpret_cast<const char*>(source_hash.data()), source_hash.size());
  AssetId id;
  id.kind = 1;
  id.schema = derive_schema_id("vesk.asset.import", importer, version);
  id.digest = vesk_identity::blake3_digest(material);
  return id;
}

AssetId import_key(std::string_view importer, std::uint32_t version, std::string_view settings,
                   std::span<const std::uint8_t> source_bytes) {
  const auto source_hash = vesk_identity::blake3_digest(
      std::string_view(reinterpret_cast<const char*>(source_bytes.data()), source_bytes.size()));
  return import_key_from_hash(importer, version, settings, source_hash);
}

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    // Each half of the byte is 0 to 15, so it always indexes one of the 16 digits: 0xa7 gives
    // "a7".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

}  // namespace vesk_assets

std::size_t std::hash<vesk_assets::AssetId>::operator()(const vesk_assets::AssetId& id) const noexcept {
  // A fixed key: ids are hashes already, so nobody outside can aim collisions at this.
  vesk::SipHash13 hash(0, 0);
  hash.write(std::as_bytes(std::span(id.schema)));
  hash.write(std::as_bytes(std::span(id.digest)));
  return static_cast<std::size_t>(hash.finish());
}
