#pragma once
// Content-derived asset identities: the same names, numbers and bytes give the same id on every
// run and machine. A schema names what kind of key an id was derived from; the digest is the
// BLAKE3 hash of that key.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace vesk_assets {

using SchemaId = std::array<std::uint8_t, 16>;

struct AssetId {
  std::uint8_t kind = 0;  // 1 for every derived id; 0 marks "no id" where one is optional
  SchemaId schema{};
  std::array<std::uint8_t, 32> digest{};

  // Equal schemas and digests make equal ids; the kind plays no part.
  bool operator==(const AssetId& other) const { return schema == other.schema && digest == other.digest; }

  // The playback engine's slot for the id: the first four digest bytes read little-endian.
  std::uint32_t sample_slot() const;
};

// The first 16 bytes of the BLAKE3 hash of the framework's identifier layout, labelled
// "vesk.schema.id", over one part: domain, 0x00, key, 0x00, version as 4 bytes big-endian.
SchemaId derive_schema_id(std::string_view domain, std::string_view key, std::uint32_t version);

// The id of an asset the application makes itself (a tone, a generated texture), by its index.
AssetId synthetic_asset_id(std::uint32_t index);

// The id of one import: the importer's name and version make the schema; the settings text, a zero
// byte and the BLAKE3 hash of the source bytes make the digest. The asset's path plays no part, so
// identical bytes share one id wherever they are stored.
AssetId import_key(std::string_view importer, std::uint32_t version, std::string_view settings,
                   std::span<const std::uint8_t> source_bytes);
// The same from the source bytes' BLAKE3 hash, for a job that needs the hash again.
AssetId import_key_from_hash(std::string_view importer, std::uint32_t version, std::string_view settings,
                             const std::array<std::uint8_t, 32>& source_hash);

// Two lowercase hexadecimal digits per byte, high nibble first.
std::string hex_lower(std::span<const std::uint8_t> bytes);

}  // namespace vesk_assets

// The schema, then the digest: the kind plays no part, as in equality.
template <>
struct std::hash<vesk_assets::AssetId> {
  std::size_t operator()(const vesk_assets::AssetId& id) const noexcept;
};
