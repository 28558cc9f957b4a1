#pragma once
// The records an import job works with: the job itself, the queue it waits in, what an import
// read, and what the server remembers of each import so identical content is imported once.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "framework/assets/asset_path.h"
#include "framework/assets/loader.h"
#include "framework/base/channel.h"
#include "framework/base/type_identity.h"

namespace vesk_assets {

struct ImportJob {
  std::shared_ptr<const LoadRequest> request;
  std::uint64_t ticket = 0;  // only a job whose ticket is still the slot's may store its result
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
};

// Jobs go to the worker threads over a channel, or, without workers, wait in a queue that
// `AssetServer::update` works off.
struct WorkerQueue {
  std::mutex mutex;
  vesk::Sender<ImportJob> sender;  // guarded by mutex
};
struct InlineQueue {
  std::mutex mutex;
  std::deque<ImportJob> jobs;  // guarded by mutex
};
struct JobQueue {
  std::variant<WorkerQueue, InlineQueue> queue;
  bool is_inline() const { return std::holds_alternative<InlineQueue>(queue); }
};

// Queues the job; never waits. A worker channel without receivers drops it.
void dispatch_import_job(JobQueue& queue, ImportJob job);

// A file an import read, with the BLAKE3 hash of the bytes it had then.
struct Dependency {
  AssetPath path;
  std::array<std::uint8_t, 32> hash{};
  bool operator==(const Dependency&) const = default;
};

// A sub-asset an imported value keeps alive, by slot.
struct SubAssetId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  vesk::TypeIdentity type;
};

struct ImportRecord {
  std::vector<Dependency> dependencies;
  std::vector<SubAssetId> sub_assets;
  vesk::TypeIdentity value_type;
  std::weak_ptr<const void> value;  // the record lives as long as the value does somewhere
};

}  // namespace vesk_assets
