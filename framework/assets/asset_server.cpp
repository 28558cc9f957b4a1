/*
 * Keeps the slot table behind asset handles: hands out slots, queues the import jobs that fill
 * them, and frees them once their handles are gone. Slot operations take the state lock through
 * `lock_state`, which first turns pending drop notices into freed slots and `Removed` events. A
 * load finds or allocates a slot, records its request under a key and dispatches a job after the
 * lock is released. `update` drives the frame: sources first, then clean-up, then reloads for
 * changed paths, then inline jobs. Mounted sources, the change channel and the job queue each have
 * a mutex of their own.
 */
#include "framework/assets/asset_server.h"

#include <algorithm>
#include <unordered_set>

#include "framework/assets/import_runner.h"
#include "framework/assets/server_builder.h"

namespace vesk_assets {
namespace {

std::unexpected<AssetError> source_failure(SourceError error, const AssetPath& path) {
  return std::unexpected(AssetError{AssetError::Source{std::move(error), path}});
}

// The source sees only the path text, without the source name; a failure carries the whole path.
std::expected<AssetBytes, AssetError> read_from(const AssetSource& source, const AssetPath& path) {
  auto bytes = source.read(path.path());
  if (!bytes) return source_failure(std::move(bytes.error()), path);
  return std::move(*bytes);
}

// Changes only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
char lower_ascii_letter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Frees the slot of every notice whose handle is still gone. Values and handles taken out are
// released only after the slot is consistent again: releasing a handle posts a further notice,
// which the same loop then picks up.
void clean_up_dropped_slots(AssetState& state) {
  while (true) {
    auto notice = state.drops.try_recv();
    if (!notice) return;
    AssetSlot* slot = state.valid_slot(notice->index, notice->generation);
    // A notice for an earlier use of the slot: its generation no longer matches, so the slot's
    // present owner is left alone.
    if (slot == nullptr) continue;
    // A strong reference was made from the link after the notice was sent.
    if (slot->link.has_strong()) continue;
    // Members are moved out and then reset explicitly, so the slot is empty whatever the moves
    // leave behind. The generation stays, because the next allocation counts on from it.
    slot->occupied = false;
    SharedValue value = std::move(slot->value);
    slot->value = {};
    std::vector<AssetHandle> held = std::move(slot->held_handles);
    slot->held_handles.clear();
    std::shared_ptr<const LoadRequest> request = std::move(slot->request);
    slot->request.reset();
    slot->dependency_paths.clear();
    slot->id = AssetId{};
    const vesk::TypeIdentity type = slot->type;
    if (request) {
      const LoadKey key{request->path, request->importer->name, request->settings_json};
      const auto entry = state.requests.find(key);
      // The key may already lead elsewhere: if slot 3 lost its last handle and a load then mapped
      // the same key to slot 7, the late notice for slot 3 must not erase the entry for 7.
      if (entry != state.requests.end() && entry->second == notice->index) state.requests.erase(entry);
    }
    state.free_slots.push_back(notice->index);
    state.events.push_back(AssetEvent{notice->index, notice->generation, type, AssetEventKind::Removed});
    // `slot` may dangle from here on: nothing below touches the table.
    held.clear();
    value = {};
    request.reset();
  }
}

// A source that cannot be watched is only reported on stderr; the caller carries on and the source
// stays usable for reads.
void ask_to_watch(AssetServerShared& shared, AssetSource& source, std::string label) {
  auto watched = source.watch(shared.change_sender, std::make_shared<const std::string>(std::move(label)));
  if (!watched) fmt::print(stderr, "vesk: {}\n", to_string(watched.error()));
}

}  // namespace

// Null covers an index past the table, a freed slot and a reused one. Use the pointer only under
// the state lock, and look it up again after anything that may add a slot.
AssetSlot* AssetState::valid_slot(std::uint32_t index, std::uint32_t generation) {
  if (index >= slots.size()) return nullptr;
  AssetSlot& slot = slots[index];
  if (!slot.occupied || slot.generation != generation) return nullptr;
  return &slot;
}

AssetServerShared::AssetServerShared(ServerHasher table_hasher, vesk::Receiver<DropNotice> drop_receiver)
    : hasher(table_hasher),
      named_sources(0, table_hasher),
      importer_map(0, table_hasher),
      extension_map(0, table_hasher),
      state(std::move(drop_receiver), table_hasher) {}

AssetServerShared::~AssetServerShared() {
  // The sender has to go before the joins below: a worker still waiting on an open channel would
  // never end, and its join would block for good.
  if (auto* workers_queue = std::get_if<WorkerQueue>(&jobs.queue)) {
    const std::lock_guard lock(workers_queue->mutex);
    workers_queue->sender = {};
  }
  for (std::thread& worker : workers) {
    // A thread cannot join itself, and destroying a `std::thread` that is still joinable
    // terminates the program, so this one is detached.
    if (worker.get_id() == std::this_thread::get_id()) {
      worker.detach();
    } else if (worker.joinable()) {
      worker.join();
    }
  }
}

AssetServer::AssetServer() : AssetServer(AssetServerBuilder().build()) {}

// The mutex is not recursive: calling this, or any method that uses it, while the same thread
// still holds a `StateGuard` deadlocks.
StateGuard AssetServer::lock_state() const {
  std::unique_lock lock(shared_->state_mutex);
  clean_up_dropped_slots(shared_->state);
  return StateGuard(std::move(lock), shared_->state);
}

std::optional<SlotStatus> AssetServer::status(std::uint32_t index, std::uint32_t generation) const {
  const auto guard = lock_state();
  const AssetSlot* slot = guard->valid_slot(index, generation);
  if (slot == nullptr) return std::nullopt;
  return slot->status;
}

std::pair<std::uint32_t, AssetHandle> allocate_slot(AssetState& state, const AssetServerShared& server,
                                                    vesk::TypeIdentity type, std::string_view type_name) {
  std::uint32_t index;
  if (!state.free_slots.empty()) {
    index = state.free_slots.back();
    state.free_slots.pop_back();
  } else {
    index = static_cast<std::uint32_t>(state.slots.size());
    state.slots.emplace_back();
  }
  // Taken only after the table may have grown, since growth can move the slots.
  AssetSlot& slot = state.slots[index];
  // Raised before the handle is made, so the handle carries the new number and pairs from the
  // slot's earlier use fail `valid_slot`.
  slot.generation = next_generation(slot.generation);
  AssetHandle handle = AssetHandle::new_strong(index, slot.generation, type, type_name, server.drop_sender);
  slot.occupied = true;
  slot.type = type;
  // The slot keeps only a downgraded link; a strong handle here would keep the slot alive for
  // ever. The ticket is not reset along with the other fields, so it goes on rising across uses of
  // the slot.
  slot.link = handle.downgrade();
  slot.status = SlotLoading{};
  slot.value = {};
  slot.request.reset();
  slot.id = AssetId{};
  slot.dependency_paths.clear();
  slot.held_handles.clear();
  return {index, std::move(handle)};
}

AssetHandle AssetServer::add_value(SharedValue value, std::vector<AssetHandle> held, std::string_view type_name) const {
  auto guard = lock_state();
  // Read before `value` is moved into the slot below.
  const vesk::TypeIdentity type = value.type();
  auto [index, handle] = allocate_slot(*guard, *shared_, type, type_name);
  AssetSlot& slot = guard->slots[index];
  slot.value = std::move(value);
  slot.held_handles = std::move(held);
  slot.status = SlotLoaded{};
  guard->events.push_back(AssetEvent{index, slot.generation, type, AssetEventKind::Added});
  return std::move(handle);
}

// Gives the caller an ordinary handle whose slot is already `SlotFailed`, so a bad path or a
// lacking importer is reported through status and events just like a failed load. The error sits
// behind a shared pointer, so copies of the status share it.
AssetHandle AssetServer::add_failure(AssetError error, vesk::TypeIdentity type, std::string_view type_name) const {
  std::optional<AssetHandle> handle;
  {
    auto guard = lock_state();
    auto [index, made] = allocate_slot(*guard, *shared_, type, type_name);
    AssetSlot& slot = guard->slots[index];
    slot.status = SlotFailed{std::make_shared<const AssetError>(std::move(error))};
    guard->events.push_back(AssetEvent{index, slot.generation, type, AssetEventKind::LoadFailed});
    handle.emplace(std::move(made));
  }
  // Notified once the lock is released, so a woken waiter does not run straight into it.
  shared_->load_condition.notify_all();
  return std::move(*handle);
}

// The key is the identity of the importer key type, not of the asset type it produces. Null when
// nothing is registered under it.
std::shared_ptr<const ImporterEntry> AssetServer::importer_for(vesk::TypeIdentity key) const {
  const auto found = shared_->importer_map.find(key);
  if (found == shared_->importer_map.end()) return nullptr;
  return shared_->importers[found->second];
}

AssetHandle AssetServer::load_request(AssetPath path, std::shared_ptr<const ImporterEntry> entry,
                                      ImporterSettings settings, vesk::TypeIdentity type,
                                      std::string_view type_name) const {
  // Built while `path`, `entry` and `settings` are still whole; they are moved into the request
  // further down.
  LoadKey key{path, entry->name, settings.json};
  std::optional<ImportJob> job;
  std::optional<AssetHandle> handle;
  {
    auto guard = lock_state();
    if (const auto found = guard->requests.find(key); found != guard->requests.end()) {
      AssetSlot& slot = guard->slots[found->second];
      // Still occupied after the clean-up pass: its handle lives, or its last release happened since
      // and the notice is still on its way. Revived under the lock, the handle keeps the slot, and
      // the clean-up pass skips that notice.
      if (slot.occupied) {
        // When no handle is left to revive, control falls through to a new slot, although the old
        // one is still occupied until its notice arrives.
        if (auto existing = slot.link.revive()) return std::move(*existing);
      }
    }
    auto [index, made] = allocate_slot(*guard, *shared_, type, type_name);
    AssetSlot& slot = guard->slots[index];
    auto request = std::make_shared<const LoadRequest>(
        LoadRequest{std::move(settings.json), std::move(path), std::move(entry), std::move(settings.value)});
    slot.request = request;
    // The job carries the ticket as it stands now. `update` raises it again for each reload, so
    // two jobs for the same slot and generation can be told apart.
    ++slot.ticket;
    // Assigns rather than inserts, because the key may still point at a slot whose handle could
    // not be revived.
    guard->requests.insert_or_assign(std::move(key), index);
    job.emplace(ImportJob{std::move(request), slot.ticket, index, slot.generation});
    handle.emplace(std::move(made));
  }
  dispatch_import_job(shared_->jobs, std::move(*job));
  return std::move(*handle);
}

std::vector<std::string> candidate_extensions(std::string_view path) {
  // Dots in folder names must not count: "v1.2/hero.png" offers only "png".
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), lower_ascii_letter);
  std::vector<std::string> candidates;
  for (std::size_t dot = lower.find('.'); dot != std::string::npos; dot = lower.find('.', dot + 1)) {
    // A trailing dot offers nothing, so "hero." has no candidates. A leading dot does count:
    // ".json" offers "json".
    if (dot + 1 < lower.size()) candidates.push_back(lower.substr(dot + 1));
  }
  return candidates;
}

