#pragma once
// The tests' GTK window (helpers/gtk_fields.cpp) as a child process whose standard output is read
// line by line.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/platform/linux/atspi_accessibility.h"
#include "framework/platform/linux/tests/xclip_runner.h"
#include "framework/platform/linux/x11_clipboard.h"
#include "framework/platform/linux/x11_desktop.h"
#include "framework/testing/dbus_session.h"
#include "framework/testing/xvfb_server.h"

namespace vesk_platform {

// Beside the test program, unless the program's build names where it is.
inline std::filesystem::path helper_path() {
#ifdef MURMEL_GTK_FIELDS
  return MURMEL_GTK_FIELDS;
#else
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "murmel_gtk_fields";
#endif
}

// The GTK window process; its standard output read line by line.
class Fields {
 public:
  Fields(const std::string& display, const std::string& bus, const char* focus, const char* paste) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      setenv("DISPLAY", display.c_str(), 1);
      setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
      unsetenv("NO_AT_BRIDGE");
      setenv("GTK_MODULES", "", 1);
      const std::string path = helper_path().string();
      execl(path.c_str(), path.c_str(), focus, paste, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~Fields() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  pid_t pid() const { return pid_; }

  // Lines until one equals `wanted`; false when the window ends or says nothing for `limit`.
  bool wait_for(const std::string& wanted, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    for (;;) {
      const auto nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        const std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        last_ = line;
        if (line == wanted) return true;
        continue;
      }
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
      char chunk[512];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  const std::string& last() const { return last_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::string last_;
};

// A private X server and session bus (this process's while the session lives) with the
// accessibility bus switched on, which toolkits wait for before they register.
struct AccessibleSession {
  std::unique_ptr<vesk_testing::XvfbServer> xvfb;
  std::unique_ptr<vesk_testing::DbusSession> bus;
  std::unique_ptr<vesk_testing::ScopedSessionBus> scoped;
  const std::string& display() const { return xvfb->display(); }
  const std::string& bus_address() const { return bus->address(); }
};

inline std::expected<AccessibleSession, std::string> start_accessible_session() {
  AccessibleSession session;
  auto xvfb = vesk_testing::XvfbServer::start();
  if (!xvfb) return std::unexpected(xvfb.error());
  session.xvfb = std::move(*xvfb);
  auto bus = vesk_testing::DbusSession::start();
  if (!bus) return std::unexpected(bus.error());
  session.bus = std::move(*bus);
  session.scoped = std::make_unique<vesk_testing::ScopedSessionBus>(session.bus->address());
  if (session.bus->run({"gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                        "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"}) != 0) {
    return std::unexpected("the accessibility bus could not be switched on");
  }
  return session;
}

// The session of every test in this process, started by the first: AT-SPI's client library keeps
// the accessibility bus it first reached for the life of the process.
inline std::expected<AccessibleSession*, std::string> shared_accessible_session() {
  static std::expected<AccessibleSession, std::string> session = start_accessible_session();
  if (!session) return std::unexpected(session.error());
  return &*session;
}

// A test on the shared session, with the GTK window at hand and a clipboard on its display.
class GtkFieldsTest : public testing::Test {
 protected:
  void SetUp() override {
    auto started = shared_accessible_session();
    VESK_END_TEST_WITHOUT(started);
    ASSERT_TRUE(std::filesystem::exists(helper_path()));
    session_ = *started;
    clipboard_ = X11Clipboard::open(display());
    ASSERT_TRUE(clipboard_->available());
  }

  const std::string& display() const { return session_->display(); }
  const std::string& bus_address() const { return session_->bus_address(); }

  // The user's clipboard belongs to another program, as on a desktop: putting it back after a
  // paste or a copy must go through the server.
  void user_copies(const std::string& text) {
    ASSERT_TRUE(testing_xclip::xclip_copies(*clipboard_, display(), text)) << "xclip never took the clipboard";
  }
  std::string user_clipboard() const { return testing_xclip::xclip_pastes(display()); }

  DesktopSession desktop_session() const {
    DesktopSession session;
    session.x11_display = display();
    return session;
  }

  // The window's toolkit may take longer than the program's quarter second to answer an
  // accessibility request on a machine whose every core is busy; a late answer is still an answer.
  static constexpr std::chrono::milliseconds kLoadedRequestTimeout = std::chrono::seconds(10);

  // The accessibility port on this session's bus, `workspace` saying which application is in front.
  std::shared_ptr<AtspiAccessibility> accessibility_of(std::shared_ptr<WorkspacePort> workspace) const {
    DesktopProbeOptions probe;
    probe.session = desktop_session();
    probe.bus_address = bus_address();
    return std::make_shared<AtspiAccessibility>(std::move(workspace), probe, kLoadedRequestTimeout);
  }

  // "ready" is the toolkit's own word; on a loaded machine the accessibility bus may tell of the
  // newly focused field later. True once a lookup there finds the focused field of the window in
  // front, a password field or not as `secure` says; false when it has not for `limit`.
  bool accessibility_sees_focus(bool secure, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto accessibility = accessibility_of(X11Desktop::open(desktop_session()));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
      if (auto element = accessibility->focused_element(); element && (*element)->is_secure_field() == secure) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  AccessibleSession* session_ = nullptr;
  std::shared_ptr<X11Clipboard> clipboard_;
};

}  // namespace vesk_platform
