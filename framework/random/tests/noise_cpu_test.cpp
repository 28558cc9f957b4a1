/*
 * Checks the CPU noise and domain warps against a JavaScript implementation run through node. Each
 * configuration is held twice, as a settings record for the C++ call and as JSON text for the
 * script, and both must describe the same noise. The test writes the configurations with random
 * points to a JSON file, runs the script on it and reads plain numbers back. Nothing in that
 * output names its case, so cases and points must be walked in the order they were written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/random/noise/noise.h"
#include "framework/testing/node_packages.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_random {
namespace {

// One configuration, in our settings and in the package's words.
struct OracleCase {
  // Shown only in failure messages, where it identifies the configuration.
  std::string label;
  // Selects which settings record below is used, the script's "op" and how many numbers are read
  // back per point.
  bool warp = false;
  int dimensions = 2;
  NoiseSettings noise{};
  WarpSettings warp_settings{};
  // Held without the surrounding braces, so that a case can append further members, each starting
  // with a comma.
  std::string package_settings;  // JSON members for noise_oracle.mjs
};

// A position in sixteenths times 2^-4 is a multiple of 1/256, so the scaled coordinate is exact as
// well: 200 * 0.0625 = 12.5.
constexpr float kFrequency = 0.0625f;  // exact in f32 and f64, so both sides sample the same spot

// Fills both descriptions with the shared base values. Callers that change a field of the returned
// case must append the matching JSON member themselves, or the two sides compute different noise.
OracleCase noise_case(std::string label, int dims, NoiseKind kind, std::string type, NoiseFractal fractal = NoiseFractal::none,
                      std::string fractal_type = "None") {
  OracleCase c;
  c.label = label;
  c.dimensions = dims;
  c.noise.seed = 1337;
  c.noise.frequency = kFrequency;
  c.noise.kind = kind;
  // The simplex kinds take their own default rotation and the others take none. The JSON names no
  // rotation here, so this choice has to agree with the package's behaviour when none is given.
  c.noise.transform3d = kind == NoiseKind::open_simplex2 || kind == NoiseKind::open_simplex2s
                            ? NoiseRotation3d::open_simplex2_default
                            : NoiseRotation3d::none;
  c.noise.fractal = fractal;
  c.noise.octaves = 3;
  // Depends on octave count and gain, so it has to be computed again if the 3 or the 0.5 changes,
  // here and in the JSON below.
  c.noise.bounding = fractal_bounding(3, 0.5f);
  c.package_settings = R"("seed":1337,"frequency":0.0625,"noiseType":")" + type + R"(","fractalType":")" + fractal_type +
                       R"(","octaves":3,"gain":0.5,"lacunarity":2)";
  return c;
}

// Yields 58 cases: for each dimension 6 plain kinds, 6 fractal and 7 cellular ones, which makes
// 38, then 2 rotations and 18 warps.
std::vector<OracleCase> oracle_cases() {
  std::vector<OracleCase> cases;
  const struct {
    NoiseKind kind;
    const char* type;
  } kinds[] = {{NoiseKind::open_simplex2, "OpenSimplex2"}, {NoiseKind::open_simplex2s, "OpenSimplex2S"},
               {NoiseKind::perlin, "Perlin"},             {NoiseKind::value_cubic, "ValueCubic"},
               {NoiseKind::value, "Value"},               {NoiseKind::cellular, "Cellular"}};
  for (int dims : {2, 3}) {
    for (const auto& k : kinds) cases.push_back(noise_case(std::string(k.type) + " " + std::to_string(dims) + "D", dims, k.kind, k.type));
    const struct {
      NoiseFractal fractal;
      const char* type;
    } fractals[] = {{NoiseFractal::fbm, "FBm"}, {NoiseFractal::ridged, "Ridged"}, {NoiseFractal::ping_pong, "PingPong"}};
    for (const auto& f : fractals) {
      // Picked by position, OpenSimplex2 and Perlin, so reordering the table above changes which
      // kinds get fractal coverage.
      for (const auto& k : {kinds[0], kinds[2]}) {
        OracleCase c = noise_case(std::string(k.type) + " " + f.type + " " + std::to_string(dims) + "D", dims, k.kind,
                                  k.type, f.fractal, f.type);
        // A weight other than zero makes an octave's value influence the amplitude of the next, a
        // path that the plain cases leave out.
        c.noise.weighted_strength = 0.5f;
        c.package_settings += R"(,"weightedStrength":0.5)";
        cases.push_back(c);
      }
    }
    // Seven chosen pairs instead of the full product of 4 distances and 7 returns; each distance
    // function and each return listed appears at least once.
    const struct {
      CellularDistance distance;
      const char* distance_name;
      CellularReturn ret;
      const char* return_name;
    } cellular[] = {
        {CellularDistance::euclidean, "Euclidean", CellularReturn::distance, "Distance"},
        {CellularDistance::manhattan, "Manhattan", CellularReturn::distance2, "Distance2"},
        {CellularDistance::hybrid, "Hybrid", CellularReturn::distance2_add, "Distance2Add"},
        {CellularDistance::euclidean, "Euclidean", CellularReturn::distance2_subtract, "Distance2Sub"},
        {CellularDistance::euclidean_squared, "EuclideanSq", CellularReturn::distance2_multiply, "Distance2Mul"},
        {CellularDistance::euclidean_squared, "EuclideanSq", CellularReturn::distance2_divide, "Distance2Div"},
        {CellularDistance::euclidean_squared, "EuclideanSq", CellularReturn::cell_value, "CellValue"},
    };
    for (const auto& cell : cellular) {
      OracleCase c = noise_case(std::string("Cellular ") + cell.distance_name + " " + cell.return_name + " " +
                                    std::to_string(dims) + "D",
                                dims, NoiseKind::cellular, "Cellular");
      c.noise.cellular_distance = cell.distance;
      c.noise.cellular_return = cell.ret;
      c.noise.cellular_jitter = 0.75f;
      c.package_settings += std::string(R"(,"cellularDistance":")") + cell.distance_name + R"(","cellularReturn":")" +
                            cell.return_name + R"(","cellularJitter":0.75)";
      cases.push_back(c);
    }
  }
  // These rotations apply to 3D only, so they stand outside the loop over dimensions.
  for (const auto& [rotation, name] : {std::pair{NoiseRotation3d::improve_xy_planes, "ImproveXYPlanes"},
                                       std::pair{NoiseRotation3d::improve_xz_planes, "ImproveXZPlanes"}}) {
    OracleCase c = noise_case(std::string("Perlin 3D ") + name, 3, NoiseKind::perlin, "Perlin");
    // Replaces the none that noise_case chose for Perlin.
    c.noise.transform3d = rotation;
    c.package_settings += std::string(R"(,"rotation":")") + name + R"(")";
    cases.push_back(c);
  }

  const struct {
    WarpKind kind;
    const char* type;
  } warps[] = {{WarpKind::open_simplex2, "OpenSimplex2"},
               {WarpKind::open_simplex2_reduced, "OpenSimplex2Reduced"},
               {WarpKind::basic_grid, "BasicGrid"}};
  // The octave count belongs to the fractal mode: a single warp gets 1, so that its bounding
  // leaves the amplitude alone.
  const struct {
    WarpFractal fractal;
    const char* type;
    std::uint32_t octaves;
  } warp_fractals[] = {{WarpFractal::none, "None", 1},
                       {WarpFractal::progressive, "DomainWarpProgressive", 3},
                       {WarpFractal::independent, "DomainWarpIndependent", 3}};
  for (int dims : {2, 3}) {
    for (const auto& w : warps) {
      for (const auto& f : warp_fractals) {
        OracleCase c;
        c.label = std::string("warp ") + w.type + " " + f.type + " " + std::to_string(dims) + "D";
        c.warp = true;
        c.dimensions = dims;
        c.warp_settings = {.seed = 7,
                           .frequency = kFrequency,
                           .amplitude = 30.0f,
                           .kind = w.kind,
                           .transform3d = w.kind == WarpKind::basic_grid ? NoiseRotation3d::none
                                                                         : NoiseRotation3d::open_simplex2_default,
                           .fractal = f.fractal,
                           .octaves = f.octaves,
                           .lacunarity = 2.0f,
                           .gain = 0.5f,
                           .bounding = fractal_bounding(f.octaves, 0.5f)};
        // The package scales a single warp by the bounding of its octave count too; with one
        // octave that is 1, the same as our single warp at its plain amplitude.
        c.package_settings = std::string(R"("seed":7,"frequency":0.0625,"warpType":")") + w.type +
                             R"(","fractalType":")" + f.type + R"(","octaves":)" + std::to_string(f.octaves) +
                             R"(,"gain":0.5,"lacunarity":2,"warpAmp":30)";
        cases.push_back(c);
      }
    }
  }
  return cases;
}

// The CPU kernels against the JavaScript port in the pinned package, on positions that are exact
// in both (sixteenths). Its f64 arithmetic differs from our f32 in the last bits only.
TEST(NoiseCpu, AgreesWithThePinnedPackage) {
  VESK_REQUIRE_NODE_TOOLS(true, "fastnoise-lite");
  const std::vector<OracleCase> cases = oracle_cases();
  // The fixed seed repeats the same points from run to run. Another standard library may draw
  // different ones from the distribution, which does no harm because the expected values are
  // computed afresh.
  std::mt19937 random(1234);
  // Divided by 16 below, this covers -200 to 200 in steps of 0.0625, with negative coordinates
  // included.
  std::uniform_int_distribution<int> sixteenths(-3200, 3200);
  // Kept per case, because the comparison must sample the very points that were written to the
  // file.
  std::vector<std::vector<std::array<float, 3>>> points(cases.size());

  vesk_testing::ScratchDir dir("murmel-noise");
  const auto input = dir.path() / "cases.json";
  {
    // The enclosing block destroys the stream, which flushes and closes the file before node opens
    // it.
    std::ofstream out(input);
    out.precision(9);  // sixteenths below 256 need up to 7 significant digits
    out << "[";
    for (std::size_t i = 0; i < cases.size(); ++i) {
      out << (i ? "," : "") << R"({"op":")" << (cases[i].warp ? "warp" : "noise") << R"(","settings":{)"
          << cases[i].package_settings << R"(},"points":[)";
      for (int p = 0; p < 48; ++p) {
        // The third coordinate stays 0 for a 2D case; it is not written to the file but does show
        // in failure messages.
        std::array<float, 3> at{};
        for (int d = 0; d < cases[i].dimensions; ++d) at[static_cast<std::size_t>(d)] = sixteenths(random) / 16.0f;
        points[i].push_back(at);
        out << (p ? "," : "") << "[" << at[0] << "," << at[1];
        if (cases[i].dimensions == 3) out << "," << at[2];
        out << "]";
      }
      out << "]}";
    }
    out << "]";
  }
  const auto output = vesk_testing::run_node("framework/random/tests/noise_oracle.mjs", {input.string()});
  // Stops here on failure, since the output is dereferenced below.
  ASSERT_TRUE(output.has_value()) << output.error();

  // Warps move points by up to the amplitude (30) over three octaves; f32 against f64 shows there.
  constexpr double kWarpTolerance = 1e-2;
  // Extraction skips any whitespace, so only the order and count of the numbers matter: one per
  // noise point, two per 2D warp point and three per 3D one.
  std::istringstream lines(*output);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const OracleCase& c = cases[i];
    for (const auto& at : points[i]) {
      const auto where = ::testing::Message() << c.label << " at (" << at[0] << ", " << at[1] << ", " << at[2] << ")";
      if (!c.warp) {
        double want;
        // A missing or malformed number ends the test at once; going on would compare later points
        // with values that belong to others.
        ASSERT_TRUE(lines >> want) << where;
        const float got = c.dimensions == 2 ? noise_2d(c.noise, at[0], at[1]) : noise_3d(c.noise, at[0], at[1], at[2]);
        EXPECT_NEAR(got, want, 1e-4) << where;
      } else if (c.dimensions == 2) {
        double wx, wy;
        ASSERT_TRUE(lines >> wx >> wy) << where;
        const vesk_math::Vec2 got = warp_2d(c.warp_settings, {at[0], at[1]});
        EXPECT_NEAR(got.x, wx, kWarpTolerance) << where;
        EXPECT_NEAR(got.y, wy, kWarpTolerance) << where;
      } else {
        double wx, wy, wz;
        ASSERT_TRUE(lines >> wx >> wy >> wz) << where;
        const vesk_math::Vec3 got = warp_3d(c.warp_settings, {at[0], at[1], at[2]});
        EXPECT_NEAR(got.x, wx, kWarpTolerance) << where;
        EXPECT_NEAR(got.y, wy, kWarpTolerance) << where;
        EXPECT_NEAR(got.z, wz, kWarpTolerance) << where;
      }
    }
  }
}

}  // namespace
}  // namespace vesk_random