AssetHandle AssetServer::load_by_extension(std::string_view text, vesk::TypeIdentity type,
                                           std::string_view type_name) const {
  auto path = AssetPath::parse(text);
  if (!path) return add_failure(AssetError{AssetError::InvalidPath{std::move(path.error())}}, type, type_name);
  std::vector<std::string> candidates = candidate_extensions(path->path());
  std::shared_ptr<const ImporterEntry> chosen;
  // The longer extension wins, but only with an importer for the wanted type. For
  // "hero.atlas.json", if the "atlas.json" importers all make other types, the search goes on to
  // "json".
  for (const std::string& candidate : candidates) {
    const auto listed = shared_->extension_map.find(candidate);
    if (listed == shared_->extension_map.end()) continue;
    for (const std::size_t index : listed->second) {
      if (shared_->importers[index]->asset_type == type) {
        chosen = shared_->importers[index];
        break;
      }
    }
    if (chosen) break;
  }
  if (!chosen) {
    return add_failure(AssetError{AssetError::NoImporter{std::move(candidates), std::move(*path), type_name}}, type,
                       type_name);
  }
  // A statement of its own, because `chosen` is moved from in the call below.
  ImporterSettings settings = chosen->importer->default_settings();
  return load_request(std::move(*path), std::move(chosen), std::move(settings), type, type_name);
}

