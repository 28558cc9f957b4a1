#pragma once
// The shared object through which the application loads assets. A load returns a strong handle at
// once; an import job fills the slot later, on a worker thread or inline in `update`. Repeated
// loads of the same thing share one slot, identical content is imported once, and results are
// cached by content when the server has a cache folder. `AssetServerBuilder` assembles one.
//
// `AssetServer` is a cheap handle: copies share one server, which ends when the last copy goes
// (workers hold only weak references; handles may outlive it).
#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ranges>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/assets/asset_error.h"
#include "framework/assets/asset_handle.h"
#include "framework/assets/asset_path.h"
#include "framework/assets/asset_source.h"
#include "framework/assets/import_job.h"
#include "framework/assets/loader.h"
#include "framework/assets/server_hash.h"
#include "framework/assets/server_state.h"
#include "framework/base/channel.h"
#include "framework/base/clock.h"
#include "framework/base/fatal.h"
#include "framework/base/type_identity.h"

namespace vesk_assets {

// The time since it was made, read from a vesk::Clock so that tests drive it by hand.
class FrameClock {
 public:
  explicit FrameClock(std::shared_ptr<const vesk::Clock> clock)
      : clock_(std::move(clock)), start_(clock_->now()) {}
  std::chrono::nanoseconds elapsed() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_->now() - start_);
  }

 private:
  std::shared_ptr<const vesk::Clock> clock_;
  std::chrono::steady_clock::time_point start_;
};

struct AssetServerShared {
  AssetServerShared(ServerHasher table_hasher, vesk::Receiver<DropNotice> drop_receiver);
  AssetServerShared(const AssetServerShared&) = delete;
  AssetServerShared& operator=(const AssetServerShared&) = delete;
  // Closes the job channel, then waits for the workers to end (a worker that let go of the last
  // reference itself is left to end on its own).
  ~AssetServerShared();

  ServerHasher hasher;  // the key every table of this server is hashed with
  JobQueue jobs;
  vesk::Sender<DropNotice> drop_sender;
  vesk::Sender<AssetPath> change_sender;
  std::vector<std::shared_ptr<const ImporterEntry>> importers;  // in registration order
  std::optional<std::filesystem::path> cache_folder;            // none: no import cache
  std::unordered_map<std::string, std::shared_ptr<AssetSource>, ServerHasher> named_sources;
  std::unordered_map<vesk::TypeIdentity, std::size_t, ServerHasher> importer_map;  // importer key to index
  // Lower-case extension to importer indices, the latest registration first.
  std::unordered_map<std::string, std::vector<std::size_t>, ServerHasher> extension_map;
  std::shared_ptr<AssetSource> default_source;
  std::shared_mutex mounted_mutex;
  std::vector<std::shared_ptr<AssetSource>> mounted_sources;  // guarded by mounted_mutex
  std::mutex state_mutex;
  AssetState state;  // guarded by state_mutex, reached only through AssetServer::lock_state
  std::condition_variable load_condition;  // with state_mutex: a job stored, or a load failed at once
  std::mutex change_mutex;
  vesk::Receiver<AssetPath> change_receiver;  // guarded by change_mutex
  std::shared_ptr<const FrameClock> frame_clock;  // only with a frame budget
  std::uint64_t frame_budget_micros = 0;
  bool watch_for_changes = false;
  std::vector<std::thread> workers;
};

// The state behind its lock, after the clean-up pass.
class StateGuard {
 public:
  StateGuard(std::unique_lock<std::mutex> lock, AssetState& state) : lock_(std::move(lock)), state_(&state) {}
  AssetState& operator*() const { return *state_; }
  AssetState* operator->() const { return state_; }
  std::unique_lock<std::mutex>& lock() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
  AssetState* state_;
};

class AssetServer {
 public:
  // A server with the builder's defaults: no sources, no importers, jobs inline.
  AssetServer();
  explicit AssetServer(std::shared_ptr<AssetServerShared> shared) : shared_(std::move(shared)) {}

  // The state lock, after acting on every pending drop notice: slots whose last handle went are
  // freed (notices posted while freeing are picked up too). Every operation on slots goes here.
  StateGuard lock_state() const;

  // The value as T while the pair is valid, the slot has a value and it is a T; null otherwise.
  template <class T>
  std::shared_ptr<const T> get(std::uint32_t index, std::uint32_t generation) const {
    const auto guard = lock_state();
    const AssetSlot* slot = guard->valid_slot(index, generation);
    return slot == nullptr ? nullptr : slot->value.as<T>();
  }
  template <class T>
  std::shared_ptr<const T> get(const AssetHandle& handle) const {
    return get<T>(handle.index(), handle.generation());
  }

  // The first key, in order, whose slot is live at the key's generation and holds a T; null when
  // none does. A key is any record with `index` and `generation` members (the renderer's leases).
  // One lock for the whole walk, so no key is judged against a table another thread changed halfway.
  template <class T, std::ranges::input_range Keys>
    requires requires(std::ranges::range_reference_t<Keys> key) {
      { key.index } -> std::convertible_to<std::uint32_t>;
      { key.generation } -> std::convertible_to<std::uint32_t>;
    }
  std::shared_ptr<const T> first_live(Keys&& keys) const {
    const auto guard = lock_state();
    for (const auto& key : keys) {
      const AssetSlot* slot = guard->valid_slot(key.index, key.generation);
      if (slot == nullptr) continue;
      if (auto value = slot->value.as<T>()) return value;
    }
    return nullptr;
  }

