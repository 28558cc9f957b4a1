/*
 * Turns a version text into numbers and identifier lists, and orders two such versions. The parser
 * cuts the text from the right: build metadata first, then the pre-release, and what remains must
 * be exactly three numbers. Each helper returns its own error text, and the first failure ends the
 * parse, so a bad build identifier is reported before a bad major number. The comparison uses only
 * the parsed parts and sends both lists through the same identifier order.
 */
#include "framework/update/semantic_version.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include <fmt/format.h>

namespace vesk_update {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }
bool identifier_character(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::expected<std::uint64_t, std::string> parse_number(std::string_view part, std::string_view name) {
  if (!all_digits(part)) return std::unexpected(fmt::format("the {} version is not a number", name));
  // A lone 0 is a valid number; 01 is not.
  if (part.size() > 1 && part.front() == '0') return std::unexpected(fmt::format("the {} version has a leading zero", name));
  std::uint64_t value = 0;
  for (const char c : part) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, which could wrap. At 1844674407370955161 a further digit 5
    // still fits and gives the largest uint64, while a 6 lowers the bound to 1844674407370955160
    // and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return std::unexpected(fmt::format("the {} version is too large", name));
    }
    value = value * 10 + digit;
  }
  return value;
}

std::expected<std::vector<std::string>, std::string> parse_identifiers(std::string_view text, std::string_view name,
                                                                       bool numbers_without_leading_zeros) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    // After the last dot find returns npos, which min turns into the end of the text.
    const std::size_t end = std::min(text.find('.', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    // Catches an empty text, two dots in a row and a trailing dot: for "a." the next start equals
    // the text's size, and substr then gives an empty part.
    if (part.empty()) return std::unexpected(fmt::format("an empty {} identifier", name));
    if (!std::all_of(part.begin(), part.end(), identifier_character)) {
      return std::unexpected(fmt::format("the {} identifier `{}` holds a character other than [0-9A-Za-z-]", name, part));
    }
    // Applies to purely numeric identifiers only: 01 is refused, while 0 and 01a pass.
    if (numbers_without_leading_zeros && all_digits(part) && part.size() > 1 && part.front() == '0') {
      return std::unexpected(fmt::format("the {} identifier `{}` has a leading zero", name, part));
    }
    out.emplace_back(part);
    if (end == text.size()) return out;
    start = end + 1;
  }
}

// Numeric identifiers of any length by value: without their leading zeros, the longer is larger.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  // For a text of zeros only, find_first_not_of returns npos; min keeps substr within range, and
  // the value becomes an empty view. So 0 and 000 tie here and are told apart by their length
  // below.
  const std::string_view a_value = a.substr(std::min(a.find_first_not_of('0'), a.size()));
  const std::string_view b_value = b.substr(std::min(b.find_first_not_of('0'), b.size()));
  if (a_value.size() != b_value.size()) return a_value.size() <=> b_value.size();
  // With equal lengths, comparing digits as text gives the same order as comparing their values.
  if (const auto by_digits = a_value.compare(b_value) <=> 0; by_digits != 0) return by_digits;
  // Equal values: fewer leading zeros first (only build metadata may have them).
  return a.size() <=> b.size();
}

// The first pair that differs decides: rc.2 comes before rc.10, because 2 is below 10 by value
// though not as text.
std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const bool a_numeric = all_digits(a[i]);
    const bool b_numeric = all_digits(b[i]);
    std::strong_ordering order = std::strong_ordering::equal;
    if (a_numeric && b_numeric) {
      order = compare_numeric(a[i], b[i]);
    } else if (a_numeric != b_numeric) {
      order = a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    } else {
      order = a[i].compare(b[i]) <=> 0;
    }
    if (order != 0) return order;
  }
  return a.size() <=> b.size();
}

}  // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  std::string_view core = text;
  // The plus must be cut off before the minus is sought, since build metadata may hold hyphens:
  // 1.0.0+a-b has no pre-release. A second plus stays in the metadata and is refused there as a
  // character.
  const std::size_t plus = core.find('+');
  if (plus != std::string_view::npos) {
    auto build = parse_identifiers(core.substr(plus + 1), "build metadata", false);
    if (!build) return std::unexpected(std::move(build.error()));
    version.build = std::move(*build);
    core = core.substr(0, plus);
  }
  const std::size_t minus = core.find('-');
  if (minus != std::string_view::npos) {
    auto pre = parse_identifiers(core.substr(minus + 1), "pre-release", true);
    if (!pre) return std::unexpected(std::move(pre.error()));
    version.pre_release = std::move(*pre);
    core = core.substr(0, minus);
  }
  const std::size_t first_dot = core.find('.');
  // A missing first dot is passed on as npos, so the single test below refuses 1 and 1.2, and its
  // last part refuses 1.2.3.4.
  const std::size_t second_dot = first_dot == std::string_view::npos ? first_dot : core.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos || core.find('.', second_dot + 1) != std::string_view::npos) {
    return std::unexpected(std::string("expected major.minor.patch"));
  }
  auto major = parse_number(core.substr(0, first_dot), "major");
  if (!major) return std::unexpected(std::move(major.error()));
  // In 1.20.3 the dots are at 1 and 4, so this takes 4 - 1 - 1 = 2 characters, "20".
  auto minor = parse_number(core.substr(first_dot + 1, second_dot - first_dot - 1), "minor");
  if (!minor) return std::unexpected(std::move(minor.error()));
  auto patch = parse_number(core.substr(second_dot + 1), "patch");
  if (!patch) return std::unexpected(std::move(patch.error()));
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

// For example 1.0.0-rc.1 < 1.0.0 < 1.0.0+1. The result is equal only when every identifier matches
// character for character, since numeric ties are broken by leading zeros.
std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (const auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0) {
    return order;
  }
  // A release orders after its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (const auto order = compare_identifiers(a.pre_release, b.pre_release); order != 0) return order;
  // Without build metadata first: the empty list begins every other.
  return compare_identifiers(a.build, b.build);
}

}  // namespace vesk_update
