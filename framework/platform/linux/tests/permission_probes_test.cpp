#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "framework/platform/linux/permission_probes.h"
#include "framework/platform/linux/session_bus.h"
#include "framework/platform/linux/tests/a11y_bus_stand_in.h"
#include "framework/testing/dbus_session.h"
#include "framework/testing/gdbus_peer_thread.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_platform {
namespace {

using S = PermissionState;
using testing::A11yBusStandIn;

// Null when no bus could be started, with `reason` filled in. The caller chooses between failing
// and skipping, as FAIL and GTEST_SKIP return from the function they stand in.
std::unique_ptr<vesk_testing::DbusSession> bus_or_skip_reason(std::string& reason) {
  auto session = vesk_testing::DbusSession::start();
  if (session) return std::move(*session);
  reason = session.error();
  return nullptr;
}

TEST(DesktopPermissionProbes, AccessibilityFollowsTheAtSpiBus) {
  vesk_testing::ScratchDir dir;
  // A socket path in a fresh folder where nothing listens, so connecting fails.
  const std::string no_bus = "unix:path=" + (dir.path() / "no-bus").string();
  EXPECT_EQ(DesktopPermissionProbes({.bus_address = no_bus}).accessibility(), S::Denied);

  std::string reason;
  auto session = bus_or_skip_reason(reason);
  if (!session) {
    if (vesk_testing::real_components_required()) FAIL() << "no session bus: " << reason;
    GTEST_SKIP() << "no session bus: " << reason;
  }
  DesktopPermissionProbes probes({.bus_address = session->address()});
  // Nobody owns the AT-SPI name on this bus, and the probe starts nothing.
  EXPECT_EQ(probes.accessibility(), S::Denied);
  {
    A11yBusStandIn off(session->address(), false, false);
    ASSERT_TRUE(off.owned());
    EXPECT_EQ(probes.accessibility(), S::Denied);
  }
  {
    A11yBusStandIn on(session->address(), true, false);
    ASSERT_TRUE(on.owned());
    EXPECT_EQ(probes.accessibility(), S::Granted);

    // The probe runs before every read of the focused element: it keeps its connection. Each
    // new connection takes the bus's next unique name, so the names of two connections made
    // around the probes tell how many connected in between.
    const auto serial = [&] {
      auto bus = connect_session_bus(session->address(), std::chrono::seconds(5));
      const std::string name = bus ? g_dbus_connection_get_unique_name(bus->get()) : "";
      // For ":1.7" this gives 7. Without a connection the name is empty, npos + 1 wraps to 0, and
      // stoi throws on the empty text, which fails the test.
      return std::stoi(name.substr(name.find('.') + 1));
    };
    const int first = serial();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(probes.accessibility(), S::Granted);
    // The second call to serial() itself takes the next number. One new connection by the probes
    // would make this first + 2.
    EXPECT_EQ(serial(), first + 1) << "the probes connected anew";

    // Probing twice with the answer changed in between keeps only the newer one.
    PermissionTable table;
    EXPECT_EQ(permission_status(probes, table, Permission::Accessibility), S::Granted);
    DesktopPermissionProbes without({.bus_address = no_bus});
    EXPECT_EQ(permission_status(without, table, Permission::Accessibility), S::Denied);
    EXPECT_EQ(table.get(Permission::Accessibility), S::Denied);
    // The table holds one entry for each permission, so Denied replaced Granted.
    EXPECT_EQ(table.entries().size(), 1u);
  }
}

// An Xvfb of the test's own, on the display number it picks itself.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    // Leaves display_ empty and pid_ at -1, which the tests and the destructor both handle.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    // Made before the fork: the child of a process with several threads should not allocate memory
    // before exec.
    const std::string fd_text = std::to_string(fds[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::fcntl(fds[1], F_SETFD, 0);  // the display number comes back on this descriptor
      const int null_fd = ::open("/dev/null", O_RDWR);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's write end is closed by now, so if Xvfb exits early, or is not installed, read
    // returns 0 and the loop ends with an empty line.
    std::string line;
    char c = 0;
    pollfd p{fds[0], POLLIN, 0};
    // Xvfb writes the number once it accepts clients; the limit only bounds a broken start.
    while (::poll(&p, 1, 60000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    // Xvfb writes a bare number: "7" becomes ":7". An empty display() means it did not start.
    if (!line.empty()) display_ = ":" + line;
  }
  ~Xvfb() {
    // The guard matters: kill with -1 would signal every process this user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(DesktopPermissionProbes, InputMonitoringNeedsAnX11DisplayWithXInput2) {
  Xvfb server;
  if (server.display().empty() && vesk_testing::real_components_required()) FAIL() << "Xvfb did not start";
  struct Case {
    DesktopSession session;
    S expected;
    // Marks rows that mean something only with a running Xvfb. Without one their display would be
    // empty, and a Denied row would pass for the wrong reason.
    bool needs_server;
  };
  const std::vector<Case> cases = {
      {{server.display(), std::nullopt, "x11"}, S::Granted, true},
      {{server.display(), "wayland-0", "wayland"}, S::Denied, true},  // XWayland is there, global keys are not
      {{server.display(), std::nullopt, "wayland"}, S::Denied, true},
      {{std::nullopt, std::nullopt, std::nullopt}, S::Denied, false},
      {{"", std::nullopt, "x11"}, S::Denied, false},
      {{":65000", std::nullopt, "x11"}, S::Denied, false},  // nothing listens there
  };
  for (const auto& c : cases) {
    if (c.needs_server && server.display().empty()) continue;
    EXPECT_EQ(DesktopPermissionProbes({.session = c.session}).input_monitoring(), c.expected)
        << c.session.x11_display.value_or("<none>") << " " << c.session.session_type.value_or("<none>");
  }
  // Last, so that the rows without a display are still checked first.
  if (server.display().empty()) GTEST_SKIP() << "Xvfb did not start; the rows with a display were left out";
}

TEST(DesktopPermissionProbes, MicrophoneFromTheCaptureAccessStateOtherKindsUndetermined) {
  std::uint8_t access = 0;
  // The callback holds a reference, so setting `access` below changes what the same probes answer
  // next.
  DesktopPermissionProbes probes({.microphone_access = [&access] { return access; }});
  PermissionTable table;
  const std::vector<std::pair<std::uint8_t, S>> states = {{0, S::NotDetermined}, {1, S::Granted}, {2, S::Denied}};
  for (const auto& [value, expected] : states) {
    access = value;
    EXPECT_EQ(permission_status(probes, table, Permission::Microphone), expected) << int(value);
    EXPECT_EQ(table.get(Permission::Microphone), expected);
  }
  // Without a callback the microphone counts as not determined.
  EXPECT_EQ(DesktopPermissionProbes().media_authorization(Permission::Microphone), S::NotDetermined);
  for (auto kind : {Permission::Camera, Permission::Notifications, Permission::Location, Permission::NearbyDevices}) {
    EXPECT_EQ(permission_status(probes, table, kind), S::NotDetermined);
  }
  EXPECT_EQ(probes.media_authorization(Permission::Camera), S::NotDetermined);
  // Location gives no answer at all here, yet permission_status reported it as NotDetermined
  // above.
  EXPECT_EQ(probes.media_authorization(Permission::Location), std::nullopt);
  // Microphone and the four kinds of the loop; the three microphone states shared one entry.
  EXPECT_EQ(table.entries().size(), 5u);
}

}  // namespace
}  // namespace vesk_platform
