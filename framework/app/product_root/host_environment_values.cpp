/*
 * Translates between the host's tags, groups and values and the forms the surface environment and
 * the hosted worlds take.
 */
#include "framework/app/product_root/host_environment_values.h"

#include <bit>
#include <limits>
#include <type_traits>

#include "framework/app/view_surface/debug_form.h"

namespace vesk_app {

std::string_view environment_group_of(std::string_view target_tag) {
  if (target_tag == kViewportTag) return "viewport";
  if (target_tag == kSystemLocaleTag) return "locale";
  if (target_tag == kReducedMotionTag) return "accessibility";
  // The empty name is the signal on which `write_host_environment` refuses the tag.
  return {};
}

std::uint64_t next_environment_revision(const HostEnvironmentRevisions& revisions, std::string_view group) {
  const auto found = revisions.find(group);
  if (found == revisions.end()) return 1;
  // Saturating: a group at the end of its revisions gets no later one, and the write is refused.
  return found->second == std::numeric_limits<std::uint64_t>::max() ? found->second : found->second + 1;
}

Accessibility pack_accessibility(const vesk_ui::EnvironmentSnapshot& environment) {
  // The scale factor travels as its bit pattern, so fractions survive. A factor of 2.0 is
  // 0x40000000; with reduced motion on and the second flag off the packed word is 0x140000000.
  return Accessibility::pack(std::bit_cast<std::uint32_t>(environment.viewport.scale_factors[0]),
                             environment.accessibility.reduced_motion ? 1 : 0,
                             environment.accessibility.second_flag ? 1 : 0);
}

vesk_ui::EnvironmentChange environment_change_of(const HostEnvironmentValue& value) {
  return std::visit(
      [](const auto& group) -> vesk_ui::EnvironmentChange {
        using Group = std::decay_t<decltype(group)>;
        if constexpr (std::is_same_v<Group, HostLocaleValue>) {
          // The cast picks the base record and so leaves the script behind; the other two groups
          // already are the environment's own types.
          return static_cast<const vesk_ui::LocaleEnvironment&>(group);
        } else {
          return group;
        }
      },
      value);
}

std::string debug_text(const TargetTagError& error) {
  return one_line_text(DebugNode::record(
      "TargetTagError", {{"tag", quoted_node(error.tag)}, {"diagnostic", quoted_node(error.diagnostic)}}));
}

}  // namespace vesk_app
