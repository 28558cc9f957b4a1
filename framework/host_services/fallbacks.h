#pragma once
// What this host answers for the ports it has nothing behind: fixed refusals pushed straight into
// the window's inbox, the report of a refused receipt, and the link-opening step.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/host_services/completion.h"
#include "framework/host_services/jobs.h"
#include "framework/identity/device_identity.h"
#include "framework/platform/port_error.h"
#include "framework/platform/system_opener.h"

namespace vesk_host_services {

inline constexpr std::string_view kNoTextClipboard = "this host has no text clipboard";
inline constexpr std::string_view kNoShareSheet = "this host has no share sheet";
inline constexpr std::string_view kLinkWithoutUrl = "the link has no url";

// Writes "vesk: service receipt refused: <error>" to standard error when there is an error.
void report_port_error(const std::optional<vesk_platform::PortError>& error,
                       const vesk_identity::WarningSink& warn = vesk_identity::warn_on_stderr);

// A text-clipboard job: a read, or a write carrying the text to store.
struct ClipboardReadJob {};
struct ClipboardWriteJob {
  std::string text;
};
using ClipboardJob = std::variant<ClipboardReadJob, ClipboardWriteJob>;

// Fails the job at once with "this host has no text clipboard" (a read or a write completion),
// then releases the inbox share and the job's text.
void answer_no_text_clipboard(ClipboardJob job, SharedInbox inbox);

// A Share completion with status unavailable and "this host has no share sheet".
void answer_no_share_sheet(ShareJob job, SharedInbox inbox);

// Opens `url` with the system opener. A URL blank after trimming fails with "the link has no
// url" without calling it; an opener failure becomes the display text of its port error.
std::expected<void, std::string> open_link(std::string_view url, vesk_platform::ReapedHook on_reaped = {});

}  // namespace vesk_host_services
