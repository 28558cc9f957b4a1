#pragma once
// The accessibility tree's vocabulary in AT-SPI's numbers: the role of every node, the state set a
// screen reader reads, and the actions it can ask for by index.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
  bool window_shown = true;    // the native window is mapped: nothing of an unmapped one shows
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

// The text a reader reads character by character through the Text interface: a field's value, a
// label's or heading's words, a text run's characters. Offsets count characters (code points) of
// valid UTF-8.
struct AtspiText {
  std::string text;
  std::int32_t caret = 0;
  std::optional<std::pair<std::int32_t, std::int32_t>> selection;  // start before end, never empty
};
std::optional<AtspiText> atspi_text(const AccessibilityNode& node);
// The characters from `start` up to `end` (-1: the end), both clamped to the text.
std::string text_slice(std::string_view text, std::int32_t start, std::int32_t end);
// The code point at `offset`, or 0 beyond the text.
std::uint32_t character_at(std::string_view text, std::int32_t offset);

// A range's value (a slider, a meter, a spin button) or a switch's, 1 on and 0 off, through the
// Value interface.
struct AtspiValue {
  double current = 0.0;
  double minimum = 0.0;
  double maximum = 0.0;
  double increment = 0.0;  // 0: any step
  std::string text;
};
std::optional<AtspiValue> atspi_value(const AccessibilityNode& node);

}  // namespace vesk_app
