#pragma once
// The BLAKE3 hash of a buffer kept as its hash tree, so that a buffer changed in a few places is
// hashed again only where it changed: the chunks the changes touch and the parents above them.
// The hash is always the standard unkeyed BLAKE3 of the whole buffer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/identity/blake3_hash.h"

namespace vesk_identity {

// Bytes [first, last) of a buffer.
struct ByteRange {
  std::size_t first = 0;
  std::size_t last = 0;
};

class Blake3Tree {
 public:
  // The whole buffer hashed afresh; the tree now describes it.
  Blake3Digest rebuild(std::span<const std::uint8_t> bytes);
  // The buffer, which differs from the one the tree describes only inside `changed`; a buffer of
  // another length is hashed afresh.
  Blake3Digest update(std::span<const std::uint8_t> bytes, std::span<const ByteRange> changed);

 private:
  using Value = std::array<std::uint8_t, 32>;
  struct Node {
    std::size_t first_chunk = 0;
    std::size_t chunk_count = 0;
    std::size_t left = 0;  // node indices, for chunk_count above 1
    std::size_t right = 0;
    Value value{};
  };

  std::size_t add_node(std::size_t first_chunk, std::size_t chunk_count);
  void hash_chunks(std::span<const std::uint8_t> bytes, std::size_t first, std::size_t last);
  const Value& value_of(std::size_t node, const std::vector<std::size_t>& dirty);
  Blake3Digest root(std::span<const std::uint8_t> bytes, const std::vector<std::size_t>& dirty);

  std::size_t length_ = 0;
  bool built_ = false;
  std::vector<Value> chunks_;  // every chunk's chaining value
  std::vector<Node> nodes_;    // node 0 is the root
};

}  // namespace vesk_identity
