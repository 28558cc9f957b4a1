#include "framework/platform/linux/xdg_autostart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "framework/base/file_io.h"

namespace vesk_platform {

namespace {

constexpr std::string_view kGroup = "[Desktop Entry]";

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool is_absolute(const std::optional<std::string>& path) { return path && !path->empty() && path->front() == '/'; }

// The escapes of a string value: backslash, line breaks and tabs.
std::string escape_string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  // A leading space would be taken for the blank after "=".
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string system_text(int error) { return std::system_category().message(error); }

std::expected<LoginItemStatus, PortError> refused(std::string text) {
  return std::unexpected(os_call_failed(std::move(text)));
}

}  // namespace

AutostartEnvironment AutostartEnvironment::of_process() { return {env_value("HOME"), env_value("XDG_CONFIG_HOME")}; }

std::optional<std::filesystem::path> AutostartEnvironment::autostart_folder() const {
  if (is_absolute(xdg_config_home)) return std::filesystem::path(*xdg_config_home) / "autostart";
  // A relative HOME would place the entry under whatever folder the program was started in.
  if (is_absolute(home)) return std::filesystem::path(*home) / ".config" / "autostart";
  return std::nullopt;
}

std::string desktop_exec_value(std::string_view program) {
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';  // a lone % would start a field code
    quoted += c;
  }
  quoted += '"';
  return escape_string_value(quoted);
}

XdgAutostartLoginItem::XdgAutostartLoginItem(AutostartEntry entry, AutostartEnvironment environment)
    : entry_(std::move(entry)), environment_(std::move(environment)) {}

XdgAutostartLoginItem XdgAutostartLoginItem::for_this_program(std::string application_id, std::string name,
                                                              AutostartEnvironment environment) {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) program.clear();
  return XdgAutostartLoginItem({std::move(application_id), std::move(name), std::move(program)},
                               std::move(environment));
}

std::optional<std::filesystem::path> XdgAutostartLoginItem::entry_path() const {
  auto folder = environment_.autostart_folder();
  if (!folder) return std::nullopt;
  return *folder / (entry_.application_id + ".desktop");
}

LoginItemStatus XdgAutostartLoginItem::login_item_status() {
  auto path = entry_path();
  if (!path) return LoginItemStatus::Unavailable;
  std::ifstream in(*path);
  if (!in) return LoginItemStatus::NotRegistered;
  bool in_group = false;
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view text = trim_blanks(line);
    if (text.empty() || text.front() == '#') continue;
    if (text.front() == '[') {
      in_group = text == kGroup;
      continue;
    }
    if (!in_group) continue;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim_blanks(text.substr(0, equals));
    const std::string_view value = trim_blanks(text.substr(equals + 1));
    if (key == "Hidden" && value == "true") return LoginItemStatus::NotRegistered;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return LoginItemStatus::NotRegistered;
  }
  return LoginItemStatus::Enabled;
}

std::expected<LoginItemStatus, PortError> XdgAutostartLoginItem::set_login_item(bool enabled) {
  auto path = entry_path();
  if (!path) {
    return refused(
        "there is no autostart folder (set HOME, or XDG_CONFIG_HOME to an absolute path, to let the app start at "
        "login)");
  }
  const std::filesystem::path folder = path->parent_path();
  auto failure = [&](int error) {
    return refused(fmt::format("{} (the autostart folder {} must be writable)", system_text(error), folder.string()));
  };
  if (!enabled) {
    if (::unlink(path->c_str()) != 0 && errno != ENOENT) return failure(errno);
    return login_item_status();
  }
  if (entry_.program.empty()) {
    return refused("the program's own path could not be read from /proc/self/exe");
  }
  std::error_code created;
  std::filesystem::create_directories(folder, created);
  if (created) return failure(created.value());
  const std::string text = fmt::format(
      "{}\nType=Application\nName={}\nExec={}\nTerminal=false\nX-GNOME-Autostart-enabled=true\n", kGroup,
      escape_string_value(entry_.name), desktop_exec_value(entry_.program.string()));
  if (int error = vesk::write_file_atomically(*path, text, 0644); error != 0) return failure(error);
  return login_item_status();
}

}  // namespace vesk_platform
