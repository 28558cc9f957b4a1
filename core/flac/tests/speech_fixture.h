#pragma once
// Raw 16-bit little-endian audio files as samples, and the speech fixtures of testdata/speech,
// for the FLAC tests.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/testing/source_dir.h"

namespace murmel::testing {

inline std::vector<std::int16_t> read_s16le(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> s(bytes.size() / 2);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                     static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
  return s;
}

inline std::vector<std::int16_t> read_fixture(const std::string& name) {
  return read_s16le(vesk_testing::source_dir() + "/testdata/speech/" + name);
}

}  // namespace murmel::testing
