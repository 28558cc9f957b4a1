// A writer killed at a random moment must leave a database that opens, is intact, and holds
// every write that had returned before the kill.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "core/history/journal.h"
#include "core/history/tests/journal_test_support.h"

namespace murmel {
namespace {

using namespace std::chrono_literals;
using testing::query_int;
using testing::query_text;
using testing::TempDir;

// Travels through the pipe as raw bytes, which works because both ends are the same program after
// a fork. It must stay trivially copyable for the memcpy in read_reports().
struct Report {
  std::int64_t id;
  std::int64_t step;  // 0 inserted, 1 partial, 2 segment, 3 finished
};

// Continues after a short write and retries one interrupted by a signal; any other failure returns
// false.
bool write_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Runs in the forked child: single-threaded, its own connection, never returns.
[[noreturn]] void child_writer(const std::filesystem::path& dir, int fd) {
  auto opened = open_journal(dir);
  // Each failing step has an exit code of its own, which the parent prints when the child ends
  // before it is killed.
  if (!opened) ::_exit(2);
  Journal& j = **opened;
  // Called only after the matching journal call has returned, so whatever the parent reads here
  // must be found in the file later.
  auto report = [&](std::int64_t id, std::int64_t step) {
    const Report r{id, step};
    if (!write_all(fd, &r, sizeof r)) ::_exit(3);
  };
  // The count only bounds the loop; the parent is expected to kill the child long before it is
  // reached.
  for (int i = 0; i < 1'000'000; ++i) {
    auto id = insert_utterance(j, {UtteranceMode::Dictate{}}, "app");
    if (!id) ::_exit(4);
    report(*id, 0);
    if (!set_partial(j, *id, fmt::format("partial {}", *id))) ::_exit(5);
    report(*id, 1);
    if (!insert_segment(j, {*id, 0, 0, 16000, "svc", "text", std::nullopt})) ::_exit(6);
    report(*id, 2);
    if (!finish_row(j, *id, false, Outcome::Inserted, std::nullopt, UtteranceTimings{1, 2, 3, 4, 5})) ::_exit(7);
    report(*id, 3);
  }
  ::_exit(0);
}

// Reads until end of file, which comes once the child is dead and the parent has closed its own
// write end.
std::vector<Report> read_reports(int fd) {
  std::vector<Report> out;
  std::string buffer;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  // Only whole records are taken: 40 bytes give two 16-byte reports, and the last 8 bytes are
  // dropped.
  for (std::size_t at = 0; at + sizeof(Report) <= buffer.size(); at += sizeof(Report)) {
    Report r;
    std::memcpy(&r, buffer.data() + at, sizeof r);
    out.push_back(r);
  }
  return out;
}

TEST(JournalDurability, KilledWriterLosesNoReportedWrite) {
  TempDir dir;
  { ASSERT_TRUE(testing::open_or_fail(dir.path())); }  // created once, closed before any fork

  const auto seed = std::random_device{}();
  // Printed with a failure so that the same delays can be drawn again, though the scheduling of
  // the processes will still differ.
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay_us(0, 25'000);

  constexpr int kTrials = 12;
  std::size_t total_reported = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(::testing::Message() << "trial " << trial);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      child_writer(dir.path(), fds[1]);
    }
    ::close(fds[1]);
    // Wait until the child is writing (its first report), then kill it at a random moment.
    Report first{};
    // If the child exits before reporting, the read returns 0 and the assertion fails instead of
    // waiting for ever.
    ASSERT_EQ(::read(fds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    // Reaping the child before the journal is reopened ensures that the process, and with it its
    // file locks, is gone.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped by itself with " << WEXITSTATUS(status);

    auto reports = read_reports(fds[0]);
    ::close(fds[0]);
    // The first report was taken from the pipe above, so it is put back at the front.
    reports.insert(reports.begin(), first);
    total_reported += reports.size();

    std::map<std::int64_t, std::int64_t> last_step;
    std::map<std::int64_t, UtteranceStage> stage_found;
    // A new id starts at 0 in the map, so reports 0, 1, 2 for one row leave 2.
    for (const auto& r : reports) last_step[r.id] = std::max(last_step[r.id], r.step);

    auto j = testing::open_or_fail(dir.path());
    ASSERT_TRUE(j);
    EXPECT_EQ(query_text(*j, "PRAGMA integrity_check"), "ok");
    for (const auto& [id, step] : last_step) {
      SCOPED_TRACE(::testing::Message() << "row " << id << " step " << step);
      auto row = journal_load_utterance(*j, id);
      ASSERT_TRUE(row.has_value()) << to_string(row.error());
      ASSERT_TRUE(row->has_value());
      // Remembered before recover_unfinished() runs, as the check on recovered ids needs the stage
      // the writer left behind.
      stage_found[id] = (*row)->stage;
      // Reports give a lower bound: a write may have committed without its report, so these checks
      // ask for what was reported and do not rule out more.
      if (step >= 1) {
        EXPECT_EQ((*row)->partial, fmt::format("partial {}", id));
      }
      if (step >= 2) {
        EXPECT_EQ(query_int(*j, fmt::format("SELECT count(*) FROM segments WHERE utterance_id = {}", id)), 1);
      }
      if (step >= 3) {
        EXPECT_EQ((*row)->stage, UtteranceStage::Done);
        EXPECT_EQ((*row)->total_ms, 4);
      }
    }
    // The next start finds the row the writer had not finished (its final write may have
    // committed just before the kill, unreported).
    auto recovered = recover_unfinished(*j);
    ASSERT_TRUE(recovered.has_value()) << to_string(recovered.error());
    const std::set<std::int64_t> recovered_ids(recovered->begin(), recovered->end());
    for (const auto& [id, step] : last_step) {
      // A row last reported at step 2 but found Done was finished just before the kill, so it must
      // not be among the recovered ids. At step 2 with any other stage it must be.
      const bool finished = step == 3 || (step == 2 && stage_found[id] == UtteranceStage::Done);
      EXPECT_EQ(recovered_ids.contains(id), !finished) << "row " << id << " step " << step;
    }
    // The child works on one row at a time, and each trial recovers its leftover before the next.
    // This also covers a row inserted but not yet reported, which last_step does not hold.
    EXPECT_LE(recovered_ids.size(), 1u);
  }
  // Every trial contributes at least its first report, so a larger total shows that some child got
  // further than that.
  EXPECT_GT(total_reported, static_cast<std::size_t>(kTrials));
}

}  // namespace
}  // namespace murmel
