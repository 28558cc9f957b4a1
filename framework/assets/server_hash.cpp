/*
 * Computes the keyed SipHash values that the server's tables use for texts, types, ids, paths and
 * load keys. Each overload starts a fresh hash from the stored key, feeds the fields in a fixed
 * order and narrows the result to size_t. Results therefore agree only between hashers that hold
 * the same key.
 */
#include "framework/assets/server_hash.h"

#include <random>
#include <span>

namespace vesk_assets {
namespace {

// Each text with its length first, so that neighbouring texts cannot trade bytes.
void hash_key_text(vesk::SipHash13& hash, std::string_view text) {
  // Without the length, "ab" followed by "c" and "a" followed by "bc" would feed the same bytes.
  hash.write_u64(text.size());
  hash.write(text);
}

void hash_key_path(vesk::SipHash13& hash, const AssetPath& path) {
  const auto source = path.source();
  // Tells a path without a source from one whose source text is empty; both feed a length of 0
  // next.
  hash.write_u32(source ? 1 : 0);
  hash_key_text(hash, source.value_or(std::string_view()));
  hash_key_text(hash, path.path());
}

}  // namespace

ServerHashKey draw_server_hash_key() {
  std::random_device random;
  // random_device yields 32 bits per call, so two calls fill one word.
  const auto word = [&random] { return static_cast<std::uint64_t>(random()) << 32 | random(); };
  const std::uint64_t key0 = word();
  return ServerHashKey{key0, word()};
}

std::size_t ServerHasher::operator()(std::string_view text) const {
  auto hash = start();
  hash_key_text(hash, text);
  return static_cast<std::size_t>(hash.finish());
}

std::size_t ServerHasher::operator()(const vesk::TypeIdentity& type) const {
  auto hash = start();
  hash.write_u64(type.name_hash);
  hash.write_u64(type.instance);
  return static_cast<std::size_t>(hash.finish());
}

std::size_t ServerHasher::operator()(const AssetId& id) const {
  auto hash = start();
  // Schema and digest have fixed sizes and need no length prefix. The kind is left out because ids
  // that differ only in kind compare equal, and equal keys must hash equally.
  hash.write(std::as_bytes(std::span(id.schema)));
  hash.write(std::as_bytes(std::span(id.digest)));
  return static_cast<std::size_t>(hash.finish());
}

std::size_t ServerHasher::operator()(const AssetPath& path) const {
  auto hash = start();
  hash_key_path(hash, path);
  return static_cast<std::size_t>(hash.finish());
}

std::size_t ServerHasher::operator()(const LoadKey& key) const {
  auto hash = start();
  hash_key_path(hash, key.path);
  hash_key_text(hash, key.importer);
  hash_key_text(hash, key.settings_json);
  return static_cast<std::size_t>(hash.finish());
}

}  // namespace vesk_assets
