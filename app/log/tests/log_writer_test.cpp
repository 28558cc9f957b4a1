/*
 * Exercises the log against real files in a scratch folder, reading back both what the file holds
 * and what the echo descriptor received. Most tests build their own LogWriter, with a pipe as the
 * echo when the echoed text matters and /dev/null when the test logs a lot. The tests of the
 * process-wide log and of the panic hook run in a child process, since the log file slot can be
 * set once per process and a fatal stop ends the process. The child writes into the parent's
 * scratch folder or checks the files itself before it exits.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/log/log_panic.h"
#include "app/log/log_writer.h"
#include "framework/base/fatal.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"

namespace murmel_app {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

using vesk_testing::read_file;

// Replaces whatever the file held. The stream closes on return, so the bytes are in the file
// before the writer under test looks at its size.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The permission bits with the file type masked off. `info` starts zeroed, so a file that cannot
// be examined reads as 0 and fails a comparison with 0600.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// The search resumes one character after each hit, so overlapping occurrences count too: "aa" is
// found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The echo end of a writer under test: a pipe whose read end the test drains.
struct EchoPipe {
  int read_fd = -1;
  int write_fd = -1;
  EchoPipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      read_fd = fds[0];
      write_fd = fds[1];
    }
  }
  ~EchoPipe() {
    ::close(read_fd);
    ::close(write_fd);
  }
  // Reads everything echoed so far. The write end has to be closed first, as a read on the pipe
  // reports its end only when no writer is left; with it open the loop would wait forever. A
  // writer on this pipe therefore cannot echo after drain().
  std::string drain() {
    ::close(write_fd);
    // Keeps the destructor from closing the same number again, which by then could belong to
    // another open file.
    write_fd = -1;
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(read_fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }
};

// Where the echo of writers that log a lot goes.
struct DevNull {
  // A pipe holds a limited amount, and a writer would block once it was full with nobody reading;
  // /dev/null takes the megabytes these tests log.
  int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ~DevNull() { ::close(fd); }
};

TEST(LogLines, FileAndEchoForms) {
  const system_clock::time_point second_n{std::chrono::seconds(1'767'225'600)};
  struct Case {
    system_clock::time_point at;
    std::string expected;
  };
  // 1'250 microseconds is 1.25 ms and prints as .001: what is below a millisecond does not show.
  // The last case lies an hour before the epoch and reads 0.000, not a negative number.
  const Case cases[] = {
      {second_n + std::chrono::milliseconds(500), "1767225600.500 dictation: done\n"},
      {second_n + std::chrono::microseconds(1'250), "1767225600.001 dictation: done\n"},
      {second_n, "1767225600.000 dictation: done\n"},
      {system_clock::time_point{} - std::chrono::hours(1), "0.000 dictation: done\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(log_file_line("dictation: done", c.at), c.expected);
  EXPECT_EQ(log_echo_line("quit: requested"), "murmel: quit: requested\n");
}

TEST(LogWriter, EchoesAndAppendsOneLineFeedEach) {
  vesk_testing::ScratchDir dir;
  const fs::path file = dir.path() / "murmel.log";
  EchoPipe echo;
  LogWriter writer(echo.write_fd);
  // This line is echoed only. It is not kept back for the file, which the match on the whole file
  // text further down proves: that text begins with "startup: one".
  writer.write("before the file is known");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(writer.set_file(file));
  EXPECT_FALSE(writer.set_file(dir.path() / "other.log"));
  writer.write("startup: one");
  // The framework has echoed its own line already: the file alone gets it.
  writer.write_to_file("vesk: window `main`: GPU presenter (vulkan, llvmpipe)");
  writer.write("startup: two");
  EXPECT_EQ(echo.drain(), "murmel: before the file is known\nmurmel: startup: one\nmurmel: startup: two\n");
  const std::string text = read_file(file);
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9]+\\.[0-9]{3} startup: one\n"
                                                "[0-9]+\\.[0-9]{3} vesk: window `main`: GPU presenter \\(vulkan, llvmpipe\\)\n"
                                                "[0-9]+\\.[0-9]{3} startup: two\n")))
      << text;
  // Only the owner may read or write the log, whatever default mode the process gives new files.
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_FALSE(fs::exists(dir.path() / "other.log"));
}

TEST(LogWriter, WithoutAFileOnlyEchoes) {
  vesk_testing::ScratchDir dir;
  EchoPipe echo;
  LogWriter writer(echo.write_fd);
  // Choosing no file is a decision like any other: it uses up the one setting, so the path offered
  // next is refused.
  EXPECT_TRUE(writer.set_file(std::nullopt));
  EXPECT_FALSE(writer.set_file(dir.path() / "murmel.log"));
  writer.write("secrets: no store");
  EXPECT_EQ(echo.drain(), "murmel: secrets: no store\n");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(LogWriter, RotatesOnlyPastTheBoundaryAndReplacesTheOlderFile) {
  vesk_testing::ScratchDir dir;
  const fs::path file = dir.path() / "murmel.log";
  const fs::path previous = dir.path() / "murmel.log.1";
  DevNull null;
  LogWriter writer(null.fd);
  ASSERT_TRUE(writer.set_file(file));

  // Exactly LOG_ROTATE_BYTES: the size is checked before the line is added, and only a larger file
  // is moved, so this line still goes to the same file and takes it past the limit.
  write_file(file, std::string(LOG_ROTATE_BYTES, 'a'));
  writer.write("at the boundary");
  EXPECT_FALSE(fs::exists(previous));
  const std::string appended = read_file(file);
  // The first character that is not the filler sits right at the old end, so the filler is whole
  // and the new line follows it directly.
  EXPECT_EQ(appended.find_first_not_of('a'), LOG_ROTATE_BYTES);
  EXPECT_TRUE(std::regex_match(appended.substr(LOG_ROTATE_BYTES), std::regex("[0-9]+\\.[0-9]{3} at the boundary\n")));

  // An older "murmel.log.1" is in place to show that the move replaces it, and one byte over the
  // limit is enough to cause the move.
  write_file(previous, "an older log\n");
  write_file(file, std::string(LOG_ROTATE_BYTES + 1, 'b'));
  ::chmod(file.c_str(), 0600);
  writer.write("one past");
  EXPECT_EQ(read_file(previous), std::string(LOG_ROTATE_BYTES + 1, 'b'));
  const std::string fresh = read_file(file);
  EXPECT_TRUE(std::regex_match(fresh, std::regex("[0-9]+\\.[0-9]{3} one past\n"))) << fresh;
  // The log is a newly created file here, so its mode comes from the writer; the moved file keeps
  // the mode set above.
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(previous), 0600u);
}

// A log that cannot be moved aside (here a folder holds its older name) still stays bounded: it
// starts again with one line saying why, and then grows as usual.
TEST(LogWriter, ALogThatCannotBeMovedAsideStartsAgainInsteadOfGrowing) {
  vesk_testing::ScratchDir dir;
  const fs::path file = dir.path() / "murmel.log";
  const fs::path previous = dir.path() / "murmel.log.1";
  // A folder that is not empty cannot be replaced by renaming a file onto it, so each attempt to
  // move the log fails.
  fs::create_directory(previous);
  write_file(previous / "kept", "in the way");
  DevNull null;
  LogWriter writer(null.fd);
  ASSERT_TRUE(writer.set_file(file));
  const std::string padding(1000, 'x');
  for (int i = 0; i < 4000; ++i) writer.write(padding);  // about 4 MB
  // The log may pass the limit by the one line that was appended at or just under it. That line is
  // 1000 bytes of padding plus stamp and line feed, which two paddings cover.
  EXPECT_LE(fs::file_size(file), LOG_ROTATE_BYTES + 2 * padding.size());
  EXPECT_TRUE(fs::is_directory(previous));
  const std::string text = read_file(file);
  const std::string note = "log: could not move the log to murmel.log.1 (";
  // About 4 MB passes the limit several times, and each restart empties the file, the previous
  // note included. One note is left, and it is not repeated for each line that follows.
  EXPECT_EQ(count_of(text, note), 1u);
  EXPECT_TRUE(std::regex_search(text, std::regex("^[0-9]+\\.[0-9]{3} log: could not move the log to murmel\\.log\\.1 "
                                                 "\\([^)\n]+\\); it starts again here\n[0-9]+\\.[0-9]{3} x")))
      << text.substr(0, 200);
}

TEST(LogWriter, LinesFromManyThreadsStayWholeAcrossARotation) {
  vesk_testing::ScratchDir dir;
  const fs::path file = dir.path() / "murmel.log";
  DevNull null;
  LogWriter writer(null.fd);
  ASSERT_TRUE(writer.set_file(file));
  constexpr int kThreads = 8;
  constexpr int kLines = 150;
  // Each line is a little over 1,020 bytes, so 1,200 of them make about 1.2 MB: past 1,048,576
  // once and well short of twice. A second move would replace "murmel.log.1" and lose lines the
  // count below expects.
  const std::string padding(1000, 'x');  // 8 * 150 lines of ~1 KB cross the rotation size once
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) writer.write("t" + std::to_string(t) + " l" + std::to_string(i) + " " + padding);
    });
  }
  for (std::thread& thread : threads) thread.join();

  // The thread number is a single digit, which is enough for kThreads up to 10. A line cut short
  // or mixed with another fails the match.
  const std::regex whole("[0-9]+\\.[0-9]{3} t([0-9]) l([0-9]+) x{1000}");
  std::vector<std::vector<bool>> seen(kThreads, std::vector<bool>(kLines, false));
  int total = 0;
  for (const fs::path& part : {dir.path() / "murmel.log.1", file}) {
    std::istringstream lines(read_file(part));
    for (std::string line; std::getline(lines, line);) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(line, match, whole)) << line.substr(0, 80);
      seen[std::stoi(match[1])][std::stoi(match[2])] = true;
      ++total;
    }
  }
  // The total and the `seen` table work together: the total rules out a line written twice, the
  // table a line that is missing.
  EXPECT_EQ(total, kThreads * kLines);
  for (const auto& lines : seen) EXPECT_EQ(std::count(lines.begin(), lines.end(), true), kLines);
}

TEST(ProcessLogDeathTest, TheSlotIsSetOnce) {
  vesk_testing::ScratchDir dir;
  const fs::path first = dir.path() / "murmel.log";
  const fs::path second = dir.path() / "second.log";
  // The slot belongs to the process, so it is set in a child and stays free in the test process.
  // The child reports all its checks through the exit code, while the echo is matched on its
  // standard error.
  EXPECT_EXIT(
      {
        const bool set = set_log_file_path(first);
        const bool again = set_log_file_path(second);
        log_line("startup: once");
        std::_Exit(set && !again && fs::exists(first) && !fs::exists(second) ? 0 : 1);
      },
      testing::ExitedWithCode(0), "murmel: startup: once\n");
}

// A fatal stop with the application's hook installed leaves exactly one entry in the log, naming
// the thread that stopped.
TEST(LogPanicDeathTest, OneEntryNamingTheThread) {
  struct Case {
    bool on_worker;
    std::string name;
  };
  // A thread that was given no name is reported as "unnamed", and the test's own thread as "main".
  for (const Case& c : {Case{true, "unnamed"}, Case{false, "main"}}) {
    vesk_testing::ScratchDir dir;
    const fs::path file = dir.path() / "murmel.log";
    EXPECT_DEATH(
        {
          set_log_file_path(file);
          install_log_panic_hook();
          if (c.on_worker) {
            std::thread([] { vesk::fatal("worker broke"); }).join();
          } else {
            vesk::fatal("worker broke");
          }
        },
        "murmel: PANIC in thread " + c.name + ": panicked at .*log_writer_test\\.cpp:[0-9]+:[0-9]+:\nworker broke\n  #0 ");
    // The child has ended by now, but its log lies in the parent's scratch folder and can be read
    // here.
    const std::string text = read_file(file);
    EXPECT_EQ(count_of(text, "PANIC in thread "), 1u) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("^[0-9]+\\.[0-9]{3} PANIC in thread " + c.name +
                                                   ": panicked at [^\n]+:\nworker broke\n  #0 ")))
        << text;
  }
}

// An exception nobody caught ends in the same entry; one that carries no text ends its
// description after the location.
TEST(LogPanicDeathTest, UncaughtExceptionsToo) {
  vesk_testing::ScratchDir dir;
  const fs::path file = dir.path() / "murmel.log";
  EXPECT_DEATH(
      {
        set_log_file_path(file);
        install_log_panic_hook();
        std::thread([] { throw 42; }).join();
      },
      "murmel: PANIC in thread unnamed: panicked at uncaught exception\n  #0 ");
  const std::string text = read_file(file);
  EXPECT_EQ(count_of(text, "PANIC in thread "), 1u) << text;
}

}  // namespace
}  // namespace murmel_app
