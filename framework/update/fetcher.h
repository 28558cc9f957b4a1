#pragma once
// How the update client downloads: a callable the application hands over, run on the worker.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/update/update_error.h"

namespace vesk_update {

class UpdateShared;

// Called with the number of bytes received so far as a body arrives.
using FetchProgress = std::function<void(std::uint64_t received)>;

// Fetches one URL whole and returns its body. A body longer than `byte_limit` ends the fetch with
// a `Download` error: nothing from the server is verified yet while it arrives, so it is never
// held without a bound. Failures are `Download` errors "<url>: <reason>". `progress` is valid
// only during the call.
using Fetcher =
    std::function<std::expected<std::string, UpdateError>(std::string_view url, std::uint64_t byte_limit,
                                                          const FetchProgress& progress)>;

// What the worker thread owns: its reference to the shared state, and the application's fetcher.
struct UpdateWorker {
  std::shared_ptr<UpdateShared> shared;
  Fetcher fetcher;
};

}  // namespace vesk_update
