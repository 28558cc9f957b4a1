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

  static Environment from_process();
};

}  // namespace murmel_main
