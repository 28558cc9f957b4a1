#include "framework/math/oklch.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "framework/testing/node_packages.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_math {
namespace {

bool same_bits(Srgba x, Srgba y) {
  return std::bit_cast<std::uint32_t>(x.r) == std::bit_cast<std::uint32_t>(y.r) &&
         std::bit_cast<std::uint32_t>(x.g) == std::bit_cast<std::uint32_t>(y.g) &&
         std::bit_cast<std::uint32_t>(x.b) == std::bit_cast<std::uint32_t>(y.b) &&
         std::bit_cast<std::uint32_t>(x.a) == std::bit_cast<std::uint32_t>(y.a);
}

TEST(Oklab, ConvertsBothWays) {
  const Oklab white = srgb_to_oklab(1, 1, 1);
  EXPECT_NEAR(white.l, 1.0f, 1e-4f);
  EXPECT_NEAR(white.a, 0.0f, 1e-4f);
  EXPECT_NEAR(white.b, 0.0f, 1e-4f);
  // The published OKLab of sRGB red.
  const Oklab red = srgb_to_oklab(1, 0, 0);
  EXPECT_NEAR(red.l, 0.62796f, 1e-4f);
  EXPECT_NEAR(red.a, 0.22486f, 1e-4f);
  EXPECT_NEAR(red.b, 0.12585f, 1e-4f);
  const Oklch red_lch = oklab_to_oklch(red);
  EXPECT_NEAR(red_lch.c, 0.25768f, 1e-4f);
  EXPECT_NEAR(red_lch.h, 29.234f, 1e-2f);

  const Srgba back = oklab_to_srgb(oklch_to_oklab(oklab_to_oklch(srgb_to_oklab(0.2f, 0.6f, 0.9f))), 0.5f);
  EXPECT_NEAR(back.r, 0.2f, 1e-4f);
  EXPECT_NEAR(back.g, 0.6f, 1e-4f);
  EXPECT_NEAR(back.b, 0.9f, 1e-4f);
  EXPECT_EQ(back.a, 0.5f);

  // Hue always lands in [0, 360); an achromatic colour has hue 0.
  EXPECT_GE(oklab_to_oklch({0.5f, 0.1f, -1e-7f}).h, 0.0f);
  EXPECT_LT(oklab_to_oklch({0.5f, 0.1f, -1e-7f}).h, 360.0f);
  EXPECT_EQ(oklab_to_oklch({0.5f, 0.00005f, 0.00005f}).h, 0.0f);
  EXPECT_NEAR(oklab_to_oklch({0.5f, 0.0f, -0.1f}).h, 270.0f, 1e-3f);
  // Chroma does not overflow for huge components.
  EXPECT_TRUE(std::isfinite(oklab_to_oklch({0.5f, 2e38f, 2e38f}).c));
}

TEST(MixColorsOklch, CornerCases) {
  const Srgba out_of_range{1.5f, -0.25f, std::numeric_limits<float>::quiet_NaN(), 2.0f};
  const Srgba blue{0, 0, 1, 1};
  // The ends come back bit for bit, even outside the gamut.
  for (float t : {0.0f, -0.5f, -std::numeric_limits<float>::infinity()}) {
    EXPECT_TRUE(same_bits(mix_colors_oklch(out_of_range, blue, t), out_of_range)) << t;
    EXPECT_TRUE(same_bits(mix_colors_oklch(blue, out_of_range, 1.0f - t), out_of_range)) << t;
  }

  // Nothing to see: transparent black, whatever the colours were.
  EXPECT_EQ(mix_colors_oklch({1, 0, 0, 0}, {0, 1, 0, 0}, 0.5f), (Srgba{0, 0, 0, 0}));
  EXPECT_EQ(mix_colors_oklch({1, 0, 0, 0.25f}, {0, 1, 0, -0.25f}, 0.5f), (Srgba{0, 0, 0, 0}));

  // Lightness at or past 1 is white, at or below 0 black, each with the mixed alpha.
  EXPECT_EQ(mix_colors_oklch({1.2f, 1.2f, 1.2f, 1.0f}, {1.1f, 1.1f, 1.1f, 0.5f}, 0.5f), (Srgba{1, 1, 1, 0.75f}));
  EXPECT_EQ(mix_colors_oklch({-0.2f, -0.2f, -0.2f, 1.0f}, {0, 0, 0, 0.5f}, 0.5f), (Srgba{0, 0, 0, 0.75f}));

  // A colour mixed with itself stays itself.
  const Srgba teal{0.1f, 0.5f, 0.45f, 1.0f};
  const Srgba self = mix_colors_oklch(teal, teal, 0.3f);
  EXPECT_NEAR(self.r, teal.r, 1e-4f);
  EXPECT_NEAR(self.g, teal.g, 1e-4f);
  EXPECT_NEAR(self.b, teal.b, 1e-4f);
  EXPECT_EQ(self.a, 1.0f);
}

// Values that are not finite, or whose mix overflows, end at once in a defined colour: the
// lightness rules where they apply, else transparent black. The calls run on a thread of their own
// so that one that never returns fails the test instead of hanging it.
TEST(MixColorsOklch, NotFiniteMixesEndAtOnce) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr Srgba kTransparent{0, 0, 0, 0};
  struct Case {
    Srgba from, to;
    float t;
    Srgba expected;
  };
  const std::vector<Case> cases = {
      // Finite inputs whose premultiplied mix has an infinite chroma.
      {{1, 3, 3, 3.4e38f}, {-1e10f, 0, 1, 3.4e38f}, 0.5f, kTransparent},
      {{kNaN, 0, 0, 1}, {0, 0, 1, 1}, 0.5f, kTransparent},
      {{0.2f, 0.4f, 0.6f, kNaN}, {0, 0, 1, 1}, 0.5f, kTransparent},
      {{0.2f, 0.4f, 0.6f, 1}, {0, 0, 1, 1}, kNaN, kTransparent},
      {{0.2f, 0.4f, 0.6f, -3e38f}, {0, 0, 1, 3e38f}, 0.75f, kTransparent},  // infinite alpha
      {{0.2f, kInf, 0.6f, 1}, {0, 0, 1, 1}, 0.5f, kTransparent},
      {{0.2f, -kInf, 0.6f, 1}, {0, 0, 1, 1}, 0.5f, kTransparent},
      {{3e38f, -3e38f, 0, 1}, {0, 0, 1, 1}, 0.5f, kTransparent},
  };
  struct Results {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Srgba> mixed;
  };
  auto results = std::make_shared<Results>();
  std::thread([results, cases] {
    for (const Case& c : cases) {
      const Srgba mixed = mix_colors_oklch(c.from, c.to, c.t);
      std::lock_guard lock(results->mutex);
      results->mixed.push_back(mixed);
      results->changed.notify_all();
    }
  }).detach();
  std::unique_lock lock(results->mutex);
  const bool all = results->changed.wait_for(lock, std::chrono::seconds(60),
                                             [&] { return results->mixed.size() == cases.size(); });
  ASSERT_TRUE(all) << "case " << results->mixed.size() << " did not return";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(same_bits(results->mixed[i], cases[i].expected))
        << "case " << i << ": " << results->mixed[i].r << " " << results->mixed[i].g << " " << results->mixed[i].b
        << " " << results->mixed[i].a;
  }
}

