/*
 * Collects device errors reported through callbacks and hands them to the caller as a single
 * result. Callbacks fill the shared fault slot, out-of-memory flag and lost message;
 * take_gpu_faults later drains the first two and copies the third, ranking loss over out-of-memory
 * over other faults. Error scopes are separate: their outcome is polled by whoever popped the
 * scope.
 */
#include "framework/gpu_render/fault_capture.h"

#include <fmt/format.h>

namespace vesk_render {

namespace {

GpuFault fault_of(const vesk_gpu::GpuError& error) {
  if (error.error_class == "GPUOutOfMemoryError") return OutOfMemory{};
  if (error.error_class == "GPUValidationError") return Validation{error.message};
  return Internal{error.message, "record_fault"};
}

}  // namespace

void record_fault(FaultSlot& slot, OomFlag& oom_flag, const vesk_gpu::GpuError& error) {
  GpuFault fault = fault_of(error);
  if (std::holds_alternative<OutOfMemory>(fault)) {
    // The out-of-memory fault still goes on to the slot, provided that is empty.
    oom_flag.store(true);
  } else if (oom_flag.load()) {
    return;  // after an out-of-memory, the follow-on errors say nothing new
  }
  std::lock_guard lock(slot.mutex);
  if (!slot.fault) slot.fault = std::move(fault);
}

LossReason loss_reason_of(vesk_gpu::LostReason reason) {
  return reason == vesk_gpu::LostReason::destroyed ? LossReason::destroyed : LossReason::unknown;
}

void device_lost_callback(DeviceLostSlot& slot, LossReason reason, std::string_view message) {
  std::lock_guard lock(slot.mutex);
  // The first loss wins, and its message is what later takes keep reporting.
  if (slot.message) return;
  slot.message = fmt::format("{}: {}", reason == LossReason::destroyed ? "Destroyed" : "Unknown", message);
}

std::optional<GpuFault> device_lost_fault(DeviceLostSlot& device_lost) {
  std::lock_guard lock(device_lost.mutex);
  if (!device_lost.message) return std::nullopt;
  return DeviceLost{*device_lost.message};
}

std::expected<void, RenderError> take_gpu_faults(const FaultRecords& records, bool work_ok) {
  // Returns with the flag and slot untouched; the lost message is not cleared, so later takes end
  // here too.
  if (auto lost = device_lost_fault(*records.device_lost)) return std::unexpected(RenderError(std::move(*lost)));
  // Cleared even when the work failed, so that its errors do not surface in a later take.
  const bool out_of_memory = records.oom_flag->exchange(false);
  std::optional<GpuFault> taken;
  {
    // The lost mutex is taken while this one is held. The callbacks lock one mutex at a time; code
    // that took both in the opposite order could deadlock.
    std::lock_guard lock(records.fault_slot->mutex);
    // A loss that arrived since the first check takes the place of the slot's content, which
    // stays where it is.
    taken = device_lost_fault(*records.device_lost);
    if (!taken) taken = std::exchange(records.fault_slot->fault, std::nullopt);
  }
  const bool lost = taken && std::holds_alternative<DeviceLost>(*taken);
  if (!work_ok && !lost) return {};
  // With a validation fault captured first and an out-of-memory after it, the slot holds the
  // validation fault but the flag makes this the result.
  if (out_of_memory && !lost) return std::unexpected(RenderError(GpuFault(OutOfMemory{})));
  if (taken) return std::unexpected(RenderError(std::move(*taken)));
  return {};
}

void FaultRecorder::uncaptured_error(const vesk_gpu::GpuError& error) {
  record_fault(*records_.fault_slot, *records_.oom_flag, error);
}

void FaultRecorder::lost(const vesk_gpu::DeviceLoss& loss) {
  device_lost_callback(*records_.device_lost, loss_reason_of(loss.reason), loss.message);
}

std::optional<std::optional<ScopeError>> ScopePopFuture::poll(const vesk::Waker& waker) {
  auto popped = pop_.poll(waker);
  if (!popped) return std::nullopt;
  auto& result = *popped;
  // The outer optional says the pop has finished, the inner one whether there was an error; a
  // failed pop and a scope without errors both give an absent inner value.
  if (!result || !result->has_value()) return std::optional<ScopeError>();
  // The abstraction's error is dropped once its strings are taken.
  vesk_gpu::GpuError& error = **result;
  return std::optional<ScopeError>(ScopeError{std::move(error.error_class), std::move(error.message)});
}

ScopePopFuture pop_error_scope_boxed(const vesk_gpu::Device& device) {
  return ScopePopFuture(device.pop_error_scope());
}

}  // namespace vesk_render
