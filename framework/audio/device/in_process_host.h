#pragma once
// A sound system that lives in the process: scripted devices of any rate, channel count and
// sample format, whose streams deliver buffers on an audio thread of their own when a test says
// so; an output stream's data callback runs only when a test pulls a buffer, so a test that never
// pulls is a stalled audio thread. It is also the caller-supplied host of the capture backend (ids "Custom:<id>"). On cue a
// device fails a build or a start with any error kind, stalls a build until released, crashes
// the capture thread, or reports a stream fault.
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/audio/device/facility.h"

namespace vesk_audio {

struct ScriptedDevice {
  std::string identifier;           // empty: the device has no identifier
  std::optional<std::string> name;  // none: reading the name fails
  bool input = true;
  std::expected<InputConfig, FacilityError> config = InputConfig{48000, 1, SampleFormat::F32, std::nullopt};
  bool output = false;
  std::expected<OutputConfig, FacilityError> output_config =
      OutputConfig{48000, 2, SampleFormat::F32, std::nullopt};
};

namespace detail {
struct InProcessStreamCore;
// Open streams and builds under way, so a test can wait until a device is let go.
struct InProcessActivity {
  std::mutex mutex;
  std::condition_variable changed;
  int streams = 0;
  int building = 0;
};
}

class InProcessDevice : public AudioDevice {
 public:
  explicit InProcessDevice(ScriptedDevice spec);

  std::expected<std::string, FacilityError> identifier() const override;
  std::expected<std::string, FacilityError> name() const override;
  bool supports_input() const override;
  std::expected<InputConfig, FacilityError> default_input_config() const override;
  std::expected<std::unique_ptr<InputStream>, FacilityError> build_input_stream(const StreamConfig& config,
                                                                               SampleFormat format,
                                                                               InputDataCallback data,
                                                                               StreamErrorCallback error) override;
  bool supports_output() const override;
  std::expected<OutputConfig, FacilityError> default_output_config() const override;
  std::expected<std::unique_ptr<OutputStream>, FacilityError> build_output_stream(const StreamConfig& config,
                                                                                 SampleFormat format,
                                                                                 OutputDataCallback data,
                                                                                 StreamErrorCallback error) override;

  // Cues, each for the next build or start only (input or output).
  void fail_next_build(FacilityError error);
  void fail_next_play(FacilityError error);
  void stall_next_build();          // the build waits until release_stall()
  void release_stall();
  void wait_until_stalled();        // returns once a build is waiting in the stall
  void crash_next_build();          // the build throws, ending the capture thread without an answer

  // What the last build asked for, and how many builds were attempted.
  StreamConfig last_config() const;
  std::uint64_t builds() const;
  // The logical name of the thread that ran the last build.
  std::string last_build_thread() const;
  bool streaming() const;
  // Returns once no build is under way and every stream of this device has been dropped.
  void wait_until_released();

  // Hands one buffer to the playing stream's callback on its audio thread and returns once the
  // callback has run. False when no stream is playing.
  template <class Sample>
  bool deliver(const std::vector<Sample>& samples) {
    std::vector<std::byte> bytes(samples.size() * sizeof(Sample));
    if (!bytes.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
    return post(Job{std::move(bytes), samples.size(), std::nullopt});
  }
  // Calls the playing stream's error callback on its audio thread and waits for it.
  bool report_error(FacilityError error);

  // Has the playing output stream fill one buffer of `samples` samples on its audio thread and
  // returns it; none when no output stream is playing. Sample must be the built format's type.
  template <class Sample>
  std::optional<std::vector<Sample>> pull(std::size_t samples) {
    std::vector<std::byte> bytes(samples * sizeof(Sample));
    if (!post_output(Job{{}, samples, std::nullopt, &bytes})) return std::nullopt;
    std::vector<Sample> out(samples);
    if (!bytes.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
  }
  bool report_output_error(FacilityError error);
  bool output_streaming() const;
  // The format the last output stream was built with.
  SampleFormat last_output_format() const;

  struct Job {
    std::vector<std::byte> bytes;
    std::size_t samples = 0;
    std::optional<FacilityError> error;
    std::vector<std::byte>* fill = nullptr;  // an output pull: the buffer to fill, owned by the poster
  };

 private:
  // Shared by both directions: the cues, the counts and the thread name.
  std::expected<void, FacilityError> begin_build(std::unique_lock<std::mutex>& lock, const StreamConfig& config);
  static bool post_to(const std::shared_ptr<detail::InProcessStreamCore>& core, Job job);
  bool post(Job job);
  bool post_output(Job job);

  const ScriptedDevice spec_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<FacilityError> build_failure_;
  std::optional<FacilityError> play_failure_;
  bool stall_ = false;
  bool stalled_ = false;
  bool crash_ = false;
  std::uint64_t builds_ = 0;
  StreamConfig last_config_;
  std::string last_build_thread_;
  std::weak_ptr<detail::InProcessStreamCore> live_;
  std::weak_ptr<detail::InProcessStreamCore> live_output_;
  SampleFormat last_output_format_ = SampleFormat::F32;
  std::shared_ptr<detail::InProcessActivity> activity_ = std::make_shared<detail::InProcessActivity>();
};

class InProcessHost : public AudioHost {
 public:
  std::string_view host_name() const override { return "Custom"; }
  std::shared_ptr<AudioDevice> default_input_device() const override;
  std::shared_ptr<AudioDevice> default_output_device() const override;
  std::expected<std::vector<std::shared_ptr<AudioDevice>>, FacilityError> devices() const override;

  std::shared_ptr<InProcessDevice> add_device(ScriptedDevice spec);
  void remove_device(const std::string& identifier);
  void set_default(std::optional<std::string> identifier);
  void set_default_output(std::optional<std::string> identifier);
  void fail_enumeration(std::optional<FacilityError> error);

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::shared_ptr<InProcessDevice>>> devices_;
  std::optional<std::string> default_;
  std::optional<std::string> default_output_;
  std::optional<FacilityError> enumeration_failure_;
};

}  // namespace vesk_audio
