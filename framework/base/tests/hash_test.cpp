/*
 * Pins the hash functions to fixed reference values and checks that feeding a hasher in pieces
 * gives the same result as hashing the whole input at once. The last test ties the FNV-1a text
 * hash to type identities: two types with the same name text share the name hash but still compare
 * as different, through their instance numbers.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/hash.h"
#include "framework/base/type_identity.h"

namespace {

// Gives the bytes 0, 1, 2 and so on; past 256 bytes the values would start again at 0.
std::vector<std::byte> counting_bytes(std::size_t n) {
  std::vector<std::byte> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::byte>(i);
  return bytes;
}

// Copies the text's bytes without a terminator, so "abc" hashes as three bytes.
std::vector<std::byte> text_bytes(std::string_view text) {
  const auto span = std::as_bytes(std::span(text.data(), text.size()));
  return {span.begin(), span.end()};
}

TEST(Fnv1a64, ReferenceValues) {
  EXPECT_EQ(vesk::fnv1a_64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(vesk::fnv1a_64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(vesk::fnv1a_64("foobar"), 0x85944171f73967e8ULL);
  // The same six bytes in three writes must give the value of "foobar" above, and the empty write
  // must leave the state unchanged.
  vesk::Fnv1a64 pieces;
  pieces.write("foo");
  pieces.write("");
  pieces.write("bar");
  EXPECT_EQ(pieces.finish(), 0x85944171f73967e8ULL);
}

TEST(Fnv1a32, ReferenceValues) {
  EXPECT_EQ(vesk::fnv1a_32(""), 0x811c9dc5U);
  EXPECT_EQ(vesk::fnv1a_32("a"), 0xe40c292cU);
  EXPECT_EQ(vesk::fnv1a_32("foobar"), 0xbf9cf968U);
}

// Zero keys: Python's hash() of bytes under PYTHONHASHSEED=0 (as unsigned 64-bit values).
TEST(SipHash13, ZeroKeyMatchesPythonBytesHash) {
  struct Case {
    std::vector<std::byte> bytes;
    std::uint64_t hash;
  };
  // SipHash works in 8-byte blocks, so the lengths lie around them: 8 and 16 fill whole blocks,
  // while 9, 15 and 63 leave a tail of 1, 7 and 7 bytes.
  const Case cases[] = {
      {text_bytes("a"), 4644417185603328019ULL},
      {text_bytes("abc"), 13851880170939887858ULL},
      {text_bytes("abcdefgh"), 4574395652268504554ULL},
      {text_bytes("abcdefghi"), 17913969820989044453ULL},
      {text_bytes("The quick brown fox jumps over the lazy dog"), 10229494255719302430ULL},
      {counting_bytes(15), 17514137373579004394ULL},
      {counting_bytes(16), 9904005486622393783ULL},
      {counting_bytes(63), 4061470857350050649ULL},
  };
  for (const Case& c : cases) EXPECT_EQ(vesk::siphash13(0, 0, c.bytes), c.hash) << c.bytes.size() << " bytes";
}

// Keys 00 01 .. 0f as two little-endian words, from an independent implementation.
TEST(SipHash13, KeyedVectorsAndPiecewiseFeeding) {
  constexpr std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  struct Case {
    std::size_t length;
    std::uint64_t hash;
  };
  const Case cases[] = {{0, 0xabac0158050fc4dcULL}, {1, 0xc9f49bf37d57ca93ULL},  {8, 0x369095118d299a8eULL},
                        {15, 0xd320d86d2a519956ULL}, {64, 0xf17997ec4b4a6065ULL}};
  for (const Case& c : cases) {
    const std::vector<std::byte> bytes = counting_bytes(c.length);
    EXPECT_EQ(vesk::siphash13(k0, k1, bytes), c.hash) << c.length << " bytes";
    // Split at every position: the same result.
    for (std::size_t split = 0; split <= c.length; ++split) {
      // Splits at 0 and at the full length make one of the two writes empty. For 15 bytes split at
      // 5, the second write must complete the block begun by the first.
      vesk::SipHash13 hasher(k0, k1);
      hasher.write(std::span(bytes).first(split));
      hasher.write(std::span(bytes).subspan(split));
      ASSERT_EQ(hasher.finish(), c.hash) << c.length << " bytes split at " << split;
    }
  }
  // The fixed-width writes after every partial block: the same as their little-endian bytes.
  for (std::size_t lead = 0; lead < 8; ++lead) {
    // Both hashers get the same lead bytes, then the same two integers, one hasher byte by byte
    // and the other through the fixed-width calls. With a lead of 5, the four bytes of the first
    // integer run one byte into the next block.
    vesk::SipHash13 bytewise(k0, k1);
    vesk::SipHash13 wordwise(k0, k1);
    const std::vector<std::byte> start = counting_bytes(lead);
    bytewise.write(start);
    wordwise.write(start);
    const std::uint32_t small = 0xa1b2c3d4u;
    const std::uint64_t large = 0x0102030405060708ULL;
    // Shifting by 8 * i takes the lowest byte first: 0xa1b2c3d4 is fed as d4, c3, b2, a1.
    for (int i = 0; i < 4; ++i) bytewise.write(std::vector<std::byte>{static_cast<std::byte>(small >> (8 * i))});
    for (int i = 0; i < 8; ++i) bytewise.write(std::vector<std::byte>{static_cast<std::byte>(large >> (8 * i))});
    wordwise.write_u32(small);
    wordwise.write_u64(large);
    EXPECT_EQ(wordwise.finish(), bytewise.finish()) << lead << " bytes before";
  }
  // Pins two 32-bit writes that together fill exactly one block; the order counts, 5 before 1.
  vesk::SipHash13 words(0x1234567890abcdefULL, 0xfedcba0987654321ULL);
  words.write_u32(5);
  words.write_u32(1);
  EXPECT_EQ(words.finish(), 0x9a4634a160d2e433ULL);
}

// Two distinct types that are given the same name text below.
struct First {};
struct Second {};

}  // namespace

// The specialisations stand outside the unnamed namespace because they belong to a template of
// vesk, and before the test because type_identity reads the name when it is instantiated for the
// type.
template <>
struct vesk::TypeName<First> : vesk::NamedAs<"vesk::tests::Same"> {};
template <>
struct vesk::TypeName<Second> : vesk::NamedAs<"vesk::tests::Same"> {};

namespace {

TEST(TypeIdentity, SameNameTextStillTwoIdentities) {
  // Repeated calls agree because the identity is a static local of each instantiation, so its
  // instance number is drawn once.
  EXPECT_EQ(vesk::type_identity<First>(), vesk::type_identity<First>());
  EXPECT_NE(vesk::type_identity<First>(), vesk::type_identity<Second>());
  EXPECT_EQ(vesk::type_identity<First>().name_hash, vesk::fnv1a_64("vesk::tests::Same"));
  EXPECT_EQ(vesk::type_identity<First>().name_hash, vesk::type_identity<Second>().name_hash);
  EXPECT_EQ(vesk::type_identity<std::string>().name_hash, vesk::fnv1a_64("std::string"));
}

}  // namespace
