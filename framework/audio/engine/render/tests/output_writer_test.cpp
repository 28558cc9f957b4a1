/*
 * Checks the writer that turns rendered float audio into the device's sample format. Conversions
 * are compared value by value; then writers built on a rig's render state must refuse unsupported
 * formats, give a 16-bit stream that matches a float one sample for sample, and abort on a buffer
 * of the wrong type. `create` takes the state by move, so each writer gets a rig of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/audio/engine/render/output_writer.h"
#include "framework/audio/engine/render/tests/render_rig.h"
#include "framework/testing/alloc/count_allocations.h"

namespace vesk_audio {
namespace {

using testing::RenderRig;

TEST(OutputWriterTest, ConversionsAtTheExtremes) {
  struct Case {
    float sample;
    std::int16_t i16;
    std::uint16_t u16;
    std::int32_t i32;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The signed range is lopsided: -1.0 reaches -32768 while 1.0 is held at 32767. Each u16 is its
  // i16 plus 32768, so 0.5 gives 16384 and 49152, and silence (NaN included) is 32768.
  const std::vector<Case> cases = {
      {1.0f, 32767, 65535, 2147483647},
      {-1.0f, -32768, 0, std::numeric_limits<std::int32_t>::min()},
      {0.0f, 0, 32768, 0},
      {0.5f, 16384, 49152, 1073741824},
      {-0.00002f, 0, 32768, -42949},  // truncated toward zero
      {2.0f, 32767, 65535, 2147483647},
      {-3.0f, -32768, 0, std::numeric_limits<std::int32_t>::min()},
      {nan, 0, 32768, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_i16(c.sample), c.i16) << c.sample;
    EXPECT_EQ(to_u16(c.sample), c.u16) << c.sample;
    EXPECT_EQ(to_i32(c.sample), c.i32) << c.sample;
  }
}

TEST(OutputWriterTest, OnlyFourFormatsAreServed) {
  for (SampleFormat format : {SampleFormat::U8, SampleFormat::I24, SampleFormat::F64, SampleFormat::DsdU16}) {
    RenderRig rig;
    auto writer = OutputWriter::create(std::move(rig.state), 2, format);
    ASSERT_FALSE(writer.has_value());
    EXPECT_EQ(to_string(writer.error()),
              fmt::format("audio backend: unsupported device sample format {}", sample_format_name(format)));
    EXPECT_EQ(std::get<AudioError::Backend>(writer.error().kind).context, "build");
  }
  RenderRig rig;
  EXPECT_EQ(to_string(OutputWriter::create(std::move(rig.state), 2, SampleFormat::U8).error()),
            "audio backend: unsupported device sample format U8");
}

TEST(OutputWriterTest, IntegerDevicesGetTheFloatOutputInPiecesWithoutAllocating) {
  // The same voice on a float device and on a 16-bit one: splitting the buffer into pieces of
  // the 2048-sample scratch leaves the output as it was.
  const auto tone = [] {
    SampleData data{{}, 48000, 1};
    for (int i = 0; i < 4000; ++i) data.samples.push_back(std::sin(static_cast<float>(i) * 0.05f) * 0.8f);
    return std::make_shared<const SampleData>(std::move(data));
  }();
  RenderRig float_rig;
  float_rig.play(tone);
  auto float_writer = OutputWriter::create(std::move(float_rig.state), 2, SampleFormat::F32);
  RenderRig int_rig;
  int_rig.play(tone);
  auto int_writer = OutputWriter::create(std::move(int_rig.state), 2, SampleFormat::I16);
  ASSERT_TRUE(float_writer.has_value());
  ASSERT_TRUE(int_writer.has_value());
  EXPECT_EQ(float_writer->scratch_samples(), 0u);
  EXPECT_EQ(int_writer->scratch_samples(), 2048u);

  std::vector<float> floats(3000);
  std::vector<std::int16_t> ints(3000);
  {
    // The buffers are sized before counting starts, so only the two writes are measured.
    vesk_testing::CountAllocations count;
    float_writer->write(std::span<float>(floats));
    int_writer->write(std::span<std::int16_t>(ints));
    EXPECT_EQ(count.counts(), vesk_testing::AllocationCounts{});
  }
  for (std::size_t i = 0; i < floats.size(); ++i) ASSERT_EQ(ints[i], to_i16(floats[i])) << i;
  // Sample 2500 lies past the first 2048, so a nonzero value shows that the second piece carries
  // sound; the comparison above would also pass on two silent buffers.
  EXPECT_NE(ints[2500], 0);
  // Splitting must not render extra quanta: 3000 samples are 1500 stereo frames, which take 12
  // quanta on either device.
  EXPECT_EQ(int_writer->state().now(), float_writer->state().now());
}

TEST(OutputWriterDeathTest, ABufferOfAnotherFormatIsMisuse) {
  RenderRig rig;
  auto writer = OutputWriter::create(std::move(rig.state), 2, SampleFormat::I32);
  ASSERT_TRUE(writer.has_value());
  std::vector<std::int16_t> wrong(4);
  // The element type of the span compiles for any stream, so the mismatch with I32 only shows when
  // `write` runs.
  EXPECT_DEATH(writer->write(std::span<std::int16_t>(wrong)),
               "vesk_audio::OutputWriter: buffer of another format than the stream's");
}

}  // namespace
}  // namespace vesk_audio
