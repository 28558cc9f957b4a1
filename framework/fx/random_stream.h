#pragma once
// Every random number of a particle effect is a pure hash of integers (a spawn key, a cycle, a
// list index, a seed), so an effect simulated again from the same time gives the same particles.
// All arithmetic is on u32 and wraps.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace vesk_fx {

// One step of the PCG linear congruential generator followed by its RXS-M-XS permutation.
constexpr std::uint32_t pcg_step(std::uint32_t x) {
  const std::uint32_t s = x * 747796405u + 2891336453u;
  return (s ^ (s >> ((s >> 28) + 4u))) * 277803737u;
}

constexpr std::uint32_t pcg_fold(std::uint32_t x) { return x ^ (x >> 22); }

// The published PCG hash.
constexpr std::uint32_t pcg_hash(std::uint32_t x) { return pcg_fold(pcg_step(x)); }

// Hashes first and then each further input into one value; with no further inputs this is
// pcg_hash(pcg_hash(first) XOR salt).
constexpr std::uint32_t hash_chain(std::uint32_t salt, std::uint32_t first, std::span<const std::uint32_t> further) {
  std::uint32_t h = pcg_step(pcg_hash(first) ^ salt);
  for (const std::uint32_t x : further) h = pcg_step(pcg_fold(h ^ pcg_step(x)));
  return pcg_fold(h);
}
constexpr std::uint32_t hash_chain(std::uint32_t salt, std::uint32_t first,
                                   std::initializer_list<std::uint32_t> further = {}) {
  return hash_chain(salt, first, std::span<const std::uint32_t>(further.begin(), further.size()));
}

// The top 24 bits as a value in [0, 1 − 2^-24].
constexpr float unit_of(std::uint32_t h) { return static_cast<float>(h >> 8) * 0x1p-24f; }
// In [−1, 1): −1 exactly when the top 24 bits are zero.
constexpr float signed_of(std::uint32_t h) { return unit_of(h) * 2.0f - 1.0f; }

// Channels 0 and up of one key; the unit channels sit 16 above the signed ones so the two never
// share a hash.
constexpr float random_unit(std::uint32_t key, std::uint32_t channel) {
  return unit_of(hash_chain(0, key, {channel + 16u}));
}
constexpr float random_signed(std::uint32_t key, std::uint32_t channel) {
  return signed_of(hash_chain(0, key, {channel}));
}

// Three components, each in [−1, 1).
constexpr std::array<float, 3> random_vector(std::uint32_t seed) {
  return {signed_of(hash_chain(seed, 0)), signed_of(hash_chain(seed, 1)), signed_of(hash_chain(seed, 2))};
}

}  // namespace vesk_fx
