#include "framework/update/download_progress.h"

namespace vesk_update {

void report_download_progress(DownloadProgressReporter& reporter, std::uint64_t received) {
  if (!reporter.reporting) return;
  // The count may only move forward in a well-behaved fetch; a smaller one is treated as no
  // progress rather than wrapping around to a huge step.
  const std::uint64_t step = received >= reporter.last_reported ? received - reporter.last_reported : 0;
  if (reporter.total != 0 && received != reporter.total && step < reporter.total / 100) return;
  reporter.last_reported = received;
  push_update_event(*reporter.shared, DownloadProgress{received, reporter.total});
}

}  // namespace vesk_update
