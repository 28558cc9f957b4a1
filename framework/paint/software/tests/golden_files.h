#pragma once
// The golden files the canvas tests pin their output to: read from tests/goldens, compared byte
// for byte, and rewritten from the current code when MURMEL_UPDATE_GOLDENS=1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/testing/source_dir.h"

namespace vesk_paint::software::testing {

inline void expect_golden(const std::string& name, const std::string& actual) {
  const std::string path = vesk_testing::source_dir() + "/framework/paint/software/tests/goldens/" + name;
  if (const char* update = std::getenv("MURMEL_UPDATE_GOLDENS"); update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(expected.size(), actual.size()) << name;
  std::size_t differing = 0, first = actual.size();
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    ++differing;
    first = std::min(first, i);
  }
  EXPECT_EQ(differing, 0u) << name << ": first differing byte at " << first;
}

}  // namespace vesk_paint::software::testing
