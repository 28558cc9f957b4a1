#pragma once
// Output devices held in memory, for tests: levels the test can change as a user would, and
// failures it can ask for, including a write that stops part-way.
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/volume_control.h"

namespace vesk_platform {

struct InProcessDevice {
  std::vector<float> volumes;  // one per settable element
  bool can_mute = true;
  bool muted = false;
};

class InProcessVolumeControl final : public VolumeControl {
 public:
  void add_device(const std::string& id, InProcessDevice device);
  void remove_device(const std::string& id);
  void set_default(std::optional<std::string> id);
  // The device as it is now (fatal for an unknown id).
  InProcessDevice device(const std::string& id) const;
  // A change made by the user, not by the ducker.
  void set_device_level(const std::string& id, const AudioLevel& level);
  // After `succeed_first` more calls of `operation`, the next `count` fail with the reason
  // "refused"; a failing SetVolume first sets its first `after_elements` elements.
  void fail_next(AudioOperation operation, std::size_t count = 1, std::size_t after_elements = 0,
                 std::size_t succeed_first = 0);
  // Calls of set_volumes and set_mute so far, failed ones included.
  std::size_t writes() const;

  std::expected<AudioTarget, SystemAudioError> default_output() override;
  std::expected<AudioLevel, SystemAudioError> read_level(const AudioTarget& target) override;
  std::expected<OutputControls, SystemAudioError> controls(const AudioTarget& target) override;
  std::expected<void, SystemAudioError> set_volumes(const AudioTarget& target, std::span<const float> volumes) override;
  std::expected<void, SystemAudioError> set_mute(const AudioTarget& target, bool muted) override;

 private:
  struct Failure {
    std::size_t count = 0;
    std::size_t after_elements = 0;
    std::size_t succeed_first = 0;
  };
  InProcessDevice* find_locked(const std::string& id);
  // Consumes one planned failure of `operation`; true when the call must fail.
  bool failing_locked(AudioOperation operation, std::size_t* after_elements = nullptr);

  mutable std::mutex mutex_;
  std::map<std::string, InProcessDevice> devices_;
  std::optional<std::string> default_;
  std::map<AudioOperation, Failure> failures_;
  std::size_t writes_ = 0;
};

}  // namespace vesk_platform
