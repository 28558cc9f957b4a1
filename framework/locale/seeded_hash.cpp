/*
 * Hashes text eight bytes at a time, stirring the process key into the start, each step and the
 * end.
 */
#include "framework/locale/seeded_hash.h"

#include <cstring>
#include <random>

namespace vesk_locale {
namespace {

constexpr std::uint64_t mix(std::uint64_t x) {
  // The finaliser of SplitMix64: every input bit reaches every output bit.
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return x;
}

}  // namespace

std::uint64_t process_hash_key() {
  // A function-local static is initialised once even when threads race, so hashes stay comparable
  // for the life of the process.
  static const std::uint64_t key = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  return key;
}

std::size_t SeededHash::operator()(std::string_view text) const noexcept {
  static const std::uint64_t key = process_hash_key();
  // The length goes in first because the tail is padded with zero bytes; otherwise "a" and "a\0"
  // would hash alike.
  std::uint64_t h = mix(key ^ text.size());
  std::size_t pos = 0;
  for (; pos + 8 <= text.size(); pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, 8);
    h = mix(h ^ word) + key;
  }
  std::uint64_t tail = 0;
  if (pos < text.size()) std::memcpy(&tail, text.data() + pos, text.size() - pos);
  return static_cast<std::size_t>(mix(h ^ tail ^ key));
}

}  // namespace vesk_locale
