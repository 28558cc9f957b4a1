#include "app/log/log_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "framework/base/file_io.h"

namespace murmel_app {
namespace {

// Set while this thread writes a line: a stop raised from inside the writer reports to standard
// error only instead of waiting for the lock it already holds.
thread_local bool t_writing = false;

// Marks this thread as writing for one scope; cleared however the scope ends.
struct WritingScope {
  WritingScope() { t_writing = true; }
  ~WritingScope() { t_writing = false; }
  WritingScope(const WritingScope&) = delete;
  WritingScope& operator=(const WritingScope&) = delete;
};

}  // namespace

std::string log_file_line(std::string_view message, std::chrono::system_clock::time_point now) {
  const auto since_epoch = now.time_since_epoch();
  double seconds = 0.0;
  if (since_epoch.count() > 0) {
    const auto whole = std::chrono::floor<std::chrono::seconds>(since_epoch);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - whole);
    seconds = static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
  }
  return fmt::format("{:.3f} {}\n", seconds, message);
}

std::string log_echo_line(std::string_view message) { return fmt::format("murmel: {}\n", message); }

bool LogWriter::set_file(std::optional<std::filesystem::path> file) {
  std::lock_guard lock(mutex_);
  if (file_set_) return false;
  file_set_ = true;
  file_ = std::move(file);
  return true;
}

void LogWriter::write(std::string_view message) {
  const std::string file_line = log_file_line(message, std::chrono::system_clock::now());
  (void)vesk::write_all(echo_fd_, log_echo_line(message));
  if (t_writing) return;
  const WritingScope writing;
  std::lock_guard lock(mutex_);
  if (file_) append_locked(file_line);
}

void LogWriter::write_to_file(std::string_view line) {
  if (t_writing) return;
  const std::string file_line = log_file_line(line, std::chrono::system_clock::now());
  const WritingScope writing;
  std::lock_guard lock(mutex_);
  if (file_) append_locked(file_line);
}

void LogWriter::append_locked(const std::string& line) {
  struct stat info {};
  int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
  std::string start_again;
  if (::stat(file_->c_str(), &info) == 0 && static_cast<std::uintmax_t>(info.st_size) > LOG_ROTATE_BYTES) {
    std::filesystem::path previous = *file_;
    previous += ".1";
    if (std::rename(file_->c_str(), previous.c_str()) != 0) {
      // With nowhere to move it, the file would grow without bound: it starts again, saying why.
      const int error = errno;
      flags |= O_TRUNC;
      start_again = log_file_line(fmt::format("log: could not move the log to {} ({}); it starts again here",
                                              previous.filename().string(), std::strerror(error)),
                                  std::chrono::system_clock::now());
    }
  }
  // 0600: the log names the applications dictated into and the errors met.
  const int fd = ::open(file_->c_str(), flags, 0600);
  if (fd < 0) return;
  (void)vesk::write_all(fd, start_again + line);
  ::close(fd);
}

namespace {

LogWriter& process_log() {
  // Never destroyed: threads may still log while static objects are torn down at exit.
  static LogWriter* const writer = new LogWriter(STDERR_FILENO);
  return *writer;
}

}  // namespace

bool set_log_file_path(std::optional<std::filesystem::path> file) { return process_log().set_file(std::move(file)); }

void log_line(std::string_view message) { process_log().write(message); }

void log_diagnostic(std::string_view line) { process_log().write_to_file(line); }

}  // namespace murmel_app
