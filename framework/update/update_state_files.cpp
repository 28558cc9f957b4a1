#include "framework/update/update_state_files.h"

#include "framework/base/utf8.h"
#include "framework/update/update_files.h"

namespace vesk_update {
namespace {

// The JSON writer would turn invalid UTF-8 into U+FFFD, which names another path: such a path
// is refused instead of written.
constexpr std::string_view kInvalidPath = "path contains invalid UTF-8 characters";

template <class T>
std::optional<T> read_record_file(const std::filesystem::path& path) {
  auto text = read_file_bytes(path);
  if (!text) return std::nullopt;
  auto record = vesk_json::record_from_text<T>(*text);
  if (!record) return std::nullopt;
  return std::move(*record);
}

std::expected<void, UpdateError> write_state(const std::filesystem::path& updates_dir, const Saved& saved) {
  if (saved.staged && !vesk::is_valid_utf8(saved.staged->path)) {
    return std::unexpected(UpdateError{UpdateError::Install{std::string(kInvalidPath)}});
  }
  return write_record_file(updates_dir, state_file_name, vesk_json::write_pretty(saved));
}

}  // namespace

void save_update_state(const UpdateConfig& config, const Saved& saved) {
  // Nothing to report to: the next save tries again, and a reader of an old file is lenient.
  (void)write_state(config.updates_dir, saved);
}

Saved load_update_state(const std::filesystem::path& updates_dir) {
  return read_record_file<Saved>(updates_dir / state_file_name).value_or(Saved{});
}

std::expected<std::optional<Staged>, vesk_json::JsonError> read_staged_update(const vesk_json::JsonNode& node) {
  return node.read<std::optional<Staged>>();
}

std::optional<PendingInstall> read_pending_install(const std::filesystem::path& updates_dir) {
  return read_record_file<PendingInstall>(updates_dir / pending_file_name);
}

std::expected<void, UpdateError> write_pending_install(const std::filesystem::path& updates_dir,
                                                       const PendingInstall& pending) {
  if (!vesk::is_valid_utf8(pending.bundle) || !vesk::is_valid_utf8(pending.previous)) {
    return std::unexpected(UpdateError{UpdateError::Install{std::string(kInvalidPath)}});
  }
  // The record is what a start after a power cut or a kill goes by: the write is synced, with its
  // folder, before the installation renames the bundle.
  return write_record_file(updates_dir, pending_file_name, vesk_json::write_pretty(pending));
}

}  // namespace vesk_update
