#include "framework/platform/linux/terminal_apps.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vesk_platform {

bool is_terminal_app(std::string_view app_id) {
  static constexpr std::array<std::string_view, 16> terminals = {
      "gnome-terminal", "gnome-terminal-server", "org.gnome.console", "kgx",        "xterm",  "uxterm",
      "urxvt",          "rxvt",                  "konsole",           "xfce4-terminal", "kitty", "alacritty",
      "tilix",          "terminator",            "org.wezfurlong.wezterm", "st-256color"};
  auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  return std::any_of(terminals.begin(), terminals.end(), [&](std::string_view t) { return same(t, app_id); });
}

}  // namespace vesk_platform
