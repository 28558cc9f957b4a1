#pragma once
// The fonts component's cache and registry keys: FNV-1a's offset basis and prime, each step
// mixing in a whole value rather than one byte.
#include <cstdint>

namespace vesk_text {

inline constexpr std::uint64_t kKeyHashBasis = 0xcbf29ce484222325ULL;

constexpr std::uint64_t mix_key_hash(std::uint64_t h, std::uint64_t value) { return (h ^ value) * 0x100000001b3ULL; }

}  // namespace vesk_text
