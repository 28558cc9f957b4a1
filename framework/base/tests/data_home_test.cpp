/*
 * Runs `data_home_folder` over a table of optional settings and compares the resulting folder. An
 * absolute first setting wins even without a home; a relative, empty or unset one falls back to
 * the home folder, and with no usable home there is no result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/base/data_home.h"

namespace vesk {
namespace {

TEST(DataHome, AnAbsoluteXdgFolderElseTheHomeShareFolder) {
  struct Case {
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"/data", "/home/u", "/data"},
      {"relative", "/home/u", "/home/u/.local/share"},
      {"", "/home/u", "/home/u/.local/share"},
      {std::nullopt, "/home/u", "/home/u/.local/share"},
      {"/data", std::nullopt, "/data"},
      {std::nullopt, "", std::nullopt},
      {"relative", std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = data_home_folder(c.xdg, c.home);
    // The path is compared as a string, and a failure prints both inputs to identify the row.
    EXPECT_EQ(got ? std::optional<std::string>(got->string()) : std::nullopt, c.expected)
        << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

}  // namespace
}  // namespace vesk
