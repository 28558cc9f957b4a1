/*
 * Pins the exact wording of the engine's errors and the bit layout of voice ids, so a change to
 * either fails here.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "framework/audio/engine/audio_error.h"

namespace vesk_audio {
namespace {

TEST(AudioErrorTest, EveryVariantShowsItsText) {
  using E = AudioError;
  // The numbers are printed raw: slot 0 with generation 1 is 1 << 32 = 4294967296. The second
  // argument of the backend error, "open", does not appear in its text.
  const std::vector<std::pair<AudioError, std::string>> cases = {
      {E{E::VoiceNotPlaying{VoiceId::from(0, 1)}}, "voice VoiceId(4294967296) is not playing"},
      {E{E::UnknownBus{BusId{9}}}, "bus BusId(9) does not exist on this backend"},
      {E{E::NoSample{16777216}}, "no sample registered for asset slot 16777216; call register_sample first"},
      {E::invalid_argument("max_voices must be between 1 and 4096"),
       "invalid audio argument: max_voices must be between 1 and 4096"},
      {E{E::BusCycle{BusId{0}}},
       "bus routing would create a cycle through bus BusId(0); route it to a bus processed later"},
      {E::at_capacity("no voice slot available"), "audio engine is at capacity: no voice slot available"},
      {E::backend("no default output device", "open"), "audio backend: no default output device"},
      {E{E::Unavailable{}}, "audio is unavailable on this host"},
      {E{E::Decode{"truncated header"}}, "audio decode: truncated header"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(to_string(error), text);
    // The formatter and to_string have to agree, since callers may use either.
    EXPECT_EQ(fmt::format("{}", error), text);
  }
}

TEST(AudioErrorTest, VoiceIdsCarryTheGenerationInTheHighHalf) {
  const VoiceId id = VoiceId::from(7, 3);
  // Slot 7 with generation 3 gives 3 * 4294967296 + 7 = 12884901895.
  EXPECT_EQ(id.value, (std::uint64_t{3} << 32) | 7);
  EXPECT_EQ(id.slot(), 7u);
  EXPECT_EQ(id.generation(), 3u);
  // With both halves at their maximum every bit is set, so neither half cuts into the other.
  EXPECT_EQ(VoiceId::from(0xffffffffu, 0xffffffffu).value, ~std::uint64_t{0});
}

}  // namespace
}  // namespace vesk_audio
