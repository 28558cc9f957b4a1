#pragma once
// The host's side of the surface environment: the three groups the host keeps in step with the
// operating system and the window (viewport, locale, accessibility), each with its revision, and
// the entry a host write carries.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "framework/app/product_root/host_locale.h"
#include "framework/app/product_root/host_resources.h"
#include "framework/ui/environment/environment_change.h"

namespace vesk_app {

inline constexpr std::string_view kViewportTag = "host.viewport";
inline constexpr std::string_view kSystemLocaleTag = "host.system.locale";
inline constexpr std::string_view kReducedMotionTag = "host.os.reduced_motion";

// The groups are the surface environment's own records (the locale keeps its script beside them).
using HostViewportValue = vesk_ui::ViewportEnvironment;
using HostAccessibilityValue = vesk_ui::AccessibilityEnvironment;

using HostEnvironmentValue = std::variant<HostViewportValue, HostLocaleValue, HostAccessibilityValue>;

struct HostEnvironmentEntry {
  std::string target_tag;
  HostEnvironmentValue value;
  std::uint64_t revision = 0;
};

// The revision of each host group's last accepted write, by group name ("viewport", "locale",
// "accessibility"); a group without an entry has had no write yet.
using HostEnvironmentRevisions = std::map<std::string, std::uint64_t, std::less<>>;

// The environment as a window shell reads it: the three groups with their revisions; starts as the
// default environment.
struct HostEnvironment {
  HostViewportValue viewport;
  HostLocaleValue locale;
  HostAccessibilityValue accessibility;
  HostEnvironmentRevisions revisions;
};

// What a product root keeps of its host writes beside the surface's snapshot, which alone holds
// the values: the revisions the next writes must pass.
struct HostEnvironmentState {
  HostEnvironmentRevisions revisions;
};

// The group a target tag writes, or empty for a tag the host does not write.
std::string_view environment_group_of(std::string_view target_tag);

// The revision the next write of the group carries: one more than the current one, or 1.
std::uint64_t next_environment_revision(const HostEnvironmentRevisions& revisions, std::string_view group);

// The `Accessibility` word of an environment: the first scale factor's bits, the reduced-motion
// byte and the further flag byte.
Accessibility pack_accessibility(const vesk_ui::EnvironmentSnapshot& environment);

// Why a host environment write was refused: the target tag (or the platform word a reported value
// names) and what was wrong with it.
using TargetTagError = vesk_ui::TargetTagError;

// The surface environment's change for a host value (the locale loses its script).
vesk_ui::EnvironmentChange environment_change_of(const HostEnvironmentValue& value);

// `TargetTagError { tag: "...", diagnostic: "..." }`.
std::string debug_text(const TargetTagError& error);

}  // namespace vesk_app
