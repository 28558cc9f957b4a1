/*
 * Answers clipboard and share jobs at once by pushing a fixed failure into the inbox given with
 * the job, and opens links through the system opener. The drain later reads those failures back
 * like any other completion.
 */
#include "framework/host_services/fallbacks.h"

#include <utility>

#include "framework/base/overloaded.h"
#include "framework/base/white_space.h"
#include "framework/identity/device_identity.h"

namespace vesk_host_services {

void report_port_error(const std::optional<vesk_platform::PortError>& error, const vesk_identity::WarningSink& warn) {
  // An empty error does nothing, so callers can pass on a handler's result untested.
  if (error) warn(fmt::format("service receipt refused: {}", *error));
}

void answer_no_text_clipboard(ClipboardJob job, SharedInbox inbox) {
  HostCompletion answer = std::visit(
      vesk::Overloaded{
          [](const ClipboardReadJob&) -> HostCompletion {
            return completion::ClipboardRead{std::unexpected(std::string(kNoTextClipboard))};
          },
          [](const ClipboardWriteJob&) -> HostCompletion {
            // The text is the completion's failure; an empty one would be filed as a successful
            // write.
            return completion::ClipboardWrite{std::string(kNoTextClipboard)};
          },
      },
      job);
  push_host_completion(*inbox, std::move(answer));
}

void answer_no_share_sheet(ShareJob job, SharedInbox inbox) {
  (void)job;  // nothing of it is shared anywhere
  push_host_completion(*inbox, completion::Share{ShareStatus::unavailable, std::string(kNoShareSheet)});
}

std::expected<void, std::string> open_link(std::string_view url, vesk_platform::ReapedHook on_reaped) {
  // Trimming only decides whether the URL is blank; the opener gets it untrimmed.
  if (vesk::trim_white_space(url).empty()) return std::unexpected(std::string(kLinkWithoutUrl));
  auto opened = vesk_platform::start_system_opener(url, std::move(on_reaped));
  if (!opened) return std::unexpected(vesk_platform::to_string(opened.error()));
  return {};
}

}  // namespace vesk_host_services
