/*
 * Collects settings through chained setters and turns them into a running AssetServer in build().
 * The setters only store; duplicates are resolved and threads started in build(). There the
 * channels and shared state come first, then importers, clock and sources, then the workers or the
 * inline queue, and last the watches, which need the change channel and the sources in place.
 * Registrations and sources are moved out of the builder, so it does not keep them for a second
 * build.
 */
#include "framework/assets/server_builder.h"

#include <algorithm>

#include <fmt/format.h>

#include "framework/assets/import_runner.h"
#include "framework/base/thread.h"

namespace vesk_assets {
namespace {

// Changes only A to Z and so does not depend on the locale; bytes of multi-byte UTF-8 characters
// pass through unchanged.
std::string builder_lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A source that cannot be watched is reported on stderr and does not stop the build.
void watch_source(AssetServerShared& shared, AssetSource& source, std::string label) {
  auto watched = source.watch(shared.change_sender, std::make_shared<const std::string>(std::move(label)));
  if (!watched) fmt::print(stderr, "vesk: {}\n", to_string(watched.error()));
}

}  // namespace

AssetServerBuilder& AssetServerBuilder::source(std::string name, std::shared_ptr<AssetSource> source) {
  // Duplicate names are kept here; build() inserts them in order, so the last one wins.
  sources_.emplace_back(std::move(name), std::move(source));
  return *this;
}

AssetServerBuilder& AssetServerBuilder::default_source(std::shared_ptr<AssetSource> source) {
  default_source_ = std::move(source);
  return *this;
}

AssetServerBuilder& AssetServerBuilder::loader(vesk::TypeIdentity key, ImporterEntry entry) {
  loaders_.push_back(Registration{key, std::move(entry)});
  return *this;
}

AssetServerBuilder& AssetServerBuilder::worker_count(std::size_t count) {
  worker_count_ = count;
  return *this;
}

AssetServerBuilder& AssetServerBuilder::cache_folder(std::filesystem::path folder) {
  cache_folder_ = std::move(folder);
  return *this;
}

AssetServerBuilder& AssetServerBuilder::frame_clock(std::shared_ptr<const FrameClock> clock) {
  frame_clock_ = std::move(clock);
  return *this;
}

AssetServerBuilder& AssetServerBuilder::watch_for_changes(bool watch) {
  watch_for_changes_ = watch;
  return *this;
}

AssetServer AssetServerBuilder::build() {
  const ServerHasher hasher(draw_server_hash_key());
  auto [drop_sender, drop_receiver] = vesk::unbounded_channel<DropNotice>();
  auto [change_sender, change_receiver] = vesk::unbounded_channel<AssetPath>();
  auto shared = std::make_shared<AssetServerShared>(hasher, std::move(drop_receiver));
  shared->drop_sender = std::move(drop_sender);
  shared->change_sender = std::move(change_sender);
  shared->change_receiver = std::move(change_receiver);

  for (Registration& registration : loaders_) {
    // The position the entry will take at the push_back below; both maps store this index and not
    // the entry.
    const std::size_t index = shared->importers.size();
    auto entry = std::make_shared<const ImporterEntry>(std::move(registration.entry));
    // A later registration takes over the key, but the earlier entry stays in importers, so
    // indices already handed out remain valid and its extensions still lead to it.
    shared->importer_map.insert_or_assign(registration.key, index);
    for (const std::string_view extension : entry->extensions) {
      auto& listed = shared->extension_map[builder_lower_ascii(extension)];
      // Goes to the front, so the latest registration comes first: importers 0 and 1 both listing
      // "png" give {1, 0}.
      listed.insert(listed.begin(), index);
    }
    shared->importers.push_back(std::move(entry));
  }
  loaders_.clear();

  if (frame_budget_micros_) {
    shared->frame_clock = frame_clock_ ? std::move(frame_clock_) : std::make_shared<const FrameClock>(vesk::system_clock());
    shared->frame_budget_micros = *frame_budget_micros_;
  }
  frame_clock_.reset();

  for (auto& [name, source] : sources_) shared->named_sources.insert_or_assign(std::move(name), std::move(source));
  sources_.clear();
  shared->default_source = std::move(default_source_);
  shared->cache_folder = std::move(cache_folder_);
  shared->watch_for_changes = watch_for_changes_;

  if (worker_count_ > 0) {
    auto [job_sender, job_receiver] = vesk::unbounded_channel<ImportJob>();
    auto inbox = std::make_shared<WorkerInbox>();
    inbox->receiver = std::move(job_receiver);
    // The state owns the worker threads, so a strong pointer captured by a worker would let the
    // state keep itself alive.
    const std::weak_ptr<AssetServerShared> weak = shared;
    for (std::size_t number = 0; number < worker_count_; ++number) {
      auto worker = vesk::spawn_named(fmt::format("vesk-asset-{}", number),
                                      [inbox, weak] { run_import_worker(inbox, weak); });
      if (!worker) break;  // the threads already running stay
      shared->workers.push_back(std::move(*worker));
    }
    // The worker queue is chosen only if at least one thread started. Otherwise the sender is
    // dropped with this block and the jobs run inline, as with a count of 0.
    if (!shared->workers.empty()) {
      auto& queue = shared->jobs.queue.emplace<WorkerQueue>();
      queue.sender = std::move(job_sender);
    }
  }
  if (shared->workers.empty()) shared->jobs.queue.emplace<InlineQueue>();

  if (shared->watch_for_changes) {
    // Uses the shared state's sources because the builder's own were moved from above.
    if (shared->default_source) watch_source(*shared, *shared->default_source, "<default>");
    for (const auto& [name, source] : shared->named_sources) watch_source(*shared, *source, name);
  }
  return AssetServer(std::move(shared));
}

}  // namespace vesk_assets
