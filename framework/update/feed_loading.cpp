/*
 * Runs downloads through the worker's fetcher and produces a Feed in strict order: body,
 * signature, verification, parse. The first step that fails returns its error, and the later ones
 * do not run.
 */
#include "framework/update/feed_loading.h"

#include "framework/update/download_progress.h"
#include "framework/update/update_shared.h"
#include "framework/update/update_signature.h"

namespace vesk_update {

std::expected<std::string, UpdateError> fetch_feed_file(const UpdateWorker& worker, std::string_view name,
                                                        std::uint64_t total, std::uint64_t byte_limit,
                                                        std::string_view label) {
  const std::string url = feed_file_url(worker.shared->config.feed_url, name);
  if (!label.empty()) set_update_phase(*worker.shared, UpdatePhase::Downloading);
  DownloadProgressReporter reporter{!label.empty(), total, 0, worker.shared};
  // The callback holds a reference to the local reporter, so it must not be called after this
  // function returns.
  const FetchProgress progress = [&reporter](std::uint64_t received) { report_download_progress(reporter, received); };
  return worker.fetcher(url, byte_limit, progress);
}

std::expected<Feed, UpdateError> load_feed(const UpdateWorker& worker) {
  // The total of 0 has no effect here, since the empty label turns reporting off.
  auto feed_bytes = fetch_feed_file(worker, "feed.json", 0, max_feed_bytes, "");
  if (!feed_bytes) return std::unexpected(feed_bytes.error());
  auto signature = fetch_feed_file(worker, "feed.json.sig", 0, max_feed_signature_bytes, "");
  if (!signature) return std::unexpected(signature.error());
  // The check runs over the bytes exactly as received, the same string that is parsed below.
  if (auto verified = verify_update_signature(worker.shared->config.public_key, *feed_bytes, *signature, "feed.json");
      !verified) {
    return std::unexpected(verified.error());
  }
  auto feed = parse_feed(*feed_bytes);
  if (!feed) return std::unexpected(UpdateError{UpdateError::Feed{vesk_json::to_string(feed.error())}});
  return std::move(*feed);
}

}  // namespace vesk_update
