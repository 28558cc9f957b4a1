/*
 * Expands one seed into four state words and steps that state, so equal seeds give equal streams.
 */
#include "framework/random/xoshiro.h"

#include <bit>

namespace vesk_random {

Xoshiro256 Xoshiro256::from_seed(std::uint64_t seed) {
  Xoshiro256 g;
  for (std::uint64_t& word : g.s) {
    seed += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    word = z ^ (z >> 31);
  }
  return g;
}

std::uint64_t Xoshiro256::next() {
  const std::uint64_t result = std::rotl(s[1] * 5, 7) * 9;
  // Taken before s[1] changes below; the XOR lines depend on each other's order.
  const std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = std::rotl(s[3], 45);
  return result;
}

}  // namespace vesk_random
