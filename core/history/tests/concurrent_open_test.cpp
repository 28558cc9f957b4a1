// Processes that open one journal at the same moment (a second start racing the first) wait for
// each other's locks and migrate the file once.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/history/journal.h"
#include "core/history/tests/journal_test_support.h"

namespace murmel {
namespace {

using testing::open_or_fail;
using testing::query_int;
using testing::TempDir;

// What the child processes ran into: one line per failure, and whether each exited cleanly.
struct RaceResult {
  std::vector<std::string> failures;
  int unclean_exits = 0;
};

// Forks `processes` children that wait on one pipe and, once it closes, each run `cycles` opens
// of the journal in `dir` (every open also writes a row). Closing the pipe releases them all at
// once.
RaceResult race_opens(const std::filesystem::path& dir, int processes, int cycles) {
  int go[2];
  int report[2];
  if (::pipe(go) != 0 || ::pipe(report) != 0) return {{"pipe failed"}, 0};
  std::vector<pid_t> children;
  for (int k = 0; k < processes; ++k) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      ::close(report[0]);
      char c;
      while (::read(go[0], &c, 1) > 0) {
      }
      for (int i = 0; i < cycles; ++i) {
        std::string failure;
        auto j = open_journal(dir);
        if (!j) {
          failure = to_string(j.error());
        } else if (auto id = insert_utterance(**j, {UtteranceMode::Dictate{}}, std::nullopt); !id) {
          failure = to_string(id.error());
        }
        if (!failure.empty()) {
          failure += '\n';
          (void)!::write(report[1], failure.data(), failure.size());
          ::_exit(1);
        }
      }
      ::_exit(0);
    }
    if (pid > 0) children.push_back(pid);
  }
  ::close(go[0]);
  ::close(report[1]);
  ::close(go[1]);  // the start signal

  RaceResult result;
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++result.unclean_exits;
  }
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    result.failures.push_back(text.substr(start, end - start));
  }
  return result;
}

TEST(ConcurrentOpen, NewFolderOpenedByTwoProcessesAtOnceIsMigratedOnce) {
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    TempDir dir;
    const RaceResult r = race_opens(dir.path(), 2, 1);
    EXPECT_EQ(r.failures, std::vector<std::string>{});
    EXPECT_EQ(r.unclean_exits, 0);
    auto j = open_or_fail(dir.path());
    ASSERT_TRUE(j);
    EXPECT_EQ(query_int(*j, "PRAGMA user_version"), 2);
    EXPECT_EQ(query_int(*j, "SELECT count(*) FROM utterances"), 2);
    if (!r.failures.empty()) break;
  }
}

TEST(ConcurrentOpen, ExistingJournalOpenedAndClosedByFourProcesses) {
  TempDir dir;
  ASSERT_TRUE(open_or_fail(dir.path()));
  const RaceResult r = race_opens(dir.path(), 4, 50);
  EXPECT_EQ(r.failures, std::vector<std::string>{});
  EXPECT_EQ(r.unclean_exits, 0);
  auto j = open_or_fail(dir.path());
  ASSERT_TRUE(j);
  EXPECT_EQ(query_int(*j, "SELECT count(*) FROM utterances"), 200);
}

}  // namespace
}  // namespace murmel
