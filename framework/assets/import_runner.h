#pragma once
// Running import jobs: on the worker threads, or inline from `AssetServer::update`. A job looks
// for the same import alive in memory, then in the import cache, and only then calls the importer;
// a thrown importer becomes an ImporterPanic in the slot, never the end of the thread.
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "framework/assets/asset_handle.h"
#include "framework/assets/asset_id.h"
#include "framework/assets/asset_server.h"
#include "framework/assets/import_job.h"
#include "framework/assets/loader.h"
#include "framework/base/channel.h"

namespace vesk_assets {

// The receiving end of the job channel, shared by every worker: one idle worker waits on the
// channel holding the mutex, the others wait for the mutex.
struct WorkerInbox {
  std::mutex mutex;
  vesk::Receiver<ImportJob> receiver;  // guarded by mutex
};

// A worker's whole life: runs jobs until the channel closes or a job arrives for a server that is
// gone. Holds the server strongly only while it runs a job.
void run_import_worker(const std::shared_ptr<WorkerInbox>& inbox, const std::weak_ptr<AssetServerShared>& server);

// Fills or fails the job's slot, if the job is still the slot's current one when it starts and
// when it ends; a stale job changes nothing.
void run_import_job(const AssetServer& server, ImportJob job);

// Records a finished import under its id, dropping every record whose value is gone.
void remember_import(const AssetServer& server, const AssetId& id, const SharedValue& value,
                     std::span<const Dependency> dependencies, std::span<const AssetHandle> handles);

// Whether every dependency still reads and still hashes as recorded. No lock is held meanwhile.
bool dependencies_unchanged(const AssetServer& server, std::span<const Dependency> dependencies);

}  // namespace vesk_assets
