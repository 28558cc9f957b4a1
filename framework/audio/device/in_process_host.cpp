/*
 * Plays scripted devices inside the process: a stream owns a thread that sleeps until a job is
 * posted, runs a callback for it and marks it done. Builds pass through begin_build, which records
 * the request and spends the cues; the device then keeps a weak reference to the new stream's
 * core. Buffers, pulls and errors travel through that reference and block the poster until its
 * ticket is reached. The device mutex guards cues and records, the core mutex the queue, and the
 * activity mutex the counts behind wait_until_released.
 */
#include "framework/audio/device/in_process_host.h"

#include "framework/base/thread.h"

#include <stdexcept>
#include <type_traits>
#include <thread>
#include <utility>

namespace vesk_audio {

namespace detail {

// The part of a stream its device can reach: the audio thread's job queue.
struct InProcessStreamCore {
  std::mutex mutex;
  // Wakes the audio thread and waiting posters alike, so it is signalled with notify_all; waking a
  // single waiter could pick the wrong one.
  std::condition_variable changed;
  std::deque<InProcessDevice::Job> jobs;
  // Number of the newest job, which its poster keeps as a ticket; done catches up as jobs finish.
  std::uint64_t posted = 0;
  std::uint64_t done = 0;
  bool playing = false;
  // Set by the stream's destructor and never cleared; from then on no job is accepted or started.
  bool closed = false;
};

}  // namespace detail

namespace {

// One stream of either direction: the audio thread runs the jobs a test posts.
template <class Base, class DataCallback>
class InProcessStream : public Base {
 public:
  // The thread starts in the body, when the members run() uses are initialised.
  InProcessStream(DataCallback data, StreamErrorCallback error, std::optional<FacilityError> play_failure,
                  std::shared_ptr<detail::InProcessActivity> activity)
      : activity_(std::move(activity)),
        core_(std::make_shared<detail::InProcessStreamCore>()),
        data_(std::move(data)),
        error_(std::move(error)),
        play_failure_(std::move(play_failure)) {
    audio_thread_ = std::thread([this] { run(); });
    std::lock_guard lock(activity_->mutex);
    ++activity_->streams;
  }
  // Lets a callback in progress finish and drops the jobs still queued. It must not run on the
  // stream's own audio thread, which cannot join itself.
  ~InProcessStream() override {
    {
      std::lock_guard lock(core_->mutex);
      core_->closed = true;
    }
    core_->changed.notify_all();
    audio_thread_.join();
    // The callbacks go before the device counts this stream as dropped.
    data_ = nullptr;
    error_ = nullptr;
    {
      std::lock_guard lock(activity_->mutex);
      --activity_->streams;
    }
    activity_->changed.notify_all();
  }

  std::expected<void, FacilityError> play() override {
    // The failure is copied and kept, so a repeated play() on this stream fails too, and post_to
    // goes on refusing jobs.
    if (play_failure_) return std::unexpected(*play_failure_);
    std::lock_guard lock(core_->mutex);
    core_->playing = true;
    return {};
  }

  std::shared_ptr<detail::InProcessStreamCore> core() const { return core_; }

 private:
  void run() {
    std::unique_lock lock(core_->mutex);
    while (true) {
      core_->changed.wait(lock, [&] { return core_->closed || !core_->jobs.empty(); });
      if (core_->closed) break;
      auto job = std::move(core_->jobs.front());
      core_->jobs.pop_front();
      // Callbacks run unlocked, so play() and streaming() are not held up by them. A callback that
      // posts to its own stream would wait for a ticket this thread cannot reach.
      lock.unlock();
      if (job.error) {
        error_(std::move(*job.error));
      } else {
        deliver(job);
      }
      lock.lock();
      ++core_->done;
      core_->changed.notify_all();
    }
    // Whoever waits for a job that will never run is let go.
    core_->jobs.clear();
    // With posted at 5 and done at 3, done jumps to 5 and the holders of tickets 4 and 5 wake up.
    core_->done = core_->posted;
    core_->changed.notify_all();
  }

