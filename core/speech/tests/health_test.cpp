/*
 * Feeds speech results into a ServiceHealth record through record_service_result, then checks the
 * two effects: whether a slot is cooling down and which notice arrived on the event channel. The
 * fixture gives each test a new record and a hand-moved clock shared with it, so the exact end of
 * a cooldown is reached without waiting. Each test opens its own channel, and drain empties it
 * without blocking.
 */
#include "core/speech/health.h"

#include <gtest/gtest.h>

#include <vector>

namespace murmel {
namespace {

using namespace std::chrono_literals;
using Result = std::expected<std::string, SpeechError>;

Result reported(std::string code) { return std::unexpected(SpeechError{SpeechError::Reported{std::move(code), "m"}}); }

std::vector<EngineEvent> drain(EngineEventReceiver& rx) {
  std::vector<EngineEvent> out;
  while (auto e = rx.try_recv()) out.push_back(std::move(*e));
  return out;
}

EngineEvent cooling(std::string service, ServiceSlot slot) {
  return EngineEvent{EngineNotice{EngineNotice::ServiceCoolingDown{std::move(service), slot}}};
}

struct HealthTest : ::testing::Test {
  std::shared_ptr<vesk::ManualClock> clock = std::make_shared<vesk::ManualClock>();
  // Built from clock, so it has to stay declared after it: members are initialized in declaration
  // order.
  ServiceHealth health{clock};
};

TEST_F(HealthTest, TwoReportsTellOnceAndTheCooldownRunsFromTheSecond) {
  auto [events, rx] = engine_event_channel();
  record_service_result(health, ServiceSlot::Final, "openai-file", reported("model_not_available"), events);
  clock->advance(10s);
  record_service_result(health, ServiceSlot::Final, "openai-file", reported("model_not_available"), events);
  EXPECT_EQ(drain(rx), std::vector<EngineEvent>{cooling("openai-file", ServiceSlot::Final)});

  const auto second = clock->now();
  EXPECT_EQ(health.cooldown_until(ServiceSlot::Final), second + 1800s);
  // The end is exclusive: one nanosecond before 1800 s the slot still cools down, at exactly 1800
  // s it is free. Counted from the first report, that is 10 + 1800 = 1810 s.
  clock->advance(1800s - 1ns);
  EXPECT_TRUE(service_cooling_down(health, ServiceSlot::Final));
  EXPECT_FALSE(service_cooling_down(health, ServiceSlot::Fallback));
  clock->advance(1ns);
  EXPECT_FALSE(service_cooling_down(health, ServiceSlot::Final));

  // The notice is once per slot for the life of the health record; the cooldown is renewed.
  record_service_result(health, ServiceSlot::Final, "openai-file", reported("model_not_available"), events);
  EXPECT_TRUE(service_cooling_down(health, ServiceSlot::Final));
  EXPECT_TRUE(drain(rx).empty());
  record_service_result(health, ServiceSlot::Fallback, "orbent", reported("model_not_available"), events);
  EXPECT_EQ(drain(rx), std::vector<EngineEvent>{cooling("orbent", ServiceSlot::Fallback)});
}

TEST_F(HealthTest, OnlyModelNotAvailableStartsACooldown) {
  auto [events, rx] = engine_event_channel();
  // The code has to match exactly and come from a Reported error. Another letter case does not
  // count, nor does the same text inside an Http or Connect error.
  const Result others[] = {
      Result("text"),
      reported("rate_limited"),
      reported("Model_Not_Available"),
      std::unexpected(SpeechError{SpeechError::Http{503, "model_not_available"}}),
      std::unexpected(SpeechError{SpeechError::Connect{"model_not_available"}}),
  };
  for (const Result& r : others) record_service_result(health, ServiceSlot::Final, "s", r, events);
  EXPECT_FALSE(service_cooling_down(health, ServiceSlot::Final));
  EXPECT_FALSE(health.cooldown_until(ServiceSlot::Final));
  EXPECT_TRUE(drain(rx).empty());
}

TEST_F(HealthTest, AClosedEventChannelDropsTheNotice) {
  auto [events, rx] = engine_event_channel();
  { auto gone = std::move(rx); }
  // The receiver is already gone, so the notice has nowhere to go; the cooldown must be recorded
  // all the same.
  record_service_result(health, ServiceSlot::Final, "s", reported("model_not_available"), events);
  EXPECT_TRUE(service_cooling_down(health, ServiceSlot::Final));
}

}  // namespace
}  // namespace murmel
