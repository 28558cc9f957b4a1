/*
 * Runs log_folder over a table of environments: a state home that is an absolute path wins, then
 * `.local/state` under the home, and otherwise there is no folder.
 */
#include <gtest/gtest.h>

#include "main/log_folder.h"

namespace murmel_main {
namespace {

TEST(LogFolder, StateHomeThenHomeThenNothing) {
  struct Case {
    std::optional<std::string> home;
    std::optional<std::string> xdg_state_home;
    std::optional<std::string> expected;
  };
  // A relative state home counts as unset: "relative/state" falls back to /home/ada, or to nothing
  // without a home. An empty home counts as none.
  const Case cases[] = {
      {"/home/ada", "/var/state/ada", "/var/state/ada/Murmel"},
      {std::nullopt, "/var/state/ada", "/var/state/ada/Murmel"},
      {"/home/ada", "relative/state", "/home/ada/.local/state/Murmel"},
      {"/home/ada", std::nullopt, "/home/ada/.local/state/Murmel"},
      {"", std::nullopt, std::nullopt},
      {std::nullopt, "relative/state", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Environment env;
    env.home = c.home;
    env.xdg_state_home = c.xdg_state_home;
    const std::optional<std::filesystem::path> folder = log_folder(env);
    EXPECT_EQ(folder.has_value(), c.expected.has_value()) << c.home.value_or("-") << " " << c.xdg_state_home.value_or("-");
    // EXPECT_EQ does not stop the test, so both are checked before either is dereferenced.
    if (folder && c.expected) {
      EXPECT_EQ(folder->string(), *c.expected);
    }
  }
}

}  // namespace
}  // namespace murmel_main
