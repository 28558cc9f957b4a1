#pragma once
// The two checksums of a FLAC frame: CRC-8 (polynomial 0x07) over the header and CRC-16
// (polynomial 0x8005) over the whole frame; both start at 0, unreflected, no final xor.
#include <cstdint>
#include <span>

namespace murmel {

std::uint8_t flac_crc8(std::span<const std::uint8_t> bytes);
std::uint16_t flac_crc16(std::span<const std::uint8_t> bytes);

}  // namespace murmel
