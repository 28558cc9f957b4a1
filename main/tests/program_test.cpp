// Runs the real program with its own environment and reads what it writes to standard error.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/testing/pulse_server.h"
#include "main/run_end.h"
#include "main/tests/program_runner.h"
#include "main/tests/temp_folder.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

using testing::echoed;
using testing::ProgramRun;
using testing::run_program;
using testing::started_up;

// The lines of the start-up steps the main thread runs before any other thread exists: every
// line up to the first one a thread wrote, or the main thread's own once they run.
std::vector<std::string> first_steps(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    // Why these runs have no windows, said once the steps are done (the headless runs check it).
    if (line.starts_with("murmel: startup: no display (")) continue;
    if (!line.starts_with("murmel: startup: ") || line.starts_with("murmel: startup: dictation service") ||
        line.starts_with("murmel: startup: shortcut thread") || line == "murmel: " + std::string(kHowToQuitLine)) {
      break;
    }
    out.push_back(line);
  }
  return out;
}

constexpr const char* kStartLine = "startup: murmel 0.1.1 (linux x86_64)";

unsigned permission_bits(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(Program, FirstRunWithoutSettingsFile) {
  TempFolder home;
  const ProgramRun run = run_program({"HOME=" + home.path().string(), "LANG=zh_HK.UTF-8"});
  EXPECT_EQ(run.status, 0);
  const fs::path folder = home.path() / ".local/share/ai.murmel.app";
  EXPECT_EQ(first_steps(run.lines), echoed({kStartLine, "startup: data folder " + folder.string(),
                               "startup: settings loaded (first run: true)"}));
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(Program, ReadableSettingsUnderXdgDataHome) {
  TempFolder home;
  TempFolder data;
  const fs::path folder = data.path() / "ai.murmel.app";
  fs::create_directory(folder);
  testing::write_file(folder / "settings.json", "{\"version\": 7}");
  const ProgramRun run =
      run_program({"HOME=" + home.path().string(), "XDG_DATA_HOME=" + data.path().string(), "LANG=en_GB.UTF-8"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(first_steps(run.lines), echoed({kStartLine, "startup: data folder " + folder.string(),
                               "startup: settings loaded (first run: false)"}));
  EXPECT_EQ(testing::read_file(folder / "settings.json"), "{\"version\": 7}");
}

TEST(Program, UnreadableSettingsAreSetAside) {
  TempFolder home;
  const fs::path folder = home.path() / ".local/share/ai.murmel.app";
  fs::create_directories(folder);
  const std::string broken = "{\"version\": 7, \"spacing\": }\n";
  testing::write_file(folder / "settings.json", broken);
  const ProgramRun run = run_program({"HOME=" + home.path().string(), "LANG=zh_TW.UTF-8"});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(first_steps(run.lines).size(), 4u);
  EXPECT_EQ(run.lines[0], echoed({kStartLine})[0]);
  EXPECT_TRUE(run.lines[2].starts_with("murmel: startup: settings could not be read (settings file is not valid: "))
      << run.lines[2];
  EXPECT_TRUE(run.lines[2].ends_with("); defaults are in use")) << run.lines[2];
  EXPECT_EQ(run.lines[3], "murmel: startup: settings loaded (first run: false)");
  EXPECT_FALSE(fs::exists(folder / "settings.json"));
  EXPECT_EQ(testing::read_file(folder / "settings.json.unreadable"), broken);
}

TEST(Program, WithoutHomeUsesPrivateTemporaryFolder) {
  TempFolder temp;
  const ProgramRun run = run_program({"TMPDIR=" + temp.path().string()});
  EXPECT_EQ(run.status, 0);
  const fs::path fallback = temp.path() / ("ai.murmel.app-" + std::to_string(::geteuid()));
  const std::string notice = "data folder unavailable (no home directory); using " + fallback.string() + " for now";
  EXPECT_EQ(first_steps(run.lines), echoed({kStartLine, "startup: " + notice, "startup: data folder " + fallback.string(),
                               "startup: settings loaded (first run: true)"}));
  EXPECT_TRUE(fs::is_directory(fallback));
  // No log folder anywhere: the temporary folder holds only the data folder.
  // The sound server's client library keeps a runtime folder of its own there ("pulse-...").
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(temp.path())) {
    if (!entry.path().filename().string().starts_with("pulse-")) entries.push_back(entry.path());
  }
  EXPECT_EQ(entries, std::vector<fs::path>{fallback});
}

// The log folder comes from XDG_STATE_HOME when it is absolute, else from HOME; an existing log is
// appended to, and the run's first line in it is the stamped start line.
TEST(Program, LogFileUnderTheStateFolder) {
  struct Case {
    bool state_home;
    bool existing_log;
  };
  for (const Case c : {Case{true, false}, Case{false, false}, Case{false, true}}) {
    TempFolder home;
    TempFolder state;
    std::vector<std::string> environment = {"HOME=" + home.path().string(), "LANG=en_US.UTF-8"};
    if (c.state_home) environment.push_back("XDG_STATE_HOME=" + state.path().string());
    const fs::path folder = c.state_home ? state.path() / "Murmel" : home.path() / ".local/state/Murmel";
    const std::string earlier = "1767225600.000 startup: an earlier run\n";
    if (c.existing_log) {
      fs::create_directories(folder);
      testing::write_file(folder / "murmel.log", earlier);
    }
    const ProgramRun run = run_program(environment);
    EXPECT_EQ(run.status, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines[0], "murmel: startup: murmel 0.1.1 (linux x86_64)");
    std::string log = testing::read_file(folder / "murmel.log");
    if (c.existing_log) {
      ASSERT_TRUE(log.starts_with(earlier)) << log;
      log.erase(0, earlier.size());
    } else {
      EXPECT_EQ(permission_bits(folder), 0700u);
      EXPECT_EQ(permission_bits(folder / "murmel.log"), 0600u);
    }
    std::istringstream log_lines(log);
    std::string first;
    std::getline(log_lines, first);
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9]+\\.[0-9]{3} startup: murmel 0\\.1\\.1 \\(linux x86_64\\)")))
        << first;
    std::size_t count = 1;
    for (std::string line; std::getline(log_lines, line);) ++count;
    EXPECT_EQ(count, run.lines.size());
  }
}

// How the standard streams of the program are set up before it starts.
enum class Streams { Closed, StderrReaderGone };

// Waits until the program's log file shows it has started up; false after a minute. The log file
// is the only thing such a run can be watched through.
bool wait_for_start_in_log(const fs::path& log_file) {
  for (int i = 0; i < 3000; ++i) {
    std::istringstream lines(fs::exists(log_file) ? testing::read_file(log_file) : std::string());
    for (std::string line; std::getline(lines, line);) {
      const auto space = line.find(' ');
      if (space != std::string::npos && started_up("murmel: " + line.substr(space + 1))) return true;
    }
    ::usleep(20 * 1000);
  }
  return false;
}

// Runs the program with `streams` until it has started up, then asks it to quit with SIGTERM;
// only its exit status can be seen.
int run_program_with(Streams streams, const std::vector<std::string>& environment, const fs::path& log_file) {
  int pipe_fds[2] = {-1, -1};
  if (streams == Streams::StderrReaderGone && ::pipe(pipe_fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (streams == Streams::Closed) {
      for (int fd = 0; fd <= 2; ++fd) ::close(fd);
    } else {
      // Every write to standard error would raise SIGPIPE.
      ::close(pipe_fds[0]);
      ::dup2(pipe_fds[1], 2);
      ::close(pipe_fds[1]);
    }
    testing::exec_program(environment);
  }
  if (pipe_fds[0] >= 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
  }
  if (wait_for_start_in_log(log_file)) ::kill(pid, SIGTERM);
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  if (WIFSIGNALED(wait_status)) return 1000 + WTERMSIG(wait_status);
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// Started from a service manager or a desktop launcher, the program may find its standard streams
// closed, or the reader of its log gone: it still runs its steps and exits normally.
TEST(Program, RunsWithClosedOrBrokenStandardStreams) {
  for (const Streams streams : {Streams::Closed, Streams::StderrReaderGone}) {
    SCOPED_TRACE(streams == Streams::Closed ? "closed" : "reader gone");
    TempFolder home;
    const fs::path folder = home.path() / ".local/share/ai.murmel.app";
    fs::create_directories(folder);
    const std::string settings = "{\"version\": 7}";
    testing::write_file(folder / "settings.json", settings);
    EXPECT_EQ(run_program_with(streams, {"HOME=" + home.path().string(), "LANG=en_US.UTF-8"},
                               home.path() / ".local/state/Murmel/murmel.log"),
              0);
    // No log line went into a file that took a standard stream's number.
    EXPECT_EQ(testing::read_file(folder / "settings.json"), settings);
    EXPECT_FALSE(fs::exists(folder / "settings.json.unreadable"));
  }
}

// The raw volume of the null sink's first channel (65536 is 100 %), or -1.
long sink_volume(const vesk_testing::PulseServer& server) {
  const auto out = server.pactl({"get-sink-volume", "null_sink"});
  if (!out) return -1;
  const auto at = out->find("front-left: ");
  if (at == std::string::npos) return -1;
  return std::strtol(out->c_str() + at + 12, nullptr, 10);
}

// The duck child, started with this process's environment (which names the test's server).
struct DuckChild {
  pid_t pid = -1;
  int input = -1;   // kept open: the child waits on it until it is killed
  int output = -1;  // its standard output
  std::string said;  // its standard output up to its first line
};

DuckChild spawn_duck_child(std::vector<std::string> args) {
  int to_child[2];
  int from_child[2];
  if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return {};
  args.insert(args.begin(), MURMEL_DUCK_CHILD);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The test's server runs a thread in this process: the child only rewires and execs.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(to_child[0], 0);
    ::dup2(from_child[1], 1);
    for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) ::close(fd);
    ::execv(MURMEL_DUCK_CHILD, argv.data());
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  return DuckChild{pid, to_child[1], from_child[0], {}};
}

std::string read_line(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

DuckChild start_duck_child(const fs::path& journal, const std::vector<std::string>& factors) {
  std::vector<std::string> args = {journal.string()};
  args.insert(args.end(), factors.begin(), factors.end());
  DuckChild child = spawn_duck_child(args);
  child.said = read_line(child.output);
  return child;
}

// SIGKILL, and whether the child died of it.
bool kill_child(DuckChild& child) {
  ::kill(child.pid, SIGKILL);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  ::close(child.input);
  ::close(child.output);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A home whose data folder exists, as a run that ducked leaves it.
struct DuckHome {
  DuckHome() {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
  }
  TempFolder home;
  fs::path folder = home.path() / ".local/share/ai.murmel.app";
  fs::path journal = folder / "system-audio.json";
};

// The real start-up after a killed run: it must find the sink as the ducker left it, put it back
// to its saved 100 % without a log line, and remove the journal.
void expect_start_up_restores(const vesk_testing::PulseServer& server, const DuckHome& at) {
  const ProgramRun run = run_program({"HOME=" + at.home.path().string(), "PULSE_SERVER=" + server.address()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(first_steps(run.lines), echoed({kStartLine, "startup: data folder " + at.folder.string(),
                                            "startup: settings loaded (first run: true)"}));
  EXPECT_EQ(sink_volume(server), 65536);
  EXPECT_FALSE(fs::exists(at.journal));
}

// A run killed while it ducks leaves the sink lowered and its journal behind; the next start puts
// the sink back to its saved volume and removes the journal, also when two duckers held it.
TEST(Program, RestoresTheSinkAfterAKilledRun) {
  VESK_START_PULSE_SERVER(server);
  struct Case {
    std::vector<std::string> factors;
    long ducked_volume;
  };
  const Case cases[] = {{{"0.5"}, 32768}, {{"0.5", "0.2"}, 13107}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factors.size());
    ASSERT_EQ(sink_volume(server), 65536);
    const DuckHome at;
    DuckChild child = start_duck_child(at.journal, c.factors);
    ASSERT_EQ(child.said, "ducked");
    EXPECT_EQ(sink_volume(server), c.ducked_volume);
    ASSERT_TRUE(kill_child(child));
    ASSERT_TRUE(fs::exists(at.journal));
    EXPECT_EQ(permission_bits(at.journal), 0600u);
    EXPECT_EQ(sink_volume(server), c.ducked_volume);
    expect_start_up_restores(server, at);
  }
}

// Two holds on one sink lower and raise it while the journal and the device are written in
// turn: a kill before any one call to the sound server leaves a journal from which the next start
// recognises the ducker's own level and puts the saved one back.
TEST(Program, RestoresTheSinkAfterAKillAtEveryStepOfOverlappingDucks) {
  VESK_START_PULSE_SERVER(server);
  int stops = 0;
  for (int stop = 1; stop <= 100; ++stop) {
    SCOPED_TRACE(stop);
    ASSERT_TRUE(server.pactl({"set-sink-volume", "null_sink", "100%"}));
    const DuckHome at;
    DuckChild child = spawn_duck_child({"--stop-at", std::to_string(stop), at.journal.string()});
    const std::string said = read_line(child.output);
    ASSERT_TRUE(kill_child(child));
    if (said == "done") break;
    ASSERT_TRUE(said.starts_with("stopped ")) << said;
    ++stops;
    expect_start_up_restores(server, at);
  }
  // Two ducks and two restores: each reads, sets and reads back the sink.
  EXPECT_GE(stops, 20);
}

// The same for kills at moments the test does not choose: after a random number of calls the
// child has made, while it goes on ducking.
TEST(Program, RestoresTheSinkAfterRandomKillsOfADuckingLoop) {
  VESK_START_PULSE_SERVER(server);
  std::mt19937 random(51);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(server.pactl({"set-sink-volume", "null_sink", "100%"}));
    const DuckHome at;
    DuckChild child = spawn_duck_child({"--loop", at.journal.string()});
    const int calls = std::uniform_int_distribution<int>(1, 80)(random);
    std::string seen;
    char c;
    while (static_cast<int>(seen.size()) < calls && ::read(child.output, &c, 1) == 1) seen.push_back(c);
    ASSERT_TRUE(kill_child(child));
    ASSERT_EQ(seen, std::string(static_cast<std::size_t>(calls), '.'));
    expect_start_up_restores(server, at);
  }
}

// A journal the start cannot act on is logged once and left for the next start.
TEST(Program, LogsAnAudioRecoveryFailure) {
  TempFolder home;
  TempFolder no_server;
  const fs::path folder = home.path() / ".local/share/ai.murmel.app";
  fs::create_directories(folder);
  const std::string journal =
      R"([{"target":{"id":"pulseaudio:null_sink","kind":"OutputDevice","app":null},)"
      R"("saved":{"volumes":[1.0,1.0],"muted":false},"applied":{"volumes":[0.5,0.5],"muted":false}}])";
  testing::write_file(folder / "system-audio.json", journal);
  const ProgramRun run = run_program(
      {"HOME=" + home.path().string(), "PULSE_SERVER=unix:" + (no_server.path() / "native").string()});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(first_steps(run.lines).size(), 4u);
  EXPECT_TRUE(run.lines[3].starts_with("murmel: startup: other apps' audio could not be restored: 1 audio target(s) "
                                       "could not be restored: audio control failed for pulseaudio:null_sink: "
                                       "reading the volume failed: "))
      << run.lines[3];
  EXPECT_EQ(testing::read_file(folder / "system-audio.json"), journal);
}

}  // namespace
}  // namespace murmel_main
