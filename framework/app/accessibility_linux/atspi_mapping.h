#pragma once
// The accessibility tree's vocabulary in AT-SPI's numbers: the role of every node, the state set a
// screen reader reads, and the actions it can ask for by index.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/app/accessibility/accessibility_tree.h"

namespace vesk_app {

struct AtspiRoleEntry {
  std::uint32_t role = 0;     // AtspiRole
  std::string_view name;      // the role's unlocalized name, as GetRoleName answers it
  std::string_view xml_role;  // the landmark's kind for the "xml-roles" attribute, or empty
};
AtspiRoleEntry atspi_role(AccessibilityRole role);

// What a node's state depends on besides the node itself.
struct AtspiStateContext {
  bool focused = false;        // the tree's focus is this node
  bool window_active = false;  // the node is the window and the window has the keyboard focus
};
// AT-SPI's state set: bit n of the 64 is AtspiStateType n, sent as two 32-bit words, low first.
std::array<std::uint32_t, 2> atspi_states(const AccessibilityNode& node, AtspiStateContext context);
bool has_atspi_state(const std::array<std::uint32_t, 2>& states, std::uint32_t state);

struct AtspiActionEntry {
  AccessibilityAction action = AccessibilityAction::Click;
  std::string_view name;
  std::string_view description;
};
// The node's actions a reader can trigger by index: those that take no argument, in the node's
// order. Setting a value or a selection needs arguments that the Action interface cannot carry.
std::vector<AtspiActionEntry> atspi_actions(const AccessibilityNode& node);

}  // namespace vesk_app
