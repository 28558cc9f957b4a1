#pragma once
// Generated test audio at 16 kHz: "speech" that keeps the noise floor down, and silences.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/testing/source_dir.h"

namespace murmel::test {

// A constant tone turns "silent" after some seconds because the noise floor follows it up, so
// generated speech is a tone cut into 180 ms syllables by 20 ms gaps of digital silence: the gaps
// pull the floor back down the way pauses between syllables do in real speech. Durations are
// whole frames (multiples of 20 ms) so the signal stays aligned to the 320-sample frames; a
// gap is the sixth frame of every ten counted from the start of the stretch, so a stretch
// begins and ends with tone, and a gap is far shorter than any pause the segmenter cuts at.
class Signal {
 public:
  Signal& speech(std::uint64_t ms) {
    for (std::uint64_t i = 0; i < ms * 16; ++i) {
      const double t = static_cast<double>(samples.size()) / 16000.0;
      const bool gap = (i / 320) % 10 == 5;
      samples.push_back(gap ? 0 : static_cast<std::int16_t>(3000.0 * std::sin(2.0 * M_PI * 500.0 * t)));
    }
    return *this;
  }
  Signal& silence(std::uint64_t ms) {
    samples.insert(samples.end(), ms * 16, 0);
    return *this;
  }
  // Background noise with an RMS level of about 21, the segmenter's initial floor.
  Signal& noise(std::uint64_t ms) {
    for (std::uint64_t i = 0; i < ms * 16; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      samples.push_back(static_cast<std::int16_t>(static_cast<int>((state >> 33) % 75) - 37));
    }
    return *this;
  }
  // Constant samples of one value: the frame RMS is exactly |value|.
  Signal& level(std::int16_t value, std::uint64_t samples_count) {
    samples.insert(samples.end(), samples_count, value);
    return *this;
  }

  std::vector<std::int16_t> samples;

 private:
  std::uint64_t state = 1;
};

inline std::vector<std::int16_t> read_fixture(const std::string& name) {
  std::ifstream in(vesk_testing::source_dir() + "/testdata/speech/" + name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> out(bytes.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto lo = static_cast<unsigned char>(bytes[2 * i]);
    const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
    out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  return out;
}

}  // namespace murmel::test
