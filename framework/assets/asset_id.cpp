#include "framework/assets/asset_id.h"

#include <algorithm>
#include <string>

#include "framework/identity/blake3_hash.h"
#include "framework/identity/derive.h"

namespace vesk_assets {
namespace {

void append_u32_big_endian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

}  // namespace

std::uint32_t AssetId::sample_slot() const {
  return static_cast<std::uint32_t>(digest[0]) | static_cast<std::uint32_t>(digest[1]) << 8 |
         static_cast<std::uint32_t>(digest[2]) << 16 | static_cast<std::uint32_t>(digest[3]) << 24;
}

SchemaId derive_schema_id(std::string_view domain, std::string_view key, std::uint32_t version) {
  std::string inner(domain);
  inner += '\0';
  inner += key;
  inner += '\0';
  append_u32_big_endian(inner, version);
  return vesk_identity::derive_id128("vesk.schema.id", {std::string_view(inner)}).bytes;
}

AssetId synthetic_asset_id(std::uint32_t index) {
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

}  // namespace vesk_assets
