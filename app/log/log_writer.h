#pragma once
// The application's one log: every line of every thread goes to standard error as
// "murmel: <message>" and, once the log file is known, is appended to it stamped with the wall
// clock. The file is moved aside to "<name>.1" when it has grown past LOG_ROTATE_BYTES; when it
// cannot be moved, it is emptied instead and starts with a line saying why.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace murmel_app {

// A file larger than this is moved aside before the next line; exactly this size is appended to.
inline constexpr std::uintmax_t LOG_ROTATE_BYTES = 1'048'576;

// "<seconds since the epoch with three decimals> <message>\n"; a clock before the epoch reads 0.000.
std::string log_file_line(std::string_view message, std::chrono::system_clock::time_point now);

// "murmel: <message>\n".
std::string log_echo_line(std::string_view message);

// One log destination: the echo descriptor and an optional file, set once. Writers on any thread
// are serialised, so file lines never interleave; nothing here reports a failure to its caller.
class LogWriter {
 public:
  explicit LogWriter(int echo_fd) : echo_fd_(echo_fd) {}
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // The first call decides where lines go (nothing: standard error only) and returns true; later
  // calls keep the first value and return false.
  bool set_file(std::optional<std::filesystem::path> file);

  void write(std::string_view message);
  // A line another part of the program has already written to standard error ("vesk: …"): it
  // goes to the file alone, stamped as the application's own lines.
  void write_to_file(std::string_view line);

 private:
  void append_locked(const std::string& line);

  const int echo_fd_;
  std::mutex mutex_;
  bool file_set_ = false;
  std::optional<std::filesystem::path> file_;
};

// The process's log file slot: see LogWriter::set_file.
bool set_log_file_path(std::optional<std::filesystem::path> file);

// Writes `message` to the process's log.
void log_line(std::string_view message);

// The process's log for the framework's diagnostics (vesk::set_diagnostic_log): the file only, as
// the framework has written the line to standard error itself.
void log_diagnostic(std::string_view line);

}  // namespace murmel_app
