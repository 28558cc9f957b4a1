/*
 * Takes an exclusive, non-blocking flock on a file and ties it to an InstanceLock, whose
 * destructor closes the descriptor. An fd_ of -1 means that the object owns nothing.
 */
#include "main/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace murmel_main {

std::expected<InstanceLock, LockRefusal> InstanceLock::take(const std::filesystem::path& file) {
  int fd = -1;
  do {
    fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(LockFailed{file.string() + ": " + std::strerror(errno)});
  // Owned from here on, so that every refusal below closes it.
  InstanceLock lock(fd);
  int locked = -1;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    if (errno == EWOULDBLOCK) return std::unexpected(LockHeld{});
    return std::unexpected(LockFailed{file.string() + ": " + std::strerror(errno)});
  }
  return lock;
}

// The source is left at -1, so when take returns its local lock, that local's destructor does not
// close the descriptor the result now holds.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

// The destructor then sees -1 and closes nothing; the descriptor's number is forgotten, so this
// object can no longer release the lock.
void InstanceLock::keep_until_exit() && { fd_ = -1; }

}  // namespace murmel_main
