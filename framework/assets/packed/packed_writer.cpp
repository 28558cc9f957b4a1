/*
 * Appends each value to the end of the caller's vector, so earlier content stays and the order of
 * calls is the layout.
 */
#include "framework/assets/packed/packed_writer.h"

#include <bit>
#include <cstring>

#include "framework/base/little_endian.h"

namespace vesk_assets::packed {

void PackedWriter::write_u64(std::uint64_t value) {
  while (value >= 0x80) {
    // The cast keeps the low seven bits, and the set top bit says that more follow. 300 becomes
    // 0xAC, then 0x02.
    out_.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out_.push_back(static_cast<std::uint8_t>(value));
}

void PackedWriter::write_f32(float value) {
  std::uint8_t bytes[4];
  vesk::store_le(bytes, std::bit_cast<std::uint32_t>(value));
  out_.insert(out_.end(), bytes, bytes + 4);
}

void PackedWriter::write_f32s(std::span<const float> values) {
  const std::size_t start = out_.size();
  out_.resize(start + values.size() * 4);
  std::uint8_t* at = out_.data() + start;
  if constexpr (std::endian::native == std::endian::little) {
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!values.empty()) std::memcpy(at, values.data(), values.size() * 4);
  } else {
    for (const float value : values) {
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
      // Emits the low byte first, giving the same bytes as the copy above.
      for (int shift = 0; shift < 32; shift += 8) *at++ = static_cast<std::uint8_t>(bits >> shift);
    }
  }
}

void PackedWriter::write_bytes(std::span<const std::uint8_t> bytes) {
  write_count(bytes.size());
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void PackedWriter::write_string(std::string_view text) {
  write_count(text.size());
  out_.insert(out_.end(), text.begin(), text.end());
}

}  // namespace vesk_assets::packed
