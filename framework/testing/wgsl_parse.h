#pragma once
// The syntax smoke test of WGSL texts: parses them with wgsl_parse.mjs (wgsl_reflect) and
// returns the module-scope declarations it saw.
#include <expected>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "framework/testing/node_packages.h"
#include "framework/testing/scratch_dir.h"

namespace vesk_testing {

struct WgslDeclarations {
  std::map<std::string, std::set<std::string>> by_kind;  // "const", "var", "struct", "function"
  bool has(const std::string& kind, const std::string& name) const {
    const auto it = by_kind.find(kind);
    return it != by_kind.end() && it->second.contains(name);
  }
};

// What the node script `script` (a repository path) prints for a file holding `text`.
inline std::expected<std::string, std::string> run_wgsl_script(const std::string& script, const std::string& text) {
  ScratchDir dir("murmel-wgsl");
  const auto file = dir.path() / "module.wgsl";
  {
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out.flush()) return std::unexpected("cannot write " + file.string());
  }
  return run_node(script, {file.string()});
}

inline std::expected<WgslDeclarations, std::string> parse_wgsl(const std::string& text) {
  auto output = run_wgsl_script("framework/testing/wgsl_parse.mjs", text);
  if (!output) return std::unexpected(output.error());
  WgslDeclarations declarations;
  std::istringstream lines(*output);
  for (std::string kind, name; lines >> kind >> name;) declarations.by_kind[kind].insert(name);
  return declarations;
}

}  // namespace vesk_testing