  // Nothing when the pair is not valid.
  std::optional<SlotStatus> status(std::uint32_t index, std::uint32_t generation) const;
  std::optional<SlotStatus> status(const AssetHandle& handle) const {
    return status(handle.index(), handle.generation());
  }

  // A slot holding a ready value, and the handles it keeps alive (an importer's sub-assets).
  template <class T>
  AssetHandle add(T value, std::vector<AssetHandle> held = {}) const {
    return add_value(SharedValue::of(std::move(value)), std::move(held), vesk::TypeName<T>::name);
  }
  // A slot that failed before any job ran.
  template <class T>
  AssetHandle add_failed(AssetError error) const {
    return add_failure(std::move(error), vesk::type_identity<T>(), vesk::TypeName<T>::name);
  }

  // The importer registered under key K, with `settings`, whatever the path's extension. The same
  // path, importer and settings share one slot and one job while the slot is occupied. On one
  // thread a load after the last release always gets a new slot, as its own lock runs the clean-up
  // first; only a release on another thread, between that clean-up and the lookup, hands back the
  // old handle (revived, so the slot stays).
  template <ImporterKey K, class T>
  AssetHandle load_with(typename K::Settings settings, std::string_view path) const {
    auto parsed = AssetPath::parse(path);
    if (!parsed) return add_failed<T>(AssetError{AssetError::InvalidPath{std::move(parsed.error())}});
    auto entry = importer_for(vesk::type_identity<K>());
    if (!entry) return add_failed<T>(AssetError{AssetError::ImporterNotRegistered{K::kName}});
    auto json = K::settings_json(settings);
    if (!json) vesk::fatal("loader settings serialize to JSON");
    return load_request(std::move(*parsed), std::move(entry),
                        ImporterSettings{SharedValue::of(std::move(settings)), std::move(*json)},
                        vesk::type_identity<T>(), vesk::TypeName<T>::name);
  }

  // The importer for T chosen by the path's extensions ('a.b.c' tries "b.c", then "c"; the latest
  // registration for an extension first), with its default settings.
  template <class T>
  AssetHandle load(std::string_view path) const {
    return load_by_extension(path, vesk::type_identity<T>(), vesk::TypeName<T>::name);
  }

  // The per-frame step: frees slots whose handles went, reloads slots whose files changed, and,
  // without workers, runs queued jobs within the frame budget (always at least one).
  void update() const;

  // The events recorded since the last call, in order; taken under the state lock.
  std::vector<AssetEvent> take_events() const;

  // For tests and tools that may block: waits on the load condition until the slot is no longer
  // `Loading` or `deadline` passes, and gives its status then (nothing for a pair that is not
  // valid). Inline jobs run only in `update`, so this waits for workers.
  std::optional<SlotStatus> wait_for_load(const AssetHandle& handle,
                                          std::chrono::steady_clock::time_point deadline) const;

  // Consulted, in the order mounted, before the default source for paths without a source name;
  // asked to watch when the server watches for changes.
  void mount(std::shared_ptr<AssetSource> source) const;

  std::shared_ptr<AssetSource> named_source(std::string_view name) const;
  // A copy of the list, taken under the read lock so no read runs with the lock held.
  std::vector<std::shared_ptr<AssetSource>> mounted_sources() const;
  const std::shared_ptr<AssetSource>& default_source() const { return shared_->default_source; }
  const std::optional<std::filesystem::path>& cache_folder() const { return shared_->cache_folder; }
  bool runs_inline() const { return shared_->jobs.is_inline(); }
  std::size_t worker_count() const { return shared_->workers.size(); }

  AssetServerShared& shared() const { return *shared_; }
  std::weak_ptr<AssetServerShared> downgrade() const { return shared_; }

  // The same server.
  bool operator==(const AssetServer& other) const { return shared_ == other.shared_; }

 private:
  std::shared_ptr<const ImporterEntry> importer_for(vesk::TypeIdentity key) const;
  AssetHandle add_value(SharedValue value, std::vector<AssetHandle> held, std::string_view type_name) const;
  AssetHandle add_failure(AssetError error, vesk::TypeIdentity type, std::string_view type_name) const;
  AssetHandle load_request(AssetPath path, std::shared_ptr<const ImporterEntry> entry, ImporterSettings settings,
                           vesk::TypeIdentity type, std::string_view type_name) const;
  AssetHandle load_by_extension(std::string_view path, vesk::TypeIdentity type, std::string_view type_name) const;

  std::shared_ptr<AssetServerShared> shared_;
};

// A new slot (reusing the latest freed index) at its next generation, with a new strong handle;
// the caller holds the state lock.
std::pair<std::uint32_t, AssetHandle> allocate_slot(AssetState& state, const AssetServerShared& server,
                                                    vesk::TypeIdentity type, std::string_view type_name);

// The extensions a path's file name offers, in the order tried: every "." starts one made of what
// follows it, in lower case ("Hero.Atlas.JSON" gives "atlas.json", then "json").
std::vector<std::string> candidate_extensions(std::string_view path);

// A named path reads from its source alone (an unregistered name fails, whatever the other
// sources hold). A path without a name asks the mounted sources in order, passing on only
// `NotFound`, then the default source; with none, the source name is "<default>". Every source
// failure comes back as `Source` with the path.
std::expected<AssetBytes, AssetError> read_asset_bytes(const AssetServer& server, const AssetPath& path);

}  // namespace vesk_assets

