/*
 * Tracks a window's run of failed presents and turns it into stall and recovery reports. A run
 * starts at its first failure and lasts until a presented frame or a reset; `trouble_start` and
 * the skip counters describe the whole run, even when the kind of failure changes. `reported_kind`
 * remembers the last stall reported, which both stops repeats and decides whether a recovery is
 * worth reporting. Reports are returned as values, and writing them out as a JSON line is a
 * separate step.
 */
#include "framework/app/host_window/present_health.h"

#include <fmt/format.h>

#include <limits>

#include "framework/json/writer.h"
#include "framework/base/diagnostics.h"

namespace vesk_app {
namespace {

using std::chrono::steady_clock;

steady_clock::duration elapsed_since(std::optional<steady_clock::time_point> start, steady_clock::time_point now) {
  // A missing start, or one later than `now`, counts as no time passed, so callers never see a
  // negative duration.
  if (!start || *start > now) return steady_clock::duration::zero();
  return now - *start;
}

std::uint64_t whole_milliseconds(steady_clock::duration elapsed) {
  // A steady-clock duration in nanoseconds always fits in u64 milliseconds once it is not
  // negative; the cast keeps the saturation the report promises should the clock grow coarser.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  if (ms < 0) return 0;
  return static_cast<std::uint64_t>(ms);
}

void saturating_increment(std::uint64_t& counter) {
  if (counter != std::numeric_limits<std::uint64_t>::max()) ++counter;
}

void write_skipped(vesk_json::JsonWriter& json, const SkippedFrames& skipped) {
  // The order must match the values of `PresentFailure`, because the loop pairs each name with the
  // counter at the same index.
  static constexpr std::array<std::string_view, 5> keys{"occluded", "timeout", "outdated", "lost", "zero_size"};
  json.key("skipped");
  json.begin_object();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    json.key(keys[i]);
    json.u64(skipped[i]);
  }
  json.end_object();
}

}  // namespace

std::string_view present_failure_name(PresentFailure kind) {
  switch (kind) {
    case PresentFailure::Occluded:
      return "Occluded";
    case PresentFailure::Timeout:
      return "Timeout";
    case PresentFailure::Outdated:
      return "Outdated";
    case PresentFailure::Lost:
      return "Lost";
    case PresentFailure::ZeroSize:
      return "ZeroSize";
  }
  // Reached only by a value outside the enumerators, which a cast from a raw number can produce.
  return "ZeroSize";
}

std::optional<PresentStalled> check_present_stall(PresentHealth& health, steady_clock::time_point now) {
  // The second test also covers `no_failure_kind`, so the cast to `PresentFailure` below only sees
  // values from 0 to 4.
  if (!health.trouble_start || health.current_kind >= presented_kind) return std::nullopt;
  const auto elapsed = elapsed_since(health.trouble_start, now);
  // The cast to seconds truncates: 1.999 s counts as 1 and stays quiet, 2.0 s counts as 2 and goes
  // on.
  if (std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() <= 1) return std::nullopt;
  // Only the last reported kind is remembered. A long run that goes from Lost to Timeout and back
  // to Lost reports three times, each time measured from the start of the run.
  if (health.current_kind == health.reported_kind) return std::nullopt;
  health.reported_kind = health.current_kind;
  return PresentStalled{health.name, whole_milliseconds(elapsed), health.skipped,
                        static_cast<PresentFailure>(health.current_kind)};
}

std::optional<PresentHealthReport> record_present_outcome(PresentHealth& health, std::uint8_t kind,
                                                          steady_clock::time_point now) {
  if (kind < presented_kind) {
    // Kept from the first failure on. With failures at 0 s, 1.5 s and 2.1 s, the third one reports
    // a stall of 2100 ms with three skipped frames.
    if (!health.trouble_start) health.trouble_start = now;
    saturating_increment(health.skipped[kind]);
    health.current_kind = kind;
    auto stalled = check_present_stall(health, now);
    if (!stalled) return std::nullopt;
    return PresentHealthReport{std::move(*stalled)};
  }
  // The start, the counters and the reported flag are copied out first, because the reset wipes
  // them and the recovery report needs them.
  const auto start = health.trouble_start;
  const auto skipped = health.skipped;
  const bool stall_reported = health.reported_kind != no_failure_kind;
  reset_present_health(health);
  // A run that ended before a stall was reported is cleared silently, so a recovery always answers
  // an earlier stall.
  if (!stall_reported) return std::nullopt;
  return PresentHealthReport{PresentRecovered{health.name, whole_milliseconds(elapsed_since(start, now)), skipped}};
}

void reset_present_health(PresentHealth& health) {
  health.trouble_start.reset();
  health.skipped = {};
  health.current_kind = no_failure_kind;
  health.reported_kind = no_failure_kind;
}

std::string present_health_json(const PresentHealthReport& report) {
  vesk_json::JsonWriter json(vesk_json::Layout::compact);
  json.begin_object();
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        json.key(std::is_same_v<R, PresentStalled> ? "stalled" : "recovered");
        json.begin_object();
        json.key("window");
        json.string(r.name);
        if constexpr (std::is_same_v<R, PresentStalled>) {
          json.key("reason");
          json.string(present_failure_name(r.kind));
        }
        json.key("for_ms");
        json.u64(r.for_ms);
        write_skipped(json, r.skipped);
        json.end_object();
      },
      report);
  json.end_object();
  return json.take();
}

void report_present_health(const std::optional<PresentHealthReport>& report) {
  if (!report) return;
  const auto line = fmt::format("vesk: present health {}\n", present_health_json(*report));
  vesk::diagnostic(line);
}

}  // namespace vesk_app
