/*
 * Checks the converter through the Resampler interface: where an impulse comes out, how many
 * frames each chunk gives, and which calls and setups are refused. The impulse helper feeds
 * successive chunks to one instance, so its output shows the filter history carried between calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/audio/dsp/resample/resampler.h"

namespace vesk_audio {
namespace {

// Compares magnitudes, so a negative peak counts too; on a tie the first index wins.
std::size_t peak_index(const std::vector<float>& v) {
  return static_cast<std::size_t>(std::distance(
      v.begin(), std::max_element(v.begin(), v.end(), [](float a, float b) { return std::abs(a) < std::abs(b); })));
}

// Runs an impulse at input frame 0 through `chunks` chunks and returns the output.
std::vector<float> impulse_response(Resampler& r, int chunks) {
  std::vector<float> out;
  std::vector<float> buffer(r.max_output());
  std::vector<float> input(r.input_chunk(), 0.0f);
  input[0] = 1.0f;
  for (int i = 0; i < chunks; ++i) {
    auto step = r.process(input, buffer);
    EXPECT_TRUE(step.has_value());
    if (!step) break;
    EXPECT_EQ(step->read, r.input_chunk());
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(step->written));
    // Only the first chunk carries the impulse; the later ones are silence that pushes the
    // filter's tail out.
    input[0] = 0.0f;
  }
  return out;
}

// The 10 ms chunks are 480, 960 and 320 frames, and each gives 160 frames at 16000 Hz, so four
// make 640 at every rate.
TEST(SpeexResamplerTest, TheReportedDelayIsWhereAnImpulseComesOut) {
  for (const std::uint32_t rate : {48000u, 96000u, 32000u}) {
    auto r = make_speex_resampler(rate, 16000, capture_input_chunk(rate));
    ASSERT_TRUE(r.has_value()) << r.error();
    const auto out = impulse_response(**r, 4);
    EXPECT_EQ(out.size(), 4 * 160u) << "whole chunks give their exact share at an even ratio";
    EXPECT_EQ(peak_index(out), (*r)->output_delay()) << rate;
    // After a reset the history is gone and the same impulse comes out at the same place.
    (*r)->reset();
    EXPECT_EQ(impulse_response(**r, 4), out) << rate;
  }
}

TEST(SpeexResamplerTest, APartialChunkIsPaddedAndCountsOnlyItsOwnFrames) {
  auto r = make_speex_resampler(48000, 16000, 480);
  ASSERT_TRUE(r.has_value());
  std::vector<float> out((*r)->max_output());
  const std::vector<float> partial(100, 0.5f);
  auto step = (*r)->process(partial, out);
  ASSERT_TRUE(step.has_value());
  EXPECT_EQ(step->read, 100u);
  EXPECT_EQ(step->written, 160u);
  // 481 is one frame past the chunk, the smallest input that must be refused.
  EXPECT_FALSE((*r)->process(std::vector<float>(481, 0.0f), out).has_value()) << "more than one chunk";
  // Ten frames are fewer than max_output(), so the call must fail although the input is
  // acceptable.
  std::vector<float> small(10);
  EXPECT_FALSE((*r)->process(partial, small).has_value());
}

TEST(SpeexResamplerTest, SetupFailuresAreText) {
  EXPECT_FALSE(make_speex_resampler(0, 16000, 480).has_value());
  EXPECT_FALSE(make_speex_resampler(48000, 16000, 0).has_value());
}

}  // namespace
}  // namespace vesk_audio
