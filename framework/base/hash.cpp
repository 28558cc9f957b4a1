/*
 * Computes a keyed 64-bit SipHash-1-3 incrementally. Bytes gather in tail_, lowest first, until
 * eight form a block; each block gets one mixing round, and finish adds the last block and three
 * more rounds. All the writes share tail_ and length_, so the hash depends on the byte sequence,
 * not on how calls split it.
 */
#include "framework/base/hash.h"

#include <bit>

namespace vesk {

namespace {

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}

}  // namespace

SipHash13::SipHash13(std::uint64_t key0, std::uint64_t key1)
    : v0_(key0 ^ 0x736f6d6570736575ULL),
      v1_(key1 ^ 0x646f72616e646f6dULL),
      v2_(key0 ^ 0x6c7967656e657261ULL),
      v3_(key1 ^ 0x7465646279746573ULL) {}

void SipHash13::compress(std::uint64_t block) {
  v3_ ^= block;
  sip_round(v0_, v1_, v2_, v3_);
  v0_ ^= block;
}

void SipHash13::write(std::span<const std::byte> bytes) {
  for (const std::byte b : bytes) {
    tail_ |= static_cast<std::uint64_t>(b) << (8 * (length_ % 8));
    ++length_;
    if (length_ % 8 == 0) {
      compress(tail_);
      tail_ = 0;
    }
  }
}

// The fixed-width writes add their bytes a word at a time (the same blocks as writing them one by
// one): the layout caches hash several words per lookup, and the byte loop was most of that cost.
void SipHash13::write_u32(std::uint32_t value) {
  const std::size_t filled = length_ % 8;
  const std::uint64_t word = value;
  tail_ |= word << (8 * filled);
  length_ += 4;
  if (filled + 4 < 8) return;
  compress(tail_);
  // The bytes that did not fit open the next block: with 6 pending, the low two completed this one
  // and word >> 16 keeps the other two.
  tail_ = filled == 4 ? 0 : word >> (8 * (8 - filled));
}

void SipHash13::write_u64(std::uint64_t value) {
  const std::size_t filled = length_ % 8;
  length_ += 8;
  // Must be handled apart: the final shift below would be by 64 bits, which is undefined.
  if (filled == 0) {
    compress(value);
    return;
  }
  compress(tail_ | (value << (8 * filled)));
  tail_ = value >> (8 * (8 - filled));
}

std::uint64_t SipHash13::finish() const {
  // Mixing copies leaves the hasher unchanged, so more can be written afterwards.
  std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  // At most seven bytes are pending, which leaves the top byte free for the length modulo 256.
  const std::uint64_t last = tail_ | (static_cast<std::uint64_t>(length_ & 0xff) << 56);
  v3 ^= last;
  sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t siphash13(std::uint64_t key0, std::uint64_t key1, std::span<const std::byte> bytes) {
  SipHash13 hasher(key0, key1);
  hasher.write(bytes);
  return hasher.finish();
}

}  // namespace vesk
