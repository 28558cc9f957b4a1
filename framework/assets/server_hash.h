#pragma once
// The server's hash function for its tables, keyed by two words drawn when the server is built:
// paths and settings come from outside, and a caller who does not know the key cannot make them
// collide.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/assets/asset_id.h"
#include "framework/assets/loader.h"
#include "framework/base/hash.h"
#include "framework/base/type_identity.h"

namespace vesk_assets {

struct ServerHashKey {
  std::uint64_t key0 = 0;
  std::uint64_t key1 = 0;
};

// Two fresh words from the system's random source.
ServerHashKey draw_server_hash_key();

class ServerHasher {
 public:
  ServerHasher() = default;
  explicit ServerHasher(ServerHashKey key) : key_(key) {}

  std::size_t operator()(std::string_view text) const;
  std::size_t operator()(const vesk::TypeIdentity& type) const;
  // The schema, then the digest.
  std::size_t operator()(const AssetId& id) const;
  // Whether the path has a source, the source text, the path text.
  std::size_t operator()(const AssetPath& path) const;
  // The path as above, the importer name, the settings.
  std::size_t operator()(const LoadKey& key) const;

 private:
  vesk::SipHash13 start() const { return vesk::SipHash13(key_.key0, key_.key1); }
  ServerHashKey key_;
};

}  // namespace vesk_assets
