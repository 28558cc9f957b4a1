// The entry point of every test executable that has no main of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/testing/main/hang_report.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  vesk_testing::install_hang_report();
  return RUN_ALL_TESTS();
}
