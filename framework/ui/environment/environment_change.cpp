/*
 * Screens reported changes for platform words and files the accepted ones in a queue sorted by
 * order key. The screen runs before the queue is touched, so a refused change leaves it alone.
 * Matching works on a trimmed, lowercased copy, while the refusal quotes the text as it was
 * reported. The kind helpers turn a change into the number and the name under which an update
 * records it.
 */
#include "framework/ui/environment/environment_change.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "framework/base/white_space.h"

namespace vesk_ui {
namespace {

// Checked in this order; the first match names the refusal.
constexpr std::array<std::string_view, 14> kReservedWords{
    "ios", "android", "web", "windows", "macos", "linux", "console",
    "wasm", "native", "gpu_vendor", "metal", "vulkan", "d3d12", "gl",
};

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

bool names_word(std::string_view name, std::string_view word) {
  if (name == word) return true;
  const std::string word_underscore = std::string(word) + "_";
  // Built by appending: g++ 12 at -O3 misreads `"_" + std::string(word)` as an overlapping copy.
  const auto prefixed = [word](char lead) {
    std::string text(1, lead);
    text += word;
    return text;
  };
  const std::string underscore_word = prefixed('_');
  const std::string dot_word = prefixed('.');
  const std::string word_dot = std::string(word) + ".";
  // The underscore forms are tied to the start or end of the name, while the full-stop forms match
  // anywhere: "my_web_view" passes, "my.web_view" is refused.
  return name.starts_with(word_underscore) || name.ends_with(underscore_word) ||
         name.find(dot_word) != std::string_view::npos || name.find(word_dot) != std::string_view::npos;
}

TargetTagError refusal(std::string_view reported, std::string_view word) {
  return TargetTagError{
      std::string(word),
      fmt::format("product branch key '{}' uses target/OS/vendor tag '{}'; branch on semantic capability facets "
                  "instead",
                  reported, word)};
}

}  // namespace

// Relies on the enumerators having the same order as the variant's alternatives; the two must
// change together.
EnvironmentKind kind_of(const EnvironmentChange& change) { return static_cast<EnvironmentKind>(change.index()); }

std::string_view kind_name(EnvironmentKind kind) {
  switch (kind) {
    case EnvironmentKind::Viewport:
      return "viewport";
    case EnvironmentKind::Locale:
      return "locale";
    case EnvironmentKind::InputModality:
      return "input_modality";
    case EnvironmentKind::LastInput:
      return "last_input";
    case EnvironmentKind::Accessibility:
      return "accessibility";
    case EnvironmentKind::Resources:
      return "resources";
    case EnvironmentKind::HostCapabilities:
      return "host_capabilities";
  }
  return {};
}

std::string_view reserved_platform_word(std::string_view name) {
  const std::string normalised = ascii_lower(vesk::trim_white_space(name));
  for (const std::string_view word : kReservedWords) {
    // The result views the constant table, not the local copy, so it outlives this call. For
    // "gl.vulkan" the earlier table entry, "vulkan", is returned.
    if (names_word(normalised, word)) return word;
  }
  return {};
}

std::expected<void, TargetTagError> queue_environment_change(std::vector<QueuedEnvironmentChange>& queue,
                                                             QueuedEnvironmentChange entry) {
  if (const auto* capabilities = std::get_if<HostCapabilitiesEnvironment>(&entry.change)) {
    // The set iterates in sorted order, so with "web" and "ios" both present the refusal names
    // "ios".
    for (const std::string& facet : capabilities->facets) {
      if (const std::string_view word = reserved_platform_word(facet); !word.empty()) {
        return std::unexpected(refusal(facet, word));
      }
    }
  } else if (const auto* accessibility = std::get_if<AccessibilityEnvironment>(&entry.change)) {
    if (const std::string_view word = reserved_platform_word(accessibility->preference); !word.empty()) {
      return std::unexpected(refusal(accessibility->preference, word));
    }
  }
  queue.push_back(std::move(entry));
  // The new entry starts last and the sort is stable, so it lands behind equal keys: adding key 1
  // to 1, 5 gives 1, new 1, 5.
  std::stable_sort(queue.begin(), queue.end(),
                   [](const QueuedEnvironmentChange& a, const QueuedEnvironmentChange& b) { return a.order < b.order; });
  return {};
}

}  // namespace vesk_ui
