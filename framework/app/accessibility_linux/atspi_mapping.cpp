/*
 * Turns one accessibility node into what AT-SPI calls answer with: a role, a state set, a list of
 * actions, readable text and a numeric value. Roles and actions are looked up in arrays indexed by
 * the enum's number, while states come from a table of predicates that is run in full for each
 * request. The functions share no mutable state and work only from their arguments, so their
 * results depend on nothing but the node and the context passed in. Text is made valid UTF-8
 * before any character is counted, because carets, selections and slices are all expressed in code
 * points of that cleaned text.
 */
#include "framework/app/accessibility_linux/atspi_mapping.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <cstddef>

#include "framework/base/utf8.h"

namespace vesk_app {
namespace {

using Role = AccessibilityRole;

// Indexed by AccessibilityRole. Where a role has no AT-SPI counterpart of its own, the entry is
// the one AT-SPI documents for the same ARIA role (landmarks carry their kind in "xml-roles").
constexpr std::array<AtspiRoleEntry, 62> ROLES = {{
    {ATSPI_ROLE_PANEL, "panel", ""},                          // GenericContainer
    {ATSPI_ROLE_FRAME, "frame", ""},                          // Window: a top-level window
    {ATSPI_ROLE_SECTION, "section", ""},                      // Section
    {ATSPI_ROLE_LABEL, "label", ""},                          // Label
    {ATSPI_ROLE_HEADING, "heading", ""},                      // Heading
    {ATSPI_ROLE_PUSH_BUTTON, "push button", ""},              // Button
    {ATSPI_ROLE_LINK, "link", ""},                            // Link
    {ATSPI_ROLE_IMAGE, "image", ""},                          // Image
    {ATSPI_ROLE_VIDEO, "video", ""},                          // Video
    {ATSPI_ROLE_ENTRY, "entry", ""},                          // TextInput
    {ATSPI_ROLE_CANVAS, "canvas", ""},                        // Canvas
    {ATSPI_ROLE_SCROLL_PANE, "scroll pane", ""},              // ScrollView
    {ATSPI_ROLE_TABLE, "table", ""},                          // Table
    {ATSPI_ROLE_TABLE_ROW, "table row", ""},                  // Row
    {ATSPI_ROLE_COLUMN_HEADER, "column header", ""},          // ColumnHeader
    {ATSPI_ROLE_TABLE_CELL, "table cell", ""},                // Cell
    {ATSPI_ROLE_HEADER, "header", ""},                        // Header
    {ATSPI_ROLE_LANDMARK, "landmark", "main"},                // Main
    {ATSPI_ROLE_FOOTER, "footer", ""},                        // Footer
    {ATSPI_ROLE_LANDMARK, "landmark", "navigation"},          // Navigation
    {ATSPI_ROLE_ARTICLE, "article", ""},                      // Article
    {ATSPI_ROLE_LIST, "list", ""},                            // List
    {ATSPI_ROLE_LIST_ITEM, "list item", ""},                  // ListItem
    {ATSPI_ROLE_DESCRIPTION_LIST, "description list", ""},    // DescriptionList
    {ATSPI_ROLE_DESCRIPTION_TERM, "description term", ""},    // Term
    {ATSPI_ROLE_DESCRIPTION_VALUE, "description value", ""},  // Definition
    {ATSPI_ROLE_COMBO_BOX, "combo box", ""},                  // ComboBox
    {ATSPI_ROLE_LIST_BOX, "list box", ""},                    // ListBox
    {ATSPI_ROLE_LIST_ITEM, "list item", ""},                  // ListBoxOption
    {ATSPI_ROLE_CHECK_BOX, "check box", ""},                  // CheckBox
    {ATSPI_ROLE_TOGGLE_BUTTON, "toggle button", ""},          // Switch
    {ATSPI_ROLE_RADIO_BUTTON, "radio button", ""},            // RadioButton
    {ATSPI_ROLE_GROUPING, "grouping", ""},                    // RadioGroup
    {ATSPI_ROLE_SLIDER, "slider", ""},                        // Slider
    {ATSPI_ROLE_SPIN_BUTTON, "spin button", ""},              // SpinButton
    {ATSPI_ROLE_PROGRESS_BAR, "progress bar", ""},            // ProgressIndicator
    {ATSPI_ROLE_LEVEL_BAR, "level bar", ""},                  // Meter
    {ATSPI_ROLE_PAGE_TAB, "page tab", ""},                    // Tab
    {ATSPI_ROLE_PAGE_TAB_LIST, "page tab list", ""},          // TabList
    {ATSPI_ROLE_PANEL, "panel", ""},                          // TabPanel
    {ATSPI_ROLE_MENU, "menu", ""},                            // Menu
    {ATSPI_ROLE_MENU_BAR, "menu bar", ""},                    // MenuBar
    {ATSPI_ROLE_MENU_ITEM, "menu item", ""},                  // MenuItem
    {ATSPI_ROLE_CHECK_MENU_ITEM, "check menu item", ""},      // MenuItemCheckBox
    {ATSPI_ROLE_RADIO_MENU_ITEM, "radio menu item", ""},      // MenuItemRadio
    {ATSPI_ROLE_TOOL_BAR, "tool bar", ""},                    // Toolbar
    {ATSPI_ROLE_TOOL_TIP, "tool tip", ""},                    // Tooltip
    {ATSPI_ROLE_PANEL, "panel", ""},                          // Group
    {ATSPI_ROLE_SEPARATOR, "separator", ""},                  // Splitter
    {ATSPI_ROLE_TREE, "tree", ""},                            // Tree
    {ATSPI_ROLE_TREE_ITEM, "tree item", ""},                  // TreeItem
    {ATSPI_ROLE_TABLE, "table", ""},                          // Grid
    {ATSPI_ROLE_TABLE_CELL, "table cell", ""},                // GridCell
    {ATSPI_ROLE_LANDMARK, "landmark", "search"},              // Search
    {ATSPI_ROLE_FORM, "form", ""},                            // Form
    {ATSPI_ROLE_LOG, "log", ""},                              // Log
    {ATSPI_ROLE_TIMER, "timer", ""},                          // Timer
    {ATSPI_ROLE_DIALOG, "dialog", ""},                        // Dialog
    {ATSPI_ROLE_ALERT, "alert", ""},                          // AlertDialog
    {ATSPI_ROLE_NOTIFICATION, "notification", ""},            // Alert
    {ATSPI_ROLE_STATUS_BAR, "status bar", ""},                // Status
    {ATSPI_ROLE_STATIC, "static", ""},                        // TextRun
}};
// Ties the array's length to the number of TextRun, the role in the last entry. It catches a
// missing or surplus line, but not two lines in the wrong order, so a role inserted in the enum
// needs its entry at the same position here.
static_assert(static_cast<std::size_t>(Role::TextRun) + 1 == ROLES.size(), "one entry per role");

// The input of every state rule. It refers to the node without copying it, so it must not outlive
// the atspi_states call that builds it.
struct StateFacts {
  const AccessibilityNode& node;
  AtspiStateContext context;
};

// Pairs a state with the test that sets it. The test is a plain function pointer, so a rule can
// capture nothing and must take what it needs from StateFacts; this is also what lets the table be
// constexpr.
struct StateRule {
  AtspiStateType state;
  bool (*holds)(const StateFacts&);
};

// A text input counts as focusable even when its action list lacks Focus; any other role has to
// offer that action. Being disabled plays no part here.
bool takes_focus(const AccessibilityNode& node) {
  return node.role == Role::TextInput ||
         std::ranges::find(node.actions, AccessibilityAction::Focus) != node.actions.end();
}

// A toggled button is pressed; every other toggled node is checked.
constexpr std::array<StateRule, 25> STATE_RULES = {{
    {ATSPI_STATE_ENABLED, [](const StateFacts& f) { return !f.node.disabled; }},
    {ATSPI_STATE_SENSITIVE, [](const StateFacts& f) { return !f.node.disabled; }},
    {ATSPI_STATE_VISIBLE, [](const StateFacts& f) { return !f.node.hidden && f.context.window_shown; }},
    {ATSPI_STATE_SHOWING, [](const StateFacts& f) { return !f.node.hidden && f.context.window_shown; }},
    {ATSPI_STATE_FOCUSABLE, [](const StateFacts& f) { return takes_focus(f.node); }},
    {ATSPI_STATE_FOCUSED, [](const StateFacts& f) { return f.context.focused; }},
    {ATSPI_STATE_ACTIVE, [](const StateFacts& f) { return f.context.window_active; }},
    {ATSPI_STATE_EDITABLE, [](const StateFacts& f) { return f.node.role == Role::TextInput && !f.node.disabled; }},
    {ATSPI_STATE_SINGLE_LINE, [](const StateFacts& f) { return f.node.role == Role::TextInput; }},
    {ATSPI_STATE_CHECKABLE, [](const StateFacts& f) { return f.node.toggled.has_value(); }},
    {ATSPI_STATE_CHECKED,
     [](const StateFacts& f) { return f.node.toggled == AccessibilityToggled::True && f.node.role != Role::Button; }},
    {ATSPI_STATE_PRESSED,
     [](const StateFacts& f) { return f.node.toggled == AccessibilityToggled::True && f.node.role == Role::Button; }},
    {ATSPI_STATE_INDETERMINATE, [](const StateFacts& f) { return f.node.toggled == AccessibilityToggled::Mixed; }},
    {ATSPI_STATE_EXPANDABLE, [](const StateFacts& f) { return f.node.expanded.has_value(); }},
    {ATSPI_STATE_EXPANDED, [](const StateFacts& f) { return f.node.expanded == true; }},
    {ATSPI_STATE_COLLAPSED, [](const StateFacts& f) { return f.node.expanded == false; }},
    {ATSPI_STATE_SELECTABLE, [](const StateFacts& f) { return f.node.selected.has_value(); }},
    {ATSPI_STATE_SELECTED, [](const StateFacts& f) { return f.node.selected == true; }},
    {ATSPI_STATE_HORIZONTAL,
     [](const StateFacts& f) { return f.node.orientation == AccessibilityOrientation::Horizontal; }},
    {ATSPI_STATE_VERTICAL,
     [](const StateFacts& f) { return f.node.orientation == AccessibilityOrientation::Vertical; }},
    {ATSPI_STATE_MODAL, [](const StateFacts& f) { return f.node.modal; }},
    {ATSPI_STATE_BUSY, [](const StateFacts& f) { return f.node.busy; }},
    {ATSPI_STATE_INVALID_ENTRY, [](const StateFacts& f) { return f.node.invalid; }},
    {ATSPI_STATE_HAS_POPUP, [](const StateFacts& f) { return f.node.has_popup.has_value(); }},
    {ATSPI_STATE_READ_ONLY, [](const StateFacts& f) { return f.node.role == Role::TextInput && f.node.disabled; }},
}};

// Both views point at string literals, so the entries atspi_actions copies out of the table stay
// valid after the node is gone.
struct ActionName {
  std::string_view name;
  std::string_view description;
};

// Indexed by AccessibilityAction; an empty name is an action that needs an argument.
constexpr std::array<ActionName, 13> ACTION_NAMES = {{
    {"focus", "Moves the keyboard focus to the element"},
    {"click", "Activates the element"},
    {"increment", "Increases the value"},
    {"decrement", "Decreases the value"},
    {"expand", "Shows the element's content"},
    {"collapse", "Hides the element's content"},
    {"", ""},  // SetValue
    {"", ""},  // ReplaceSelectedText
    {"", ""},  // SetTextSelection
    {"scroll up", "Scrolls the content up"},
    {"scroll down", "Scrolls the content down"},
    {"scroll left", "Scrolls the content left"},
    {"scroll right", "Scrolls the content right"},
}};
// Same guard as for the roles, with ScrollRight as the last action. An action without a name still
// needs its empty entry, or each later action would answer with its neighbour's name.
static_assert(static_cast<std::size_t>(AccessibilityAction::ScrollRight) + 1 == ACTION_NAMES.size(),
              "one entry per action");

// GVariant refuses a string that is not UTF-8.
std::string valid_text(const std::optional<std::string>& text) {
  // Absent text and empty text both become an empty string, so callers cannot tell the two apart
  // afterwards.
  if (!text) return {};
  return vesk::is_valid_utf8(*text) ? *text : vesk::utf8_lossy(*text);
}

// Counts code points, not bytes: "héllo" takes 6 bytes and counts 5.
std::int32_t character_count(std::string_view text) { return static_cast<std::int32_t>(vesk::char_count(text)); }

// The byte where character `offset` starts, clamped to the text.
std::size_t byte_of(std::string_view text, std::int32_t offset) {
  // next_char moves pos over one whole character, so the result is never inside a multi-byte
  // sequence. In "héllo", offset 2 gives byte 3, since "é" takes two bytes. A negative offset
  // skips the loop and gives 0.
  std::size_t pos = 0;
  for (std::int32_t i = 0; i < offset && pos < text.size(); ++i) vesk::next_char(text, pos);
  return pos;
}

}  // namespace

// A role number beyond the table answers "unknown" instead of reading past the array.
AtspiRoleEntry atspi_role(AccessibilityRole role) {
  const auto index = static_cast<std::size_t>(role);
  return index < ROLES.size() ? ROLES[index] : AtspiRoleEntry{ATSPI_ROLE_UNKNOWN, "unknown", ""};
}

// Runs every rule against the node, so several states can hold at once, and a state without a rule
// stays clear.
std::array<std::uint32_t, 2> atspi_states(const AccessibilityNode& node, AtspiStateContext context) {
  std::array<std::uint32_t, 2> words{0, 0};
  const StateFacts facts{node, context};
  for (const StateRule& rule : STATE_RULES) {
    // The quotient picks the word and the remainder the bit: state 40 sets bit 8 of the second
    // word. The shifted one is unsigned, so bit 31 can be set as well.
    if (rule.holds(facts)) words[rule.state / 32] |= 1U << (rule.state % 32);
  }
  return words;
}

bool has_atspi_state(const std::array<std::uint32_t, 2>& states, std::uint32_t state) {
  // The range check comes first because the index would otherwise reach past the two words; a
  // state of 64 or more is simply not set.
  return state < 64 && (states[state / 32] & (1U << (state % 32))) != 0;
}

// The reader's index is a position in this list and not in node.actions. With {SetValue, Click}
// the result holds Click alone, at index 0, so an index has to be resolved through the same
// filtered list.
std::vector<AtspiActionEntry> atspi_actions(const AccessibilityNode& node) {
  std::vector<AtspiActionEntry> out;
  for (AccessibilityAction action : node.actions) {
    const auto index = static_cast<std::size_t>(action);
    // The bounds test must stay in front of the name test, which indexes the table. Skipped
    // actions leave no gap in the numbering.
    if (index >= ACTION_NAMES.size() || ACTION_NAMES[index].name.empty()) continue;
    out.push_back({action, ACTION_NAMES[index].name, ACTION_NAMES[index].description});
  }
  return out;
}

// No result means that the node has no text to read at all, which differs from a text that happens
// to be empty, such as that of a field without a value.
std::optional<AtspiText> atspi_text(const AccessibilityNode& node) {
  AtspiText out;
  switch (node.role) {
    case Role::TextInput: {
      out.text = valid_text(node.value);
      const std::int32_t count = character_count(out.text);
      // Without a selection from the tree, the caret stands after the last character.
      out.caret = count;
      if (node.text_selection) {
        // Compares in the wider type before narrowing, so that a huge position cannot wrap to a
        // negative one. In a text of 5 characters, position 9 becomes 5.
        const auto clamp = [count](std::size_t at) {
          return static_cast<std::int32_t>(std::min<std::size_t>(at, static_cast<std::size_t>(count)));
        };
        const std::int32_t anchor = clamp(node.text_selection->anchor.character);
        const std::int32_t focus = clamp(node.text_selection->focus.character);
        // The caret follows the moving end of the selection, even backwards: anchor 4 and focus 1
        // give caret 1 and selection (1, 4).
        out.caret = focus;
        // Compared after clamping: anchor 7 and focus 9 in a text of 5 characters both become 5,
        // which is a bare caret and no selection.
        if (anchor != focus) out.selection = std::pair{std::min(anchor, focus), std::max(anchor, focus)};
      }
      return out;
    }
    case Role::TextRun:
      out.text = valid_text(node.value);
      return out;
    case Role::Label:
    case Role::Heading:
      out.text = valid_text(node.label);
      return out;
    default:
      return std::nullopt;
  }
}

std::string text_slice(std::string_view text, std::int32_t start, std::int32_t end) {
  // For "héllo", 1 to 3 covers bytes 1 to 4 and gives "él". Both ends fall on character borders,
  // so the slice remains valid UTF-8.
  const std::size_t from = byte_of(text, std::max(start, 0));
  const std::size_t to = end < 0 ? text.size() : byte_of(text, end);
  // A start at or behind the end gives an empty string; the test also keeps the subtraction from
  // wrapping.
  return from < to ? std::string(text.substr(from, to - from)) : std::string();
}

std::uint32_t character_at(std::string_view text, std::int32_t offset) {
  // Needed because byte_of takes a negative offset as 0 and would lead to the first character.
  if (offset < 0) return 0;
  std::size_t pos = byte_of(text, offset);
  if (pos >= text.size()) return 0;
  return vesk::next_char(text, pos);
}

// A numeric value takes precedence over the switch rule. Other toggled roles, such as a check box,
// get no value and report their state through the state set alone.
std::optional<AtspiValue> atspi_value(const AccessibilityNode& node) {
  if (node.numeric_value) {
    const double now = *node.numeric_value;
    // A missing bound falls back to the current value, so a lone 0.25 is reported with a range
    // from 0.25 to 0.25.
    return AtspiValue{now, node.min_numeric_value.value_or(now), node.max_numeric_value.value_or(now), 0.0,
                      valid_text(node.value)};
  }
  if (node.role == Role::Switch && node.toggled) {
    const bool on = node.toggled == AccessibilityToggled::True;
    return AtspiValue{on ? 1.0 : 0.0, 0.0, 1.0, 1.0, on ? "on" : "off"};
  }
  return std::nullopt;
}

}  // namespace vesk_app
