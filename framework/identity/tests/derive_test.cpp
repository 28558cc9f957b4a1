/*
 * Pins the derived ids to known values, so that a change of the hashed layout shows up as a
 * failure. One test compares ids from a table, one the exact input bytes and the full digest, and
 * one the stop on a bad domain.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/identity/blake3_hash.h"
#include "framework/identity/derive.h"

namespace vesk_identity {
namespace {

std::string hex(const Id128& id) {
  std::string out;
  // Two digits for each byte, or a byte below 0x10 would lose its zero.
  for (auto b : id.bytes) out += fmt::format("{:02x}", b);
  return out;
}

// Expected ids: the byte layout built by a separate script and hashed by b3sum --length 16.
TEST(DeriveId128, MatchesTheLayoutHashedByB3sum) {
  struct Case {
    std::string_view domain;
    std::vector<std::string_view> parts;
    std::string_view b3sum;
  };
  // An empty extra part changes the id, and so does moving a letter between two parts. The last
  // case has a zero byte and one outside ASCII, so its view needs an explicit length.
  const std::vector<Case> cases = {
      {"vesk.coordinator", {}, "eb204c2094955ec6e6f07b44c493da49"},
      {"vesk.coordinator", {"product-root:murmel"}, "2127d47c0858db9fd1691e15242d8db3"},
      {"vesk.coordinator", {"product-root:murmel", ""}, "a24b753a65a0c204bf0c92db6b0a5bf1"},
      {"vesk.test", {"ab", "c"}, "826c91e30387a38952e2a99b358747d3"},
      {"vesk.test", {"a", "bc"}, "7afde0d7022a50bf1d785988d5bcf927"},
      {"vesk.test", {"grüße 文字"}, "4b5fb97347d7afe8e0a6c626ae7e636a"},
      {"vesk.pkg", {"murmel-app", "0.1.1"}, "bf23fa141428da804d052ee94ac21ae9"},
      {"vesk.component.source", {"murmel-app", "0.1.1"}, "399d7f35954a895d21acbd391fb305df"},
      {"a", {std::string_view("\0\xff", 2)}, "5879bf63dadc27663c0bbc870062153e"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hex(derive_id128(c.domain, c.parts)), c.b3sum) << c.domain << " with " << c.parts.size() << " parts";
  }
}

TEST(DeriveId128, HashInputLayoutAndFullDigest) {
  const std::string input = id_hash_input(kCoordinatorDomain, {"product-root:murmel"});
  std::string written;
  for (unsigned char c : input) written += fmt::format("{:02x}", c);
  // After the 10-byte tag come 00000010 for the 16 bytes of the domain, the domain, 00000001 for
  // one part, and a 64-bit 0x13 for the part's 19 bytes.
  EXPECT_EQ(written,
            "5645534b0049440056310000001076657"
            "36b2e636f6f7264696e61746f7200000001000000000000001370726f647563742d726f6f743a6d75726d656c");
  // Zero parts end with the four zero bytes of the count.
  EXPECT_TRUE(id_hash_input("vesk.x", {}).ends_with(std::string_view("\0\0\0\0", 4)));
  // Callers wanting all 32 bytes hash the input themselves.
  const auto digest = blake3_digest(id_hash_input(kPackageDigestDomain, {"murmel-app", "0.1.1"}));
  std::string full;
  for (auto b : digest) full += fmt::format("{:02x}", b);
  // Its first 32 hex digits are the id the table above expects for the same domain and parts.
  EXPECT_EQ(full, "bf23fa141428da804d052ee94ac21ae95cb9038eb788cc30bee127823c0ed955");
}

// The refused domains begin with a digit, hold a capital, are empty, begin with an underscore and
// hold a space. The pattern's brackets and star are escaped because the expected text is a regular
// expression.
TEST(DeriveId128Death, ADomainOutsideThePatternStops) {
  EXPECT_DEATH(derive_id128("1vesk", {}), "identity domain `1vesk` must match \\[a-z\\]\\[a-z0-9_.-\\]\\*");
  EXPECT_DEATH(derive_id128("vesk.Pkg", {}), "identity domain `vesk.Pkg` must match");
  EXPECT_DEATH(id_hash_input("", {}), "identity domain `` must match");
  EXPECT_DEATH(id_hash_input("_vesk", {}), "identity domain `_vesk` must match");
  EXPECT_DEATH(id_hash_input("vesk pkg", {}), "identity domain `vesk pkg` must match");
}

}  // namespace
}  // namespace vesk_identity
