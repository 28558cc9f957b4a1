#pragma once
// The standard unkeyed BLAKE3 hash with its 32-byte output.
#include <array>
#include <cstdint>
#include <string_view>

namespace vesk_identity {

using Blake3Digest = std::array<std::uint8_t, 32>;

Blake3Digest blake3_digest(std::string_view bytes);

// The C library picks its SIMD code on first use through a global it writes without
// synchronisation, so two threads hashing for the first time at once race on it. Every entry of
// ours into the library calls this first: the first use runs once, under a thread-safe static, and
// later ones only read the global.
void detect_blake3_features_once();

}  // namespace vesk_identity
