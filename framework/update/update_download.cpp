#include "framework/update/update_download.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "framework/update/feed_loading.h"
#include "framework/update/update_check.h"
#include "framework/update/update_package.h"
#include "framework/update/update_shared.h"
#include "framework/update/update_files.h"
#include "framework/update/update_signature.h"

namespace vesk_update {
namespace {

namespace fs = std::filesystem;

UpdateError stage_error(const std::error_code& error) {
  return UpdateError{UpdateError::Io{error.message(), "stage"}};
}

// Fetches `artifact` (never more than its stated size) and checks its size, hash and signature.
std::expected<std::string, UpdateError> fetch_artifact(const UpdateWorker& worker, const Feed& feed,
                                                       const Artifact& artifact) {
  auto bytes = fetch_feed_file(worker, artifact.file, artifact.size, artifact.size, feed.version);
  if (!bytes) return std::unexpected(bytes.error());
  if (auto checked = check_artifact(artifact, *bytes, worker.shared->config.public_key); !checked) {
    return std::unexpected(checked.error());
  }
  return bytes;
}

std::optional<fs::path> installed_bundle(const UpdateConfig& config) {
  if (config.bundle_path.empty()) return std::nullopt;
  return config.bundle_path;
}

// A delta did not fit: the same platform's full package, unless it is the artifact just tried.
std::expected<void, UpdateError> apply_full_package(const UpdateWorker& worker, const Feed& feed,
                                                    const Artifact& tried, const fs::path& target) {
  const PlatformRelease* release = find_platform_release(feed);
  if (release == nullptr || !release->full || *release->full == tried) {
    return std::unexpected(UpdateError{UpdateError::Feed{"the feed has no full package"}});
  }
  std::error_code ignored;
  fs::remove_all(target, ignored);
  auto bytes = fetch_artifact(worker, feed, *release->full);
  if (!bytes) return std::unexpected(bytes.error());
  return apply_update_package(*bytes, installed_bundle(worker.shared->config), target);
}

void stage_release(UpdateShared& shared, Staged staged) {
  Saved copy;
  {
    std::lock_guard lock(shared.state_mutex);
    Saved& saved = shared.state.saved;
    saved.staged = std::move(staged);
    if (saved.install != InstallPolicy::Now) saved.install = shared.config.install_policy;
    copy = saved;
  }
  save_update_state(shared.config, copy);
  set_update_phase(shared, UpdatePhase::Ready);
}

}  // namespace

void download_offer(const UpdateWorker& worker) {
  UpdateShared& shared = *worker.shared;
  const UpdateConfig& config = shared.config;
  std::optional<std::pair<Feed, Artifact>> offer;
  {
    std::lock_guard lock(shared.state_mutex);
    offer = shared.state.offer;
  }
  if (!offer) return;
  const auto& [feed, artifact] = *offer;
  UpdateInfo info = make_update_info(feed, artifact.size);

  const fs::path staging = config.updates_dir / staging_folder_name;
  std::error_code error;
  fs::create_directories(staging, error);
  if (error) return report_update_error(shared, stage_error(error));

  auto bytes = fetch_artifact(worker, feed, artifact);
  if (!bytes) return report_update_error(shared, bytes.error());

  if (artifact.kind == ArtifactKind::msi) {
    const fs::path path = staging / fmt::format("{}-{}.msi", config.app_id, feed.version);
    if (auto written = write_file_bytes(path, *bytes); !written) return report_update_error(shared, stage_error(written.error()));
    return stage_release(shared, Staged{feed.version, std::move(info), ArtifactKind::msi, path.string()});
  }

  const fs::path target = staging / feed.version;
  std::error_code ignored;
  fs::remove_all(target, ignored);
  auto applied = apply_update_package(*bytes, installed_bundle(config), target);
  if (!applied && applied.error().is<UpdateError::NeedsFull>()) {
    // The delta's own error is dropped: what matters now is whether the full package applies.
    bytes = {};
    applied = apply_full_package(worker, feed, artifact, target);
  }
  if (!applied) return report_update_error(shared, applied.error());
  stage_release(shared, Staged{feed.version, std::move(info), ArtifactKind::bundle, target.string()});
}

}  // namespace vesk_update
