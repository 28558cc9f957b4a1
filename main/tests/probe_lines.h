#pragma once
// The lines the update tests' probe program writes when a release of it is started.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace murmel_main::testing {

// Reads the probe's lines from a FIFO, each with a generous deadline.
class ProbeLines {
 public:
  explicit ProbeLines(std::filesystem::path path) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0600) != 0) std::abort();
    read_fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    keep_fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK);  // no end of file between probes
    setenv("MURMEL_UPDATE_PROBE_FIFO", path_.c_str(), 1);
  }
  ~ProbeLines() {
    unsetenv("MURMEL_UPDATE_PROBE_FIFO");
    close(keep_fd_);
    close(read_fd_);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string next() { return next_within(std::chrono::seconds(30)).value_or("<no line within 30 s>"); }
  // The next line, or nothing when none comes within `limit`.
  std::optional<std::string> next_within(std::chrono::milliseconds limit) {
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      pollfd p{read_fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return std::nullopt;
      char chunk[256];
      const ssize_t n = read(read_fd_, chunk, sizeof chunk);
      if (n > 0) buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  std::filesystem::path path_;
  int read_fd_ = -1;
  int keep_fd_ = -1;
  std::string buffer_;
};

}  // namespace murmel_main::testing