void AssetServer::update() const {
  // A source with state of its own (a download) catches up first, so the notices it posts now
  // are acted on in this same step.
  if (shared_->default_source) shared_->default_source->update();
  for (const auto& [name, source] : shared_->named_sources) source->update();
  for (const auto& source : mounted_sources()) source->update();

  { const auto guard = lock_state(); }

  // A set, so a path reported several times since the last step reloads its slots once.
  std::unordered_set<AssetPath, ServerHasher> changed(0, shared_->hasher);
  {
    // The channel is drained and this lock released before the state lock is taken, so the two are
    // never held together here.
    const std::lock_guard lock(shared_->change_mutex);
    while (auto path = shared_->change_receiver.try_recv()) changed.insert(std::move(*path));
  }
  if (!changed.empty()) {
    std::vector<ImportJob> reloads;
    {
      auto guard = lock_state();
      for (std::uint32_t index = 0; index < guard->slots.size(); ++index) {
        AssetSlot& slot = guard->slots[index];
        // Slots made from a ready value or an immediate failure have no request, so there is
        // nothing to run again.
        if (!slot.occupied || !slot.request) continue;
        const bool touched = changed.contains(slot.request->path) ||
                             std::any_of(slot.dependency_paths.begin(), slot.dependency_paths.end(),
                                         [&](const AssetPath& path) { return changed.contains(path); });
        if (!touched) continue;
        // Outdates a job still under way: one queued with ticket 4 no longer matches the slot once
        // this makes it 5.
        ++slot.ticket;
        // A slot with a value keeps serving it until the new one is stored.
        if (!slot.value) slot.status = SlotLoading{};
        reloads.push_back(ImportJob{slot.request, slot.ticket, index, slot.generation});
      }
    }
    for (ImportJob& job : reloads) dispatch_import_job(shared_->jobs, std::move(job));
  }

  auto* queue = std::get_if<InlineQueue>(&shared_->jobs.queue);
  // With workers the jobs are not run here, so the step ends.
  if (queue == nullptr) return;
  const auto& clock = shared_->frame_clock;
  const auto start = clock ? clock->elapsed() : std::chrono::nanoseconds::zero();
  for (bool first = true;; first = false) {
    // The first job skips the check, so even a budget of 0 makes progress by one job per step.
    // Without a clock the loop runs until the queue is empty.
    if (!first && clock) {
      // Clamped at zero because a negative time cast to unsigned would look enormous and end the
      // step early.
      const auto spent = std::max(clock->elapsed() - start, std::chrono::nanoseconds::zero());
      // Whole microseconds, rounded down: with a budget of 2000, 1,999,999 ns counts as 1999 and
      // another job starts, while 2,000,000 ns stops. A job under way is not interrupted, so a
      // step can overrun.
      if (static_cast<std::uint64_t>(spent.count()) / 1000U >= shared_->frame_budget_micros) return;
    }
    std::optional<ImportJob> job;
    {
      // Held only to take one job out, so the queue is free while the import runs.
      const std::lock_guard lock(queue->mutex);
      if (queue->jobs.empty()) return;
      job.emplace(std::move(queue->jobs.front()));
      queue->jobs.pop_front();
    }
    run_import_job(*this, std::move(*job));
  }
}

