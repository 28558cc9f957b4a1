#pragma once
// Semantic Versioning 2.0.0 texts and the order in which the update check compares them. The
// order differs from the standard in one rule: build metadata counts when everything else is
// equal (a version without it comes first), so that a rebuild of a release can be offered.
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vesk_update {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
  std::vector<std::string> build;        // dot-separated identifiers after "+"
};

// The version, or a reason why `text` is not one.
std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

// Major, minor and patch by value; then pre-release (none orders last); then build metadata
// (none orders first). Identifiers compare numeric ones by value (build metadata: fewer leading
// zeros first on a tie), numeric before alphanumeric, alphanumeric ones by ASCII order, and a
// list that begins another comes first.
std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace vesk_update
