#pragma once
// One run per data folder: an exclusive lock on a file in it. The lock belongs to an open file
// description, so the kernel lets it go when the process ends however it ends (a crash, SIGKILL),
// and no stale file ever has to be cleaned up: the file itself stays.
#include <expected>
#include <filesystem>
#include <string>
#include <variant>

namespace murmel_main {

// The lock file's name in the data folder.
inline constexpr const char* kInstanceLockName = "murmel.lock";

// Another open file description holds the lock: another run of the program.
struct LockHeld {};
// The file could not be opened or locked; the system's text.
struct LockFailed {
  std::string reason;
};
using LockRefusal = std::variant<LockHeld, LockFailed>;

class InstanceLock {
 public:
  // Opens `file` (created 0600, never through a symlink, not inherited by programs we start) and
  // locks it without waiting.
  static std::expected<InstanceLock, LockRefusal> take(const std::filesystem::path& file);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  // Holds the lock until the process ends: the file stays open, owned by no one, so that even
  // the last writes of threads still running after the run returned are covered.
  void keep_until_exit() &&;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace murmel_main