  void deliver(InProcessDevice::Job& job) {
    if constexpr (std::is_same_v<DataCallback, InputDataCallback>) {
      data_(InputBuffer{job.bytes.data(), job.samples});
    } else {
      // fill points to the poster's own vector, which stays alive because the poster blocks until
      // this job is done.
      if (job.fill != nullptr) data_(OutputBuffer{job.fill->data(), job.samples});
    }
  }

  std::shared_ptr<detail::InProcessActivity> activity_;
  std::shared_ptr<detail::InProcessStreamCore> core_;
  DataCallback data_;
  StreamErrorCallback error_;
  std::optional<FacilityError> play_failure_;
  std::thread audio_thread_;
};

using InProcessInputStream = InProcessStream<InputStream, InputDataCallback>;
using InProcessOutputStream = InProcessStream<OutputStream, OutputDataCallback>;

}  // namespace

InProcessDevice::InProcessDevice(ScriptedDevice spec) : spec_(std::move(spec)) {}

std::expected<std::string, FacilityError> InProcessDevice::identifier() const { return spec_.identifier; }

std::expected<std::string, FacilityError> InProcessDevice::name() const {
  if (!spec_.name) return std::unexpected(FacilityError{FacilityErrorKind::Unclassified, "no name"});
  return *spec_.name;
}

bool InProcessDevice::supports_input() const { return spec_.input; }

std::expected<InputConfig, FacilityError> InProcessDevice::default_input_config() const {
  if (!spec_.input) {
    return std::unexpected(FacilityError{FacilityErrorKind::UnsupportedConfig, "the device has no input"});
  }
  return spec_.config;
}

namespace {
// A build counts as under way from its start until it has answered, whatever it answers.
struct BuildUnderWay {
  // Paired with the destructor, so early error returns and a throw that unwinds the stack lower
  // the count as well.
  explicit BuildUnderWay(std::shared_ptr<detail::InProcessActivity> a) : activity(std::move(a)) {
    std::lock_guard busy(activity->mutex);
    ++activity->building;
  }
  ~BuildUnderWay() {
    {
      std::lock_guard busy(activity->mutex);
      --activity->building;
    }
    activity->changed.notify_all();
  }
  std::shared_ptr<detail::InProcessActivity> activity;
};
}  // namespace

// Expects mutex_ to be held through lock. The attempt is recorded before a cue acts, so failed and
// crashed builds count too. A crash leaves a pending stall or failure in place for the next build.
std::expected<void, FacilityError> InProcessDevice::begin_build(std::unique_lock<std::mutex>& lock,
                                                                const StreamConfig& config) {
  ++builds_;
  last_config_ = config;
  last_build_thread_ = vesk::current_thread_name();
  if (std::exchange(crash_, false)) throw std::runtime_error("in-process device crashed while building");
  if (std::exchange(stall_, false)) {
    stalled_ = true;
    changed_.notify_all();
    // Waiting releases mutex_, so a test can go on calling the device; a failure set during the
    // stall still hits this build, because build_failure_ is read afterwards.
    changed_.wait(lock, [&] { return !stalled_; });
  }
  if (auto failure = std::exchange(build_failure_, std::nullopt)) return std::unexpected(std::move(*failure));
  // An absent buffer size passes; only an explicit 0 is refused.
  if (config.buffer_frames && *config.buffer_frames == 0) {
    return std::unexpected(FacilityError{FacilityErrorKind::InvalidInput, "buffer size must be greater than 0"});
  }
  return {};
}

std::expected<std::unique_ptr<InputStream>, FacilityError> InProcessDevice::build_input_stream(
    const StreamConfig& config, SampleFormat, InputDataCallback data, StreamErrorCallback error) {
  // Declared before the lock and so destroyed after the new stream is counted: building and
  // streams go from 1, 0 through 1, 1 to 0, 1, and wait_until_released finds no gap.
  BuildUnderWay under_way(activity_);
  std::unique_lock lock(mutex_);
  if (auto begun = begin_build(lock, config); !begun) return std::unexpected(begun.error());
  // The play failure is taken only here, so a refused build leaves it for the next stream of
  // either direction.
  auto stream = std::make_unique<InProcessInputStream>(std::move(data), std::move(error),
                                                       std::exchange(play_failure_, std::nullopt), activity_);
  // Being weak, this does not keep a dropped stream's core alive. A newer input stream replaces an
  // older one as the target of post().
  live_ = stream->core();
  return stream;
}

bool InProcessDevice::supports_output() const { return spec_.output; }

std::expected<OutputConfig, FacilityError> InProcessDevice::default_output_config() const {
  if (!spec_.output) {
    return std::unexpected(FacilityError{FacilityErrorKind::UnsupportedConfig, "the device has no output"});
  }
  return spec_.output_config;
}

std::expected<std::unique_ptr<OutputStream>, FacilityError> InProcessDevice::build_output_stream(
    const StreamConfig& config, SampleFormat format, OutputDataCallback data, StreamErrorCallback error) {
  BuildUnderWay under_way(activity_);
  std::unique_lock lock(mutex_);
  if (auto begun = begin_build(lock, config); !begun) return std::unexpected(begun.error());
  // These checks follow begin_build, so a refused configuration still counts as a build and uses
  // up its cues, while last_output_format_ keeps its value.
  if (config.channels == 0) {
    return std::unexpected(FacilityError{FacilityErrorKind::InvalidInput, "channel count must be at least 1"});
  }
  if (config.sample_rate == 0) {
    return std::unexpected(FacilityError{FacilityErrorKind::InvalidInput, "sample rate must be at least 1 Hz"});
  }
  auto stream = std::make_unique<InProcessOutputStream>(std::move(data), std::move(error),
                                                        std::exchange(play_failure_, std::nullopt), activity_);
  live_output_ = stream->core();
  last_output_format_ = format;
  return stream;
}

void InProcessDevice::fail_next_build(FacilityError error) {
  std::lock_guard lock(mutex_);
  build_failure_ = std::move(error);
}
void InProcessDevice::fail_next_play(FacilityError error) {
  std::lock_guard lock(mutex_);
  play_failure_ = std::move(error);
}
void InProcessDevice::stall_next_build() {
  std::lock_guard lock(mutex_);
  stall_ = true;
}
// Clears the pending cue as well as the wait, so a call before the build cancels the stall.
void InProcessDevice::release_stall() {
  {
    std::lock_guard lock(mutex_);
    stall_ = false;
    stalled_ = false;
  }
  changed_.notify_all();
}
void InProcessDevice::wait_until_stalled() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stalled_; });
}
void InProcessDevice::crash_next_build() {
  std::lock_guard lock(mutex_);
  crash_ = true;
}

