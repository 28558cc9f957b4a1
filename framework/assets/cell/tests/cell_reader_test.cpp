/*
 * Feeds hand-written bytes to CellReader and checks the value or the error that each read ends in.
 * Single reads go through read_once, which gives every row a new reader; texts, vectors and the
 * sticky error have tests of their own, as they also depend on lengths, unread bytes or earlier
 * failures. Expected bytes are spelled out instead of being produced by the test writer, so the
 * wire rules are checked on their own.
 */
#include "framework/assets/cell/cell_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vesk_assets::cell {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A read's value, or the failure it ended in.
struct ReadOutcome {
  // Held at 0 when the read failed, so rows do not depend on what a failed read returns.
  std::uint64_t value = 0;
  std::optional<CellDecodeError> error;
  bool operator==(const ReadOutcome&) const = default;
};

// Reads first and asks for the error afterwards, since the reader records a failure in itself and
// the read still returns a number.
ReadOutcome read_once(const Bytes& bytes, const std::function<std::uint64_t(CellReader&)>& read) {
  CellReader reader(bytes);
  const std::uint64_t value = read(reader);
  return {reader.ok() ? value : 0, reader.error()};
}

// Varints carry seven bits a byte, lowest first: AC 02 is 0x2C + 2 * 128 = 300. The last allowed
// byte has only the bits that are left: a u16 has used 14 after two bytes, so the third may be at
// most 3; a u32 has 4 bits left for its fifth byte, a u64 one bit for its tenth.
TEST(CellReader, ReadsEachWireFormAndRefusesWhatDoesNotFitItsType) {
  const auto u16 = [](CellReader& r) -> std::uint64_t { return r.u16(); };
  const auto u32 = [](CellReader& r) -> std::uint64_t { return r.u32(); };
  const auto u64 = [](CellReader& r) -> std::uint64_t { return r.u64(); };
  // Goes through 32 unsigned bits so that -1 compares as 0xFFFFFFFF and is not sign-extended to 64
  // bits.
  const auto i32 = [](CellReader& r) -> std::uint64_t { return static_cast<std::uint32_t>(r.i32()); };
  const auto u8 = [](CellReader& r) -> std::uint64_t { return r.u8(); };
  const auto rgba8 = [](CellReader& r) -> std::uint64_t { return r.rgba8(); };
  // Compares the bit pattern, which shows the byte order exactly.
  const auto f32_bits = [](CellReader& r) -> std::uint64_t { return std::bit_cast<std::uint32_t>(r.f32()); };
  const auto option = [](CellReader& r) -> std::uint64_t { return r.option_present(); };
  // Two variants, so 0 and 1 are valid and 2 is the first index out of range.
  const auto mesh_ref = [](CellReader& r) -> std::uint64_t { return r.variant_index(2); };
  using E = CellDecodeError;
  struct Row {
    const char* name;
    Bytes bytes;
    std::function<std::uint64_t(CellReader&)> read;
    ReadOutcome outcome;
  };
  const Row rows[] = {
      {"u32 300", {0xAC, 0x02}, u32, {300, {}}},
      {"u16 largest", {0xFF, 0xFF, 0x03}, u16, {65535, {}}},
      {"u16 third byte above 3", {0xFF, 0xFF, 0x04}, u16, {0, E::BadVarint}},
      {"u32 largest", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, u32, {0xFFFFFFFFu, {}}},
      {"u32 fifth byte above 15", {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, u32, {0, E::BadVarint}},
      {"u32 in six bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, u32, {0, E::BadVarint}},
      {"u64 largest", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, u64, {~std::uint64_t{0}, {}}},
      {"u64 tenth byte above 1", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, u64, {0, E::BadVarint}},
      {"varint cut short", {0x80}, u32, {0, E::UnexpectedEnd}},
      {"nothing to read", {}, u16, {0, E::UnexpectedEnd}},
      {"i32 -1 is zigzag 1", {0x01}, i32, {0xFFFFFFFFu, {}}},
      {"i32 1 is zigzag 2", {0x02}, i32, {1, {}}},
      {"i32 smallest", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, i32, {0x80000000u, {}}},
      {"i32 largest", {0xFE, 0xFF, 0xFF, 0xFF, 0x0F}, i32, {0x7FFFFFFFu, {}}},
      {"u8 raw, never a varint", {0xFF}, u8, {255, {}}},
      {"colour red in the low byte", {0x01, 0x02, 0x03, 0x04}, rgba8, {0x04030201u, {}}},
      {"colour cut short", {0x01, 0x02, 0x03}, rgba8, {0, E::UnexpectedEnd}},
      {"f32 little-endian", {0x00, 0x00, 0x80, 0x3F}, f32_bits, {0x3F800000u, {}}},
      {"f32 cut short", {0x00, 0x00, 0x80}, f32_bits, {0, E::UnexpectedEnd}},
      {"option absent", {0x00}, option, {0, {}}},
      {"option present", {0x01}, option, {1, {}}},
      {"option byte 2", {0x02}, option, {0, E::BadOption}},
      {"variant in range", {0x01}, mesh_ref, {1, {}}},
      {"variant out of range", {0x02}, mesh_ref, {0, E::VariantOutOfRange}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(read_once(row.bytes, row.read), row.outcome) << row.name;
  }
}

// The length counts bytes, not characters: "a" and a two-byte letter make 3. A length of 2^64 - 1
// must end as UnexpectedEnd, where adding it to a read position would wrap around. ED A0 80 has
// the shape of a three-byte character but encodes a surrogate, which UTF-8 forbids.
TEST(CellReader, TextsAreCountedUtf8AndNeverReadPastTheInput) {
  struct Row {
    const char* name;
    Bytes bytes;
    std::string text;
    std::optional<CellDecodeError> error;
  };
  const Row rows[] = {
      {"empty", {0x00}, "", {}},
      {"utf-8", {0x03, 'a', 0xC3, 0xA9}, "a\xC3\xA9", {}},
      {"longer than the input", {0x05, 'a', 'b'}, "", CellDecodeError::UnexpectedEnd},
      {"length beyond any input", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "",
       CellDecodeError::UnexpectedEnd},
      {"a lone continuation byte", {0x01, 0x80}, "", CellDecodeError::BadUtf8},
      {"an encoded surrogate", {0x03, 0xED, 0xA0, 0x80}, "", CellDecodeError::BadUtf8},
  };
  for (const Row& row : rows) {
    CellReader reader(row.bytes);
    const std::string text = reader.text();
    EXPECT_EQ(reader.error(), row.error) << row.name;
    // What text() returns after a failure is left open.
    if (!row.error) {
      EXPECT_EQ(text, row.text) << row.name;
    }
  }
}

TEST(CellReader, TheFirstFailureSticksAndLaterReadsConsumeNothing) {
  const Bytes bytes = {0x02, 0x05, 0x06};
  CellReader reader(bytes);
  EXPECT_FALSE(reader.option_present());
  EXPECT_EQ(reader.error(), CellDecodeError::BadOption);
  // The next byte is 5, so a result of 0 shows that it was not read.
  EXPECT_EQ(reader.u32(), 0u);
  // Only the bad option byte was consumed, out of three.
  EXPECT_EQ(reader.remaining(), 2u);
  // A later failure must not replace the first one, which tells where decoding went wrong.
  reader.fail(CellDecodeError::UnexpectedEnd);
  EXPECT_EQ(reader.error(), CellDecodeError::BadOption);
}

TEST(CellReader, EachDecodeErrorHasItsText) {
  EXPECT_EQ(text(CellDecodeError::UnexpectedEnd), "Hit the end of buffer, expected more data");
  EXPECT_EQ(text(CellDecodeError::BadVarint),
            "Found a varint that didn't terminate. Is the usize too big for this platform?");
  EXPECT_EQ(text(CellDecodeError::BadUtf8), "Tried to parse invalid utf-8");
  EXPECT_EQ(text(CellDecodeError::BadOption), "Found an Option discriminant that wasn't 0 or 1");
  EXPECT_EQ(text(CellDecodeError::VariantOutOfRange), "Serde Deserialization Error");
}

// A count above the number of unread bytes reserves nothing; otherwise the reservation is capped
// at 1 MiB of elements, here 1048576 / 8 = 131072. The cap matters because a few wire bytes can
// stand for much larger elements in memory.
TEST(CellReader, AVectorReservesNoMoreThanTheInputCouldFill) {
  struct Row {
    std::uint64_t count;
    std::size_t unread;
    // Size in memory, not on the wire: the first row fits 1000 elements of size 8 into 1000 unread
    // bytes.
    std::size_t element_size;
    std::size_t reserved;
  };
  const Row rows[] = {
      {1000, 1000, 8, 1000},
      {1001, 1000, 8, 0},                        // more elements than bytes: the count is forged
      {500000, 1000000, 8, 131072},              // honest, but beyond 1 MiB of elements
      {std::uint64_t{1} << 60, 20, 8, 0},
      {4, 4, std::size_t{1} << 21, 0},           // an element larger than the cap
      {0, 0, 8, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(vector_reservation(row.count, row.unread, row.element_size), row.reserved) << row.count;
  }
}

TEST(CellReader, AVectorReadsItsCountOfElementsOrFailsAtTheEnd) {
  // Count 3, then 1, the two-byte 300, and 5.
  const Bytes honest = {0x03, 0x01, 0xAC, 0x02, 0x05};
  CellReader reader(honest);
  const auto items = reader.vector_of<std::uint32_t>([](CellReader& r) { return r.u32(); });
  EXPECT_TRUE(reader.ok());
  EXPECT_EQ(items, (std::vector<std::uint32_t>{1, 300, 5}));

  // 2^60 elements claimed in a few bytes: the reads stop where the input does.
  const Bytes forged = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x10, 0x01, 0x02};
  CellReader forged_reader(forged);
  const auto none = forged_reader.vector_of<std::uint64_t>([](CellReader& r) { return r.u64(); });
  EXPECT_EQ(forged_reader.error(), CellDecodeError::UnexpectedEnd);
  // Two elements are really there; the bound leaves room for the one whose read failed.
  EXPECT_LE(none.size(), 3u);
}

}  // namespace
}  // namespace vesk_assets::cell
