#pragma once
// The environment variables start-up reads, captured once so the steps can be tested with any values.
#include <optional>
#include <string>

namespace murmel_main {

struct Environment {
  std::optional<std::string> home;
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> lang;
  std::optional<std::string> tmpdir;
  std::optional<std::string> xdg_state_home = std::nullopt;  // after the older ones, so positional set-ups keep their meaning
  std::optional<std::string> display = std::nullopt;         // the X display windows open on

  static Environment from_process();
};

}  // namespace murmel_main
