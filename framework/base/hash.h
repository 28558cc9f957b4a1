#pragma once
// The framework's two general-purpose hashes. FNV-1a (64-bit, the published offset basis and
// prime) for stable keys derived from names; keyed SipHash-1-3 for tables whose keys come from
// outside a component, so an adversary who does not know the keys cannot force collisions.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vesk {

// FNV-1a 64 fed in pieces (a widget's layout state, a signature built piece by piece): the result
// is fnv1a_64 of the pieces joined.
class Fnv1a64 {
 public:
  constexpr void write(std::string_view bytes) {
    for (const char c : bytes) {
      hash_ ^= static_cast<unsigned char>(c);
      hash_ *= 0x100000001b3ULL;
    }
  }
  constexpr std::uint64_t finish() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// A compile-time constant for a constant name, so registries can key types by it for free.
constexpr std::uint64_t fnv1a_64(std::string_view bytes) {
  Fnv1a64 hash;
  hash.write(bytes);
  return hash.finish();
}

// FNV-1a 32 (offset basis 2166136261, prime 16777619), for the 32-bit codes peers compare by
// value, such as a key name's code.
constexpr std::uint32_t fnv1a_32(std::string_view bytes) {
  std::uint32_t hash = 2166136261U;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619U;
  }
  return hash;
}

// SipHash with one compression round per message block and three finalisation rounds, fed in
// pieces: the result is the same however the message is split.
class SipHash13 {
 public:
  SipHash13(std::uint64_t key0, std::uint64_t key1);

  void write(std::span<const std::byte> bytes);
  void write(std::string_view bytes) { write(std::as_bytes(std::span(bytes.data(), bytes.size()))); }
  // Little-endian, as the 4 or 8 bytes of the value.
  void write_u32(std::uint32_t value);
  void write_u64(std::uint64_t value);
  std::uint64_t finish() const;
  // How many bytes have been written so far.
  std::size_t length() const { return length_; }

 private:
  void compress(std::uint64_t block);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;  // the bytes of an unfinished block, low byte first
  std::size_t length_ = 0;  // bytes written so far
};

std::uint64_t siphash13(std::uint64_t key0, std::uint64_t key1, std::span<const std::byte> bytes);

}  // namespace vesk