// colorjs.io: premultiplied OKLab interpolation and its CSS Color 4 gamut mapping. The inputs
// include colours outside sRGB so that the chroma search runs.
TEST(MixColorsOklch, AgreesWithColorjs) {
  VESK_REQUIRE_NODE_TOOLS(true, "colorjs.io");
  struct Case {
    Srgba from, to;
    float t;
  };
  const std::vector<Case> cases = {
      {{0, 0, 1, 1}, {1, 1, 0, 1}, 0.5f},
      {{1, 0, 0, 1}, {0, 1, 0, 1}, 0.5f},
      {{1, 0, 0, 1}, {0, 0, 1, 1}, 0.25f},
      {{1, 1, 1, 1}, {0, 0, 0, 1}, 0.5f},
      {{0.2f, 0.4f, 0.6f, 1}, {0.9f, 0.3f, 0.1f, 1}, 0.7f},
      {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, 0.3f},
      {{0, 1, 1, 0.2f}, {1, 0, 1, 0.9f}, 0.6f},
      {{0.5f, 0.5f, 0.5f, 1}, {0.1f, 0.8f, 0.2f, 1}, 0.1f},
      // Outside sRGB: gamut mapping by chroma reduction.
      {{1.3f, -0.2f, 0.1f, 1}, {1.2f, 0.9f, -0.3f, 1}, 0.5f},
      {{0, 1.4f, 0, 1}, {0, 1.2f, 0.1f, 1}, 0.5f},
      {{-0.3f, 0.2f, 1.4f, 1}, {0.2f, -0.3f, 1.3f, 1}, 0.5f},
      {{1.1f, 1.1f, -0.4f, 1}, {1.0f, 0.95f, -0.2f, 1}, 0.4f},
      {{0.95f, -0.1f, 0.95f, 1}, {1.0f, 0.0f, 1.0f, 1}, 0.5f},
  };

  vesk_testing::ScratchDir dir("murmel-oklch");
  const auto input = dir.path() / "cases.json";
  {
    std::ofstream out(input);
    out.precision(9);
    out << "[";
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      out << (i ? "," : "") << "[" << c.from.r << "," << c.from.g << "," << c.from.b << "," << c.from.a << ","
          << c.to.r << "," << c.to.g << "," << c.to.b << "," << c.to.a << "," << c.t << "]";
    }
    out << "]";
  }
  const auto output = vesk_testing::run_node("framework/math/tests/oklch_oracle.mjs", {input.string()});
  ASSERT_TRUE(output.has_value()) << output.error();

  std::istringstream lines(*output);
  for (const Case& c : cases) {
    double r, g, b, a;
    ASSERT_TRUE(lines >> r >> g >> b >> a) << "oracle printed too little:\n" << *output;
    const Srgba got = mix_colors_oklch(c.from, c.to, c.t);
    // Our f32 arithmetic and the OKLab matrices' published digits against colorjs's f64.
    constexpr double kTolerance = 1e-4;
    const auto where = ::testing::Message() << "from (" << c.from.r << ", " << c.from.g << ", " << c.from.b << ", "
                                            << c.from.a << ") to (" << c.to.r << ", " << c.to.g << ", " << c.to.b
                                            << ", " << c.to.a << ") at " << c.t;
    EXPECT_NEAR(got.r, r, kTolerance) << where;
    EXPECT_NEAR(got.g, g, kTolerance) << where;
    EXPECT_NEAR(got.b, b, kTolerance) << where;
    EXPECT_NEAR(got.a, a, 1e-6) << where;
  }
}

}  // namespace
}  // namespace vesk_math