StreamConfig InProcessDevice::last_config() const {
  std::lock_guard lock(mutex_);
  return last_config_;
}
std::string InProcessDevice::last_build_thread() const {
  std::lock_guard lock(mutex_);
  return last_build_thread_;
}
std::uint64_t InProcessDevice::builds() const {
  std::lock_guard lock(mutex_);
  return builds_;
}
namespace {
// A null core means that the stream is gone or was never built; closed covers the time its
// destructor is still running.
bool playing(const std::shared_ptr<detail::InProcessStreamCore>& core) {
  if (!core) return false;
  std::lock_guard lock(core->mutex);
  return core->playing && !core->closed;
}
}  // namespace

bool InProcessDevice::streaming() const {
  std::lock_guard lock(mutex_);
  return playing(live_.lock());
}
bool InProcessDevice::output_streaming() const {
  std::lock_guard lock(mutex_);
  return playing(live_output_.lock());
}
SampleFormat InProcessDevice::last_output_format() const {
  std::lock_guard lock(mutex_);
  return last_output_format_;
}

// Blocks for as long as a stream is held, so the caller must have let go of its own first.
void InProcessDevice::wait_until_released() {
  std::unique_lock lock(activity_->mutex);
  activity_->changed.wait(lock, [&] { return activity_->building == 0 && activity_->streams == 0; });
}

