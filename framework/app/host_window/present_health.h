#pragma once
// How long a window has been failing to present, and the two reports that long runs of failures
// turn into: a stall while the window keeps failing and a recovery once it presents again.
// Main thread only; the window record owns one per window.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace vesk_app {

// The present outcomes that drew nothing; every value from presented_kind on drew a frame.
enum class PresentFailure : std::uint8_t { Occluded = 0, Timeout = 1, Outdated = 2, Lost = 3, ZeroSize = 4 };
inline constexpr std::uint8_t presented_kind = 5;
inline constexpr std::uint8_t no_failure_kind = 255;

// One saturating counter per failure kind, indexed by the kind.
using SkippedFrames = std::array<std::uint64_t, 5>;

struct PresentHealth {
  std::string name;
  std::optional<std::chrono::steady_clock::time_point> trouble_start;
  SkippedFrames skipped{};
  std::uint8_t current_kind = no_failure_kind;
  std::uint8_t reported_kind = no_failure_kind;
};

struct PresentStalled {
  std::string name;
  std::uint64_t for_ms = 0;
  SkippedFrames skipped{};
  PresentFailure kind = PresentFailure::Occluded;
  bool operator==(const PresentStalled&) const = default;
};

struct PresentRecovered {
  std::string name;
  std::uint64_t for_ms = 0;
  SkippedFrames skipped{};
  bool operator==(const PresentRecovered&) const = default;
};

using PresentHealthReport = std::variant<PresentStalled, PresentRecovered>;

// Counts a failed present (kind below 5) and reports a stall once it has lasted two whole
// seconds under a kind not reported yet; a presented frame (5 and above) clears the tracker and
// reports a recovery when a stall had been reported.
std::optional<PresentHealthReport> record_present_outcome(PresentHealth& health, std::uint8_t kind,
                                                          std::chrono::steady_clock::time_point now);

// The stall check alone, which the loop also runs for every visible window between frames.
std::optional<PresentStalled> check_present_stall(PresentHealth& health, std::chrono::steady_clock::time_point now);

// Back to the empty state, keeping the name; no report (the window was hidden or lost its
// presenter, so the failures say nothing about its health).
void reset_present_health(PresentHealth& health);

std::string_view present_failure_name(PresentFailure kind);

// The report as one compact JSON object ({"stalled":{...}} or {"recovered":{...}}).
std::string present_health_json(const PresentHealthReport& report);

// Writes "vesk: present health " and the JSON line to standard error; nothing for no report.
void report_present_health(const std::optional<PresentHealthReport>& report);

}  // namespace vesk_app
