/*
 * Checks the limits of the capture config, the exact error texts and the numbering of the marker
 * kinds. The validation test runs a table of configs, each a good config with a few fields
 * changed, and compares the outcome with the expected text or with acceptance. The other tests
 * format errors and ids directly and ask each chunk type for its kind. Since the texts are
 * compared in full, any change of wording has to be made here as well.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "framework/audio/capture/chunk.h"
#include "framework/audio/capture/config.h"

namespace vesk_audio {
namespace {

// One row of the validation table. `name` appears in failure messages, which is the only way to
// tell which row failed.
struct ValidationCase {
  const char* name;
  CaptureConfig config;
  const char* error;  // nullptr: accepted
};

// Starts from the defaults with a rate of 16000 and lets `change` edit that copy, so a row states
// just what differs. The rate also fixes the longest block: one second is 16000 frames, hence
// 16000 passes and 16001 fails.
CaptureConfig with(auto change) {
  CaptureConfig c;
  c.sample_rate = 16000;
  change(c);
  return c;
}

TEST(CaptureConfigTest, ValidationReportsTheFirstFailureWithItsText) {
  // Most limits are tried from both sides. Without a rate, the block limit falls back to 192000
  // frames, a second at the highest rate. Half of an odd buffer is rounded down: with 2001 ms a
  // pre-roll of 1000 passes and 1001 fails. The row with three bad fields pins the order, as the
  // rate must be reported first.
  const std::vector<ValidationCase> cases = {
      {"rate below", with([](auto& c) { c.sample_rate = 7999; }),
       "capture config `sample_rate` must be between 8000 and 192000 Hz"},
      {"rate above", with([](auto& c) { c.sample_rate = 192001; }),
       "capture config `sample_rate` must be between 8000 and 192000 Hz"},
      {"rate first", with([](auto& c) { c.sample_rate = 1; c.block_frames = 0; c.buffer_ms = 0; }),
       "capture config `sample_rate` must be between 8000 and 192000 Hz"},
      {"no block", with([](auto& c) { c.block_frames = 0; }),
       "capture config `block_frames` must be between 1 and one second of samples"},
      {"block over a second", with([](auto& c) { c.block_frames = 16001; }),
       "capture config `block_frames` must be between 1 and one second of samples"},
      {"block of a second", with([](auto& c) { c.block_frames = 16000; }), nullptr},
      {"no rate, block 192001", with([](auto& c) { c.sample_rate.reset(); c.block_frames = 192001; }),
       "capture config `block_frames` must be between 1 and one second of samples"},
      {"no rate, block 192000", with([](auto& c) { c.sample_rate.reset(); c.block_frames = 192000; }), nullptr},
      {"buffer 19", with([](auto& c) { c.buffer_ms = 19; }), "capture config `buffer_ms` must be between 20 and 60000 ms"},
      {"buffer 60001", with([](auto& c) { c.buffer_ms = 60001; }),
       "capture config `buffer_ms` must be between 20 and 60000 ms"},
      {"pre-roll half", with([](auto& c) { c.buffer_ms = 2000; c.pre_roll_ms = 1000; }), nullptr},
      {"pre-roll over half", with([](auto& c) { c.buffer_ms = 2000; c.pre_roll_ms = 1001; }),
       "capture config `pre_roll_ms` must be at most half of buffer_ms"},
      {"pre-roll odd buffer", with([](auto& c) { c.buffer_ms = 2001; c.pre_roll_ms = 1000; }), nullptr},
      {"pre-roll odd buffer over", with([](auto& c) { c.buffer_ms = 2001; c.pre_roll_ms = 1001; }),
       "capture config `pre_roll_ms` must be at most half of buffer_ms"},
      {"device buffer 0", with([](auto& c) { c.device_buffer_frames = 0; }),
       "capture config `device_buffer_frames` must be positive or None"},
      {"device buffer 1", with([](auto& c) { c.device_buffer_frames = 1; }), nullptr},
  };
  for (const auto& c : cases) {
    const auto result = validate_capture_config(c.config);
    if (c.error == nullptr) {
      // The streamed message is evaluated only when the check fails, so `error()` is read only
      // when there is an error to read.
      EXPECT_TRUE(result.has_value()) << c.name << ": " << fmt::format("{}", result.error());
    } else {
      // Must be an ASSERT: reading `error()` below from a result that holds a value would be
      // undefined behaviour.
      ASSERT_FALSE(result.has_value()) << c.name;
      // The kind is checked apart from the text, because callers can branch on it without parsing
      // a message.
      EXPECT_TRUE(result.error().is<CaptureError::InvalidConfig>()) << c.name;
      EXPECT_EQ(fmt::format("{}", result.error()), c.error) << c.name;
    }
  }
}

TEST(CaptureConfigTest, DeviceNotFoundShowsTheIdInItsDebugForm) {
  const CaptureError plain{CaptureError::DeviceNotFound{{"CoreAudio:X"}}};
  EXPECT_EQ(to_string(plain),
            "input device CaptureDeviceId(\"CoreAudio:X\") is not connected; list devices and pick another");
  // A stored id with quotes, a backslash or a control character must not read as another id.
  EXPECT_EQ(debug_form({"a\"b\\c\nd\x01"}), "CaptureDeviceId(\"a\\\"b\\\\c\\nd\\u{1}\")");
  EXPECT_EQ(debug_form({"Mikrofon ä"}), "CaptureDeviceId(\"Mikrofon ä\")");
}

TEST(CaptureConfigTest, PayloadTextsAreShownAndTheBackendContextIsNot) {
  EXPECT_EQ(to_string(CaptureError::unsupported("input sample format I24")),
            "the input device does not support this stream: input sample format I24");
  // The second argument, "open", must not turn up in the text; it is context kept beside the
  // message.
  EXPECT_EQ(to_string(CaptureError::backend("capture thread exited during setup", "open")),
            "audio backend: capture thread exited during setup");
}

TEST(CaptureConfigTest, MarkersCarryTheirKindNumbersInOrder) {
  // The order of this list is the numbering itself, from 0 for Started to 9 for ResampleFailed. A
  // new marker belongs at the end, or the numbers after it shift.
  const std::vector<CaptureChunk> markers = {Started{},      PreRoll{},      Ended{},        Gap{},
                                             Xrun{},         Rerouted{},     StreamFailed{}, AccessDenied{},
                                             SilentStart{},  ResampleFailed{}};
  for (std::size_t i = 0; i < markers.size(); ++i) EXPECT_EQ(marker_kind(markers[i]), i);
  // A Block has no kind number, and the empty optional keeps it apart from Started, whose number
  // is 0.
  EXPECT_EQ(marker_kind(Block{}), std::nullopt);
}

}  // namespace
}  // namespace vesk_audio