bool InProcessDevice::report_error(FacilityError error) { return post(Job{{}, 0, std::move(error), nullptr}); }
bool InProcessDevice::report_output_error(FacilityError error) {
  return post_output(Job{{}, 0, std::move(error), nullptr});
}

bool InProcessDevice::post(Job job) {
  std::shared_ptr<detail::InProcessStreamCore> core;
  {
    std::lock_guard lock(mutex_);
    core = live_.lock();
  }
  // Called without mutex_, so the device stays usable during the wait; the local shared_ptr keeps
  // the core alive even if the stream is dropped meanwhile.
  return post_to(core, std::move(job));
}

bool InProcessDevice::post_output(Job job) {
  std::shared_ptr<detail::InProcessStreamCore> core;
  {
    std::lock_guard lock(mutex_);
    core = live_output_.lock();
  }
  return post_to(core, std::move(job));
}

bool InProcessDevice::post_to(const std::shared_ptr<detail::InProcessStreamCore>& core, Job job) {
  if (!core) return false;
  std::unique_lock lock(core->mutex);
  // Checked under the lock that also queues the job, so nothing is added after the audio thread's
  // final clearing.
  if (!core->playing || core->closed) return false;
  core->jobs.push_back(std::move(job));
  const std::uint64_t ticket = ++core->posted;
  core->changed.notify_all();
  // With posted at 2 the new job gets ticket 3 and the wait ends once done is 3 or more; a single
  // thread serving the queue in order makes that comparison enough.
  core->changed.wait(lock, [&] { return core->done >= ticket; });
  return true;
}

// Null also when the default names an identifier that is not in the list; the first entry wins if
// several share it.
std::shared_ptr<AudioDevice> InProcessHost::default_input_device() const {
  std::lock_guard lock(mutex_);
  if (!default_) return nullptr;
  for (const auto& [id, device] : devices_) {
    if (id == *default_) return device;
  }
  return nullptr;
}

std::shared_ptr<AudioDevice> InProcessHost::default_output_device() const {
  std::lock_guard lock(mutex_);
  if (!default_output_) return nullptr;
  for (const auto& [id, device] : devices_) {
    if (id == *default_output_) return device;
  }
  return nullptr;
}

std::expected<std::vector<std::shared_ptr<AudioDevice>>, FacilityError> InProcessHost::devices() const {
  std::lock_guard lock(mutex_);
  // Copied rather than taken, so enumeration keeps failing until fail_enumeration is called with
  // none.
  if (enumeration_failure_) return std::unexpected(*enumeration_failure_);
  std::vector<std::shared_ptr<AudioDevice>> out;
  for (const auto& entry : devices_) out.push_back(entry.second);
  return out;
}

std::shared_ptr<InProcessDevice> InProcessHost::add_device(ScriptedDevice spec) {
  std::lock_guard lock(mutex_);
  // Copied before spec is moved into the device.
  auto id = spec.identifier;
  auto device = std::make_shared<InProcessDevice>(std::move(spec));
  devices_.emplace_back(std::move(id), device);
  return device;
}

// Devices held elsewhere live on, and a default naming this identifier is kept, so adding such a
// device again makes it the default again.
void InProcessHost::remove_device(const std::string& identifier) {
  std::lock_guard lock(mutex_);
  std::erase_if(devices_, [&](const auto& entry) { return entry.first == identifier; });
}

void InProcessHost::set_default(std::optional<std::string> identifier) {
  std::lock_guard lock(mutex_);
  default_ = std::move(identifier);
}

void InProcessHost::set_default_output(std::optional<std::string> identifier) {
  std::lock_guard lock(mutex_);
  default_output_ = std::move(identifier);
}

void InProcessHost::fail_enumeration(std::optional<FacilityError> error) {
  std::lock_guard lock(mutex_);
  enumeration_failure_ = std::move(error);
}

}  // namespace vesk_audio
