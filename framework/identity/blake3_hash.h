#pragma once
// The standard unkeyed BLAKE3 hash with its 32-byte output.
#include <array>
#include <cstdint>
#include <string_view>

namespace vesk_identity {

using Blake3Digest = std::array<std::uint8_t, 32>;

Blake3Digest blake3_digest(std::string_view bytes);

}  // namespace vesk_identity
