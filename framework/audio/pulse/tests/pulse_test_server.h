#pragma once
// Starts the private sound server for a test: a test that cannot have it skips, or fails where
// real components are required.
#include <gtest/gtest.h>

#include "framework/testing/pulse_server.h"

#define START_PULSE_SERVER(server)                                                     \
  auto server##_started = ::vesk_testing::PulseServer::start();                         \
  if (!server##_started) {                                                              \
    if (vesk_testing::real_components_required()) FAIL() << server##_started.error(); \
    GTEST_SKIP() << server##_started.error();                                           \
  }                                                                                     \
  [[maybe_unused]] ::vesk_testing::PulseServer& server = **server##_started
