#pragma once
// Changes in a folder during a run, seen through inotify: a wait that asks its question again after
// each change (never after a sleep), and how often a file arrived by a rename, which is how the
// program saves a file atomically (`settings.json.tmp` renamed onto `settings.json`).
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace murmel_main::testing {

class FolderWatch {
 public:
  // `folder` must exist; changes are seen from here on.
  explicit FolderWatch(const std::filesystem::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Whether `done` holds within `limit`, asked now and again after each change in the folder.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (fd_ < 0 || left.count() <= 0) return false;
      pollfd watch{fd_, POLLIN, 0};
      if (::poll(&watch, 1, static_cast<int>(left.count())) > 0) read_events();
    }
    return true;
  }

  // How many times a file named `name` was renamed into the folder so far.
  std::size_t arrivals(std::string_view name) {
    read_events();
    const auto found = arrivals_.find(std::string(name));
    return found == arrivals_.end() ? 0 : found->second;
  }

 private:
  void read_events() {
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while (fd_ >= 0 && (n = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0) ++arrivals_[std::string(event->name)];
        at += sizeof(inotify_event) + event->len;
      }
    }
  }

  int fd_;
  std::map<std::string, std::size_t> arrivals_;
};

}  // namespace murmel_main::testing
