#pragma once
// xoshiro256**: a small, fast generator whose whole state is four words, so a voice or a sky's
// cloud layout can carry its own reproducible stream.
#include <array>
#include <cstdint>

namespace vesk_random {

struct Xoshiro256 {
  std::array<std::uint64_t, 4> s{};

  // Four words from one seed through splitmix64, as the generator's authors advise: never the
  // all-zero state.
  static Xoshiro256 from_seed(std::uint64_t seed);

  std::uint64_t next();
  // In [0, 1), from the top 24 bits.
  float unit() { return static_cast<float>(next() >> 40) * 0x1.0p-24f; }
  // In [−1, 1).
  float signed_unit() { return 2.0f * unit() - 1.0f; }
};

}  // namespace vesk_random
