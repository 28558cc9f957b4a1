/*
 * Checks the typed-id text in both directions: boundary values, each refusal with its error, the
 * error messages, the UUID forms a device id may take, and random round trips. The refusal table
 * also fixes the order of the parser's checks, since some inputs break more than one rule and one
 * error is expected.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/identity/type_id.h"

namespace vesk_identity {
namespace {

using E = TypedIdError;

Id128 filled(std::uint8_t byte) {
  Id128 id;
  id.bytes.fill(byte);
  return id;
}

const std::string kBody = "01h455vb4pex5vsknk084sn02q";  // a valid body

TEST(TypedIdText, FormatsTheBoundaries) {
  EXPECT_EQ(format_type_id("dev", filled(0)), "dev_" + std::string(26, '0'));
  // The 128 one bits follow two zero bits, so the first digit is 00111, or `7`, and the other 25
  // are 11111, or `z`.
  EXPECT_EQ(format_type_id("dev", filled(0xff)), "dev_7" + std::string(25, 'z'));
  // An empty prefix leaves out the underscore as well.
  EXPECT_EQ(format_type_id("", filled(0xff)), "7" + std::string(25, 'z'));
  Id128 one;
  one.bytes[15] = 1;
  // Byte 15 is the lowest, so its last bit falls in the last digit.
  EXPECT_EQ(format_type_id("user", one), "user_" + std::string(25, '0') + "1");
  EXPECT_EQ(parse_type_id("dev", "dev_7" + std::string(25, 'z')), filled(0xff));
  EXPECT_EQ(parse_type_id("dev", "dev_" + std::string(26, '0')), filled(0));
}

TEST(TypedIdText, RefusalsAsATable) {
  // Four extra characters still report 27, because reading stops at the first one too many. The
  // prefix ends at the last underscore, so "user_dev_" gives `user_dev`. Characters are counted,
  // not bytes: U+0100 takes two bytes and is reported whole. A wrong prefix is reported only when
  // the body is valid.
  const std::vector<std::pair<std::string, E>> cases = {
      {"", E{E::Empty{}}},
      {" \n\t ", E{E::Empty{}}},
      {"dev_" + kBody.substr(0, 25), E{E::BodyLength{25}}},
      {"dev_" + kBody + "0000", E{E::BodyLength{27}}},
      {"dev_i" + kBody.substr(1), E{E::InvalidCharacter{U'i'}}},
      {"dev_0l" + kBody.substr(2), E{E::InvalidCharacter{U'l'}}},
      {"dev_" + kBody.substr(0, 25) + "o", E{E::InvalidCharacter{U'o'}}},
      {"dev_0u" + kBody.substr(2), E{E::InvalidCharacter{U'u'}}},
      {"dev_0A" + kBody.substr(2), E{E::InvalidCharacter{U'A'}}},
      {"dev_0\u0100" + kBody.substr(2), E{E::InvalidCharacter{U'\u0100'}}},
      {"dev_8" + kBody.substr(1), E{E::Overflow{}}},
      {"user_dev_" + kBody, E{E::WrongPrefix{"dev", "user_dev"}}},
      {"_" + kBody, E{E::InvalidPrefix{}}},
      {"Dev_" + kBody, E{E::InvalidPrefix{}}},
      {"dev__" + kBody, E{E::InvalidPrefix{}}},  // the prefix "dev_" ends with an underscore
      {std::string(64, 'a') + "_" + kBody, E{E::InvalidPrefix{}}},
      {kBody, E{E::WrongPrefix{"dev", ""}}},
      {"usr_" + kBody, E{E::WrongPrefix{"dev", "usr"}}},
  };
  for (const auto& [text, error] : cases) {
    auto parsed = parse_type_id("dev", text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error(), error) << text << ": " << to_string(parsed.error());
  }
  EXPECT_TRUE(parse_type_id("dev", "  \n dev_" + kBody + " \t\n").has_value());
  EXPECT_TRUE(parse_type_id("", kBody).has_value());
  // 63 letters are the longest prefix taken; the table refuses 64.
  EXPECT_TRUE(parse_type_id(std::string(63, 'a'), std::string(63, 'a') + "_" + kBody).has_value());
}

TEST(TypedIdText, ErrorTexts) {
  const std::vector<std::pair<E, std::string>> cases = {
      {E{E::Empty{}}, "an id is empty"},
      {E{E::WrongPrefix{"dev", "user_dev"}}, "expected a `dev` id, found the prefix `user_dev`"},
      {E{E::WrongPrefix{"dev", ""}}, "expected a `dev` id, found the prefix ``"},
      {E{E::InvalidPrefix{}},
       "an id's prefix is lowercase letters beginning and ending with a letter, at most 63 characters"},
      {E{E::BodyLength{27}}, "an id's 128 bits are 26 characters, found 27"},
      {E{E::InvalidCharacter{U'é'}}, "`é` is not one of the 26-character id alphabet's `0123456789abcdefghjkmnpqrstvwxyz`"},
      {E{E::Overflow{}}, "an id's first character is at most `7`"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(fmt::format("{}", error), text);
}

// Hyphenated in either case, in braces, as a URN, as 32 bare digits and with blanks around it: all
// must give the same bytes.
TEST(TypedIdText, DeviceIdsAlsoReadTheUuidForms) {
  const Id128 expected = *parse_uuid("0190163d-8694-739b-aea5-291016734fd6");
  const std::vector<std::string> forms = {
      "0190163d-8694-739b-aea5-291016734fd6",          "0190163D-8694-739B-AEA5-291016734FD6",
      "{0190163d-8694-739b-aea5-291016734fd6}",        "urn:uuid:0190163d-8694-739b-aea5-291016734fd6",
      "0190163d8694739baea5291016734fd6",              "  0190163d-8694-739b-aea5-291016734fd6\n",
  };
  for (const auto& form : forms) {
    auto parsed = parse_type_id("dev", form);
    ASSERT_TRUE(parsed.has_value()) << form;
    EXPECT_EQ(*parsed, expected) << form;
    EXPECT_EQ(format_type_id("dev", *parsed).substr(0, 4), "dev_");
    // A UUID that was read once can be stored in the typed form and read back unchanged.
    EXPECT_EQ(parse_type_id("dev", format_type_id("dev", *parsed)), expected);
  }
  EXPECT_EQ(expected.bytes[0], 0x01);
  EXPECT_EQ(expected.bytes[15], 0xd6);
  // Other kinds do not take UUIDs, and a broken UUID keeps the typed-id error.
  EXPECT_FALSE(parse_type_id("user", forms[0]).has_value());
  // Read as a typed id, the first eight characters all belong to the alphabet, so the hyphen after
  // them is what the error names.
  EXPECT_EQ(parse_type_id("dev", "0190163d-8694-739b-aea5-291016734fd").error(), (E{E::InvalidCharacter{U'-'}}));
  // In turn: an underscore where a hyphen belongs, no closing brace, a URN without hyphens, and a
  // `g` among 32 digits.
  for (const char* broken : {"0190163d-8694-739b-aea5_291016734fd6", "{0190163d-8694-739b-aea5-291016734fd6",
                             "urn:uuid:0190163d8694739baea5291016734fd6", "0190163g8694739baea5291016734fd6"}) {
    EXPECT_FALSE(parse_uuid(broken).has_value()) << broken;
  }
}

TEST(TypedIdText, WritingThenReadingGivesTheSameBytes) {
  // A fixed seed, so a failure comes back on the next run.
  std::mt19937_64 random(20261227);
  for (int i = 0; i < 2000; ++i) {
    Id128 id;
    for (auto& b : id.bytes) b = static_cast<std::uint8_t>(random());
    const std::string text = format_type_id("dev", id);
    // Four characters of "dev_" and 26 of body.
    ASSERT_EQ(text.size(), 30u);
    ASSERT_EQ(parse_type_id("dev", text), id) << text;
  }
}

}  // namespace
}  // namespace vesk_identity
