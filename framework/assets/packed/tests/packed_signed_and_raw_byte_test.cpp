/*
 * Checks the reader's signed 32-bit and raw byte reads against a single table, comparing the
 * error, the value and the number of bytes consumed. The bytes are written by hand, so no writer
 * is involved and a mistake shared by both directions cannot cancel out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/assets/packed/packed_reader.h"

namespace {
namespace packed_signed_and_raw_byte_cases {

using vesk_assets::packed::PackedDecodeError;
using vesk_assets::packed::PackedReader;
using Bytes = std::vector<std::uint8_t>;

TEST(PackedSignedAndRawByte, I32IsAZigzagU32AndU8IsOneRawByte) {
  struct Row {
    const char* name;
    Bytes bytes;
    bool as_i32;  // else u8
    std::int64_t value;
    std::optional<PackedDecodeError> error;
    std::size_t consumed;
  };
  // Zigzag maps n to 2n for n >= 0 and to -2n - 1 below zero, so -64 becomes 127 and fits one
  // byte, while 64 becomes 128 and needs two. INT32_MIN maps to 0xFFFFFFFF and INT32_MAX to
  // 0xFFFFFFFE.
  const Row rows[] = {
      {"i32 0", {0x00}, true, 0, {}, 1},
      {"i32 -1", {0x01}, true, -1, {}, 1},
      {"i32 1", {0x02}, true, 1, {}, 1},
      {"i32 -64 in one byte, 64 in two", {0x7F}, true, -64, {}, 1},
      {"i32 64", {0x80, 0x01}, true, 64, {}, 2},
      {"i32 smallest", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, true, INT32_MIN, {}, 5},
      {"i32 largest", {0xFE, 0xFF, 0xFF, 0xFF, 0x0F}, true, INT32_MAX, {}, 5},
      {"i32 fifth byte above 15", {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, true, 0, PackedDecodeError::BadVarint, 5},
      {"i32 cut short", {0x80}, true, 0, PackedDecodeError::UnexpectedEnd, 1},
      {"u8 never a varint", {0xFF, 0x01}, false, 255, {}, 1},
      {"u8 zero", {0x00}, false, 0, {}, 1},
      {"u8 from nothing", {}, false, 0, PackedDecodeError::UnexpectedEnd, 0},
  };
  for (const Row& row : rows) {
    PackedReader reader(row.bytes);
    std::optional<PackedDecodeError> error;
    // Stays 0 when the read fails, which is why the error rows list 0 as their value.
    std::int64_t value = 0;
    const auto record = [&](const auto& read) {
      if (read) {
        value = *read;
      } else {
        error = read.error();
      }
    };
    if (row.as_i32) {
      record(reader.read_i32());
    } else {
      record(reader.read_u8());
    }
    EXPECT_EQ(error, row.error) << row.name;
    EXPECT_EQ(value, row.value) << row.name;
    // Checked for failures too: a refused varint has consumed its offending fifth byte, while a
    // read from empty input has moved nothing.
    EXPECT_EQ(reader.position(), row.consumed) << row.name;
  }
}

}  // namespace packed_signed_and_raw_byte_cases
}  // namespace
