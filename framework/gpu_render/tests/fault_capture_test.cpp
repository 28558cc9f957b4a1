/*
 * Tests the path of a GPU fault from capture to report. Capturing fills three shared records: a
 * slot for one fault, an out-of-memory flag and a device-loss slot. take_gpu_faults then reads
 * them and answers with ok or a single error. The cases fix which fault wins when several arrive
 * before a take, and what a take leaves behind for the next one.
 */
#include "framework/gpu_render/fault_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/gpu_render/render_error.h"

namespace {

using namespace vesk_render;

TEST(RenderError, EveryKindShowsItsFixedText) {
  // The second string of Internal and the first of Backend name where the error arose; neither
  // appears in the text.
  const std::pair<RenderError, std::string> cases[] = {
      {GpuFault(OutOfMemory{}), "GPU out of memory; lower render resolution and recreate GPU resources"},
      {GpuFault(DeviceLost{"Destroyed: gone"}),
       "GPU device lost: Destroyed: gone; recreate the device and its resources"},
      {GpuFault(Validation{"bad binding"}),
       "GPU validation failed: bad binding; correct the render pipeline or resource bindings"},
      {GpuFault(Internal{"driver fell over", "record_fault"}),
       "GPU internal error: driver fell over; check the backend and driver"},
      {Backend{"present_with", "no target"}, "render backend: no target"},
      {Unavailable{"no adapter"}, "render unavailable: no adapter"},
      {SurfaceImage{}, "the surface cannot provide an image (out of memory, device lost or invalid configuration)"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(to_string(error), text);
}

vesk_gpu::GpuError validation(std::string message) { return {"GPUValidationError", std::move(message)}; }
vesk_gpu::GpuError out_of_memory() { return {"GPUOutOfMemoryError", "no memory"}; }

// The result of a take as text: "ok", or the error's text.
std::string take_text(const FaultRecords& records, bool work_ok) {
  // work_ok is passed on as given; with false, captured faults other than a device loss are
  // discarded rather than reported.
  auto taken = take_gpu_faults(records, work_ok);
  return taken ? "ok" : to_string(taken.error());
}

TEST(FaultCapture, TakesFollowTheOrderOfWhatWasCaptured) {
  const std::string oom = to_string(GpuFault(OutOfMemory{}));
  const std::string first = to_string(GpuFault(Validation{"first"}));
  struct Case {
    const char* name;
    std::function<void(FaultRecords&)> capture;
    // Takes run in order on the same records, so the second entry shows what the first one left.
    // An "ok" there proves that the fault was reported once and then cleared.
    std::vector<std::pair<bool, std::string>> takes;  // work_ok, result
  };
  // Passes the slot and the flag separately, as record_fault expects; the device-loss slot is
  // filled by its own callback.
  const auto record = [](FaultRecords& r, const vesk_gpu::GpuError& e) { record_fault(*r.fault_slot, *r.oom_flag, e); };
  const Case cases[] = {
      {"validation then out of memory: out of memory, and the slot is emptied",
       [&](FaultRecords& r) {
         record(r, validation("first"));
         record(r, out_of_memory());
       },
       {{true, oom}, {true, "ok"}}},
      {"out of memory then validation: the validation error is not recorded",
       [&](FaultRecords& r) {
         record(r, out_of_memory());
         record(r, validation("later"));
       },
       {{true, oom}, {true, "ok"}}},
      {"two validation errors: the first is reported",
       [&](FaultRecords& r) {
         record(r, validation("first"));
         record(r, validation("second"));
       },
       {{true, first}, {true, "ok"}}},
      {"a take with work_ok false clears the flag and the slot and reports ok",
       [&](FaultRecords& r) {
         record(r, validation("first"));
         record(r, out_of_memory());
       },
       {{false, "ok"}, {true, "ok"}}},
      {"an internal error keeps its origin out of the text",
       [&](FaultRecords& r) { record(r, {"GPUInternalError", "lost a fence"}); },
       {{true, "GPU internal error: lost a fence; check the backend and driver"}}},
      {"after a loss every take reports it, also with work_ok false",
       [&](FaultRecords& r) {
         // The validation error is captured first, yet the loss is what every take reports. Unlike
         // the other faults, a loss is not cleared by a take, since the device does not come back.
         record(r, validation("first"));
         device_lost_callback(*r.device_lost, LossReason::unknown, "reset");
       },
       {{true, to_string(GpuFault(DeviceLost{"Unknown: reset"}))},
        {false, to_string(GpuFault(DeviceLost{"Unknown: reset"}))},
        {true, to_string(GpuFault(DeviceLost{"Unknown: reset"}))}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh records for each case, so a loss or a leftover fault cannot reach the next one.
    FaultRecords records;
    c.capture(records);
    for (const auto& [work_ok, result] : c.takes) EXPECT_EQ(take_text(records, work_ok), result);
    // Holds for every case: either a take has cleared the flag, or it was never set.
    EXPECT_FALSE(records.oom_flag->load());
  }
}

TEST(FaultCapture, AfterAnOutOfMemoryLaterFaultsAreNotRecorded) {
  FaultRecords records;
  // No take happens between the two captures, so the flag is still set when the validation error
  // arrives and the slot keeps the out-of-memory fault.
  record_fault(*records.fault_slot, *records.oom_flag, out_of_memory());
  record_fault(*records.fault_slot, *records.oom_flag, validation("later"));
  EXPECT_TRUE(records.oom_flag->load());
  EXPECT_EQ(records.fault_slot->fault, GpuFault(OutOfMemory{}));
}

TEST(FaultCapture, TheFirstLossIsKeptWithItsReasonText) {
  DeviceLostSlot slot;
  // Before any loss the slot yields no fault, which is how a healthy device is told from a lost
  // one.
  EXPECT_FALSE(device_lost_fault(slot));
  device_lost_callback(slot, loss_reason_of(vesk_gpu::LostReason::destroyed), "released");
  // A second callback must not overwrite the first: the stored text stays "Destroyed: released",
  // with the reason's name in front of the message.
  device_lost_callback(slot, LossReason::unknown, "second loss");
  ASSERT_TRUE(slot.message);
  EXPECT_EQ(*slot.message, "Destroyed: released");
  EXPECT_EQ(device_lost_fault(slot), GpuFault(DeviceLost{"Destroyed: released"}));
  // Every reason but Dawn's Destroyed reads as Unknown.
  for (auto reason : {vesk_gpu::LostReason::unknown, vesk_gpu::LostReason::callback_cancelled,
                      vesk_gpu::LostReason::failed_creation}) {
    EXPECT_EQ(loss_reason_of(reason), LossReason::unknown);
  }
}

}  // namespace
