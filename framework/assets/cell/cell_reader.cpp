#include "framework/assets/cell/cell_reader.h"

#include <cstring>

#include "framework/base/utf8.h"

namespace vesk_assets::cell {

std::string_view text(CellDecodeError error) {
  switch (error) {
    case CellDecodeError::UnexpectedEnd: return "Hit the end of buffer, expected more data";
    case CellDecodeError::BadVarint: return "Found a varint that didn't terminate. Is the usize too big for this platform?";
    case CellDecodeError::BadUtf8: return "Tried to parse invalid utf-8";
    case CellDecodeError::BadOption: return "Found an Option discriminant that wasn't 0 or 1";
    case CellDecodeError::VariantOutOfRange: return "Serde Deserialization Error";
  }
  return "Serde Deserialization Error";
}

std::uint64_t CellReader::varint(int max_bytes, std::uint8_t last_byte_limit) {
  std::uint64_t value = 0;
  for (int k = 0; k < max_bytes; ++k) {
    const std::uint8_t* byte = take(1);
    if (!byte) return 0;
    if (k == max_bytes - 1 && *byte > last_byte_limit) {
      // Covers a set continuation bit too: the limits are all below 0x80.
      fail(CellDecodeError::BadVarint);
      return 0;
    }
    value |= static_cast<std::uint64_t>(*byte & 0x7F) << (7 * k);
    if ((*byte & 0x80) == 0) return value;
  }
  return 0;  // unreachable: the last byte either ended the varint or failed it
}

std::int32_t CellReader::i32() {
  const std::uint32_t zigzag = u32();
  return static_cast<std::int32_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1));
}

std::uint8_t CellReader::u8() {
  const std::uint8_t* byte = take(1);
  return byte ? *byte : 0;
}

float CellReader::f32() {
  const std::uint8_t* at = take(4);
  return at ? f32_from_le(at) : 0.0f;
}

std::uint32_t CellReader::rgba8() {
  const std::uint8_t* b = take(4);
  if (!b) return 0;
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::string CellReader::text() {
  const std::uint64_t length = u64();
  if (!ok()) return {};
  if (length > remaining()) {
    fail(CellDecodeError::UnexpectedEnd);
    return {};
  }
  const auto* start = reinterpret_cast<const char*>(take(static_cast<std::size_t>(length)));
  const std::string_view bytes(start, static_cast<std::size_t>(length));
  if (!vesk::is_valid_utf8(bytes)) {
    fail(CellDecodeError::BadUtf8);
    return {};
  }
  return std::string(bytes);
}

bool CellReader::option_present() {
  const std::uint8_t* byte = take(1);
  if (!byte) return false;
  if (*byte > 1) {
    fail(CellDecodeError::BadOption);
    return false;
  }
  return *byte == 1;
}

std::uint32_t CellReader::variant_index(std::uint32_t variant_count) {
  const std::uint32_t index = u32();
  if (ok() && index >= variant_count) {
    fail(CellDecodeError::VariantOutOfRange);
    return 0;
  }
  return index;
}

}  // namespace vesk_assets::cell
