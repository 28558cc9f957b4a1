/*
 * Simulates output devices whose volume and mute calls can be made to fail on plan. Level reads
 * and the two setters first look up the device, then consult failing_locked(), then read or change
 * the state, so a missing device uses up no planned failure. The setup methods change devices
 * directly, without counting as writes or meeting planned failures. One mutex guards all the
 * state, and the helpers ending in _locked rely on their caller holding it.
 */
#include "framework/platform/in_process_volume_control.h"

#include <algorithm>

#include "framework/base/fatal.h"

namespace vesk_platform {
namespace {

SystemAudioError gone(const AudioTarget& target) { return {SystemAudioError::TargetGone{target.id}}; }

}  // namespace

void InProcessVolumeControl::add_device(const std::string& id, InProcessDevice device) {
  std::lock_guard lock(mutex_);
  // Adding an id that already exists replaces the whole device.
  devices_[id] = std::move(device);
}

void InProcessVolumeControl::remove_device(const std::string& id) {
  std::lock_guard lock(mutex_);
  devices_.erase(id);
}

void InProcessVolumeControl::set_default(std::optional<std::string> id) {
  std::lock_guard lock(mutex_);
  // The id is not checked against devices_: default_output() returns it even when no such device
  // exists, and calls on that target then report TargetGone.
  default_ = std::move(id);
}

InProcessDevice InProcessVolumeControl::device(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(id);
  // An unknown id is fatal here because it is a mistake in the caller's setup; the calls that take
  // an AudioTarget report TargetGone instead.
  if (it == devices_.end()) vesk::fatal("vesk_platform::InProcessVolumeControl: no such device; add it first");
  return it->second;
}

void InProcessVolumeControl::set_device_level(const std::string& id, const AudioLevel& level) {
  std::lock_guard lock(mutex_);
  InProcessDevice* device = find_locked(id);
  if (device == nullptr) vesk::fatal("vesk_platform::InProcessVolumeControl: no such device; add it first");
  // Replaces the whole list, so the number of volume elements can change, which set_volumes() does
  // not allow.
  device->volumes = level.volumes;
  device->muted = device->can_mute && level.muted;
}

void InProcessVolumeControl::fail_next(AudioOperation operation, std::size_t count, std::size_t after_elements,
                                       std::size_t succeed_first) {
  std::lock_guard lock(mutex_);
  // Replaces a plan still pending for this operation; a count of 0 cancels it.
  failures_[operation] = Failure{count, after_elements, succeed_first};
}

std::size_t InProcessVolumeControl::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

InProcessDevice* InProcessVolumeControl::find_locked(const std::string& id) {
  auto it = devices_.find(id);
  return it == devices_.end() ? nullptr : &it->second;
}

// A call uses up one step of the plan, so ask once per simulated operation. With succeed_first 1
// and count 2 the answers are false, true, true, then false. `after_elements` is written only when
// the answer is true.
bool InProcessVolumeControl::failing_locked(AudioOperation operation, std::size_t* after_elements) {
  auto it = failures_.find(operation);
  if (it == failures_.end() || it->second.count == 0) return false;
  if (it->second.succeed_first > 0) {
    --it->second.succeed_first;
    return false;
  }
  --it->second.count;
  if (after_elements != nullptr) *after_elements = it->second.after_elements;
  return true;
}

std::expected<AudioTarget, SystemAudioError> InProcessVolumeControl::default_output() {
  std::lock_guard lock(mutex_);
  if (!default_) return std::unexpected(SystemAudioError{SystemAudioError::NoDefaultOutput{}});
  return AudioTarget{*default_, AudioTargetKind::OutputDevice, std::nullopt};
}

std::expected<AudioLevel, SystemAudioError> InProcessVolumeControl::read_level(const AudioTarget& target) {
  std::lock_guard lock(mutex_);
  const InProcessDevice* device = find_locked(target.id);
  if (device == nullptr) return std::unexpected(gone(target));
  if (failing_locked(AudioOperation::ReadVolume)) {
    return std::unexpected(operation_failed(target.id, AudioOperation::ReadVolume, "refused"));
  }
  // The mute plan is consulted only for a device that can mute, and only once the volume read has
  // passed; otherwise it stays unspent.
  if (device->can_mute && failing_locked(AudioOperation::ReadMute)) {
    return std::unexpected(operation_failed(target.id, AudioOperation::ReadMute, "refused"));
  }
  return AudioLevel{device->volumes, device->can_mute && device->muted};
}

std::expected<OutputControls, SystemAudioError> InProcessVolumeControl::controls(const AudioTarget& target) {
  std::lock_guard lock(mutex_);
  const InProcessDevice* device = find_locked(target.id);
  if (device == nullptr) return std::unexpected(gone(target));
  return OutputControls{device->volumes.size(), device->can_mute};
}

std::expected<void, SystemAudioError> InProcessVolumeControl::set_volumes(const AudioTarget& target,
                                                                          std::span<const float> volumes) {
  std::lock_guard lock(mutex_);
  // Counted before any check, so writes() includes refused writes and writes to missing devices.
  ++writes_;
  InProcessDevice* device = find_locked(target.id);
  if (device == nullptr) return std::unexpected(gone(target));
  // Surplus volumes are ignored, and elements without a new volume keep their old one.
  std::size_t count = std::min(volumes.size(), device->volumes.size());
  std::size_t after = 0;
  const bool fail = failing_locked(AudioOperation::SetVolume, &after);
  // A refused write may still change the leading elements: with two elements and after_elements 1,
  // the first gets its new volume, the second keeps its old one, and the call reports failure.
  if (fail) count = std::min(count, after);
  std::copy_n(volumes.begin(), count, device->volumes.begin());
  if (fail) return std::unexpected(operation_failed(target.id, AudioOperation::SetVolume, "refused"));
  return {};
}

std::expected<void, SystemAudioError> InProcessVolumeControl::set_mute(const AudioTarget& target, bool muted) {
  std::lock_guard lock(mutex_);
  ++writes_;
  InProcessDevice* device = find_locked(target.id);
  if (device == nullptr) return std::unexpected(gone(target));
  if (failing_locked(AudioOperation::SetMute)) {
    return std::unexpected(operation_failed(target.id, AudioOperation::SetMute, "refused"));
  }
  device->muted = muted;
  return {};
}

}  // namespace vesk_platform
