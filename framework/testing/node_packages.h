#pragma once
// Tests that read the pinned npm packages (installed into node_modules/ by scripts/setup.sh) or
// run node on them. Without node or a package such a test skips on a developer's machine and
// fails in CI (CI=true), where setup must have provided both.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/testing/real_components.h"
#include "framework/testing/source_dir.h"

namespace vesk_testing {

inline std::filesystem::path npm_package_dir(std::string_view name) {
  return std::filesystem::path(vesk_testing::source_dir()) / "node_modules" / std::string(name);
}


// Empty when node (if asked for) and every package are there; otherwise what is missing.
inline std::string missing_node_tools(bool need_node, std::initializer_list<std::string_view> packages) {
  std::string missing;
  if (need_node && std::system("command -v node >/dev/null 2>&1") != 0) missing += "node is not installed; ";
  for (std::string_view p : packages) {
    if (!std::filesystem::exists(npm_package_dir(p) / "package.json")) {
      missing += "npm package " + std::string(p) + " is not installed (run scripts/setup.sh); ";
    }
  }
  return missing;
}

inline std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot open " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string shell_quoted(std::string_view s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs `node script args...` from the repository root and returns its standard output; a
// non-zero exit is an error.
inline std::expected<std::string, std::string> run_node(const std::filesystem::path& script,
                                                        const std::vector<std::string>& args = {}) {
  std::string command = "cd " + shell_quoted(vesk_testing::source_dir()) + " && node " + shell_quoted(script.string());
  for (const auto& a : args) command += " " + shell_quoted(a);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::unexpected("cannot start node");
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::unexpected("node " + script.string() + " failed (status " + std::to_string(status) + "): " + out);
  }
  return out;
}

}  // namespace vesk_testing

// Skips the test (fails it in CI) unless node, when `need_node`, and the named packages are there.
#define VESK_REQUIRE_NODE_TOOLS(need_node, ...)                                                   \
  do {                                                                                            \
    const std::string vesk_missing_ = ::vesk_testing::missing_node_tools(need_node, {__VA_ARGS__}); \
    if (!vesk_missing_.empty()) {                                                                 \
      if (::vesk_testing::real_components_required()) FAIL() << vesk_missing_;                                       \
      GTEST_SKIP() << vesk_missing_;                                                              \
    }                                                                                             \
  } while (false)
