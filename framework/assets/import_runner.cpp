/*
 * Carries import jobs from the queue to a result in the slot. A job reads the asset's bytes and
 * derives a key from their hash and the importer's name, version and settings text; a live import
 * under that key is tried first, then the cache folder, then the importer itself. Both shortcuts
 * rehash the recorded dependencies, because the key covers only the asset's own bytes. The state
 * lock is held for lookups and for storing, not while files are read or an importer runs, so the
 * job's claim on its slot is checked again before anything is stored.
 */
#include "framework/assets/import_runner.h"

#include <algorithm>
#include <exception>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/assets/cache_file.h"
#include "framework/assets/import_context.h"
#include "framework/base/exception_text.h"
#include "framework/identity/blake3_hash.h"

namespace vesk_assets {
namespace {

std::array<std::uint8_t, 32> import_hash_of_bytes(const AssetBytes& bytes) {
  return vesk_identity::blake3_digest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// What a job brings back to store.
struct ImportSuccess {
  SharedValue value;
  std::vector<Dependency> dependencies;
  std::vector<AssetHandle> handles;
};
using ImportOutcome = std::expected<ImportSuccess, AssetError>;

// Call with the state locked, and use the returned pointer only under that same lock. Null means
// the slot is gone or now carries another ticket, so the job's result no longer belongs there.
AssetSlot* job_current_slot(AssetState& state, const ImportJob& job) {
  AssetSlot* slot = state.valid_slot(job.index, job.generation);
  if (slot == nullptr || slot->ticket != job.ticket) return nullptr;
  return slot;
}

// The same import, alive in memory, with every file it read unchanged and every sub-asset it
// holds still alive.
std::optional<ImportSuccess> reuse_live_import(const AssetServer& server, const AssetId& id) {
  ImportSuccess reused;
  std::vector<SubAssetId> sub_assets;
  {
    const auto guard = server.lock_state();
    const auto found = guard->imports.find(id);
    if (found == guard->imports.end()) return std::nullopt;
    // The strong pointer taken here keeps the value alive while its dependencies are read without
    // the lock.
    auto value = found->second.value.lock();
    if (!value) return std::nullopt;
    reused.value = SharedValue(found->second.value_type, std::move(value));
    reused.dependencies = found->second.dependencies;
    sub_assets = found->second.sub_assets;
  }
  if (!dependencies_unchanged(server, reused.dependencies)) return std::nullopt;
  if (sub_assets.empty()) return reused;
  // The state was unlocked during the file reads, so the sub-asset slots are looked up afresh. One
  // that is gone, or now holds another type, rejects the whole reuse. Since `reused` is declared
  // before this guard, handles already collected are released after the lock on such a return.
  const auto guard = server.lock_state();
  for (const SubAssetId& sub : sub_assets) {
    AssetSlot* slot = guard->valid_slot(sub.index, sub.generation);
    if (slot == nullptr || slot->type != sub.type) return std::nullopt;
    auto handle = slot->link.upgrade();
    if (!handle) return std::nullopt;
    reused.handles.push_back(std::move(*handle));
  }
  return reused;
}

std::optional<ImportSuccess> restore_cached_import(const AssetServer& server, const ImporterEntry& entry,
                                                   const std::filesystem::path& folder, const AssetId& id) {
  auto file = read_cache_file(folder, id);
  if (!file || !dependencies_unchanged(server, file->dependencies)) return std::nullopt;
  auto value = entry.importer->unpack(file->payload);
  if (!value || !*value) return std::nullopt;
  // No sub-assets are recorded because only imports without handles are written to the cache. The
  // call must come before the moves in the next statement.
  remember_import(server, id, *value, file->dependencies, {});
  return ImportSuccess{std::move(*value), std::move(file->dependencies), {}};
}

ImportOutcome import_fresh(const AssetServer& server, const LoadRequest& request, const AssetBytes& bytes,
                           const AssetId& id) {
  const ImporterEntry& entry = *request.importer;
  ImportContext context(server, request.path);
  std::expected<SharedValue, SharedImporterError> imported;
  try {
    imported = entry.importer->import(bytes, request.settings, context);
  } catch (...) {
    // The payload's text is kept when there is one; other exceptions get the fixed text.
    const auto text = vesk::exception_text(std::current_exception());
    imported = std::unexpected(std::make_shared<const ImporterPanic>(text.value_or("non-string panic payload")));
  }
  if (!imported) return std::unexpected(AssetError{AssetError::ImportFailed{request.path, entry.name, imported.error()}});
  remember_import(server, id, *imported, context.dependencies, context.handles);
  // Sub-asset handles cannot be written down, so an import holding any is never cached.
  if (const auto& folder = server.cache_folder(); folder && context.handles.empty()) {
    // An importer that does not cache gives no payload, and then no file is written.
    if (const auto payload = entry.importer->pack(*imported)) {
      write_cache_file(*folder, id, context.dependencies, *payload);
    }
  }
  return ImportSuccess{std::move(*imported), std::move(context.dependencies), std::move(context.handles)};
}

}  // namespace

void dispatch_import_job(JobQueue& queue, ImportJob job) {
  if (auto* workers = std::get_if<WorkerQueue>(&queue.queue)) {
    const std::lock_guard lock(workers->mutex);
    (void)workers->sender.send(std::move(job));  // no receivers left: the job is dropped
    return;
  }
  auto& inline_queue = std::get<InlineQueue>(queue.queue);
  const std::lock_guard lock(inline_queue.mutex);
  inline_queue.jobs.push_back(std::move(job));
}

void run_import_worker(const std::shared_ptr<WorkerInbox>& inbox, const std::weak_ptr<AssetServerShared>& server) {
  while (true) {
    std::optional<ImportJob> job;
    {
      const std::lock_guard lock(inbox->mutex);
      // The mutex covers only the wait for a job. It is released before the job runs, so another
      // worker can receive the next one meanwhile.
      job = inbox->receiver.recv();
    }
    if (!job) return;
    auto strong = server.lock();
    if (!strong) return;
    // When this was the last reference, the server ends right here, on this thread.
    run_import_job(AssetServer(std::move(strong)), std::move(*job));
  }
}

void run_import_job(const AssetServer& server, ImportJob job) {
  {
    // A job already superseded ends here, before any file is read. The guard's scope closes at
    // once so that the import runs unlocked.
    const auto guard = server.lock_state();
    if (job_current_slot(*guard, job) == nullptr) return;
  }
  // `job` is held by value, so its shared request, and through it the importer entry, outlives
  // these references.
  const LoadRequest& request = *job.request;
  const ImporterEntry& entry = *request.importer;
  AssetId id;
  const ImportOutcome outcome = [&]() -> ImportOutcome {
    const auto bytes = read_asset_bytes(server, request.path);
    if (!bytes) return std::unexpected(bytes.error());
    // Set through the capture for use when storing. If the read above failed, `id` stays at its
    // default, and the failure branch below does not store it.
    id = import_key_from_hash(entry.name, entry.version, request.settings_json, import_hash_of_bytes(*bytes));
    if (auto reused = reuse_live_import(server, id)) return std::move(*reused);
    if (const auto& folder = server.cache_folder()) {
      if (auto cached = restore_cached_import(server, entry, *folder, id)) return std::move(*cached);
    }
    return import_fresh(server, request, *bytes, id);
  }();

  // Whatever the slot gives up is released after the lock.
  SharedValue replaced_value;
  std::vector<AssetHandle> replaced_handles;
  {
    auto guard = server.lock_state();
    // The slot may have been freed or given a new ticket during the import; the finished result is
    // then dropped without an event.
    AssetSlot* slot = job_current_slot(*guard, job);
    if (slot == nullptr) return;
    AssetEventKind kind;
    if (!outcome) {
      // Only the status changes: a value from an earlier load stays in the slot, along with its
      // id, dependency paths and held handles.
      slot->status = SlotFailed{std::make_shared<const AssetError>(outcome.error())};
      kind = AssetEventKind::LoadFailed;
    } else {
      // Decided before the exchange below, which would make every load look like a modification.
      kind = slot->value ? AssetEventKind::Modified : AssetEventKind::Added;
      replaced_value = std::exchange(slot->value, outcome->value);
      slot->dependency_paths.clear();
      for (const Dependency& dependency : outcome->dependencies) slot->dependency_paths.push_back(dependency.path);
      replaced_handles = std::exchange(slot->held_handles, outcome->handles);
      slot->id = id;
      slot->status = SlotLoaded{};
    }
    guard->events.push_back(AssetEvent{job.index, job.generation, slot->type, kind});
  }
  // Waiters are woken after the state lock is released, so they can take it straight away.
  server.shared().load_condition.notify_all();
}

void remember_import(const AssetServer& server, const AssetId& id, const SharedValue& value,
                     std::span<const Dependency> dependencies, std::span<const AssetHandle> handles) {
  // The record's pointer to the value is weak, so remembering an import does not keep it in
  // memory.
  ImportRecord record{{dependencies.begin(), dependencies.end()}, {}, value.type(), value.pointer()};
  record.sub_assets.reserve(handles.size());
  for (const AssetHandle& handle : handles) {
    record.sub_assets.push_back(SubAssetId{handle.index(), handle.generation(), handle.type()});
  }
  constexpr std::size_t kSmallestSweep = 64;
  const auto guard = server.lock_state();
  // Expired records are swept only once the map has doubled since the last sweep, with a floor of
  // 64, which keeps the cost per insert low. With 100 survivors the next sweep comes at 200
  // records; with 20 it comes at 64, not 40.
  if (guard->imports.size() >= std::max(kSmallestSweep, 2 * guard->imports_after_sweep)) {
    std::erase_if(guard->imports, [](const auto& entry) { return entry.second.value.expired(); });
    guard->imports_after_sweep = guard->imports.size();
  }
  // Replaces an older record under the same id, such as one whose dependencies have since changed
  // while the asset's own bytes did not.
  guard->imports.insert_or_assign(id, std::move(record));
}

// Reads each file in full and stops at the first that fails or differs; an empty list counts as
// unchanged.
bool dependencies_unchanged(const AssetServer& server, std::span<const Dependency> dependencies) {
  for (const Dependency& dependency : dependencies) {
    const auto bytes = read_asset_bytes(server, dependency.path);
    if (!bytes || import_hash_of_bytes(*bytes) != dependency.hash) return false;
  }
  return true;
}

std::expected<AssetBytes, std::string> ImportContext::read_dependency(std::string_view reference) {
  auto resolved = resolve_asset_reference(path_, reference);
  if (!resolved) return std::unexpected(to_string(AssetError{AssetError::InvalidPath{std::move(resolved.error())}}));
  auto bytes = read_asset_bytes(server_, *resolved);
  if (!bytes) return std::unexpected(to_string(bytes.error()));
  // The hash is taken from the very bytes handed to the importer, and before they are moved out. A
  // file read twice is listed twice.
  dependencies.push_back(Dependency{std::move(*resolved), import_hash_of_bytes(*bytes)});
  return std::move(*bytes);
}

}  // namespace vesk_assets
