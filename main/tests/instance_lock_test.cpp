#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/instance_lock.h"
#include "main/startup.h"
#include "main/tests/temp_folder.h"

namespace murmel_main {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

bool held(const std::expected<InstanceLock, LockRefusal>& taken) {
  return !taken && std::holds_alternative<LockHeld>(taken.error());
}

// A child that locks `file` with its own open file description, says so on a pipe and waits to be
// killed; its pid, or -1.
pid_t child_holding(const fs::path& file) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(1);
    const char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  const bool locked = pid > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (!locked && pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

// Whoever held the lock first, a second take refuses while it holds and succeeds once it let go,
// however it let go.
TEST(InstanceLock, IsRefusedWhileHeldAndFreeOnceTheHolderLetGo) {
  struct Case {
    const char* holder;
    // Takes the lock as the first holder; returns how it lets go.
    std::function<std::function<void()>(const fs::path&)> hold;
  };
  const Case cases[] = {
      {"a lock of this process, closed",
       [](const fs::path& file) -> std::function<void()> {
         auto first = std::make_shared<std::optional<InstanceLock>>();
         if (auto taken = InstanceLock::take(file)) first->emplace(std::move(*taken));
         EXPECT_TRUE(first->has_value());
         return [first] { first->reset(); };
       }},
      {"a child process, killed with SIGKILL",
       [](const fs::path& file) -> std::function<void()> {
         const pid_t child = child_holding(file);
         EXPECT_GT(child, 0) << "the child did not lock";
         return [child] {
           if (child <= 0) return;
           ::kill(child, SIGKILL);
           ::waitpid(child, nullptr, 0);
         };
       }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const fs::path file = folder.path() / kInstanceLockName;
    const std::function<void()> let_go = c.hold(file);
    EXPECT_TRUE(held(InstanceLock::take(file))) << c.holder;
    let_go();
    auto again = InstanceLock::take(file);
    EXPECT_TRUE(again.has_value()) << c.holder;
    // The file stays for the next run; only the lock comes and goes.
    EXPECT_TRUE(fs::exists(file)) << c.holder;
  }
}

// The run's lock outlives the object that took it: only the process's end lets it go.
TEST(InstanceLock, KeptUntilExitStaysHeld) {
  TempFolder folder;
  const fs::path file = folder.path() / kInstanceLockName;
  {
    auto taken = InstanceLock::take(file);
    ASSERT_TRUE(taken.has_value());
    std::move(*taken).keep_until_exit();
  }
  EXPECT_TRUE(held(InstanceLock::take(file)));
}

TEST(InstanceLock, IsAPrivateFileAndNeverFollowsALink) {
  TempFolder folder;
  const fs::path file = folder.path() / kInstanceLockName;
  ASSERT_TRUE(InstanceLock::take(file).has_value());
  struct stat info{};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const fs::path link = folder.path() / "linked.lock";
  fs::create_symlink(file, link);
  auto through_link = InstanceLock::take(link);
  ASSERT_FALSE(through_link.has_value());
  EXPECT_TRUE(std::holds_alternative<LockFailed>(through_link.error()));
}

// A start that finds its data folder locked reads nothing in it: the settings are not loaded.
TEST(InstanceLock, StartUpStopsAtALockedDataFolder) {
  TempFolder temp;
  const Environment env{temp.path().string(), (temp.path() / "data").string(), "en_US.UTF-8", temp.path().string()};
  const fs::path folder = temp.path() / "data" / "ai.murmel.app";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);
  auto running = InstanceLock::take(folder / kInstanceLockName);
  ASSERT_TRUE(running.has_value());

  std::vector<std::string> lines;
  const auto state = run_first_steps(env, [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_FALSE(state.has_value());
  EXPECT_EQ(lines, std::vector<std::string>{"startup: data folder " + folder.string()});
}

}  // namespace
}  // namespace murmel_main
