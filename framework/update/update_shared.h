#pragma once
// The state that the application side and the update worker share, and the status record that
// every step of the client reports through.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "framework/base/clock.h"
#include "framework/update/feed.h"
#include "framework/update/update_config.h"
#include "framework/update/update_error.h"
#include "framework/update/update_state_files.h"

namespace vesk_update {

// The client's last status; the byte value is fixed.
enum class UpdatePhase : std::uint8_t {
  Initial = 0,
  UpToDate = 1,
  Available = 2,
  Downloading = 3,
  Ready = 4,
  Failed = 5,
};

struct PhaseChanged {
  UpdatePhase phase = UpdatePhase::Initial;
  bool operator==(const PhaseChanged&) const = default;
};
struct UpdateFound {
  UpdateInfo info;
  bool operator==(const UpdateFound&) const = default;
};
struct DownloadProgress {
  std::uint64_t received = 0;
  std::uint64_t total = 0;  // 0: the download did not say
  bool operator==(const DownloadProgress&) const = default;
};
struct ErrorText {
  std::string text;  // the shown text of a reported UpdateError
  bool operator==(const ErrorText&) const = default;
};
using UpdateEvent = std::variant<PhaseChanged, UpdateFound, DownloadProgress, ErrorText>;

// The status log keeps this many of the latest events. Nothing reads them yet, and an unbounded
// queue would grow for as long as the process runs.
inline constexpr std::size_t max_update_events = 256;

// The worker's commands: check the feed, or download and stage the offered release.
inline constexpr std::uint8_t check_command = 0;
inline constexpr std::uint8_t download_command = 1;

// Everything the worker and the application change; guarded by UpdateShared::state_mutex.
struct UpdateState {
  Saved saved;                      // the persistent part (state.json)
  std::deque<UpdateEvent> events;   // the status log, oldest first, at most max_update_events
  std::deque<std::uint8_t> commands;
  std::optional<std::pair<Feed, Artifact>> offer;  // the newest release found that needs one
  bool relaunch_after_install = false;
  bool on_trial = false;  // this process is a trial start of a fresh installation
  bool stop = false;      // the application quits; the worker ends
  UpdatePhase phase = UpdatePhase::Initial;
};

// The one record shared between the client handle, the hooks and the worker thread. The state,
// the last-input instant and the notifier each have a lock of their own, and no code holds two
// of them at once.
class UpdateShared {
 public:
  // The phase starts as Ready when `saved` holds a staged release, else Initial; no event is
  // queued for it. The last input counts from now.
  UpdateShared(UpdateConfig config, Saved saved, std::shared_ptr<const vesk::Clock> clock);
  UpdateShared(const UpdateShared&) = delete;
  UpdateShared& operator=(const UpdateShared&) = delete;

  const UpdateConfig config;
  // The source of every "now" of the client.
  const std::shared_ptr<const vesk::Clock> clock;

  std::mutex state_mutex;
  UpdateState state;              // guarded by state_mutex
  std::condition_variable wake;   // used with state_mutex; wakes the worker early

  // The application's log, set at the client's start before the worker runs; may be empty.
  std::function<void(std::string_view line)> log;

  std::atomic<std::uint64_t> activity_holds{0};   // non-zero blocks every install request
  std::atomic<std::uint64_t> visible_windows{0};  // non-zero blocks an install on idle

  std::chrono::steady_clock::time_point last_input() const;
  void set_last_input(std::chrono::steady_clock::time_point when);

  // Tells the application to install the staged update; empty until the launch hook stores one.
  std::shared_ptr<std::function<void()>> notifier() const;
  void set_notifier(std::shared_ptr<std::function<void()>> notifier);

 private:
  mutable std::mutex last_input_mutex_;
  std::chrono::steady_clock::time_point last_input_;
  mutable std::mutex notifier_mutex_;
  std::shared_ptr<std::function<void()>> notifier_;
};

// Appends `event` to the status log, dropping the oldest beyond max_update_events. The caller
// holds the state lock.
void append_update_event(UpdateState& state, UpdateEvent event);

// Stores `phase` and logs PhaseChanged, under the state lock.
void set_update_phase(UpdateShared& shared, UpdatePhase phase);

// Sets the phase to Failed, then logs the error's shown text as ErrorText.
void report_update_error(UpdateShared& shared, const UpdateError& error);

// Logs one event under the state lock.
void push_update_event(UpdateShared& shared, UpdateEvent event);

}  // namespace vesk_update
