#pragma once
// The cooldown of speech services that report their model unavailable: such a service is avoided
// for 1,800 s after each such report, and the user hears of it once per slot for the life of the
// engine.
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/dictation/engine_event.h"
#include "core/dictation/speech_error.h"
#include "framework/base/clock.h"

namespace murmel {

inline constexpr std::chrono::seconds SERVICE_COOLDOWN{1800};
// The one reported code that starts a cooldown, compared exactly.
inline constexpr std::string_view MODEL_NOT_AVAILABLE = "model_not_available";

// True for a `Reported` error with that code.
inline bool model_not_available(const SpeechError& error) {
  const auto* reported = std::get_if<SpeechError::Reported>(&error.kind);
  return reported != nullptr && reported->code == MODEL_NOT_AVAILABLE;
}

// One per engine, shared between the engine, its segment tasks and the utterance start.
class ServiceHealth {
 public:
  explicit ServiceHealth(std::shared_ptr<const vesk::Clock> clock = vesk::system_clock());
  ServiceHealth(const ServiceHealth&) = delete;
  ServiceHealth& operator=(const ServiceHealth&) = delete;

  // True while the slot's cooldown instant lies ahead.
  bool cooling_down(ServiceSlot slot) const;

  // Only a `Reported` "model_not_available" result changes anything: the cooldown ends 1,800 s from
  // now, and the first such report of the slot sends the ServiceCoolingDown notice.
  void record_result(ServiceSlot slot, std::string_view service_name,
                     const std::expected<std::string, SpeechError>& result, EngineEventSender& events);

  // When the slot's cooldown ends (or ended); nothing before its first report.
  std::optional<std::chrono::steady_clock::time_point> cooldown_until(ServiceSlot slot) const;

 private:
  struct Slot {
    mutable std::mutex mutex;
    std::optional<std::chrono::steady_clock::time_point> until;
    bool reported = false;
  };
  Slot& slot(ServiceSlot which) { return which == ServiceSlot::Final ? final_ : fallback_; }
  const Slot& slot(ServiceSlot which) const { return which == ServiceSlot::Final ? final_ : fallback_; }

  std::shared_ptr<const vesk::Clock> clock_;
  Slot final_;
  Slot fallback_;
};

using SharedServiceHealth = std::shared_ptr<ServiceHealth>;

bool service_cooling_down(const ServiceHealth& health, ServiceSlot slot);
void record_service_result(ServiceHealth& health, ServiceSlot slot, std::string_view service_name,
                           const std::expected<std::string, SpeechError>& result, EngineEventSender& events);

}  // namespace murmel
