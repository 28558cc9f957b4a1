#pragma once
// The body of the dictation-service thread: wait for an event or the next timed duty, dispatch,
// then run the periodic work. Split into "when must the loop wake next" and "one pass for what the
// wait returned", so that each can be driven without a thread.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/service/live_recording.h"
#include "app/service/microphone_owner.h"
#include "app/service/service_event.h"
#include "app/state/ui_state.h"
#include "core/engine/engine.h"

namespace murmel_app {

struct DictationService;

using Instant = std::chrono::steady_clock::time_point;

// The loop's reasons to wake, in the order that settles a tie.
enum class Duty : std::uint8_t {
  IdleRelease,
  KeyboardPoll,
  AudioPump,
  OverlayClear,
  OverlayHide,
  SoundStop,
  Learning,
  PermissionCheck,
  MicrophoneTest,
  TokenRefresh,
};

struct Wake {
  Duty duty = Duty::IdleRelease;
  Instant at;
  bool operator==(const Wake&) const = default;
};

inline constexpr std::chrono::milliseconds KEYBOARD_POLL_INTERVAL{25};
inline constexpr std::chrono::milliseconds AUDIO_PUMP_INTERVAL{10};
inline constexpr std::chrono::milliseconds LEVEL_INTERVAL{33};
inline constexpr std::chrono::milliseconds OVERLAY_HIDE_DELAY{183};
inline constexpr std::chrono::milliseconds MICROPHONE_TEST_LENGTH{1200};
inline constexpr std::size_t FEED_BLOCK = 320;

// The earliest duty due, none when nothing is timed.
std::optional<Wake> next_wake(const DictationService& service, Instant now);
// How long to wait for an event: none waits without a limit; a wake already past waits zero.
std::optional<std::chrono::nanoseconds> wait_limit(const std::optional<Wake>& wake, Instant now);

// What the wait for an event gave: the event, or why there is none (timed out, disconnected).
using Waited = std::expected<ServiceEvent, vesk::RecvError>;
enum class PassEnd : std::uint8_t { Continue, ShutDown };
// One pass: the event to the dispatcher, then the periodic work at the clock's instant. ShutDown
// for the quit event and for a disconnected inbox; the caller then runs `shut_down`.
PassEnd run_pass(DictationService& service, Waited waited);
// The end of the service: the keyboard session and the recording ended, other applications'
// audio restored, then the microphone stopped and closed, each step logged.
void shut_down(DictationService& service);

// Runs until the quit event or until every sender of the inbox is gone; consumes both.
void service_loop(std::unique_ptr<DictationService> service, ServiceInbox inbox);
// The same passes and shut-down for a caller that keeps the record and the receiver and drops
// them itself afterwards (the service thread, which closes the inbox last).
void serve_until_quit(DictationService& service, ServiceInbox& inbox);
// How the loop waits between passes: for an event for at most `limit` (none: without a limit).
// The inbox's wait in a run; a test's own to count the passes and to move a manual clock.
using EventWait = std::function<Waited(std::optional<std::chrono::nanoseconds> limit)>;
// The loop over `wait`: wait, pass, until a pass says ShutDown; then shut_down.
void serve_with_wait(DictationService& service, const EventWait& wait);

void start_microphone_test(DictationService& service);
void end_microphone_test(DictationService& service);

// The pieces of a pass, each on its own.

// Gives the engine every whole 320-sample block of `pending`, in order; the blocks are taken out
// of `pending` whether or not they were accepted. The first failure's text ends the feeding.
std::optional<std::string> feed_pending(murmel::Engine& engine, LiveRecording& recording);
// The input meter's value, 0..1, for a linear level: 60 dB of range above −96 dB, with everything
// at or below −96 dB shown as nothing.
float meter_value(float level);
// Reacts to what the drain saw, in order: silence marks the microphone, a loss ends the recording
// (and the rest, including a kept feed failure, is dropped); then the feed failure, if any.
void handle_recording_status(DictationService& service, const std::vector<PumpStatus>& statuses,
                             std::optional<std::string> feed_failure);
// The outcome of a microphone test from what it drained.
state::MicCheck microphone_test_result(std::span<const float> samples, const std::vector<PumpStatus>& statuses);

}  // namespace murmel_app
