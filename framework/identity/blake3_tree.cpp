/*
 * Keeps the BLAKE3 tree of a buffer, so that a small change costs only the chunks it touches and
 * the parents above them. rebuild() lays out the nodes for the buffer's length and hashes every
 * chunk; update() hashes just the chunks its ranges overlap. Both then call root(), which needs
 * fresh chunk values and reuses the stored value of each subtree without a changed chunk. In a
 * buffer of several chunks, a change the caller does not name leaves a stale value in the digest.
 */
#include "framework/identity/blake3_tree.h"

#include <algorithm>
#include <bit>

#include "framework/identity/blake3_hash.h"
#include "framework/identity/blake3_nodes.h"

namespace vesk_identity {
namespace {

constexpr std::size_t kChunk = 1024;
// Whole chunks handed to the library's many-inputs path at once.
constexpr std::size_t kBatch = 64;

// An empty input still has one chunk: 0 and 1,024 bytes give 1, 1,025 bytes give 2.
std::size_t chunk_count_of(std::size_t length) { return length == 0 ? 1 : (length + kChunk - 1) / kChunk; }

// `sorted` must be ascending for the binary search; the range tested is `first` up to but not
// including `first + count`.
bool any_within(const std::vector<std::size_t>& sorted, std::size_t first, std::size_t count) {
  const auto at = std::lower_bound(sorted.begin(), sorted.end(), first);
  return at != sorted.end() && *at < first + count;
}

}  // namespace

std::size_t Blake3Tree::add_node(std::size_t first_chunk, std::size_t chunk_count) {
  const std::size_t index = nodes_.size();
  nodes_.push_back(Node{first_chunk, chunk_count});
  // Five chunks split into 4 and 1, four into 2 and 2.
  if (chunk_count > 1) {
    // The left subtree holds the largest power of two of chunks that leaves the right at least one.
    const std::size_t left_count = std::bit_floor(chunk_count - 1);
    const std::size_t left = add_node(first_chunk, left_count);
    const std::size_t right = add_node(first_chunk + left_count, chunk_count - left_count);
    // The recursion appends to nodes_, which may move its elements, so the parent is reached by
    // index and not through a reference held across the calls.
    nodes_[index].left = left;
    nodes_[index].right = right;
  }
  return index;
}

void Blake3Tree::hash_chunks(std::span<const std::uint8_t> bytes, std::size_t first, std::size_t last) {
  detect_blake3_features_once();
  // For 2,500 bytes this is 2, and chunk 2 holds the remaining 452 bytes.
  const std::size_t whole = bytes.size() / kChunk;
  std::size_t chunk = first;
  while (chunk < last && chunk < whole) {
    std::array<const std::uint8_t*, kBatch> inputs{};
    std::size_t count = 0;
    while (count < kBatch && chunk + count < last && chunk + count < whole) {
      inputs[count] = bytes.data() + (chunk + count) * kChunk;
      ++count;
    }
    // The values of a batch are written one after another, straight into consecutive entries of
    // chunks_. The chunk's index is part of its hash.
    vesk_blake3_full_chunks(inputs.data(), count, chunk, chunks_[chunk].data());
    chunk += count;
  }
  if (chunk < last) {
    // The one chunk that is not whole: the last, or the empty input's only chunk.
    vesk_blake3_chunk(bytes.data() + chunk * kChunk, bytes.size() - chunk * kChunk, chunk, 0, chunks_[chunk].data());
  }
}

const Blake3Tree::Value& Blake3Tree::value_of(std::size_t node, const std::vector<std::size_t>& dirty) {
  Node& n = nodes_[node];
  if (n.chunk_count == 1) return chunks_[n.first_chunk];
  // A stored value can be used here because the rebuild that made the nodes marked every chunk as
  // changed and so filled them all.
  if (!any_within(dirty, n.first_chunk, n.chunk_count)) return n.value;
  const Value& left = value_of(n.left, dirty);
  const Value& right = value_of(n.right, dirty);
  vesk_blake3_parent(left.data(), right.data(), 0, nodes_[node].value.data());
  return nodes_[node].value;
}

Blake3Digest Blake3Tree::root(std::span<const std::uint8_t> bytes, const std::vector<std::size_t>& dirty) {
  detect_blake3_features_once();
  Blake3Digest digest{};
  // A lone chunk is itself the root and needs the root flag, so it is hashed again from the bytes;
  // its stored chaining value would be a different result.
  if (chunks_.size() == 1) {
    vesk_blake3_chunk(bytes.data(), bytes.size(), 0, 1, digest.data());
    return digest;
  }
  const Node& top = nodes_[0];
  const Value& left = value_of(top.left, dirty);
  const Value& right = value_of(top.right, dirty);
  vesk_blake3_parent(left.data(), right.data(), 1, digest.data());
  return digest;
}

Blake3Digest Blake3Tree::rebuild(std::span<const std::uint8_t> bytes) {
  const std::size_t count = chunk_count_of(bytes.size());
  // The tree's shape depends on the length alone: a buffer of the same length keeps it.
  if (!built_ || bytes.size() != length_) {
    length_ = bytes.size();
    chunks_.assign(count, Value{});
    nodes_.clear();
    // A tree over `count` chunks has 2 * count - 1 nodes.
    nodes_.reserve(2 * count);
    add_node(0, count);
    built_ = true;
  }
  hash_chunks(bytes, 0, count);
  // Every chunk counts as changed.
  std::vector<std::size_t> all(count);
  for (std::size_t i = 0; i < count; ++i) all[i] = i;
  return root(bytes, all);
}

Blake3Digest Blake3Tree::update(std::span<const std::uint8_t> bytes, std::span<const ByteRange> changed) {
  if (!built_ || bytes.size() != length_) return rebuild(bytes);
  std::vector<std::size_t> dirty;
  for (const ByteRange& range : changed) {
    const std::size_t last = std::min(range.last, bytes.size());
    // Skips ranges that are empty or start past the end; otherwise `last - 1` could wrap around at
    // zero.
    if (range.first >= last) continue;
    // Bytes 1,000 up to 1,025 touch chunks 0 and 1.
    for (std::size_t chunk = range.first / kChunk; chunk <= (last - 1) / kChunk; ++chunk) dirty.push_back(chunk);
  }
  // Both the grouping into runs below and the search in value_of() rely on ascending order.
  std::sort(dirty.begin(), dirty.end());
  dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
  // Runs of neighbouring chunks go through the library together.
  for (std::size_t i = 0; i < dirty.size();) {
    // Changed chunks 2, 3, 4 and 9 become two calls, for 2 up to 5 and for 9 up to 10.
    std::size_t j = i + 1;
    while (j < dirty.size() && dirty[j] == dirty[j - 1] + 1) ++j;
    hash_chunks(bytes, dirty[i], dirty[j - 1] + 1);
    i = j;
  }
  return root(bytes, dirty);
}

}  // namespace vesk_identity
