// The leaf route of the planner (vector tables, bounds that skip orders), for full blocks and for
// the shorter blocks it takes, must choose exactly what the plain route chooses.
#include "core/flac/fixed_planner.h"
#include "core/flac/tests/speech_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace murmel::flac_detail {
namespace {

TEST(FixedPlanner, FullBlocksAgreeWithThePlainRoute) {
  std::vector<std::vector<std::int16_t>> blocks;
  std::mt19937 rng(5);
  for (int amp : {1, 3, 40, 700, 9000, 32767}) {
    std::uniform_int_distribution<int> d(-amp - 1, amp);
    std::vector<std::int16_t> b(4096);
    for (auto& v : b) v = static_cast<std::int16_t>(d(rng));
    blocks.push_back(b);
  }
  // Loud and silent halves: the leaves want very different parameters.
  {
    std::vector<std::int16_t> b(4096, 0);
    std::uniform_int_distribution<int> d(-20000, 20000);
    for (std::size_t i = 0; i < 2048; ++i) b[i] = static_cast<std::int16_t>(d(rng));
    blocks.push_back(b);
  }
  // Alternating full scale: the largest residuals, where the cost tables saturate.
  {
    std::vector<std::int16_t> b(4096);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = i % 2 ? -32768 : 32767;
    blocks.push_back(b);
  }
  // Smooth signals where high orders win, and a ramp where order 2 is free.
  {
    std::vector<std::int16_t> tone(4096), ramp(4096);
    for (std::size_t i = 0; i < 4096; ++i) {
      tone[i] = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(static_cast<double>(i) * 0.01)));
      ramp[i] = static_cast<std::int16_t>(-16000 + 7 * static_cast<int>(i));
    }
    blocks.push_back(tone);
    blocks.push_back(ramp);
  }
  // Loud blocks with a few leaves of huge residuals (a transient, clipping): those leaves have a
  // mean residual beyond the largest Rice parameter, and the smooth rest still wants a high order.
  {
    std::vector<std::int16_t> burst(4096), clipped(4096), step(4096);
    std::uniform_int_distribution<int> d(-32768, 32767);
    for (std::size_t i = 0; i < 4096; ++i) {
      const double phase = static_cast<double>(i) * 0.01;
      burst[i] = static_cast<std::int16_t>(std::lround(30000.0 * std::sin(phase)));
      clipped[i] = static_cast<std::int16_t>(std::clamp(std::lround(90000.0 * std::sin(phase)), -32768L, 32767L));
      step[i] = i < 2000 ? -32768 : 32767;
    }
    for (std::size_t i = 1024; i < 1040; ++i) burst[i] = static_cast<std::int16_t>(d(rng));
    for (std::size_t i = 3000; i < 3016; ++i) clipped[i] = i % 2 ? -32768 : 32767;
    blocks.push_back(burst);
    blocks.push_back(clipped);
    blocks.push_back(step);
  }
  // Speech.
  {
    const std::vector<std::int16_t> speech = testing::read_fixture("meeting-en-us.s16le");
    for (std::size_t start = 0; start + 4096 <= speech.size(); start += 4096) {
      blocks.emplace_back(speech.begin() + static_cast<std::ptrdiff_t>(start),
                          speech.begin() + static_cast<std::ptrdiff_t>(start + 4096));
    }
  }
  ASSERT_GT(blocks.size(), 40u);

  FixedPlanner planner;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const FixedChoice fast = planner.choose(blocks[i]);
    const FixedChoice plain = planner.choose_reference(blocks[i]);
    EXPECT_EQ(fast.order, plain.order) << "block " << i;
    EXPECT_EQ(fast.plan.bits, plain.plan.bits) << "block " << i;
    EXPECT_EQ(fast.plan.partition_order, plain.plan.partition_order) << "block " << i;
    EXPECT_TRUE(fast.plan.params == plain.plan.params) << "block " << i;
  }
}

void expect_same_choice(FixedPlanner& planner, std::span<const std::int16_t> block, const std::string& what) {
  const FixedChoice fast = planner.choose(block);
  const FixedChoice plain = planner.choose_reference(block);
  EXPECT_EQ(fast.order, plain.order) << what;
  EXPECT_EQ(fast.plan.bits, plain.plan.bits) << what;
  EXPECT_EQ(fast.plan.partition_order, plain.plan.partition_order) << what;
  EXPECT_TRUE(fast.plan.params == plain.plan.params) << what;
}

// A recording's last block has any length: 4 to 256 leaves of any length take the leaf route,
// lengths whose orders differ in their highest partition order (or that leave fewer than four
// partitions) the plain one, and every one must choose the same.
TEST(FixedPlanner, ShorterBlocksAgreeWithThePlainRoute) {
  const std::vector<std::int16_t> speech = testing::read_fixture("meeting-en-us.s16le");
  ASSERT_GT(speech.size(), 40000u);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> loud(-32768, 32767);
  std::vector<std::int16_t> noise(4096), full_scale(4096), silence_then_loud(4096, 0);
  for (std::size_t i = 0; i < 4096; ++i) {
    noise[i] = static_cast<std::int16_t>(loud(rng));
    full_scale[i] = i % 2 ? -32768 : 32767;
    if (i >= 2048) silence_then_loud[i] = static_cast<std::int16_t>(loud(rng) / 2);
  }
  FixedPlanner planner;
  // 3712 = 128 x 29, 1536 = 256 x 6, 2048 = 256 x 8, 3000 = 8 x 375, 1024 = 256 x 4 (order 4 needs
  // longer leaves: plain route), 20 = 4 x 5, 12, 4095 (odd: one partition), 4092 = 4 x 1023.
  for (std::size_t len : {3712u, 1536u, 2048u, 3000u, 1024u, 20u, 12u, 5u, 4095u, 4092u, 2560u, 96u}) {
    for (std::size_t start = 0; start + len <= speech.size() && start < 40000; start += 7919) {
      expect_same_choice(planner, std::span(speech).subspan(start, len),
                         "speech at " + std::to_string(start) + ", length " + std::to_string(len));
    }
    expect_same_choice(planner, std::span(noise).first(len), "noise, length " + std::to_string(len));
    expect_same_choice(planner, std::span(full_scale).first(len), "full scale, length " + std::to_string(len));
    expect_same_choice(planner, std::span(silence_then_loud).last(len), "silence then loud, length " + std::to_string(len));
  }
}

}  // namespace
}  // namespace murmel::flac_detail
