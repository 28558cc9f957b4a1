#pragma once
// How the update client downloads in this application: file:// URLs read the named local file,
// every other URL is an HTTP GET. Failures are `Download` errors "<url>: <reason>".
#include <chrono>
#include <cstdint>

#include "framework/update/fetcher.h"

namespace murmel_main {

struct UpdateFetchLimits {
  // The whole request may take this long, or the time its byte limit takes at `slowest_rate`
  // when that is longer: a release of many megabytes gets time for its size on a slow link,
  // while the small feed files keep the base limit.
  std::chrono::milliseconds base_limit{15000};
  std::uint64_t slowest_rate = 64 * 1024;  // bytes per second
  // Besides it: no body byte for this long ends the fetch as "timed out".
  std::chrono::milliseconds stall_limit{15000};
};

vesk_update::Fetcher make_update_fetcher(UpdateFetchLimits limits = {});

}  // namespace murmel_main
