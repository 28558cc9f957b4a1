#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/platform/linux/permission_probes.h"
#include "framework/platform/linux/settings_programs.h"
#include "framework/platform/linux/tests/a11y_bus_stand_in.h"
#include "framework/testing/dbus_session.h"
#include "framework/testing/eventually.h"
#include "framework/testing/gdbus_peer_thread.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_platform {
namespace {

using S = PermissionState;
using testing::A11yBusStandIn;

TEST(DesktopPermissionProbes, AllowTurnsTheAccessibilityBusOnWhereTheLauncherTakesIt) {
  auto session = vesk_testing::DbusSession::start();
  if (!session) {
    if (vesk_testing::real_components_required()) FAIL() << "no session bus: " << session.error();
    GTEST_SKIP() << "no session bus: " << session.error();
  }
  const std::string address = (*session)->address();
  struct Case {
    const char* name;
    std::optional<bool> launcher;  // none: nobody owns org.a11y.Bus; else whether IsEnabled is writable
    bool taken;
    int sets;
    S after;
  };
  // With no launcher running, the bus starts the desktop's own where it is installed, as a session
  // bus does when a user turns accessibility on: last, as it stays on this bus from then on.
  const bool installed = std::filesystem::exists("/usr/share/dbus-1/services/org.a11y.Bus.service");
  const std::vector<Case> cases = {
      {"launcher with the switch", true, true, 1, S::Granted},
      {"launcher that refuses the switch", false, false, 0, S::Denied},
      {"no launcher running", std::nullopt, installed, 0, installed ? S::Granted : S::Denied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<A11yBusStandIn> launcher;
    if (c.launcher) {
      launcher.emplace(address, false, *c.launcher);
      ASSERT_TRUE(launcher->owned());
    }
    DesktopPermissionProbes probes({.bus_address = address});
    EXPECT_EQ(probes.accessibility(), S::Denied);
    auto asked = probes.request(Permission::Accessibility);
    EXPECT_EQ(asked.has_value(), c.taken) << (asked ? "" : asked.error());
    if (!asked) {
      EXPECT_FALSE(asked.error().empty());
    }
    EXPECT_EQ(probes.accessibility(), c.after);
    if (launcher) {
      EXPECT_EQ(launcher->sets(), c.sets);
      EXPECT_EQ(launcher->enabled(), c.after == S::Granted);
    }
  }

  // Only Accessibility is the desktop's to switch; the other kinds are read, never set.
  DesktopPermissionProbes probes({.bus_address = address});
  for (auto kind : {Permission::InputMonitoring, Permission::Microphone, Permission::Camera}) {
    EXPECT_FALSE(probes.request(kind).has_value()) << display_name(kind);
  }
}

// A folder of stand-in settings programs: each one written here records its arguments in
// "<name>.args", one a line after their count, and the file appears whole (renamed into place).
class ProgramFolder {
 public:
  std::filesystem::path path() const { return dir_.path(); }
  void add(const std::string& name, bool executable = true) {
    const auto script = dir_.path() / name;
    const std::string record = (dir_.path() / (name + ".args")).string();
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '%s\\n' \"$#\" \"$@\" > '" << record << ".tmp'\n"
                          << "mv '" << record << ".tmp' '" << record << "'\n";
    ::chmod(script.c_str(), executable ? 0755 : 0644);
  }
  // The recorded arguments of `name`, once it has run; none when it did not within the bound.
  std::optional<std::string> arguments_of(const std::string& name) const {
    const auto record = dir_.path() / (name + ".args");
    if (!vesk_testing::eventually([&] { return std::filesystem::exists(record); }, std::chrono::seconds(60))) {
      return std::nullopt;
    }
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool ran(const std::string& name) const { return std::filesystem::exists(dir_.path() / (name + ".args")); }

 private:
  vesk_testing::ScratchDir dir_{"murmel-settings-programs"};
};

TEST(DesktopPermissionProbes, TheMicrophoneSettingsAreTheDesktopsSoundSettingsProgram) {
  // Only pavucontrol installed: it starts, from the folder the path names, with no arguments.
  ProgramFolder only_pavucontrol;
  only_pavucontrol.add("pavucontrol");
  DesktopPermissionProbes probes({.program_path = "relative/bin::" + only_pavucontrol.path().string()});
  auto opened = probes.open_settings(Permission::Microphone);
  ASSERT_TRUE(opened.has_value());
  ASSERT_TRUE(opened->has_value()) << opened->error();
  EXPECT_EQ(**opened, "pavucontrol");
  EXPECT_EQ(only_pavucontrol.arguments_of("pavucontrol"), "0\n");

  // GNOME's panel comes first where both are installed, opened at its sound page.
  ProgramFolder both;
  both.add("pavucontrol");
  both.add("gnome-control-center");
  opened = DesktopPermissionProbes({.program_path = both.path().string()}).open_settings(Permission::Microphone);
  ASSERT_TRUE(opened && *opened) << (opened ? opened->error() : "none");
  EXPECT_EQ(**opened, "gnome-control-center sound");
  EXPECT_EQ(both.arguments_of("gnome-control-center"), "1\nsound\n");
  EXPECT_FALSE(both.ran("pavucontrol"));

  // Nothing runnable installed (a file without the execute bit is no program): the answer says
  // which program to install, and nothing ran.
  ProgramFolder unusable;
  unusable.add("pavucontrol", false);
  for (const std::string& search_path : {unusable.path().string(), std::string()}) {
    SCOPED_TRACE(search_path);
    opened = DesktopPermissionProbes({.program_path = search_path}).open_settings(Permission::Microphone);
    ASSERT_TRUE(opened.has_value());
    ASSERT_FALSE(opened->has_value());
    EXPECT_NE(opened->error().find("Install pavucontrol"), std::string::npos) << opened->error();
  }
  EXPECT_FALSE(unusable.ran("pavucontrol"));

  // Accessibility and Input Monitoring have no program here, and say what to do instead; the
  // other kinds have no settings of this desktop's at all.
  for (auto kind : {Permission::Accessibility, Permission::InputMonitoring}) {
    opened = probes.open_settings(kind);
    ASSERT_TRUE(opened.has_value()) << display_name(kind);
    EXPECT_FALSE(opened->has_value());
  }
  EXPECT_FALSE(probes.open_settings(Permission::Location).has_value());
}

TEST(FindProgram, SearchesOnlyAbsoluteFoldersInOrder) {
  ProgramFolder first;
  ProgramFolder second;
  second.add("tool");
  first.add("other");
  const std::string both = first.path().string() + ":" + second.path().string();
  struct Case {
    std::string name;
    std::string search_path;
    std::optional<std::filesystem::path> found;
  };
  const std::vector<Case> cases = {
      {"tool", both, second.path() / "tool"},
      {"other", both, first.path() / "other"},
      {"missing", both, std::nullopt},
      {"tool", "", std::nullopt},
      {"tool", ".", std::nullopt},
      {"../tool", both, std::nullopt},
      {"", both, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_program(c.name, c.search_path), c.found) << c.name << " in " << c.search_path;
  }
}

}  // namespace
}  // namespace vesk_platform
