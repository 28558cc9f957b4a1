// A real installation killed part-way: the child process (INSTALL_PROBE) copies a staged release
// from /dev/shm into a bundle on the disk, and is killed with SIGKILL after each of its steps in
// turn. Wherever the kill lands, the next start leaves B holding one whole release with its
// executable, and the old release goes only once a trial start of the new one is confirmed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "framework/base/file_descriptor.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"
#include "framework/update/installation.h"
#include "framework/update/tests/update_test_support.h"
#include "framework/update/update_hooks.h"

extern char** environ;

namespace vesk_update {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;  // relative path -> content

constexpr int kLibraries = 12;
constexpr std::size_t kLibraryBytes = 192 * 1024;

// A release as a tree: its executable, libraries big enough that a copy of them takes a while,
// and a notes file.
Tree release(std::string_view version) {
  Tree tree;
  tree["bin/murmel"] = fmt::format("#!/bin/sh\necho {}\n", version);
  for (int i = 0; i < kLibraries; ++i) {
    std::string bytes(kLibraryBytes, '\0');
    for (std::size_t at = 0; at < bytes.size(); ++at) bytes[at] = static_cast<char>('a' + (at * 7 + i) % 26);
    bytes.replace(0, version.size(), version);
    tree[fmt::format("lib/lib{:02}.so", i)] = std::move(bytes);
  }
  tree["share/notes.txt"] = fmt::format("notes of {}", version);
  return tree;
}

void write_tree(const fs::path& root, const Tree& tree) {
  for (const auto& [path, content] : tree) vesk_testing::write_file(root / path, content);
  fs::permissions(root / "bin/murmel", fs::perms(0755));
}

// Every regular file under `root` (none when it is missing).
Tree read_tree(const fs::path& root) {
  Tree tree;
  std::error_code error;
  if (!fs::exists(root, error)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) tree[fs::relative(entry.path(), root).string()] = vesk_testing::read_file(entry.path());
  }
  return tree;
}

bool is_executable(const fs::path& file) { return ::access(file.c_str(), X_OK) == 0; }

