#pragma once
// The repository's README as the tests read it: the commands and names it gives a user are the
// ones the program and its tests use, so the two cannot drift apart.
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/testing/source_dir.h"
#include "main/tests/temp_folder.h"

namespace murmel_main::testing {

inline std::string readme_text() { return read_file(std::filesystem::path(vesk_testing::source_dir()) / "README.md"); }

// The lines under the heading `## <title>` up to the next heading of that level; empty when there
// is no such heading.
inline std::string readme_section(std::string_view title) {
  std::istringstream readme(readme_text());
  std::string section;
  bool inside = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("## ")) {
      if (inside) break;
      inside = line.substr(3) == title;
      continue;
    }
    if (inside) section += line + "\n";
  }
  return section;
}

// The first line of the README that starts with `prefix`, split into words as the shell would
// (double quotes keep spaces and are dropped); empty when no line starts so.
inline std::vector<std::string> readme_command(std::string_view prefix) {
  std::istringstream readme(readme_text());
  for (std::string line; std::getline(readme, line);) {
    if (!line.starts_with(prefix)) continue;
    std::vector<std::string> words(1);
    bool quoted = false;
    for (const char c : line) {
      if (c == '"') {
        quoted = !quoted;
      } else if (c == ' ' && !quoted) {
        if (!words.back().empty()) words.emplace_back();
      } else {
        words.back() += c;
      }
    }
    if (words.back().empty()) words.pop_back();
    return words;
  }
  return {};
}

}  // namespace murmel_main::testing
