#pragma once
// Hands a link to the desktop's opener (xdg-open). Only web and mail links are handed over: the
// opener would just as readily run a local script, a .desktop file, or read a target beginning
// with "-" as one of its own options, and the targets come from hosted UI code.
#include <expected>
#include <string_view>

#include "framework/platform/detached_process.h"
#include "framework/platform/link_event_queue.h"
#include "framework/platform/port_error.h"

namespace vesk_platform {

// The program started for every link; looked up on PATH.
inline constexpr const char* kSystemOpener = "xdg-open";

// True for a target whose scheme, as given (no trimming), is http, https or mailto (any case).
bool is_openable_link(std::string_view target);

// Starts the opener with `target` as its single argument (no shell), standard streams inherited,
// without waiting for it. Refused targets: `links: invalid request: only http, https and mailto
// links are opened`, nothing started. A start that fails: `links: OS call failed: open: <error>`.
std::expected<void, PortError> start_system_opener(std::string_view target, ReapedHook on_reaped = {});

// start_system_opener, then Opened(target) appended to `queue`; nothing is queued on failure.
std::expected<void, PortError> open_with_system(LinkEventQueue& queue, std::string_view target,
                                                ReapedHook on_reaped = {});

}  // namespace vesk_platform
