#pragma once
// Fast hashing of the ECS's internal 64-bit keys (ids, signature entries, type-instance words).
// libstdc++'s std::hash of an integer is the integer itself, which buckets small consecutive keys
// and relation pairs (high bits only) badly; this spreads every bit.
#include <cstddef>
#include <cstdint>

namespace vesk_ecs {

struct U64KeyHash {
  std::size_t operator()(std::uint64_t key) const noexcept {
    std::uint64_t x = key + 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>(x ^ (x >> 31));
  }
};

}  // namespace vesk_ecs
