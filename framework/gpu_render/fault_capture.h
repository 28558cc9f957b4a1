#pragma once
// How the device's errors come back. Error scopes: a caller pushes one before GPU work and pops
// it after to learn whether that work failed. Fault capture: every error no scope caught, and the
// loss of the device, land in three records that the context shares with the device's callbacks
// and that the presenter takes after each prepare.
//
// Threads: the callbacks run on whatever thread the library chooses. `FaultSlot` and
// `DeviceLostSlot` are mutexes next to their values; the out-of-memory flag is an atomic set and
// swapped with sequentially consistent order. take_gpu_faults re-checks the loss under the slot's
// lock, so a loss that arrives between its two reads is not missed.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "framework/gpu/gpu.h"
#include "framework/render/error.h"

namespace vesk_render {

// The first uncaptured fault since the slot was last taken.
struct FaultSlot {
  std::mutex mutex;
  std::optional<GpuFault> fault;
};

// The device-lost message once the device is lost; kept for good.
struct DeviceLostSlot {
  std::mutex mutex;
  std::optional<std::string> message;
};

using OomFlag = std::atomic<bool>;

// The records one context shares with its device's callbacks.
struct FaultRecords {
  std::shared_ptr<FaultSlot> fault_slot = std::make_shared<FaultSlot>();
  std::shared_ptr<OomFlag> oom_flag = std::make_shared<OomFlag>(false);
  std::shared_ptr<DeviceLostSlot> device_lost = std::make_shared<DeviceLostSlot>();
};

// The uncaptured-error handler: an out-of-memory sets the flag first; once the flag is set, other
// faults are dropped; otherwise the first fault since the last take is kept.
void record_fault(FaultSlot& slot, OomFlag& oom_flag, const vesk_gpu::GpuError& error);

// The reasons the device-lost callback tells apart: Dawn's Destroyed, and every other reason.
enum class LossReason : std::uint8_t { unknown = 0, destroyed = 1 };
LossReason loss_reason_of(vesk_gpu::LostReason reason);
// Keeps the first loss as "Unknown: {message}" or "Destroyed: {message}".
void device_lost_callback(DeviceLostSlot& slot, LossReason reason, std::string_view message);

// A DeviceLost fault with a copy of the message, once the device is lost.
std::optional<GpuFault> device_lost_fault(DeviceLostSlot& device_lost);

// Reads and clears what was captured. A lost device is reported whatever `work_ok` says; when the
// caller's own work failed (`work_ok` false) anything else captured is dropped and the result is
// ok; otherwise an out-of-memory outranks the slot's fault.
std::expected<void, RenderError> take_gpu_faults(const FaultRecords& records, bool work_ok);

// The handler and callback a context installs on its device: both hold their own references to
// the records, which the device releases only after its lost callback has run.
class FaultRecorder final : public vesk_gpu::DeviceEvents {
 public:
  explicit FaultRecorder(FaultRecords records) : records_(std::move(records)) {}
  void uncaptured_error(const vesk_gpu::GpuError& error) override;
  void lost(const vesk_gpu::DeviceLoss& loss) override;

 private:
  FaultRecords records_;
};

// The result of popping an error scope: absent, or the error's class ("GPUOutOfMemoryError",
// "GPUValidationError", "GPUInternalError") and message.
struct ScopeError {
  std::string error_class;
  std::string message;
  bool operator==(const ScopeError&) const = default;
};
// The pop of one error scope as a poll-and-wake future. A pop the library could not complete (the
// device is gone) gives absent: the loss itself reaches the presenter through the lost record.
class ScopePopFuture {
 public:
  explicit ScopePopFuture(vesk_gpu::Request<std::expected<std::optional<vesk_gpu::GpuError>, std::string>> pop)
      : pop_(std::move(pop)) {}
  // The outcome once, else empty after keeping `waker`.
  std::optional<std::optional<ScopeError>> poll(const vesk::Waker& waker);

 private:
  vesk_gpu::Request<std::expected<std::optional<vesk_gpu::GpuError>, std::string>> pop_;
};
// Pops the device's innermost error scope.
ScopePopFuture pop_error_scope_boxed(const vesk_gpu::Device& device);

}  // namespace vesk_render
