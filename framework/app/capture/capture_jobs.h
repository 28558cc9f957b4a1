#pragma once
// The capture jobs an application posts during a run, answered by the frame after it presents:
// the window's own surface (whole or a region in points) or one mounted node drawn offscreen.
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/capture/capture_file.h"
#include "framework/app/capture/surface_capture.h"
#include "framework/app/host_window/host_window.h"
#include "framework/base/clock.h"
#include "framework/host_services/host_fed_services.h"
#include "framework/host_services/jobs.h"
#include "framework/identity/device_identity.h"

namespace vesk_app {

inline constexpr std::string_view kFullWindowRefused =
    "this host captures only its own surface (PrimarySurface) or an offscreen node, not FullWindow";

// The capture jobs of a posted list; an unreadable list performs none of them and is reported by
// its length and the reader's position only.
std::vector<vesk_host_services::CaptureOp> read_capture_jobs(
    std::string_view text, const vesk_identity::WarningSink& warn = vesk_identity::warn_on_stderr);

// What the window's presented frame is measured against.
CaptureSurface capture_surface_of(const HostWindow& window);

// One job answered: its capture's file, or the error text that becomes its completion.
std::expected<CaptureResult, std::string> perform_capture_op(HostWindow& window,
                                                             const vesk_host_services::CaptureOp& op,
                                                             const PresentedPixelSource& source);

// After each presented frame: the store's pixels are those of the new frame, read on demand.
void note_presented_frame(HostWindow& window);

// The pixel source of the window's presented frame.
PresentedPixelSource window_pixel_source(const HostWindow& window, const vesk::Clock& clock);

// Every capture job of a posted list answered in order, each outcome handed to `complete`; a
// failed capture is its job's answer and the next job goes on.
using CaptureCompletion =
    std::function<void(const vesk_host_services::CaptureOp& op, std::expected<CaptureResult, std::string> outcome)>;
void answer_capture_jobs(HostWindow& window, std::string_view list, const CaptureCompletion& complete,
                         const vesk::Clock& clock,
                         const vesk_identity::WarningSink& warn = vesk_identity::warn_on_stderr);

// Every capture list posted to `services`, oldest first, answered into its answer queue; the lists
// are gone afterwards, an unreadable one with its single line.
void answer_posted_captures(HostWindow& window, vesk_host_services::HostFedServices& services,
                            const vesk::Clock& clock,
                            const vesk_identity::WarningSink& warn = vesk_identity::warn_on_stderr);

}  // namespace vesk_app
