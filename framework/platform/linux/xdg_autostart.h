#pragma once
// The login item of the Linux desktop: a Desktop Entry in the user's XDG autostart folder, which
// session managers (GNOME, KDE, Xfce, ...) start at login. The file is the whole state.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "framework/platform/login_item.h"

namespace vesk_platform {

// Where the autostart folder is: $XDG_CONFIG_HOME/autostart when that is an absolute path, else
// $HOME/.config/autostart when HOME is an absolute path, else nowhere.
struct AutostartEnvironment {
  std::optional<std::string> home;
  std::optional<std::string> xdg_config_home;
  static AutostartEnvironment of_process();
  std::optional<std::filesystem::path> autostart_folder() const;
};

struct AutostartEntry {
  std::string application_id;     // the file is "<application_id>.desktop"
  std::string name;               // the entry's Name
  std::filesystem::path program;  // the real path of the program to start; empty when unknown
};

class XdgAutostartLoginItem final : public LoginItem {
 public:
  XdgAutostartLoginItem(AutostartEntry entry, AutostartEnvironment environment);
  // For the running program (its real path from /proc/self/exe).
  static XdgAutostartLoginItem for_this_program(std::string application_id, std::string name,
                                                AutostartEnvironment environment = AutostartEnvironment::of_process());

  // The entry's file; none when there is no autostart folder.
  std::optional<std::filesystem::path> entry_path() const;

  // Enabled when the entry exists and is neither hidden nor switched off; Unavailable without an
  // autostart folder. Approval is never asked for on this desktop.
  LoginItemStatus login_item_status() override;
  std::expected<LoginItemStatus, PortError> set_login_item(bool enabled) override;

 private:
  AutostartEntry entry_;
  AutostartEnvironment environment_;
};

// The Exec value that starts `program` with no arguments: quoted whole as the Desktop Entry rules
// say (", `, $ and \ escaped, % doubled), then written with the rules of a string value.
std::string desktop_exec_value(std::string_view program);

}  // namespace vesk_platform
