#pragma once
// The progress callback of a download: DownloadProgress events at most once per percent of the
// expected total, and always the final count.
#include <cstdint>
#include <memory>

#include "framework/update/update_shared.h"

namespace vesk_update {

struct DownloadProgressReporter {
  bool reporting = false;         // off: nothing is reported
  std::uint64_t total = 0;        // the expected length; 0 when the download does not state one
  std::uint64_t last_reported = 0;
  std::shared_ptr<UpdateShared> shared;
};

// Reports `received` unless reporting is off, or the total is known, not yet reached, and less
// than a hundredth of it has arrived since the last report (every call reports when the total
// is 0).
void report_download_progress(DownloadProgressReporter& reporter, std::uint64_t received);

}  // namespace vesk_update