// Each event goes to one caller only. The clean-up in `lock_state` comes first, so slots freed by
// it appear as `Removed` in this same batch.
std::vector<AssetEvent> AssetServer::take_events() const {
  auto guard = lock_state();
  return std::exchange(guard->events, {});
}

std::optional<SlotStatus> AssetServer::wait_for_load(const AssetHandle& handle,
                                                     std::chrono::steady_clock::time_point deadline) const {
  auto guard = lock_state();
  while (true) {
    // Looked up afresh on every pass: waiting releases the lock, so the slot may have been freed
    // or the table moved. The condition is shared by all slots, so a wake-up may concern another
    // one.
    const AssetSlot* slot = guard->valid_slot(handle.index(), handle.generation());
    if (slot == nullptr) return std::nullopt;
    if (!std::holds_alternative<SlotLoading>(slot->status)) return slot->status;
    if (shared_->load_condition.wait_until(guard.lock(), deadline) == std::cv_status::timeout) {
      // One last look, as the slot may have finished just as the deadline passed; otherwise this
      // returns `SlotLoading`.
      slot = guard->valid_slot(handle.index(), handle.generation());
      if (slot == nullptr) return std::nullopt;
      return slot->status;
    }
  }
}

void AssetServer::mount(std::shared_ptr<AssetSource> source) const {
  // Done before the lock is taken and before `source` is moved into the list.
  if (shared_->watch_for_changes) ask_to_watch(*shared_, *source, "<mounted>");
  const std::unique_lock lock(shared_->mounted_mutex);
  shared_->mounted_sources.push_back(std::move(source));
}

std::shared_ptr<AssetSource> AssetServer::named_source(std::string_view name) const {
  const auto found = shared_->named_sources.find(std::string(name));
  if (found == shared_->named_sources.end()) return nullptr;
  return found->second;
}

std::vector<std::shared_ptr<AssetSource>> AssetServer::mounted_sources() const {
  const std::shared_lock lock(shared_->mounted_mutex);
  return shared_->mounted_sources;
}

std::expected<AssetBytes, AssetError> read_asset_bytes(const AssetServer& server, const AssetPath& path) {
  if (const auto name = path.source()) {
    const auto source = server.named_source(*name);
    if (!source) return source_failure(SourceError{SourceError::SourceNotRegistered{std::string(*name)}}, path);
    return read_from(*source, path);
  }
  for (const auto& source : server.mounted_sources()) {
    auto bytes = source->read(path.path());
    if (bytes) return std::move(*bytes);
    // Any other failure ends the search, so a file that exists but cannot be read is not silently
    // replaced by one from a later source.
    if (!std::holds_alternative<SourceError::NotFound>(bytes.error().kind)) {
      return source_failure(std::move(bytes.error()), path);
    }
  }
  if (const auto& fallback = server.default_source()) return read_from(*fallback, path);
  return source_failure(SourceError{SourceError::SourceNotRegistered{"<default>"}}, path);
}

}  // namespace vesk_assets
