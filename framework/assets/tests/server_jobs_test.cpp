/*
 * Follows import jobs from load to stored value, with note files held in memory and a NoteProbe
 * that counts imports and can replace the importer's body. In the ImportJobs tests a load only
 * queues work and update runs it on the calling thread, so a test can change files, handles or
 * slots in between. The ImportWorkers tests use real threads and order them with latches and
 * promises, not sleeps. Several tests take lock_state to look at the slot table directly.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/assets/server_builder.h"
#include "framework/assets/tests/server_test_doubles.h"
#include "framework/base/clock.h"
#include "framework/base/thread.h"

namespace vesk_assets {
namespace {

using namespace server_testing;
using K = AssetEventKind;

// The server's initializer uses probe and files, so both must be declared above it. No worker
// count is set, which leaves the jobs to update.
struct InlineServer {
  std::shared_ptr<NoteProbe> probe = std::make_shared<NoteProbe>();
  std::shared_ptr<MemorySource> files = std::make_shared<MemorySource>();
  AssetServer server = AssetServerBuilder()
                           .default_source(files)
                           .loader<NoteImporter>(note_entry(probe))
                           .watch_for_changes(true)
                           .build();
};

// The threads of this process: a started thread counts at once, a joined one no longer.
std::size_t thread_count() {
  // Stays 0 if the folder cannot be opened. Otherwise each entry is one thread, apart from the .
  // and .. entries skipped below.
  std::size_t count = 0;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return count;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(tasks);
  return count;
}

// An upper limit for waits on other threads. The waits end as soon as their condition holds, so a
// passing run does not spend this time.
constexpr auto kPatience = std::chrono::seconds(60);

TEST(ImportJobs, IdenticalContentIsImportedOnceAndShared) {
  InlineServer s;
  s.files->put("a.note", "same");
  s.files->put("copy/b.note", "same");
  const AssetHandle a = s.server.load<Note>("a.note");
  const AssetHandle b = s.server.load<Note>("copy/b.note");
  s.server.update();
  EXPECT_EQ(s.probe->imports, 1);
  EXPECT_EQ(note_text(s.server, a), "same");
  // Compares addresses, not text: both slots must point at the very same Note. Each slot still
  // reports its own Added event.
  EXPECT_EQ(s.server.get<Note>(a), s.server.get<Note>(b));
  EXPECT_EQ(event_kinds(s.server), (std::vector{K::Added, K::Added}));
}

// Each handle dies at the end of its turn and takes its value with it, and every file has
// different content, so nothing can be reused. The records kept for reuse must be dropped along
// the way: 300 imports may leave at most 64.
TEST(ImportJobs, RecordsOfGoneValuesDoNotPileUp) {
  InlineServer s;
  for (int i = 0; i < 300; ++i) {
    const std::string name = fmt::format("{}.note", i);
    s.files->put(name, name);
    const AssetHandle handle = s.server.load<Note>(name);
    s.server.update();
  }
  EXPECT_EQ(s.probe->imports, 300);
  EXPECT_LE(s.server.lock_state()->imports.size(), 64U);
}

// Both notes have the same bytes, so content alone would allow reuse. The dependency changed
// between the two loads, which must force a second import. No change is announced, so the first
// note keeps its old text.
TEST(ImportJobs, AChangedDependencyDefeatsReuse) {
  InlineServer s;
  s.files->put("a.note", "uses dep.txt");
  s.files->put("b.note", "uses dep.txt");
  s.files->put("dep.txt", "one");
  const AssetHandle a = s.server.load<Note>("a.note");
  s.server.update();
  EXPECT_EQ(note_text(s.server, a), "uses dep.txt|one");
  s.files->put("dep.txt", "two");
  const AssetHandle b = s.server.load<Note>("b.note");
  s.server.update();
  EXPECT_EQ(s.probe->imports, 2);
  EXPECT_EQ(note_text(s.server, b), "uses dep.txt|two");
  EXPECT_EQ(note_text(s.server, a), "uses dep.txt|one");
}

TEST(ImportJobs, ReusedValuesNeedTheirSubAssetsAlive) {
  InlineServer s;
  s.probe->body = [](const AssetBytes& bytes, const NoteSettings&, ImportContext& context)
      -> std::expected<SharedValue, SharedImporterError> {
    // The Tone gets a slot of its own, and the context's handle is what keeps that slot alive once
    // the import is done.
    context.handles.push_back(context.server().add(Tone{7}));
    return SharedValue::of(Note{text_of_bytes(bytes)});
  };
  s.files->put("a.note", "model");
  s.files->put("b.note", "model");
  const AssetHandle a = s.server.load<Note>("a.note");
  s.server.update();
  const AssetHandle b = s.server.load<Note>("b.note");
  s.server.update();
  EXPECT_EQ(s.probe->imports, 1);  // the first's tone is alive in its slot
  {
    // The shared value's sub-asset slot is held by both.
    const auto guard = s.server.lock_state();
    EXPECT_EQ(guard->slots[b.index()].held_handles, guard->slots[a.index()].held_handles);
  }
  // Once nothing holds the tone any more, the value alone is not reused: it is imported again.
  {
    // Drops the only handles to the tone while a and b still keep the note itself alive. The next
    // import can then only be due to the missing sub-asset.
    auto guard = s.server.lock_state();
    guard->slots[a.index()].held_handles.clear();
    guard->slots[b.index()].held_handles.clear();
  }
  s.files->put("c.note", "model");
  const AssetHandle c = s.server.load<Note>("c.note");
  s.server.update();
  EXPECT_EQ(s.probe->imports, 2);
  EXPECT_EQ(note_text(s.server, c), "model");
}

// Covers who asks for change notices and what a notice does. A reload reads the dependency again,
// keeps the old value in place until the new one is stored, and then reports Modified and not
// Added.
TEST(ImportJobs, AChangeNoticeReloadsWhileTheOldValueServes) {
  InlineServer s;
  EXPECT_EQ(s.files->watcher_count(), 1U);  // asked at the build
  const auto mounted = std::make_shared<MemorySource>();
  s.server.mount(mounted);
  EXPECT_EQ(mounted->watcher_count(), 1U);  // and at a later mount
  // Built without watch_for_changes, so neither the build nor the mount may ask for notices, and
  // the count stays at 1.
  const AssetServer unwatched = AssetServerBuilder().default_source(mounted).build();
  unwatched.mount(mounted);
  EXPECT_EQ(mounted->watcher_count(), 1U);
  s.files->put("a.note", "uses dep.txt");
  s.files->put("dep.txt", "one");
  const AssetHandle a = s.server.load<Note>("a.note");
  s.server.update();
  EXPECT_EQ(event_kinds(s.server), (std::vector{K::Added}));

  std::string served_meanwhile;
  s.probe->body = [&](const AssetBytes& bytes, const NoteSettings& settings, ImportContext& context) {
    // Runs in the middle of the reload and records what a reader would get at that moment.
    served_meanwhile = note_text(context.server(), a) + " " + status_text(context.server(), a);
    return import_note(bytes, settings, context);
  };
  s.files->put("dep.txt", "two");
  s.files->announce("dep.txt");
  s.files->announce("dep.txt");  // the same path twice is one reload
  s.server.update();
  EXPECT_EQ(served_meanwhile, "uses dep.txt|one <loaded>");
  EXPECT_EQ(note_text(s.server, a), "uses dep.txt|two");
  EXPECT_EQ(s.probe->imports, 2);
  // The Added event was taken out by the earlier event_kinds call, so only what happened since
  // then is listed.
  EXPECT_EQ(event_kinds(s.server), (std::vector{K::Modified}));
  EXPECT_GE(s.files->updates, 2);

  // A path nobody read reloads nothing.
  s.files->announce("other.txt");
  s.server.update();
  EXPECT_EQ(s.probe->imports, 2);
}

// Unlike a loaded slot, a failed one has no old value to serve, so it shows as loading during the
// reload. Its first success is reported as Added for the same reason.
TEST(ImportJobs, AFailedSlotGoesBackToLoadingOnAReload) {
  InlineServer s;
  const AssetHandle a = s.server.load<Note>("a.note");
  s.server.update();
  EXPECT_EQ(status_text(s.server, a), "a.note: asset \"a.note\" does not exist in its source");
  s.files->put("a.note", "here now");
  s.files->announce("a.note");
  s.probe->body = [&](const AssetBytes& bytes, const NoteSettings& settings, ImportContext& context) {
    EXPECT_EQ(status_text(context.server(), a), "<loading>");
    return import_note(bytes, settings, context);
  };
  s.server.update();
  EXPECT_EQ(note_text(s.server, a), "here now");
  EXPECT_EQ(event_kinds(s.server), (std::vector{K::LoadFailed, K::Added}));
}

TEST(ImportJobs, AJobWhoseSlotWentStoresNothing) {
  InlineServer s;
  s.files->put("a.note", "a");
  // Held in an optional so that the only handle can be dropped after the job is queued and before
  // update runs it.
  std::optional<AssetHandle> handle = s.server.load<Note>("a.note");
  handle.reset();
  s.server.update();
  EXPECT_EQ(s.probe->imports, 0);
  EXPECT_EQ(event_kinds(s.server), (std::vector{K::Removed}));
}

// A job stores its result only if its ticket still matches the slot's. The slot is moved one ahead
// here, so the queued job's result must be thrown away, with no value and no event.
TEST(ImportJobs, AStaleTicketStoresNothing) {
  InlineServer s;
  s.files->put("a.note", "a");
  const AssetHandle handle = s.server.load<Note>("a.note");
  s.server.lock_state()->slots[handle.index()].ticket += 1;  // as a reload would
  s.server.update();
  EXPECT_EQ(note_text(s.server, handle), "<none>");
  EXPECT_EQ(event_kinds(s.server), std::vector<K>{});
}

// Dependency paths are resolved against the folder of the file that names them, and percent
// escapes are decoded: ../shared/b%20c.txt read from ui/a.note becomes shared/b c.txt. A failed
// read does not fail the load here; its message becomes part of the note's text.
TEST(ImportJobs, ReadDependencyResolvesAndReportsFailures) {
  InlineServer s;
  s.files->put("ui/a.note", "uses ../shared/b%20c.txt");
  s.files->put("shared/b c.txt", "found");
  s.files->put("ui/x.note", "uses missing.txt");
  s.files->put("ui/y.note", "uses bad%zz");
  const AssetHandle a = s.server.load<Note>("ui/a.note");
  const AssetHandle x = s.server.load<Note>("ui/x.note");
  const AssetHandle y = s.server.load<Note>("ui/y.note");
  s.server.update();
  EXPECT_EQ(note_text(s.server, a), "uses ../shared/b%20c.txt|found");
  EXPECT_EQ(note_text(s.server, x), "uses missing.txt|ui/missing.txt: asset \"ui/missing.txt\" does not exist in its source");
  EXPECT_EQ(note_text(s.server, y), "uses bad%zz|asset path \"bad%zz\" has an invalid percent escape");
  const auto guard = s.server.lock_state();
  EXPECT_EQ(guard->slots[a.index()].dependency_paths, std::vector{*AssetPath::parse("shared/b c.txt")});
  // The missing file was never read, so it is not recorded as a dependency.
  EXPECT_TRUE(guard->slots[x.index()].dependency_paths.empty());
}

// The budget is checked between jobs and never cuts one short. With 5 ms and 3 ms a job, the
// second job starts at 3 ms and ends at 6, so the update stops at 2 jobs and the next one runs the
// third. The expected numbers are running totals.
TEST(ImportJobs, TheFrameBudgetBoundsInlineJobsPerUpdate) {
  const struct {
    const char* name;
    std::optional<std::chrono::nanoseconds> budget;
    std::chrono::nanoseconds per_job;
    std::vector<int> loaded_after_each_update;
  } cases[] = {
      {"budget 0: one job per update", std::chrono::nanoseconds(0), std::chrono::milliseconds(1), {1, 2, 3}},
      {"5 ms at 3 ms a job", std::chrono::milliseconds(5), std::chrono::milliseconds(3), {2, 3}},
      {"a job longer than the budget still runs", std::chrono::milliseconds(1), std::chrono::milliseconds(9),
       {1, 2, 3}},
      {"no budget: everything", std::nullopt, std::chrono::milliseconds(100), {3}},
  };
  for (const auto& c : cases) {
    auto clock = std::make_shared<vesk::ManualClock>();
    auto probe = std::make_shared<NoteProbe>();
    probe->body = [&](const AssetBytes& bytes, const NoteSettings& settings, ImportContext& context) {
      // Time moves only here, so the cost of a job is exact and does not depend on the machine.
      clock->advance(c.per_job);
      return import_note(bytes, settings, context);
    };
    auto files = std::make_shared<MemorySource>();
    AssetServerBuilder builder;
    builder.default_source(files).loader<NoteImporter>(note_entry(probe)).frame_clock(
        std::make_shared<const FrameClock>(clock));
    if (c.budget) builder.frame_budget(*c.budget);
    const AssetServer server = builder.build();
    std::vector<AssetHandle> handles;
    for (const char* name : {"a.note", "b.note", "c.note"}) {
      files->put(name, name);
      handles.push_back(server.load<Note>(name));
    }
    std::vector<int> loaded;
    // The limit of 5 updates ends the loop if an update makes no progress; the comparison below
    // then fails instead of the test hanging.
    while (probe->imports < 3 && loaded.size() < 5) {
      server.update();
      loaded.push_back(probe->imports);
    }
    EXPECT_EQ(loaded, c.loaded_after_each_update) << c.name;
  }
}

// Part microseconds are cut off, so 1999 ns gives 1 and 999 ns gives 0. Negative durations give 0,
// and one too long for 64 bits of microseconds gives the largest value instead of wrapping.
TEST(ImportJobs, BudgetsSaturateInMicroseconds) {
  EXPECT_EQ(saturating_micros(std::chrono::milliseconds(1500)), 1'500'000U);
  EXPECT_EQ(saturating_micros(std::chrono::nanoseconds(1999)), 1U);
  EXPECT_EQ(saturating_micros(std::chrono::nanoseconds(999)), 0U);
  EXPECT_EQ(saturating_micros(std::chrono::nanoseconds(-5)), 0U);
  EXPECT_EQ(saturating_micros(std::chrono::seconds::max()), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturating_micros(std::chrono::hours(1)), 3'600'000'000U);
}

TEST(ImportWorkers, NoWorkersRunInlineAndWorkersAreNamed) {
  const AssetServer inline_server;
  EXPECT_TRUE(inline_server.runs_inline());

  auto probe = std::make_shared<NoteProbe>();
  std::mutex names_mutex;
  // A multiset, so that one worker running both jobs would show up as a repeated name.
  std::multiset<std::string> names;
  std::latch both_running(2);
  probe->body = [&](const AssetBytes& bytes, const NoteSettings& settings, ImportContext& context) {
    {
      const std::lock_guard lock(names_mutex);
      names.insert(vesk::current_thread_name());
    }
    // Each job waits for the other, so the two run on the two workers.
    both_running.arrive_and_wait();
    return import_note(bytes, settings, context);
  };
  auto files = std::make_shared<MemorySource>();
  files->put("a.note", "a");
  files->put("b.note", "b");
  // Declared after the mutex, the names and the latch, so it is destroyed before them; the jobs
  // use all three by reference.
  std::optional<AssetServer> server =
      AssetServerBuilder().default_source(files).loader<NoteImporter>(note_entry(probe)).worker_count(2).build();
  EXPECT_FALSE(server->runs_inline());
  EXPECT_EQ(server->worker_count(), 2U);
  const AssetHandle a = server->load<Note>("a.note");
  const AssetHandle b = server->load<Note>("b.note");
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  EXPECT_EQ(server->wait_for_load(a, deadline), std::optional<SlotStatus>(SlotLoaded{}));
  EXPECT_EQ(server->wait_for_load(b, deadline), std::optional<SlotStatus>(SlotLoaded{}));
  // Read without the mutex, since both jobs added their names before the loads waited for above
  // could finish.
  EXPECT_EQ(names, (std::multiset<std::string>{"vesk-asset-0", "vesk-asset-1"}));

}

TEST(ImportWorkers, TheLastReferenceEndsIdleWorkersBeforeItReturns) {
  const std::size_t before = thread_count();
  std::optional<AssetServer> server = AssetServerBuilder().worker_count(3).build();
  // A sanitizer's runtime may start a thread of its own with the first one started.
  const std::size_t with_workers = thread_count();
  EXPECT_GE(with_workers, before + 3);
  const AssetHandle handle = server->add(Note{"kept"});
  server.reset();
  // The workers are joined by now; the kernel may still list a joined thread for a moment while
  // it finishes its exit, so the count is read until it falls (or the patience runs out).
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (thread_count() > with_workers - 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // Measured from the count with workers and not from before, because a thread started by a
  // runtime would stay and spoil a comparison with the earlier number.
  EXPECT_EQ(thread_count(), with_workers - 3);
  EXPECT_EQ(handle.strong_count(), 1U);  // handles outlive the server
}

// The job is held at the gate while the test gives up its reference, so the worker drops the last
// one and the teardown runs on that worker. It must finish there, although a thread cannot join
// itself.
TEST(ImportWorkers, AServerReleasedDuringAJobEndsOnItsWorker) {
  auto probe = std::make_shared<NoteProbe>();
  std::promise<void> entered;
  std::promise<void> gate;
  // The value's last release is the server's table going: it signals from its deleter.
  const auto released = std::make_shared<std::promise<void>>();
  // released is captured by value so that the promise lives on in the note's deleter, which runs
  // after the test has dropped its server.
  probe->body = [&entered, opened = gate.get_future().share(), released](const AssetBytes& bytes, const NoteSettings&,
                                                                        ImportContext&) {
    entered.set_value();
    opened.wait();
    return std::expected<SharedValue, SharedImporterError>(SharedValue::of_shared(std::shared_ptr<const Note>(
        new Note{text_of_bytes(bytes)}, [released](const Note* note) {
          delete note;
          released->set_value();
        })));
  };
  auto files = std::make_shared<MemorySource>();
  files->put("a.note", "a");
  std::optional<AssetServer> server =
      AssetServerBuilder().default_source(files).loader<NoteImporter>(note_entry(probe)).worker_count(1).build();
  const AssetHandle handle = server->load<Note>("a.note");
  entered.get_future().wait();
  // Taken before the reset, as it is the only way left to see whether the server's shared state is
  // still alive.
  const std::weak_ptr<AssetServerShared> weak = server->downgrade();
  server.reset();  // the worker's job holds the last reference now
  EXPECT_FALSE(weak.expired());
  gate.set_value();
  EXPECT_EQ(released->get_future().wait_for(kPatience), std::future_status::ready);
  // The weak pointer expires before the shared state starts to be destroyed, and the signal comes
  // from within that destruction, so no further wait is needed.
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(handle.strong_count(), 1U);
}

TEST(ImportWorkers, ManyThreadsLoadingTheSameFilesShareTheImports) {
  auto probe = std::make_shared<NoteProbe>();
  auto files = std::make_shared<MemorySource>();
  constexpr int kFiles = 24;
  // i % 8 gives 24 files only 8 different contents, with 3 files for each.
  for (int i = 0; i < kFiles; ++i) files->put(fmt::format("{}.note", i), fmt::format("note {}", i % 8));
  const AssetServer server =
      AssetServerBuilder().default_source(files).loader<NoteImporter>(note_entry(probe)).worker_count(4).build();
  std::vector<std::thread> callers;
  // One list per thread, sized before the threads start, so each thread appends only to its own
  // and needs no lock. The lists are read after the joins.
  std::vector<std::vector<std::pair<AssetHandle, std::string>>> loads(4);
  std::latch start(4);
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kFiles; ++i) {
        // Thread t starts 5 files further on than the one before it, at 0, 5, 10 and 15, and wraps
        // round, so the threads ask for the same files in a shifted order.
        const int file = (i + t * 5) % kFiles;
        loads[t].emplace_back(server.load<Note>(fmt::format("{}.note", file)), fmt::format("note {}", file % 8));
        server.update();
      }
    });
  }
  for (auto& caller : callers) caller.join();
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (const auto& list : loads) {
    for (const auto& [handle, text] : list) {
      ASSERT_EQ(server.wait_for_load(handle, deadline), std::optional<SlotStatus>(SlotLoaded{}));
      EXPECT_EQ(note_text(server, handle), text);
    }
  }
  // Every caller got the one slot of each path; identical contents may race to an import each
  // at most once per path, never more.
  EXPECT_EQ(server.lock_state()->slots.size(), static_cast<std::size_t>(kFiles));
  // 96 loads share 24 slots. Each of the 8 contents needs at least one import, and 24 is reached
  // only if no file finds another's result in time.
  EXPECT_GE(probe->imports, 8);
  EXPECT_LE(probe->imports, kFiles);
}

}  // namespace
}  // namespace vesk_assets
