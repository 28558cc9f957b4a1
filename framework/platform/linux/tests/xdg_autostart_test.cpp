/*
 * Runs the login item against scratch folders and checks the desktop entry left on disk, the
 * status reported and the errors returned. The first test covers the choice of folder alone; the
 * later ones build an item from its names, a program and an environment, then switch it or plant a
 * file and look at the result. Entries are also parsed back through GLib, so the quoting is judged
 * by a second reader. Environments are passed in as values, home first and config folder second,
 * so no test changes the process's own variables.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/platform/linux/xdg_autostart.h"
#include "framework/testing/file_bytes.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_platform {
namespace {

using vesk_testing::read_file;
using vesk_testing::write_file;

// What a desktop reads from the entry: GLib's key-file reader and argument splitter, the same
// steps its app launcher takes, as an oracle independent of our writer.
std::vector<std::string> argv_read_back(const std::filesystem::path& path) {
  GKeyFile* file = g_key_file_new();
  std::vector<std::string> out;
  if (g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_NONE, nullptr)) {
    // Two layers of escaping come off in turn: the key-file reader halves the backslashes, then
    // the argument splitter removes the quotes. A stored "/opt/\\$HOME/m" becomes "/opt/\$HOME/m"
    // and then the single argument /opt/$HOME/m.
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    gchar** argv = nullptr;
    if (exec != nullptr && g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
      for (gchar** a = argv; *a != nullptr; ++a) out.emplace_back(*a);
      g_strfreev(argv);
    }
    // g_free accepts null, so a missing Exec needs no branch. A file that fails to load or split
    // gives an empty list, which matches none of the expected ones.
    g_free(exec);
  }
  g_key_file_free(file);
  return out;
}

TEST(AutostartFolder, XdgConfigHomeWhenAbsoluteElseHome) {
  struct Case {
    AutostartEnvironment environment;
    std::optional<std::string> folder;
  };
  // An absolute config folder wins even without a home. A relative, empty or unset one falls back
  // to .config under the home, which must itself be absolute; otherwise there is no folder at all.
  const std::vector<Case> cases = {
      {{"/home/ann", "/etc/ann"}, "/etc/ann/autostart"},
      {{"/home/ann", "relative/config"}, "/home/ann/.config/autostart"},
      {{"/home/ann", ""}, "/home/ann/.config/autostart"},
      {{"/home/ann", std::nullopt}, "/home/ann/.config/autostart"},
      {{std::nullopt, "/etc/ann"}, "/etc/ann/autostart"},
      {{std::nullopt, std::nullopt}, std::nullopt},
      {{"", "relative"}, std::nullopt},
      {{"relative-home", std::nullopt}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto folder = c.environment.autostart_folder();
    EXPECT_EQ(folder ? std::optional<std::string>(folder->string()) : std::nullopt, c.folder);
  }
}

TEST(XdgAutostart, TheEntryAppearsAndDisappearsWithTheLoginItem) {
  vesk_testing::ScratchDir dir;
  // The space in the folder name makes the quotes in Exec matter: unquoted, the path would be
  // split into two arguments. The test creates no such program, so enabling must not depend on it
  // existing.
  const auto program = dir.path() / "My Apps" / "murmel";
  XdgAutostartLoginItem item({"ai.murmel.app", "Murmel", program}, {dir.path().string(), std::nullopt});
  const auto file = dir.path() / ".config" / "autostart" / "ai.murmel.app.desktop";
  ASSERT_EQ(item.entry_path(), file);
  EXPECT_EQ(item.login_item_status(), LoginItemStatus::NotRegistered);

  EXPECT_EQ(item.set_login_item(true), LoginItemStatus::Enabled);
  EXPECT_EQ(read_file(file), "[Desktop Entry]\nType=Application\nName=Murmel\nExec=\"" + program.string() +
                                 "\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(argv_read_back(file), std::vector<std::string>{program.string()});
  EXPECT_EQ(item.set_login_item(true), LoginItemStatus::Enabled);  // writing again replaces it
  // A leftover .tmp file beside the entry would mean that a write was not carried through to its
  // final name.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

  EXPECT_EQ(item.set_login_item(false), LoginItemStatus::NotRegistered);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(item.set_login_item(false), LoginItemStatus::NotRegistered);  // nothing to remove is fine
}

TEST(XdgAutostart, ExecSurvivesEveryReservedCharacter) {
  // The expected values are C++ literals of what stands in the file. One backslash in a path is
  // stored as four: the key-file layer halves them to two and the quoting layer to one. A percent
  // sign is doubled instead, because a desktop launcher reads a single one as the start of a field
  // code.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/opt/murmel", "\"/opt/murmel\""},
      {"/opt/My Apps/murmel", "\"/opt/My Apps/murmel\""},
      {"/opt/$HOME/m", "\"/opt/\\\\$HOME/m\""},
      {"/opt/\"q\"/m", "\"/opt/\\\\\"q\\\\\"/m\""},
      {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
      {"/opt/`tick`", "\"/opt/\\\\`tick\\\\`\""},
      {"/opt/it's; &m", "\"/opt/it's; &m\""},
      {"/opt/100%/m", "\"/opt/100%%/m\""},
  };
  vesk_testing::ScratchDir dir;
  for (const auto& [program, exec] : cases) {
    EXPECT_EQ(desktop_exec_value(program), exec) << program;
    if (program.find('%') != std::string::npos) continue;  // field codes are the launcher's, not the reader's
    // Every case uses the same id and folder, so each pass overwrites the entry of the one before.
    XdgAutostartLoginItem item({"ai.murmel.app", "Murmel", program}, {dir.path().string(), std::nullopt});
    ASSERT_EQ(item.set_login_item(true), LoginItemStatus::Enabled);
    EXPECT_EQ(argv_read_back(*item.entry_path()), std::vector<std::string>{program});
  }
}

TEST(XdgAutostart, HiddenOrSwitchedOffEntriesAreNotRegistered) {
  // Hidden counts with or without spaces around the equals sign, but only as a key of the [Desktop
  // Entry] group: in another group or in a comment line it changes nothing.
  const std::vector<std::pair<std::string, LoginItemStatus>> cases = {
      {"[Desktop Entry]\nExec=murmel\nHidden=true\n", LoginItemStatus::NotRegistered},
      {"[Desktop Entry]\nExec=murmel\nHidden = true\n", LoginItemStatus::NotRegistered},
      {"[Desktop Entry]\nExec=murmel\nX-GNOME-Autostart-enabled=false\n", LoginItemStatus::NotRegistered},
      {"[Desktop Entry]\nExec=murmel\nHidden=false\n", LoginItemStatus::Enabled},
      {"[Desktop Entry]\nExec=murmel\n[Desktop Action x]\nHidden=true\n", LoginItemStatus::Enabled},
      {"# Hidden=true\n[Desktop Entry]\nExec=murmel\n", LoginItemStatus::Enabled},
  };
  vesk_testing::ScratchDir dir;
  // With the config folder given and no home, the entry sits directly under autostart, with no
  // .config between.
  XdgAutostartLoginItem item({"ai.murmel.app", "Murmel", "/opt/murmel"}, {std::nullopt, dir.path().string()});
  ASSERT_EQ(item.entry_path(), dir.path() / "autostart" / "ai.murmel.app.desktop");
  for (const auto& [text, status] : cases) {
    write_file(*item.entry_path(), text);
    EXPECT_EQ(item.login_item_status(), status) << text;
  }
  // Turning it on again replaces the hidden entry.
  EXPECT_EQ(item.set_login_item(true), LoginItemStatus::Enabled);
}

TEST(XdgAutostart, FailuresNameTheLoginItemCapability) {
  // Neither value yields a folder, so the status is Unavailable, not merely NotRegistered.
  XdgAutostartLoginItem nowhere({"ai.murmel.app", "Murmel", "/opt/murmel"}, {std::nullopt, "relative"});
  EXPECT_EQ(nowhere.login_item_status(), LoginItemStatus::Unavailable);
  auto refused = nowhere.set_login_item(true);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(to_string(refused.error()),
            "launch_at_login: OS call failed: there is no autostart folder (set HOME, or XDG_CONFIG_HOME to an "
            "absolute path, to let the app start at login)");

  // A file where the autostart folder should be: the write fails with the system's text.
  vesk_testing::ScratchDir dir;
  write_file(dir.path() / "autostart", "not a folder");
  XdgAutostartLoginItem blocked({"ai.murmel.app", "Murmel", "/opt/murmel"}, {std::nullopt, dir.path().string()});
  auto failed = blocked.set_login_item(true);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().capability, Capability::launch_at_login);
  EXPECT_TRUE(failed.error().is<PortError::OsCallFailed>());
  // Only the ending is compared, since the text before it comes from the system.
  EXPECT_TRUE(to_string(failed.error()).ends_with("(the autostart folder " + (dir.path() / "autostart").string() +
                                                  " must be writable)"))
      << to_string(failed.error());
  // Here the folder is known and merely holds no entry, hence NotRegistered, unlike the item
  // without a folder above.
  EXPECT_EQ(blocked.login_item_status(), LoginItemStatus::NotRegistered);

  // An empty program path has to be refused before anything is written: not even the folder x may
  // appear.
  XdgAutostartLoginItem unknown_program({"ai.murmel.app", "Murmel", ""}, {std::nullopt, dir.path().string() + "/x"});
  EXPECT_FALSE(unknown_program.set_login_item(true).has_value());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x"));
}

TEST(XdgAutostart, ThisProgramStartsFromItsRealPath) {
  vesk_testing::ScratchDir dir;
  auto item = XdgAutostartLoginItem::for_this_program("ai.murmel.app", "Murmel", {std::nullopt, dir.path().string()});
  ASSERT_EQ(item.set_login_item(true), LoginItemStatus::Enabled);
  const auto argv = argv_read_back(*item.entry_path());
  // Stops the test before argv[0] is read, as an entry that could not be parsed gives an empty
  // list.
  ASSERT_EQ(argv.size(), 1u);
  // /proc/self/exe is a link to the running binary; canonical resolves it to the path the entry
  // must name.
  EXPECT_EQ(argv[0], std::filesystem::canonical("/proc/self/exe").string());
}

}  // namespace
}  // namespace vesk_platform