// A folder of its own on /dev/shm, removed at the end.
struct MemoryDir {
  fs::path path;
  MemoryDir() {
    std::string pattern = "/dev/shm/murmel-staging-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~MemoryDir() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

std::optional<dev_t> device_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_dev;
}

// The probe's outcome: how many step lines it wrote before it ended, and how it ended.
struct ProbeRun {
  int lines = 0;
  bool killed = false;
  int exit_status = -1;
  std::string output;
};

// How the kill is placed. Paced, the probe waits after each step until the test lets it go on,
// and the kill follows at once the go-ahead from the chosen step: it lands as the next step
// begins, at every step boundary in turn. Unpaced, the probe runs on while the test reads, and
// the kill lands somewhere after the chosen step, mostly inside a file's copy or flush (or after
// the end, on a loaded machine).
enum class Pace { paced, unpaced };

// Starts the probe and kills it after its `kill_after`-th step line, placed as `pace` says.
// Waits on the probe's own output, with a generous bound for a loaded machine.
ProbeRun run_probe(const fs::path& bundle, const fs::path& updates, int kill_after, Pace pace) {
  ProbeRun run;
  int out[2];
  int in[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return run;
  }
  vesk::FileDescriptor from_probe(out[0]);
  vesk::FileDescriptor probe_output(out[1]);
  vesk::FileDescriptor probe_input(in[0]);
  vesk::FileDescriptor to_probe(in[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, probe_output.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, probe_input.get(), STDIN_FILENO);
  const std::string program = INSTALL_PROBE;
  std::vector<std::string> args = {program, bundle.string(), updates.string()};
  if (pace == Pace::paced) args.emplace_back("paced");
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    ADD_FAILURE() << "spawn " << program << ": " << std::strerror(failed);
    return run;
  }
  (void)probe_output.close();
  (void)probe_input.close();
  char buffer[4096];
  while (!run.killed) {
    pollfd ready{from_probe.get(), POLLIN, 0};
    if (::poll(&ready, 1, 120'000) <= 0) {
      ADD_FAILURE() << "the probe wrote nothing for two minutes after " << run.lines << " steps";
      ::kill(pid, SIGKILL);
      break;
    }
    const ssize_t got = ::read(from_probe.get(), buffer, sizeof buffer);
    if (got <= 0) break;  // the probe has ended
    for (ssize_t i = 0; i < got && !run.killed; ++i) {
      run.output += buffer[i];
      if (buffer[i] != '\n') continue;
      ++run.lines;
      if (pace == Pace::paced && ::write(to_probe.get(), "g", 1) != 1) break;
      if (run.lines == kill_after) run.killed = ::kill(pid, SIGKILL) == 0;
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    run.exit_status = WEXITSTATUS(status);
    run.killed = false;
  }
  return run;
}

InstallPorts ports_without_launching(int& launches, int& ends) {
  InstallPorts ports = system_install_ports();
  ports.launch = [&launches](const std::string&, const std::vector<std::string>&) -> std::expected<void, std::string> {
    ++launches;
    return {};
  };
  ports.end_process = [&ends] { ++ends; };
  return ports;
}

UpdateConfig config_for(const fs::path& bundle, const fs::path& updates, std::string version) {
  UpdateConfig config = vesk_update_testing::test_config(vesk_update_testing::key_pair().public_key);
  config.version = std::move(version);
  config.bundle_path = bundle;
  config.exe_relative_path = "bin/murmel";
  config.updates_dir = updates;
  return config;
}

// A start of whatever release is in B: the launch hook, and its first presented frame.
void start_and_show(const fs::path& bundle, const fs::path& updates, std::string version, int& launches, int& ends) {
  auto shared = vesk_update_testing::make_shared_state(config_for(bundle, updates, std::move(version)),
                                                        load_update_state(updates));
  UpdateHooks hooks(shared, ports_without_launching(launches, ends));
  hooks.on_launch(std::make_shared<std::atomic<bool>>(false), std::make_shared<ListenerSlot>());
  hooks.first_frame();
}

TEST(InterruptedInstall, AKillAtAnyStepLeavesOneWholeReleaseForTheNextStart) {
  vesk_testing::ScratchDir disk("murmel-kill");
  MemoryDir memory;
  const auto disk_device = device_of(disk.path());
  const auto memory_device = memory.path.empty() ? std::nullopt : device_of(memory.path);
  if (!memory_device || memory_device == disk_device) {
    GTEST_SKIP() << "/dev/shm is missing or on the same filesystem as " << disk.path()
                 << ": moving the staged release there would be a rename, not the copy this test interrupts";
  }
  const Tree old_release = release("1.0.0");
  const Tree new_release = release("2.0.0");
  const fs::path bundle = disk.path() / "apps/Murmel";
  const fs::path previous = previous_bundle_path(bundle);
  const fs::path updates = disk.path() / "data/updates";
  const fs::path staged = updates / "staged/2.0.0";
  // Each copied file, then incoming, pending, kept, placed, saved; one more run is never killed.
  const int steps = static_cast<int>(new_release.size()) + 5;
  int old_kept = 0;
  int new_placed = 0;
  std::vector<std::pair<Pace, int>> kill_points;
  for (const Pace pace : {Pace::paced, Pace::unpaced}) {
    for (int kill_after = 1; kill_after <= steps + 1; ++kill_after) kill_points.emplace_back(pace, kill_after);
  }
  for (const auto& [pace, kill_after] : kill_points) {
    SCOPED_TRACE(fmt::format("killed after step {}{}", kill_after, pace == Pace::paced ? "" : ", unpaced"));
    fs::remove_all(disk.path() / "apps");
    fs::remove_all(disk.path() / "data");
    fs::remove_all(memory.path / "staged");
    write_tree(bundle, old_release);
    write_tree(memory.path / "staged/2.0.0", new_release);
    fs::create_directories(updates);
    fs::create_directory_symlink(memory.path / "staged", updates / "staged");
    Saved saved;
    saved.staged = Staged{"2.0.0", {}, ArtifactKind::bundle, staged.string()};
    saved.install = InstallPolicy::Quit;
    save_update_state(config_for(bundle, updates, "1.0.0"), saved);

    const ProbeRun run = run_probe(bundle, updates, kill_after, pace);
    // After the last step, or unpaced, the probe may have ended before the signal came.
    if (kill_after < steps && pace == Pace::paced) {
      ASSERT_TRUE(run.killed) << "the probe ended with " << run.exit_status << " after:\n" << run.output;
    } else if (!run.killed) {
      ASSERT_EQ(run.exit_status, 0) << run.output;
      ASSERT_EQ(run.lines, steps) << run.output;
    }

    // The next start, as the old release would make it: the check runs first of all.
    {
      auto shared = vesk_update_testing::make_shared_state(config_for(bundle, updates, "1.0.0"),
                                                            load_update_state(updates));
      int launches = 0;
      int ends = 0;
      settle_interrupted_install(*shared, ports_without_launching(launches, ends));
    }
    const Tree in_bundle = read_tree(bundle);
    ASSERT_TRUE(in_bundle == old_release || in_bundle == new_release)
        << "B holds " << in_bundle.size() << " files, of neither release whole";
    ASSERT_TRUE(is_executable(bundle / "bin/murmel"));
    EXPECT_FALSE(fs::exists(incoming_bundle_path(bundle)));
    int launches = 0;
    int ends = 0;
    if (in_bundle == new_release) {
      ++new_placed;
      // The old release stays whole beside it until the new one's trial start shows a frame.
      ASSERT_EQ(read_tree(previous), old_release);
      ASSERT_TRUE(read_pending_install(updates));
      start_and_show(bundle, updates, "2.0.0", launches, ends);
    } else {
      ++old_kept;
      // The staged release is still whole, and the old release's next exit installs it.
      ASSERT_EQ(read_tree(staged), new_release);
      auto shared = vesk_update_testing::make_shared_state(config_for(bundle, updates, "1.0.0"),
                                                            load_update_state(updates));
      ASSERT_TRUE(install_pending_update(*shared, ports_without_launching(launches, ends)));
      ASSERT_EQ(read_tree(bundle), new_release);
      ASSERT_EQ(read_tree(previous), old_release);
      start_and_show(bundle, updates, "2.0.0", launches, ends);
    }
    EXPECT_EQ(read_tree(bundle), new_release);
    EXPECT_FALSE(fs::exists(previous)) << "the confirmed trial deletes the kept release";
    EXPECT_FALSE(read_pending_install(updates));
    EXPECT_FALSE(load_update_state(updates).staged);
    EXPECT_EQ(launches, 0);
    EXPECT_EQ(ends, 0);
  }
  // The spread reached both sides of the swap.
  EXPECT_GT(old_kept, 0);
  EXPECT_GT(new_placed, 0);
}

}  // namespace
}  // namespace vesk_update
