/*
 * Holds three forms of the pigment data to one another: the numbers in the WGSL text, the C++
 * tables, and the arrays in the spectral.js package. Numbers are cut out of the module text with
 * `between` and `rows`, and out of the package with js_array_numbers; both are read with strtod
 * and must equal the same table entries exactly. The literal writer is tested by itself, because
 * the checks on the module's transfer functions use it to build the text they search for. A parser
 * then confirms that the assembled module is valid syntax and declares the expected names.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "framework/math/pigment.h"
#include "framework/math/pigment_tables.h"
#include "framework/math/wgsl_literal.h"
#include "framework/testing/js_array_literal.h"
#include "framework/testing/node_packages.h"
#include "framework/testing/wgsl_parse.h"

namespace vesk_math {
namespace {

// Returns a view into `text`, which must outlive it. A missing `start` gives an empty view and a
// missing `end` gives everything after `start`.
std::string_view between(std::string_view text, std::string_view start, std::string_view end) {
  const std::size_t a = text.find(start);
  if (a == std::string_view::npos) return {};
  const std::size_t b = text.find(end, a + start.size());
  // `a` is where the start marker begins, so its length comes off too: for "x=(12)" between "("
  // and ")", a = 2 and b = 5, and the length is 5 - 2 - 1 = 2.
  return text.substr(a + start.size(), b == std::string_view::npos ? std::string_view::npos : b - a - start.size());
}

// Every "name(...)" group inside `block`, each as its list of number texts.
std::vector<std::vector<std::string>> rows(std::string_view block, std::string_view name) {
  std::vector<std::vector<std::string>> out;
  for (std::size_t at = block.find(name); at != std::string_view::npos; at = block.find(name, at + 1)) {
    const std::size_t open = at + name.size();
    // The group ends at the first ')', so the values inside must not contain parentheses
    // themselves.
    const std::size_t close = block.find(')', open);
    std::vector<std::string> row;
    std::string_view inside = block.substr(open, close - open);
    while (!inside.empty()) {
      // Values are split at a comma plus one space exactly. The last value has no separator after
      // it: substr with npos takes the rest, and the empty view then ends the loop.
      const std::size_t comma = inside.find(", ");
      row.emplace_back(inside.substr(0, comma));
      inside = comma == std::string_view::npos ? std::string_view{} : inside.substr(comma + 2);
    }
    out.push_back(std::move(row));
  }
  return out;
}

// The 23 mantissa bits are shifted left by one to fill six hex digits: 0x3EBB67AE has mantissa
// 0x3B67AE, which becomes 76cf5c, and exponent field 125 - 127 = -2.
TEST(WgslHexF32, WritesExactLiteralsOfNormalValuesAndZeros) {
  const struct {
    std::uint32_t bits;
    const char* literal;
  } cases[] = {
      {0x3F000000u, "0x1.000000p-1f"},  // 0.5
      {0x3EBB67AEu, "0x1.76cf5cp-2f"},
      {0xBF13CD3Au, "-0x1.279a74p-1f"},
      {0x30000000u, "0x1.000000p-31f"},  // 2^-31
      {0x7F7FFFFFu, "0x1.fffffep127f"},  // the largest finite f32
      {0x00800000u, "0x1.000000p-126f"},  // the smallest normal
      {0x00000000u, "0.0f"},
      {0x80000000u, "-0.0f"},
  };
  for (const auto& c : cases) {
    const float value = std::bit_cast<float>(c.bits);
    const auto literal = wgsl_hex_f32(value);
    ASSERT_TRUE(literal.has_value()) << std::hex << c.bits;
    EXPECT_EQ(*literal, c.literal);
    // strtof reads the same hex form (without the WGSL suffix) back to the same bits.
    const std::string c_form = literal->substr(0, literal->size() - 1);
    // Comparing bits rather than floats keeps 0.0 and -0.0 apart.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(std::strtof(c_form.c_str(), nullptr)), c.bits) << c_form;
  }
  // Subnormals, infinities and NaN have no literal here, so callers must be ready for an empty
  // result.
  for (float v : {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FALSE(wgsl_hex_f32(v).has_value()) << v;
  }
}

TEST(PigmentWgsl, TablesAreWrittenInFullAndReadBack) {
  const std::string& text = pigment_wgsl_source();
  EXPECT_TRUE(text.starts_with("const VESK_PIGMENT_BASES: array<array<f32, 7>, 38> = array<array<f32, 7>, 38>(\n"));

  // The "(" in the row name matters: the declaration's own type also contains `array<f32, 7>`, but
  // followed by a comma, so it is not counted as a row.
  const auto bases = rows(between(text, "const VESK_PIGMENT_BASES", ");\n"), "  array<f32, 7>(");
  // ASSERT rather than EXPECT, since the loop below indexes 38 rows and must not run on fewer.
  ASSERT_EQ(bases.size(), 38u);
  for (std::size_t i = 0; i < 38; ++i) {
    ASSERT_EQ(bases[i].size(), 7u) << "band " << i;
    for (std::size_t j = 0; j < 7; ++j) {
      const std::string& d = bases[i][j];
      EXPECT_EQ(d.size() - d.find('.') - 1, 16u) << d;  // fixed notation, 16 decimals
      // A table value near 0.02 with more than 16 decimals would lose digits in this notation, and
      // the exact comparison would fail.
      EXPECT_EQ(std::strtod(d.c_str(), nullptr), kPigmentBases[i][j]) << d;
    }
  }
  EXPECT_EQ(bases[0][0], "1.0011607271876399");  // the f64 nearest 1.00116072718764, to 16 places
  EXPECT_EQ(bases[1][3], "0.0210564627517414");

  const auto cie = rows(between(text, "const VESK_PIGMENT_CIE", ");\n"), "  vec3<f32>(");
  ASSERT_EQ(cie.size(), 38u);
  for (std::size_t i = 0; i < 38; ++i) {
    ASSERT_EQ(cie[i].size(), 3u) << "band " << i;
    for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(std::strtod(cie[i][j].c_str(), nullptr), kPigmentCie[i][j]);
  }
  EXPECT_EQ(cie[0][0], "0.0000646919989576");

  // The matrix column by column, each value the shortest text of its f64.
  const auto matrix = rows(text, "const VESK_PIGMENT_XYZ_TO_RGB: mat3x3<f32> = mat3x3<f32>(");
  ASSERT_EQ(matrix.size(), 1u);
  ASSERT_EQ(matrix[0].size(), 9u);
  EXPECT_EQ(matrix[0][0], "3.2409699419045226");
  EXPECT_EQ(matrix[0][1], "-0.9692436362808796");
  EXPECT_EQ(matrix[0][2], "0.05563007969699366");
  // WGSL matrix constructors take columns while the C++ table is row-major, so the indices swap:
  // text 3 is column 1, row 0, and must equal -1.537383177570094.
  for (std::size_t column = 0; column < 3; ++column)
    for (std::size_t row = 0; row < 3; ++row)
      EXPECT_EQ(std::strtod(matrix[0][column * 3 + row].c_str(), nullptr), kPigmentXyzToRgb[row][column]);

  // The newlines on both sides make this match the whole line, not a longer declaration that
  // contains it.
  EXPECT_NE(text.find("\nconst VESK_PIGMENT_MIN_REFLECTANCE: f32 = 0.0001;\n"), std::string::npos);

  // The transfer functions use the CPU's f32 constants, as exact literals.
  EXPECT_NE(text.find("if (x <= " + *wgsl_hex_f32(0.04045f) + ")"), std::string::npos);
  EXPECT_NE(text.find("return x / " + *wgsl_hex_f32(12.92f) + ";"), std::string::npos);
  // The division is done in f32 here as well, so the literal pins the rounded quotient and not
  // just a value close to 1/2.4.
  EXPECT_NE(text.find("pow(x, " + *wgsl_hex_f32(1.0f / 2.4f) + ")"), std::string::npos);
}

TEST(PigmentWgsl, BuiltOnceAndSharedByEveryCaller) {
  // Sized up front so that each thread writes its own element; no lock is needed and nothing
  // reallocates while the threads run.
  std::vector<const std::string*> seen(8);
  std::vector<std::thread> threads;
  // `i` is captured by value because the loop changes it while earlier threads may still be
  // running.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &pigment_wgsl_source(); });
  for (auto& t : threads) t.join();
  // Addresses are compared, not contents: a second build with identical text would still fail.
  for (const std::string* s : seen) EXPECT_EQ(s, &pigment_wgsl_source());
  EXPECT_LE(pigment_wgsl_source().size(), 16384u);  // fits the room reserved for it
}

// The first bands as published for the model, independent of how the generator reads the package
// (the column order white, cyan, magenta, yellow, red, green, blue included).
TEST(PigmentTables, StartWithThePublishedBands) {
  // Each decimal literal rounds to its nearest f64, so the comparisons below can be exact.
  const std::array<double, 7> band0 = {1.00116072718764,   0.970585001322962,  0.990673557319988, 0.0210523371789306,
                                       0.0315605737777207, 0.0095560747554212, 0.979404752502014};
  const std::array<double, 7> band1 = {1.00116065159728,   0.970592498143425,  0.990671524961979, 0.0210564627517414,
                                       0.0315520718330149, 0.0095581580120851, 0.97940070684313};
  EXPECT_EQ(kPigmentBases[0], band0);
  EXPECT_EQ(kPigmentBases[1], band1);
  EXPECT_EQ(kPigmentCie[0], (std::array<double, 3>{6.46919989576e-05, 1.844289444e-06, 0.000305017147638}));
  EXPECT_EQ(kPigmentCie[1], (std::array<double, 3>{0.0002194098998132, 6.2053235865e-06, 0.0010368066663574}));
  EXPECT_EQ(kPigmentXyzToRgb[0], (std::array<double, 3>{3.2409699419045226, -1.537383177570094, -0.4986107602930034}));
  EXPECT_EQ(kPigmentXyzToRgb[1], (std::array<double, 3>{-0.9692436362808796, 1.8759675015077202, 0.04155505740717559}));
  EXPECT_EQ(kPigmentXyzToRgb[2], (std::array<double, 3>{0.05563007969699366, -0.20397695888897652, 1.0569715142428786}));
}

// The checked-in tables are the pinned package's, digit for digit.
TEST(PigmentTables, MatchThePinnedPackage) {
  VESK_REQUIRE_NODE_TOOLS(false, "spectral.js");
  const auto text = vesk_testing::read_text_file(vesk_testing::npm_package_dir("spectral.js") / "spectral.js");
  ASSERT_TRUE(text.has_value()) << text.error();
  const std::size_t spectra = text->find("const BASE_SPECTRA");
  ASSERT_NE(spectra, std::string::npos);
  // Listed in the column order of kPigmentBases, so `j` selects both the package's array and the
  // table's column.
  const char* names[7] = {"W: [", "C: [", "M: [", "Y: [", "R: [", "G: [", "B: ["};
  for (std::size_t j = 0; j < 7; ++j) {
    const auto column = vesk_testing::js_array_numbers(*text, names[j], spectra);
    ASSERT_TRUE(column.has_value()) << column.error();
    // Checked before indexing, so a short list ends the test instead of being read past its end.
    ASSERT_EQ(column->size(), 38u) << names[j];
    // The package keeps one list per primary and the table one row per band, hence [i][j] with the
    // band first.
    for (std::size_t i = 0; i < 38; ++i) EXPECT_EQ(std::strtod((*column)[i].c_str(), nullptr), kPigmentBases[i][j]);
  }
  std::size_t at = text->find("CMF: [");
  ASSERT_NE(at, std::string::npos);
  // Steps over the six characters of "CMF: [", so that the next "[" found opens the first inner
  // row rather than the outer array.
  at += 6;
  for (std::size_t j = 0; j < 3; ++j) {
    const auto row = vesk_testing::js_array_numbers(*text, "[", at);
    ASSERT_TRUE(row.has_value()) << row.error();
    ASSERT_EQ(row->size(), 38u);
    for (std::size_t i = 0; i < 38; ++i) EXPECT_EQ(std::strtod((*row)[i].c_str(), nullptr), kPigmentCie[i][j]);
    // Moves past the closing bracket of the row just read; without this each pass would read the
    // same row again.
    at = text->find(']', text->find('[', at)) + 1;
  }
  at = text->find("XYZ_RGB: [");
  ASSERT_NE(at, std::string::npos);
  // Ten characters for "XYZ_RGB: [", again to step inside the outer array.
  at += 10;
  for (std::size_t row = 0; row < 3; ++row) {
    const auto values = vesk_testing::js_array_numbers(*text, "[", at);
    ASSERT_TRUE(values.has_value()) << values.error();
    ASSERT_EQ(values->size(), 3u);
    // The package's matrix has the table's row-major layout, so unlike the module text it needs no
    // index swap.
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(std::strtod((*values)[c].c_str(), nullptr), kPigmentXyzToRgb[row][c]);
    at = text->find(']', text->find('[', at)) + 1;
  }
}

// A syntax check of the module text and of the functions it offers. Running the mix needs a GPU
// device, which the GPU tests bring.
TEST(PigmentWgsl, ParsesAsWgsl) {
  VESK_REQUIRE_NODE_TOOLS(true, "wgsl_reflect");
  const auto parsed = vesk_testing::parse_wgsl(pigment_wgsl_source());
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  // A renamed constant or function would still parse, yet break shaders that refer to it, so the
  // names are checked separately.
  for (const char* name : {"VESK_PIGMENT_BASES", "VESK_PIGMENT_CIE", "VESK_PIGMENT_XYZ_TO_RGB",
                           "VESK_PIGMENT_MIN_REFLECTANCE"}) {
    EXPECT_TRUE(parsed->has("const", name)) << name;
  }
  for (const char* name : {"vesk_pigment_to_linear", "vesk_pigment_to_srgb", "vesk_pigment_weights",
                           "vesk_pigment_band", "vesk_pigment_ks", "vesk_pigment_reflectance", "vesk_pigment_mix"}) {
    EXPECT_TRUE(parsed->has("function", name)) << name;
  }
}

}  // namespace
}  // namespace vesk_math
