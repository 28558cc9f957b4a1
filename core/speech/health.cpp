/*
 * Keeps one cooldown instant per service slot, set when a result carries the model-not-available
 * code and compared with the clock when asked. Each slot has its own mutex, so work on one slot
 * does not wait for the other.
 */
#include "core/speech/health.h"

#include "framework/base/saturating.h"

namespace murmel {

ServiceHealth::ServiceHealth(std::shared_ptr<const vesk::Clock> clock) : clock_(std::move(clock)) {}

bool ServiceHealth::cooling_down(ServiceSlot which) const {
  const auto now = clock_->now();
  const Slot& s = slot(which);
  std::lock_guard lock(s.mutex);
  return s.until && now < *s.until;
}

std::optional<std::chrono::steady_clock::time_point> ServiceHealth::cooldown_until(ServiceSlot which) const {
  const Slot& s = slot(which);
  std::lock_guard lock(s.mutex);
  return s.until;
}

void ServiceHealth::record_result(ServiceSlot which, std::string_view service_name,
                                  const std::expected<std::string, SpeechError>& result, EngineEventSender& events) {
  // A success does not end a running cooldown; only the passing of time does.
  if (result) return;
  const auto* reported = std::get_if<SpeechError::Reported>(&result.error().kind);
  if (!reported || reported->code != MODEL_NOT_AVAILABLE) return;
  bool already_reported;
  {
    Slot& s = slot(which);
    std::lock_guard lock(s.mutex);
    // A repeated report moves the end: reports at 0 s and 1,000 s give an end at 2,800 s.
    s.until = vesk::add_saturating(clock_->now(), SERVICE_COOLDOWN);
    already_reported = s.reported;
    s.reported = true;
  }
  // The flag was read and set under one lock, so of two concurrent first reports just one gets
  // past here. The notice goes out with the mutex already released.
  if (already_reported) return;
  events.send(EngineEvent{EngineNotice{EngineNotice::ServiceCoolingDown{std::string(service_name), which}}});
}

bool service_cooling_down(const ServiceHealth& health, ServiceSlot slot) { return health.cooling_down(slot); }

void record_service_result(ServiceHealth& health, ServiceSlot slot, std::string_view service_name,
                           const std::expected<std::string, SpeechError>& result, EngineEventSender& events) {
  health.record_result(slot, service_name, result, events);
}

}  // namespace murmel
