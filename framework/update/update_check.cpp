#include "framework/update/update_check.h"

#include <algorithm>

#include <fmt/format.h>

#include "framework/update/feed_loading.h"
#include "framework/update/semantic_version.h"
#include "framework/update/update_shared.h"

namespace vesk_update {
namespace {

std::expected<SemanticVersion, UpdateError> parse_version(std::string_view text) {
  auto version = parse_semantic_version(text);
  if (!version) {
    return std::unexpected(UpdateError{UpdateError::Feed{fmt::format("version `{}` is not SemVer: {}", text, version.error())}});
  }
  return std::move(*version);
}

}  // namespace

std::string universal_platform_key() {
  return fmt::format("{}-universal", platform_key.substr(0, platform_key.find('-')));
}

const PlatformRelease* find_platform_release(const Feed& feed) {
  if (const auto found = feed.platforms.find(std::string(platform_key)); found != feed.platforms.end()) {
    return &found->second;
  }
  if (const auto found = feed.platforms.find(universal_platform_key()); found != feed.platforms.end()) {
    return &found->second;
  }
  return nullptr;
}

UpdateInfo make_update_info(const Feed& feed, std::uint64_t size) {
  return UpdateInfo{feed.version, std::nullopt, std::nullopt, 0, true, true, feed.notes, size};
}

void run_update_check(const UpdateWorker& worker) {
  UpdateShared& shared = *worker.shared;
  const UpdateConfig& config = shared.config;
  auto feed = load_feed(worker);
  if (!feed) return report_update_error(shared, feed.error());
  if (feed->app_id != config.app_id) {
    return report_update_error(
        shared, UpdateError{UpdateError::Feed{fmt::format("the feed is for `{}`, not `{}`", feed->app_id, config.app_id)}});
  }
  bool skipped = false;
  {
    std::lock_guard lock(shared.state_mutex);
    const auto& list = shared.state.saved.skipped;
    skipped = std::find(list.begin(), list.end(), feed->version) != list.end();
  }
  if (skipped) return set_update_phase(shared, UpdatePhase::UpToDate);

  auto offered_version = parse_version(feed->version);
  if (!offered_version) return report_update_error(shared, offered_version.error());
  auto installed_version = parse_version(config.version);
  if (!installed_version) return report_update_error(shared, installed_version.error());
  if (compare_versions(*offered_version, *installed_version) <= 0) return set_update_phase(shared, UpdatePhase::UpToDate);

  const PlatformRelease* release = find_platform_release(*feed);
  if (release == nullptr) return set_update_phase(shared, UpdatePhase::UpToDate);
  const Artifact* artifact = nullptr;
  if (const auto delta = release->deltas.find(config.version); delta != release->deltas.end()) {
    artifact = &delta->second;
  } else if (release->full) {
    artifact = &*release->full;
  } else {
    return set_update_phase(shared, UpdatePhase::UpToDate);
  }
  UpdateInfo info = make_update_info(*feed, artifact->size);

  bool already_staged = false;
  {
    std::lock_guard lock(shared.state_mutex);
    const auto& staged = shared.state.saved.staged;
    already_staged = staged && staged->version == feed->version;
  }
  if (already_staged) return set_update_phase(shared, UpdatePhase::Ready);

  // Copied before and the earlier offer dropped after: the lock is held only to swap them.
  std::optional<std::pair<Feed, Artifact>> offer = std::pair<Feed, Artifact>{*feed, *artifact};
  {
    std::lock_guard lock(shared.state_mutex);
    std::swap(shared.state.offer, offer);
    if (config.auto_download) shared.state.commands.push_back(download_command);
  }
  set_update_phase(shared, UpdatePhase::Available);
  push_update_event(shared, UpdateFound{std::move(info)});
}

}  // namespace vesk_update
