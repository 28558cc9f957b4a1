/*
 * Checks the generated WGSL noise source as text and the tables that go into it. Constants and
 * table entries are cut out of the text, read back as floats and compared by bit pattern with the
 * C++ values, so that shader and CPU start from identical numbers. The tables are in turn compared
 * with the numbers in the npm package, and a parser confirms that the expected declarations exist.
 * The text searches rely on exact spacing and line breaks, so a change in the generator's layout
 * fails here even when the values are right.
 */
#include "framework/random/noise/wgsl.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "framework/random/noise/constants.h"
#include "framework/random/noise/tables.h"
#include "framework/testing/js_array_literal.h"
#include "framework/testing/node_packages.h"
#include "framework/testing/wgsl_parse.h"

namespace vesk_random {
namespace {

// Comparing patterns tells -0.0f from 0.0f, which == would treat as equal.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A WGSL f32 literal of the text read back: hex literals through strtof without the suffix.
float read_literal(std::string_view literal) {
  // Copied because strtof needs a terminating null, which a string_view does not promise.
  std::string c(literal);
  if (!c.empty() && c.back() == 'f') c.pop_back();
  // Hex digits state the binary fraction directly, so a literal such as 0x1.76cf5cp-2 comes back
  // without decimal rounding.
  return std::strtof(c.c_str(), nullptr);
}

// The values of the table `name` as the text writes them.
std::vector<std::string> table_literals(const std::string& text, std::string_view name) {
  const std::string opening = "var<private> VESK_NOISE_" + std::string(name) + ": array<f32, ";
  const std::size_t start = text.find(opening);
  // A table that is not found gives an empty list, which the caller's size check reports.
  if (start == std::string::npos) return {};
  // The declared type is followed by "> =", so the first ">(" belongs to the constructor; adding 2
  // steps past both characters.
  const std::size_t open = text.find(">(", start) + 2;
  const std::size_t close = text.find("\n);\n", open);
  std::vector<std::string> values;
  std::string_view body(text.data() + open, close - open);
  // Every value, the last one included, must be followed by a comma and a space, because that pair
  // is what ends a value here.
  while (!body.empty()) {
    while (!body.empty() && (body.front() == '\n' || body.front() == ' ')) body.remove_prefix(1);
    const std::size_t comma = body.find(", ");
    // Without a separator nothing more could be removed, and the loop would never finish.
    if (comma == std::string_view::npos) break;
    values.emplace_back(body.substr(0, comma));
    body.remove_prefix(comma + 2);
  }
  return values;
}

TEST(NoiseWgsl, DeclaresEveryConstantAsItsExactBits) {
  const std::string& text = noise_wgsl_source();
  // The doubled primes wrap as i32: 1136930381 * 2 = 2273860762, and less 2^32 that is
  // -2021106534. The first prime's double still fits.
  EXPECT_TRUE(text.starts_with("const VESK_NOISE_PRIME_X: i32 = 501125321i;\n"
                               "const VESK_NOISE_PRIME_Y: i32 = 1136930381i;\n"
                               "const VESK_NOISE_PRIME_Z: i32 = 1720413743i;\n"
                               "const VESK_NOISE_PRIME_X2: i32 = 1002250642i;\n"
                               "const VESK_NOISE_PRIME_Y2: i32 = -2021106534i;\n"
                               "const VESK_NOISE_PRIME_Z2: i32 = -854139810i;\n"
                               "const VESK_NOISE_HASH_MUL: i32 = 668265261i;\n"
                               "const VESK_NOISE_SEED_OFFSET_3D: i32 = 1293373i;\n"
                               "const VESK_NOISE_F2: f32 = 0x1.76cf5cp-2f;\n"));
  // Exact powers of two have a zero fraction, so 0x1.000000p4 is 16.
  EXPECT_NE(text.find("\nconst VESK_NOISE_INV_2P31: f32 = 0x1.000000p-31f;\n"), std::string::npos);
  EXPECT_NE(text.find("\nconst VESK_NOISE_WARP_OS2_REDUCED_2D_AMP: f32 = 0x1.000000p4f;\n"), std::string::npos);
  EXPECT_NE(text.find("\nconst VESK_NOISE_F32_MAX: f32 = 0x1.fffffep127f;\n"), std::string::npos);

  // Every float constant line, in order, reads back to its bits.
  std::size_t at = 0;
  for (const auto& c : noise_constants::kFloatConstants) {
    const std::string head = "const VESK_NOISE_" + std::string(c.name) + ": f32 = ";
    // Searching on from the previous hit makes a constant that is out of order count as missing.
    at = text.find(head, at);
    ASSERT_NE(at, std::string::npos) << c.name;
    const std::size_t end = text.find(";\n", at);
    EXPECT_EQ(bits(read_literal(std::string_view(text).substr(at + head.size(), end - at - head.size()))), bits(c.value))
        << c.name;
  }
}

TEST(NoiseWgsl, WritesTheFourTablesBitForBit) {
  const std::string& text = noise_wgsl_source();
  const struct {
    const char* name;
    std::vector<float> values;
  } tables[] = {
      {"GRADIENTS_2D", {kGradients2d.begin(), kGradients2d.end()}},
      {"RAND_VECS_2D", {kRandVecs2d.begin(), kRandVecs2d.end()}},
      {"GRADIENTS_3D", {kGradients3d.begin(), kGradients3d.end()}},
      {"RAND_VECS_3D", {kRandVecs3d.begin(), kRandVecs3d.end()}},
  };
  std::size_t previous = 0;
  for (const auto& t : tables) {
    // The element count comes from the C++ table, so a text declaring another size does not match
    // the header at all.
    const std::string header = "var<private> VESK_NOISE_" + std::string(t.name) + ": array<f32, " +
                               std::to_string(t.values.size()) + "> = array<f32, " + std::to_string(t.values.size()) +
                               ">(\n    ";
    const std::size_t here = text.find(header);
    ASSERT_NE(here, std::string::npos) << t.name;
    EXPECT_GT(here, previous) << t.name << " out of order";
    previous = here;
    const auto literals = table_literals(text, t.name);
    // Must stop on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(literals.size(), t.values.size()) << t.name;
    for (std::size_t i = 0; i < literals.size(); ++i) {
      EXPECT_EQ(bits(read_literal(literals[i])), bits(t.values[i])) << t.name << "[" << i << "] " << literals[i];
      // This also holds for -0.0f, whose literal is "-0.0f", so a negative zero in a table would
      // fail the check.
      if (t.values[i] == 0.0f) {
        EXPECT_EQ(literals[i], "0.0f");
      }
    }
  }
  // Eight values to a line, the last line ending with a comma and a space.
  EXPECT_NE(text.find("array<f32, 256>(\n    0.0f, 0x1.000000p0f, 0x1.000000p0f, 0.0f, 0.0f, -0x1.000000p0f, "
                      "0x1.000000p0f, 0.0f, \n    0.0f, "),
            std::string::npos);
  // The first table is followed directly by the second, with nothing between them.
  EXPECT_NE(text.find(", \n);\nvar<private> VESK_NOISE_RAND_VECS_2D"), std::string::npos);
}

TEST(NoiseWgsl, BuiltOnceFittingItsRoomAndCarryingTheBody) {
  const std::string& text = noise_wgsl_source();
  // Equal addresses show that both calls return the same string instead of building it again.
  EXPECT_EQ(&text, &noise_wgsl_source());
  // 96 * 1024 bytes.
  EXPECT_LE(text.size(), 98304u);
  EXPECT_NE(text.find("WGSL twin of the framework's CPU noise (a port of FastNoiseLite 1.1.1)"), std::string::npos);
  EXPECT_NE(text.find("Permission is hereby granted, free of charge"), std::string::npos);
  EXPECT_NE(text.find("fn vesk_noise_perlin_2d(seed: i32, p: vec2<f32>) -> f32"), std::string::npos);

  // The body's own literal, the 3D kernel radius, is the CPU's value too.
  const std::string radius = noise_f32_literal(noise_constants::kOpenSimplex2_3dRadius);
  EXPECT_EQ(bits(read_literal(radius)), bits(0.6f));
  // Ties the literal in the hand-written expression to the C++ constant: changing only one of them
  // fails.
  EXPECT_NE(text.find("(" + radius + " - w.x0 * w.x0)"), std::string::npos);
}

using NoiseWgslDeathTest = ::testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others, so the name matters.
TEST_F(NoiseWgslDeathTest, ConstantWithoutAnExactFormStopsTheProgram) {
  // Zero is accepted although it is not a normal number, and it keeps its sign.
  EXPECT_EQ(noise_f32_literal(-0.0f), "-0.0f");
  // The smallest subnormal is 2^-149, about 1.4e-45. The pattern is a regular expression matched
  // against the child process's error output, hence the escaped dot.
  EXPECT_DEATH(noise_f32_literal(std::numeric_limits<float>::denorm_min()),
               "noise constant 0\\.000000000000000000000000000000000000000000001 is not a normal f32");
  EXPECT_DEATH(noise_f32_literal(std::numeric_limits<float>::infinity()), "noise constant inf is not a normal f32");
  EXPECT_DEATH(noise_f32_literal(std::numeric_limits<float>::quiet_NaN()), "noise constant NaN is not a normal f32");
}

// The tables' first entries as FastNoiseLite publishes them, independent of the generator.
TEST(NoiseTables, StartWithThePublishedEntries) {
  EXPECT_EQ(kGradients2d[0], 0.130526192220052f);
  EXPECT_EQ(kGradients2d[1], 0.99144486137381f);
  EXPECT_EQ(kRandVecs2d[0], -0.2700222198f);
  EXPECT_EQ(kRandVecs2d[1], -0.9628540911f);
  EXPECT_EQ(kGradients3d[0], 0.0f);
  EXPECT_EQ(kGradients3d[1], 1.0f);
  // Vectors here take four floats each, so index 5 is the y of the second one.
  EXPECT_EQ(kGradients3d[5], -1.0f);
  EXPECT_EQ(kRandVecs3d[0], -0.7292736885f);
  EXPECT_EQ(kRandVecs3d[3], 0.0f);
}

// The checked-in tables are the pinned package's, each decimal rounded straight to f32.
TEST(NoiseTables, MatchThePinnedPackage) {
  VESK_REQUIRE_NODE_TOOLS(false, "fastnoise-lite");
  const auto text = vesk_testing::read_text_file(vesk_testing::npm_package_dir("fastnoise-lite") / "FastNoiseLite.js");
  ASSERT_TRUE(text.has_value()) << text.error();
  const struct {
    const char* opening;
    std::vector<float> values;
  } tables[] = {
      {"_Gradients2D = [", {kGradients2d.begin(), kGradients2d.end()}},
      {"_RandVecs2D = [", {kRandVecs2d.begin(), kRandVecs2d.end()}},
      {"_Gradients3D = [", {kGradients3d.begin(), kGradients3d.end()}},
      {"_RandVecs3D = [", {kRandVecs3d.begin(), kRandVecs3d.end()}},
  };
  for (const auto& t : tables) {
    // The numbers stay as text so that strtof rounds once, straight to f32; passing through double
    // could round twice and change the last bit.
    const auto tokens = vesk_testing::js_array_numbers(*text, t.opening);
    ASSERT_TRUE(tokens.has_value()) << tokens.error();
    ASSERT_EQ(tokens->size(), t.values.size()) << t.opening;
    for (std::size_t i = 0; i < tokens->size(); ++i) {
      EXPECT_EQ(bits(std::strtof((*tokens)[i].c_str(), nullptr)), bits(t.values[i])) << t.opening << i;
    }
  }
}

// A syntax check with the pinned wgsl_reflect (it reads hex literals as 0 and validates no
// types; the GPU tests compile the text for real).
TEST(NoiseWgsl, ParsesAsWgsl) {
  VESK_REQUIRE_NODE_TOOLS(true, "wgsl_reflect");
  const auto parsed = vesk_testing::parse_wgsl(noise_wgsl_source());
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  for (const char* name : {"VeskNoise", "VeskWarp"}) EXPECT_TRUE(parsed->has("struct", name)) << name;
  for (const char* name : {"vesk_noise_2d", "vesk_noise_3d", "vesk_warp_2d", "vesk_warp_3d", "vesk_noise_perlin_2d",
                           "vesk_noise_perlin_3d", "vesk_noise_value_2d", "vesk_noise_opensimplex2_2d"}) {
    EXPECT_TRUE(parsed->has("function", name)) << name;
  }
  for (const char* name : {"GRADIENTS_2D", "RAND_VECS_2D", "GRADIENTS_3D", "RAND_VECS_3D"}) {
    EXPECT_TRUE(parsed->has("var", std::string("VESK_NOISE_") + name)) << name;
  }
  // The 8 are the i32 constants at the head of the text. Adding or removing any constant means
  // adjusting this sum.
  EXPECT_EQ(parsed->by_kind.at("const").size(), 8u + 28u + 1u);
}

}  // namespace
}  // namespace vesk_random
