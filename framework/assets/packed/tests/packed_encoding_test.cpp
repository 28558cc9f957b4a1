/*
 * Pins the packed wire format from both sides: the exact bytes PackedWriter emits, and which byte
 * strings PackedReader accepts or refuses and with which error. Most tests are tables whose rows
 * carry a name that is printed on failure, so one bad row can be found without a debugger. Writer
 * rows go through wire_written and reader rows through read_one_wire_value, which reduces every
 * result to success or an error code. The last tests cover lists: how much memory may be reserved
 * for a declared count, and what happens when that count is far larger than the input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/assets/packed/packed_reader.h"
#include "framework/assets/packed/packed_texture.h"
#include "framework/assets/packed/packed_writer.h"
#include "framework/testing/limited_child.h"

namespace {
namespace packed_encoding_test_cases {

using vesk_assets::packed::Decoded;
using vesk_assets::packed::PackedDecodeError;
using vesk_assets::packed::PackedReader;
using vesk_assets::packed::PackedWriter;
using Bytes = std::vector<std::uint8_t>;

// Runs the callback on a writer bound to a fresh buffer and returns what was written. The template
// parameter lets each table row pass its own lambda type.
Bytes wire_written(auto&& write) {
  Bytes out;
  PackedWriter writer(out);
  write(writer);
  return out;
}

TEST(PackedWire, WritesShortestVarintsAndLittleEndianFloats) {
  struct Case {
    const char* name;
    Bytes bytes;
    Bytes expected;
  };
  // Varints carry seven bits per byte, low bits first, with the top bit set on every byte but the
  // last. 300 is 0b10'0101100: the low seven bits 0x2C become 0xAC with the continuation bit, and
  // the remaining 2 follows as 0x02. String lengths count bytes, not characters, so "hé" has
  // length 3.
  const Case cases[] = {
      {"zero", wire_written([](PackedWriter& w) { w.write_u64(0); }), {0x00}},
      {"127", wire_written([](PackedWriter& w) { w.write_u32(127); }), {0x7F}},
      {"128", wire_written([](PackedWriter& w) { w.write_u32(128); }), {0x80, 0x01}},
      {"300", wire_written([](PackedWriter& w) { w.write_u32(300); }), {0xAC, 0x02}},
      {"u16 max", wire_written([](PackedWriter& w) { w.write_u16(65535); }), {0xFF, 0xFF, 0x03}},
      {"u32 max", wire_written([](PackedWriter& w) { w.write_u32(0xFFFFFFFFu); }), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"u64 max", wire_written([](PackedWriter& w) { w.write_u64(~std::uint64_t{0}); }),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {"f32 0.5", wire_written([](PackedWriter& w) { w.write_f32(0.5f); }), {0x00, 0x00, 0x00, 0x3F}},
      {"f32 run", wire_written([](PackedWriter& w) { w.write_f32s(std::vector<float>{1.0f, -2.0f}); }),
       {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}},
      {"bools", wire_written([](PackedWriter& w) { w.write_bool(true); w.write_bool(false); }), {1, 0}},
      {"absent option", wire_written([](PackedWriter& w) { w.write_optional_u64(std::nullopt); }), {0}},
      {"present option", wire_written([](PackedWriter& w) { w.write_optional_u64(300); }), {1, 0xAC, 0x02}},
      {"string", wire_written([](PackedWriter& w) { w.write_string("hé"); }), {3, 'h', 0xC3, 0xA9}},
      {"bytes", wire_written([](PackedWriter& w) { w.write_bytes(Bytes{9, 8}); }), {2, 9, 8}},
      {"variant", wire_written([](PackedWriter& w) { w.write_variant(21); }), {21}},
  };
  // EXPECT rather than ASSERT, so a wrong row does not hide the rows after it.
  for (const Case& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.name;
}

// Reads one value of each kind the case names and reports the first failure, so one table covers
// every limit of the reader.
enum class WireReadKind { U16, U32, U64, F32, Bool, Option, String, Bytes, Variant3 };

// Each call starts a new reader at the first byte and reads a single value. Bytes left over are
// not checked, so a row says nothing about trailing input.
Decoded<void> read_one_wire_value(WireReadKind kind, const Bytes& input) {
  PackedReader reader(input);
  // The read functions return different value types; dropping the value and keeping only the error
  // lets a single return type serve the whole switch.
  const auto drop = [](auto&& value) -> Decoded<void> {
    if (!value) return std::unexpected(value.error());
    return {};
  };
  switch (kind) {
    case WireReadKind::U16: return drop(reader.read_u16());
    case WireReadKind::U32: return drop(reader.read_u32());
    case WireReadKind::U64: return drop(reader.read_u64());
    case WireReadKind::F32: return drop(reader.read_f32());
    case WireReadKind::Bool: return drop(reader.read_bool());
    case WireReadKind::Option: return drop(reader.read_option_tag());
    case WireReadKind::String: return drop(reader.read_string());
    case WireReadKind::Bytes: return drop(reader.read_bytes());
    // Three alternatives, so the accepted indices are 0, 1 and 2.
    case WireReadKind::Variant3: return drop(reader.read_variant(3));
  }
  // Reached only for a kind outside the enumerators, since each case above returns.
  return {};
}

TEST(PackedWire, ReaderRefusesWhatTheWireRulesForbid) {
  struct Case {
    const char* name;
    WireReadKind kind;
    Bytes input;
    // Empty means that the input must be accepted.
    std::optional<PackedDecodeError> error;
  };
  // The varint rows sit on both sides of each type's limit. Four bytes of a u32 carry 28 bits, so
  // the fifth has room for 4 more: 15 passes and 16 does not. A u16 has 2 bits left for its third
  // byte, a u64 1 bit for its tenth. Ten 0x80 bytes give BadVarint and not UnexpectedEnd, because
  // the tenth byte already asks for an eleventh. The bytes ED A0 80 would decode to U+D800, a
  // surrogate, which UTF-8 does not allow.
  const Case cases[] = {
      {"u32 in six bytes", WireReadKind::U32, {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, PackedDecodeError::BadVarint},
      {"u32 fifth byte 16", WireReadKind::U32, {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, PackedDecodeError::BadVarint},
      {"u32 fifth byte 15", WireReadKind::U32, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, std::nullopt},
      {"u16 third byte 4", WireReadKind::U16, {0xFF, 0xFF, 0x04}, PackedDecodeError::BadVarint},
      {"u16 third byte 3", WireReadKind::U16, {0xFF, 0xFF, 0x03}, std::nullopt},
      {"u16 in four bytes", WireReadKind::U16, {0x80, 0x80, 0x80, 0x00}, PackedDecodeError::BadVarint},
      {"u64 tenth byte 2", WireReadKind::U64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02},
       PackedDecodeError::BadVarint},
      {"u64 tenth byte 1", WireReadKind::U64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, std::nullopt},
      {"u64 in eleven bytes", WireReadKind::U64, Bytes(10, 0x80), PackedDecodeError::BadVarint},
      {"varint cut short", WireReadKind::U64, {0x80, 0x80}, PackedDecodeError::UnexpectedEnd},
      {"empty input", WireReadKind::U32, {}, PackedDecodeError::UnexpectedEnd},
      {"f32 of three bytes", WireReadKind::F32, {0, 0, 0}, PackedDecodeError::UnexpectedEnd},
      {"bool 2", WireReadKind::Bool, {2}, PackedDecodeError::BadBool},
      {"option 2", WireReadKind::Option, {2}, PackedDecodeError::BadOption},
      {"option 1", WireReadKind::Option, {1}, std::nullopt},
      {"invalid utf-8", WireReadKind::String, {2, 0xC3, 0x28}, PackedDecodeError::BadUtf8},
      {"surrogate", WireReadKind::String, {3, 0xED, 0xA0, 0x80}, PackedDecodeError::BadUtf8},
      {"string longer than input", WireReadKind::String, {5, 'a', 'b'}, PackedDecodeError::UnexpectedEnd},
      {"bytes longer than input", WireReadKind::Bytes, {3, 1, 2}, PackedDecodeError::UnexpectedEnd},
      {"variant out of range", WireReadKind::Variant3, {3}, PackedDecodeError::Custom},
      {"variant in range", WireReadKind::Variant3, {2}, std::nullopt},
  };
  for (const Case& c : cases) {
    const Decoded<void> result = read_one_wire_value(c.kind, c.input);
    if (c.error) {
      // Must be an ASSERT: calling error() on a result that holds a value is undefined behaviour,
      // so the test has to stop here.
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), *c.error) << c.name;
    } else {
      EXPECT_TRUE(result.has_value()) << c.name;
    }
  }
}

// Compares the whole text of each error, so any rewording fails here. The unqualified to_string is
// found through the namespace of its enum argument.
TEST(PackedWire, ErrorTextsAreFixed) {
  EXPECT_EQ(to_string(PackedDecodeError::UnexpectedEnd), "Hit the end of buffer, expected more data");
  EXPECT_EQ(to_string(PackedDecodeError::BadVarint),
            "Found a varint that didn't terminate. Is the usize too big for this platform?");
  EXPECT_EQ(to_string(PackedDecodeError::BadBool), "Found a bool that wasn't 0 or 1");
  EXPECT_EQ(to_string(PackedDecodeError::BadUtf8), "Tried to parse invalid utf-8");
  EXPECT_EQ(to_string(PackedDecodeError::BadOption), "Found an Option discriminant that wasn't 0 or 1");
  EXPECT_EQ(to_string(PackedDecodeError::Custom), "Serde Deserialization Error");
}

TEST(PackedWire, ReservationIsBoundedByMemoryAndUnreadInput) {
  const Bytes input(1'000'000, 0);
  const PackedReader reader(input);
  // The memory bound decides: 131,072 elements of 8 bytes are 1 MiB. All 500,000 would need
  // 4,000,000 bytes, more than the 1,000,000 unread, and the answer is still not zero, so the
  // unread input is compared with the element count and not with the memory size.
  EXPECT_EQ(reader.reservation(500'000, sizeof(std::uint64_t)), 131'072u);
  // 8,000 bytes is under both bounds, so the full count is granted.
  EXPECT_EQ(reader.reservation(1000, sizeof(std::uint64_t)), 1000u);
  // One element more than there are unread bytes reserves nothing, even at one byte per element.
  EXPECT_EQ(reader.reservation(1'000'001, 1), 0u);
  EXPECT_EQ(reader.reservation(std::uint64_t{1} << 60, 8), 0u);
  const Bytes short_input(20, 0);
  EXPECT_EQ(PackedReader(short_input).reservation(std::uint64_t{1} << 60, 8), 0u);
}

// The hostile counts run under a 256 MiB address-space cap: a reader that trusted the count would
// die trying to allocate instead of reporting the end of the input.
TEST(PackedWire, HugeDeclaredCountsEndInUnexpectedEnd) {
  const vesk_testing::LimitedCase cases[] = {
      {"list of 2^60 u64 in 20 bytes",
       [] {
         // The count 2^60 needs 61 bits and so takes nine varint bytes. Padding to 20 leaves
         // eleven 0x01 bytes, which are eleven valid u64 values, so the list reader meets the end
         // only after reading real elements.
         Bytes input = wire_written([](PackedWriter& w) { w.write_count(std::uint64_t{1} << 60); });
         input.resize(20, 0x01);
         PackedReader reader(input);
         const auto list = vesk_assets::packed::read_list<std::uint64_t>(reader, [](PackedReader& r) { return r.read_u64(); });
         return !list && list.error() == PackedDecodeError::UnexpectedEnd;
       }},
      {"f32 run of 2^60 in 20 bytes",
       [] {
         Bytes input = wire_written([](PackedWriter& w) { w.write_count(std::uint64_t{1} << 60); });
         // Eleven zero bytes remain after the count, one short of the twelve that three floats
         // take, so not even the first element is complete.
         input.resize(20, 0);
         PackedReader reader(input);
         const auto list = vesk_assets::packed::read_f32_array_list<3>(reader);
         return !list && list.error() == PackedDecodeError::UnexpectedEnd;
       }},
      {"byte string of 2^62 bytes",
       [] {
         // A length of 2^62 also takes nine bytes, leaving eleven bytes of content for the string
         // to claim.
         Bytes input = wire_written([](PackedWriter& w) { w.write_count(std::uint64_t{1} << 62); });
         input.resize(20, 0);
         PackedReader reader(input);
         const auto bytes = reader.read_bytes();
         return !bytes && bytes.error() == PackedDecodeError::UnexpectedEnd;
       }},
  };
  vesk_testing::expect_each_within_limits(60, std::uint64_t{256} << 20, cases);
}

// The counterpart of the huge counts: a truthful count yields exactly that many elements, whose
// encodings here take one, two and ten bytes.
TEST(PackedWire, ListOfDeclaredLengthReadsBack) {
  Bytes input = wire_written([](PackedWriter& w) {
    w.write_count(3);
    w.write_u64(1);
    w.write_u64(300);
    w.write_u64(~std::uint64_t{0});
  });
  PackedReader reader(input);
  const auto list = vesk_assets::packed::read_list<std::uint64_t>(reader, [](PackedReader& r) { return r.read_u64(); });
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(*list, (std::vector<std::uint64_t>{1, 300, ~std::uint64_t{0}}));
  // Nothing is left over, so the reader consumed the count and three elements and stopped there.
  EXPECT_EQ(reader.remaining(), 0u);
}

}  // namespace packed_encoding_test_cases
}  // namespace
