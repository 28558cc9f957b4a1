/*
 * Projects a semantic snapshot into a complete tree update in two passes over its nodes. The first
 * looks up a node's number in the registry, translates its codes, rectangle and references through
 * the small helpers, and appends it; the second appends a text-run node for text fields that have
 * a run number. Both passes must derive the run's text the same way, since the caret set in the
 * first counts characters of the run built in the second. Nothing is kept between calls.
 */
#include "framework/app/accessibility/accessibility_projection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "framework/base/utf8.h"
#include "framework/ui/style/enums.h"

namespace vesk_app {
namespace {

using R = AccessibilityRole;

// Indexed by `SemanticRole` code: the table is total over the 62 roles.
// clang-format off
constexpr std::array<AccessibilityRole, 62> kRoles{
    /*  0 */ R::GenericContainer, R::Section, R::Label, R::Heading, R::Button,
    /*  5 */ R::Link, R::Image, R::Video, R::TextInput, R::Canvas,
    /* 10 */ R::ScrollView, R::Table, R::Row, R::ColumnHeader, R::Cell,
    /* 15 */ R::Header, R::Main, R::Footer, R::Navigation, R::Article,
    /* 20 */ R::List, R::ListItem, R::DescriptionList, R::Term, R::Definition,
    /* 25 */ R::Label, R::ComboBox, R::ListBox, R::ListBoxOption, R::CheckBox,
    /* 30 */ R::Switch, R::RadioButton, R::RadioGroup, R::Slider, R::SpinButton,
    /* 35 */ R::ProgressIndicator, R::Meter, R::Tab, R::TabList, R::TabPanel,
    /* 40 */ R::Menu, R::MenuBar, R::MenuItem, R::MenuItemCheckBox, R::MenuItemRadio,
    /* 45 */ R::Toolbar, R::Tooltip, R::Group, R::Splitter, R::Tree,
    /* 50 */ R::TreeItem, R::Grid, R::GridCell, R::Search, R::Form,
    /* 55 */ R::Log, R::Timer, R::Dialog, R::AlertDialog, R::Alert,
    /* 60 */ R::Status, R::GenericContainer,
};
// clang-format on
static_assert(kRoles.size() == vesk_ui::enum_count<vesk_ui::SemanticRole>());

// Snapshot nodes carry roles as raw codes, so the two roles with special handling are compared in
// that form.
constexpr std::uint8_t kTextField = static_cast<std::uint8_t>(vesk_ui::SemanticRole::TextField);
constexpr std::uint8_t kScrollView = static_cast<std::uint8_t>(vesk_ui::SemanticRole::ScrollView);

// An absent id and an id without a number both give none, so a dangling reference is exported as
// no reference.
std::optional<AccessibilityNodeId> number_of(const std::map<std::string, std::uint64_t>& numbers,
                                             const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  const auto found = numbers.find(*id);
  if (found == numbers.end()) return std::nullopt;
  return found->second;
}

// 0 is false and 1 is true; a larger code leaves the state unset, which is not the same as false.
std::optional<bool> tri_state(std::uint8_t value) {
  if (value > 1) return std::nullopt;
  return value == 1;
}

// `count` must match the number of enumerators of `E`, because the cast itself checks nothing:
// with 3, codes 0 to 2 convert and 3 gives none.
template <class E>
std::optional<E> code_below(std::uint8_t value, std::uint8_t count) {
  if (value >= count) return std::nullopt;
  return static_cast<E>(value);
}

// Rectangles are two corners, x0, y0, x1, y1, not a corner and a size. The negated comparisons
// also make a rectangle with a NaN coordinate empty.
bool is_empty(const vesk_ui::SemanticRect& r) { return !(r[2] > r[0]) || !(r[3] > r[1]); }

// The comparisons are strict, so rectangles that only share an edge do not overlap: a row ending
// at y 100 is outside a clip that starts at 100.
bool overlaps(const vesk_ui::SemanticRect& a, const vesk_ui::SemanticRect& b) {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

// Scrolled out of its clip, or clipped away entirely. Empty bounds never hide a node by
// themselves: a zero-size node (a caret, a marker) may still be inside the clip.
bool clipped_away(const vesk_ui::SemanticNode& node) {
  if (!node.clip) return false;
  if (is_empty(*node.clip)) return true;
  return !is_empty(node.bounds) && !overlaps(node.bounds, *node.clip);
}

// The text a run carries: the platform reads UTF-8, so malformed bytes become U+FFFD.
std::string run_text(const std::optional<std::string>& value) {
  if (!value) return {};
  return vesk::is_valid_utf8(*value) ? *value : vesk::utf8_lossy(*value);
}

// Expects valid UTF-8, as `run_text` supplies; a character then takes 1 to 4 bytes, which fits the
// narrow cast. A one-byte letter followed by a two-byte one gives 1, 2.
std::vector<std::uint8_t> character_lengths(std::string_view text) {
  std::vector<std::uint8_t> lengths;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    vesk::next_char(text, pos);
    lengths.push_back(static_cast<std::uint8_t>(pos - start));
  }
  return lengths;
}

}  // namespace

AccessibilityRole accessibility_role(std::uint8_t code, bool is_root) {
  // Must come before the table lookup: code 62 would index past the last entry.
  if (code >= kRoles.size()) return R::GenericContainer;
  if (code == 0 && is_root) return R::Window;
  return kRoles[code];
}

std::optional<AccessibilityAction> accessibility_action(std::uint8_t code) {
  // Relies on the enumerators standing in the order of the action codes: ScrollRight is 12, so 12
  // converts and 13 gives none.
  if (code > static_cast<std::uint8_t>(AccessibilityAction::ScrollRight)) return std::nullopt;
  return static_cast<AccessibilityAction>(code);
}

// Maps both corners and then rebuilds the minimum corner and size, since a flip or a negative
// scale swaps which corner is smaller. With y_scale 2, y_offset 0, height 100 and flip, y from 10
// to 30 becomes 20 to 60, then 80 to 40, giving y 40 and height 40.
AccessibilityRect transform_rect(const AccessibilityTransform& t, const vesk_ui::SemanticRect& rect) {
  std::array<double, 4> r{};
  for (int i = 0; i < 4; i += 2) {
    r[i] = rect[i] * t.x_scale + t.x_offset;
    r[i + 1] = rect[i + 1] * t.y_scale + t.y_offset;
    if (t.flip) r[i + 1] = t.height - r[i + 1];
  }
  return AccessibilityRect{std::fmin(r[0], r[2]), std::fmin(r[1], r[3]), std::fabs(r[2] - r[0]),
                           std::fabs(r[3] - r[1])};
}

TreeUpdate project_accessibility_tree(const vesk_ui::SemanticsSnapshot& snapshot, const SemanticIdRegistry& registry,
                                      const AccessibilityTransform& transform) {
  TreeUpdate update;
  const std::optional<AccessibilityNodeId> root = number_of(registry.numbers, snapshot.root);
  update.nodes.reserve(snapshot.nodes.size());
  for (const vesk_ui::SemanticNode& semantic : snapshot.nodes) {
    const auto number = registry.numbers.find(semantic.id);
    // A node without a number is left out, and references to it disappear as well because
    // `number_of` finds nothing for them.
    if (number == registry.numbers.end()) continue;
    AccessibilityNode node;
    node.role = accessibility_role(semantic.role, semantic.id == snapshot.root);
    node.bounds = transform_rect(transform, semantic.bounds);
    node.label = semantic.label;
    node.value = semantic.value;
    // Must follow the plain value, which the range's own text replaces when there is one.
    if (semantic.range && semantic.range->text) node.value = semantic.range->text;
    node.described_by = number_of(registry.numbers, semantic.described_by);
    node.labelled_by = number_of(registry.numbers, semantic.labelled_by);
    node.controls = number_of(registry.numbers, semantic.controls);
    if (semantic.range) {
      node.numeric_value = semantic.range->now;
      node.min_numeric_value = semantic.range->min;
      node.max_numeric_value = semantic.range->max;
    }
    node.expanded = tri_state(semantic.expanded);
    node.selected = tri_state(semantic.selected);
    node.orientation = code_below<AccessibilityOrientation>(semantic.orientation, 2);
    node.live = code_below<AccessibilityLive>(semantic.live, 3);
    // A node that is both checkable and pressable reports its checked state.
    node.toggled = code_below<AccessibilityToggled>(semantic.checked, 3);
    // Only a checked code of 3 or more falls through to pressed: checked 0 with pressed 1 still
    // reports False.
    if (!node.toggled) node.toggled = code_below<AccessibilityToggled>(semantic.pressed, 3);
    node.has_popup = code_below<AccessibilityPopup>(semantic.has_popup, 5);
    node.disabled = semantic.disabled != 0;
    node.modal = semantic.modal != 0;
    node.busy = semantic.busy != 0;
    node.invalid = semantic.invalid != 0;
    // Bounds and clip are compared in snapshot coordinates, before the transform. Scrolling the
    // focused node out of its clip does not hide it.
    node.hidden = clipped_away(semantic) && semantic.id != snapshot.focused;
    node.clips_children = semantic.role == kScrollView;
    node.active_descendant = number_of(registry.numbers, semantic.active_descendant);
    // The set gives the ascending, duplicate-free order that the node's `actions` promises: codes
    // 9, 1, 9, 13 become Click, ScrollUp.
    std::set<AccessibilityAction> actions;
    for (std::uint8_t code : semantic.actions) {
      if (std::optional<AccessibilityAction> action = accessibility_action(code)) actions.insert(*action);
    }
    node.actions.assign(actions.begin(), actions.end());
    for (const std::string& child : semantic.children) {
      if (std::optional<AccessibilityNodeId> n = number_of(registry.numbers, child)) node.children.push_back(*n);
    }
    if (semantic.role == kTextField) {
      if (const auto run = registry.text_numbers.find(semantic.id); run != registry.text_numbers.end()) {
        // The run goes after the semantic children; the second loop emits its node under this same
        // number.
        node.children.push_back(run->second);
        // An empty selection at the end of the text: for "abc", anchor and focus are both at
        // character 3, one past the last.
        const TextPosition caret{run->second, vesk::char_count(run_text(semantic.value))};
        node.text_selection = TextSelection{caret, caret};
      }
    }
    update.nodes.emplace_back(number->second, std::move(node));
  }
  // Runs follow the semantic nodes, so a text field names a child that appears later in `nodes`.
  for (const vesk_ui::SemanticNode& semantic : snapshot.nodes) {
    if (semantic.role != kTextField) continue;
    const auto run = registry.text_numbers.find(semantic.id);
    if (run == registry.text_numbers.end()) continue;
    AccessibilityNode node;
    node.role = AccessibilityRole::TextRun;
    node.bounds = transform_rect(transform, semantic.bounds);
    node.value = run_text(semantic.value);
    // Measured on the repaired text, not the raw value, so the lengths add up to the byte size of
    // the run's value.
    node.character_lengths = character_lengths(*node.value);
    update.nodes.emplace_back(run->second, std::move(node));
  }
  // A root without a number becomes 0, and a focus without one falls back to that root.
  update.tree = TreeDescription{root.value_or(0), std::string(kToolkitName), std::string(kToolkitVersion)};
  update.focus = number_of(registry.numbers, snapshot.focused).value_or(update.tree.root);
  return update;
}

}  // namespace vesk_app
