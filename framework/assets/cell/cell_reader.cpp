/*
 * Holds the parts of the cell reader that are not inline: the two-way mapping between packed
 * decode errors and the cell's own, and two reads with their own failure handling. Both reads
 * return zeros at once after an earlier failure. Otherwise they pass the work to the packed reader
 * and record its error through fail(), which keeps the first one.
 */
#include "framework/assets/cell/cell_reader.h"

#include <algorithm>

#include "framework/base/little_endian.h"

namespace vesk_assets::cell {

using packed::PackedDecodeError;

CellDecodeError cell_decode_error(PackedDecodeError error) {
  switch (error) {
    case PackedDecodeError::UnexpectedEnd: return CellDecodeError::UnexpectedEnd;
    case PackedDecodeError::BadVarint: return CellDecodeError::BadVarint;
    case PackedDecodeError::BadBool: return CellDecodeError::BadBool;
    case PackedDecodeError::BadUtf8: return CellDecodeError::BadUtf8;
    case PackedDecodeError::BadOption: return CellDecodeError::BadOption;
    case PackedDecodeError::Custom: return CellDecodeError::VariantOutOfRange;
  }
  return CellDecodeError::VariantOutOfRange;
}

std::string_view text(CellDecodeError error) {
  switch (error) {
    case CellDecodeError::UnexpectedEnd: return packed::to_string(PackedDecodeError::UnexpectedEnd);
    case CellDecodeError::BadVarint: return packed::to_string(PackedDecodeError::BadVarint);
    case CellDecodeError::BadUtf8: return packed::to_string(PackedDecodeError::BadUtf8);
    case CellDecodeError::BadOption: return packed::to_string(PackedDecodeError::BadOption);
    case CellDecodeError::VariantOutOfRange: return packed::to_string(PackedDecodeError::Custom);
    case CellDecodeError::BadBool: return packed::to_string(PackedDecodeError::BadBool);
  }
  return packed::to_string(PackedDecodeError::Custom);
}

std::uint32_t CellReader::rgba8() {
  if (!ok()) return 0;
  const packed::Decoded<std::span<const std::uint8_t>> b = packed_.take(4);
  if (!b) {
    fail(cell_decode_error(b.error()));
    return 0;
  }
  // Bytes 01 02 03 04 become 0x04030201, so red ends up in the low byte.
  return vesk::load_le<std::uint32_t>(*b);
}

void CellReader::f32_run(std::span<float> out) {
  if (!ok()) {
    std::fill(out.begin(), out.end(), 0.0f);
    return;
  }
  const packed::Decoded<void> read = packed_.read_f32s(out);
  if (!read) {
    // Clears whatever the read may have left in the caller's buffer, so a failed run looks like
    // any other failed read: all zeros.
    std::fill(out.begin(), out.end(), 0.0f);
    fail(cell_decode_error(read.error()));
  }
}

}  // namespace vesk_assets::cell
