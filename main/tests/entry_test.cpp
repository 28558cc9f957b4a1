#include <gtest/gtest.h>

#include "main/entry.h"

TEST(Entry, StartLineNamesVersionAndBuildTarget) {
  EXPECT_EQ(murmel_main::start_line(), "startup: murmel 0.1.1 (linux x86_64)");
}
