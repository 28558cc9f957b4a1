#pragma once
// The facility's errors as the capture backend reports them.
#include "framework/audio/capture/capture_error.h"
#include "framework/audio/capture/facility_error.h"

namespace vesk_audio {

CaptureError map_error(const FacilityError& error);

}  // namespace vesk_audio
