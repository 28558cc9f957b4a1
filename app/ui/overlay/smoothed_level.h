#pragma once
// The overlay meter's level: the microphone level eased toward each new reading, quickly on the
// way up and slowly on the way down, so the bars follow speech without flickering.
#include <chrono>
#include <functional>
#include <string>

namespace murmel_app::ui::overlay {

using Instant = std::chrono::steady_clock::time_point;
// Where the overlay reads the time; tests pass their own.
using OverlayClock = std::function<Instant()>;

inline constexpr double RISING_TIME_CONSTANT_MS = 60.0;
inline constexpr double FALLING_TIME_CONSTANT_MS = 200.0;
inline constexpr double LONGEST_STEP_MS = 100.0;

// The last smoothed level and when it was computed.
struct MeterState {
  float level = 0.0f;
  Instant at{};
};

// Moves the meter toward `target` by the time since its last step (held to 0..100 ms; no movement
// when the clock went backwards), stores the result with `now` and returns it. A reading that is
// not a finite number counts as silence, so one bad reading cannot stop the meter for good.
float step_level(MeterState& meter, float target, Instant now);

// The meter's rebuild key: the level in 24ths, rounded, in decimal (below 0 and NaN count as 0),
// so the bars are rebuilt in at most 25 steps from silence to full level.
std::string meter_key(float level);

}  // namespace murmel_app::ui::overlay
