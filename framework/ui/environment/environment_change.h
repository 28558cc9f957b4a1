#pragma once
// The changes a host reports about a surface's environment (viewport, locale, input, accessibility,
// resources, capabilities), and the queue they wait in until the next frame applies them. Views are
// meant to adapt to what a surface can do, not to which platform it runs on, so a report whose
// capability facet or accessibility text names a platform, a vendor or a graphics API is refused at
// the door.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/base/type_identity.h"

namespace vesk_ui {

namespace environment_adapt {

// How the user last reached the surface.
enum class InputModality : std::uint8_t { Touch = 0, Pointer = 1, Keyboard = 2, Gamepad = 3 };

}  // namespace environment_adapt

using environment_adapt::InputModality;

// Width and height are at least 1 as the host passes them; `scale_factors` is the 64-bit value the
// host carries over from the current snapshot; the insets are top, right, bottom, left.
struct ViewportEnvironment {
  std::uint32_t width = 1280;
  std::uint32_t height = 720;
  std::array<float, 2> scale_factors{1.0F, 1.0F};
  std::array<std::uint32_t, 4> insets{};
  bool operator==(const ViewportEnvironment&) const = default;
};

struct LocaleEnvironment {
  std::string language = "und";
  std::string region = "ZZ";
  std::string calendar = "iso8601";
  std::string numbering_system = "latn";
  bool right_to_left = false;
  bool operator==(const LocaleEnvironment&) const = default;
};

struct InputModalityEnvironment {
  InputModality modality = InputModality::Pointer;
  bool operator==(const InputModalityEnvironment&) const = default;
};

struct LastInputEnvironment {
  InputModality modality = InputModality::Pointer;
  bool operator==(const LastInputEnvironment&) const = default;
};

struct AccessibilityEnvironment {
  std::string preference = "no_preference";
  bool reduced_motion = false;
  bool second_flag = false;
  bool third_flag = false;
  bool operator==(const AccessibilityEnvironment&) const = default;
};

struct ResourcesEnvironment {
  std::int32_t budget = 0;
  std::uint8_t level = 0;
  bool operator==(const ResourcesEnvironment&) const = default;
};

struct HostCapabilitiesEnvironment {
  std::set<std::string> facets;
  std::int32_t value = 0;
  std::array<std::uint8_t, 3> flags{};
  bool operator==(const HostCapabilitiesEnvironment&) const = default;
};

// One reported change; the alternative's index is the kind (0 to 6).
using EnvironmentChange =
    std::variant<ViewportEnvironment, LocaleEnvironment, InputModalityEnvironment, LastInputEnvironment,
                 AccessibilityEnvironment, ResourcesEnvironment, HostCapabilitiesEnvironment>;

enum class EnvironmentKind : std::uint8_t {
  Viewport = 0,
  Locale = 1,
  InputModality = 2,
  LastInput = 3,
  Accessibility = 4,
  Resources = 5,
  HostCapabilities = 6,
};

EnvironmentKind kind_of(const EnvironmentChange& change);
// "viewport", "locale", "input_modality", "last_input", "accessibility", "resources",
// "host_capabilities": the keys of a snapshot's provenance map.
std::string_view kind_name(EnvironmentKind kind);

// A change waiting for the next update: who reported it, the change, and where it sorts.
struct QueuedEnvironmentChange {
  std::string source;
  EnvironmentChange change;
  std::uint64_t order = 0;
};

namespace environment_adapt {

struct EnvironmentSnapshot {
  LocaleEnvironment locale;
  AccessibilityEnvironment accessibility;
  HostCapabilitiesEnvironment host_capabilities;
  ViewportEnvironment viewport;
  ResourcesEnvironment resources;
  InputModality input_modality = InputModality::Pointer;
  InputModality last_input = InputModality::Pointer;
  std::uint64_t stamp = 0;
  std::uint64_t revision = 0;
  // The source that last reported each kind, by kind name.
  std::map<std::string, std::string, std::less<>> sources;
  std::set<std::string, std::less<>> reported_kinds;
  bool operator==(const EnvironmentSnapshot&) const = default;
};

}  // namespace environment_adapt

using environment_adapt::EnvironmentSnapshot;

// A refused environment write: `tag` is what was wrong (for a refused change, the platform word it
// names), `diagnostic` says why.
struct TargetTagError {
  std::string tag;
  std::string diagnostic;
  bool operator==(const TargetTagError&) const = default;
};

// The platform word `name` names, or empty: compared trimmed and ASCII-lowercased, a word matches
// the whole name, a leading "word_", a trailing "_word", or "word" with a full stop before or after.
std::string_view reserved_platform_word(std::string_view name);

// Appends `entry` and keeps the queue in ascending order key (equal keys in arrival order); a change
// whose capability facet or accessibility text names a platform word is refused and the queue is
// left as it was.
std::expected<void, TargetTagError> queue_environment_change(std::vector<QueuedEnvironmentChange>& queue,
                                                             QueuedEnvironmentChange entry);

}  // namespace vesk_ui

template <>
struct vesk::TypeName<vesk_ui::environment_adapt::InputModality>
    : vesk::NamedAs<"vesk_ui::environment_adapt::InputModality"> {};
template <>
struct vesk::TypeName<vesk_ui::environment_adapt::EnvironmentSnapshot>
    : vesk::NamedAs<"vesk_ui::environment_adapt::EnvironmentSnapshot"> {};
