/*
 * Keeps a window's root element, root Owner, theme, layout direction and text input focus in step,
 * all in one UiHostState that the static functions change. A new tree enters through
 * set_root_element, which drops stale gestures, applies the theme, syncs the Owner's registry and
 * restores the focus last. set_theme and write_root_direction can change the root's style later,
 * and they sync the registry again after a write. The host remembers the theme and direction it
 * wrote, so that values the tree brought itself can be told apart and left alone.
 */
#include "framework/app/product_root/ui_host_state.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "framework/app/product_root/host_style_writes.h"
#include "framework/ui/gesture/press_tracking.h"
#include "framework/ui/widgets/text_field.h"

namespace vesk_app {
// NaN is tested first because std::max(NaN, 1.0F) returns the NaN: every ordering comparison with
// it is false. 0.25 gives 1.0 and 640 stays 640.
float at_least_one_point(float value) { return std::isnan(value) ? 1.0F : std::max(value, 1.0F); }

UiHostState ui_host_state_new(float width, float height) {
  UiHostState state;
  state.root_owner.id = vesk_ui::OwnerId{0, 1};
  state.root_owner.mark_mounted();
  state.width = at_least_one_point(width);
  state.height = at_least_one_point(height);
  return state;
}

std::uint8_t environment_layout_direction(const vesk_ui::LocaleEnvironment& locale) {
  // "und" is the standard language tag for an undetermined language; right_to_left is not
  // consulted then.
  if (locale.language.empty() || locale.language == "und") return kDirectionNotSet;
  return locale.right_to_left ? kDirectionRightToLeft : kDirectionLeftToRight;
}

namespace {

// The first element of the tree named `key`, depth first, the element itself before its children.
template <class Tree>
Tree* first_named_element(Tree& element, std::string_view key) {
  if (element.name_text() == key) return &element;
  for (Tree& child : element.children) {
    // The first hit ends the walk, so with duplicate names a match deep inside an earlier child
    // wins over a later sibling.
    if (Tree* found = first_named_element(child, key)) return found;
  }
  return nullptr;
}

}  // namespace

bool element_tree_has_name(const vesk_ui::Element& element, std::string_view key) {
  return first_named_element(element, key) != nullptr;
}

void UiHost::set_root_element(UiHostState& state, std::optional<vesk_ui::Element> element) {
  state.root_element = std::move(element);
  // A press on an element the new tree no longer holds must not activate anything.
  vesk_ui::drop_stale_gesture_state(state.interaction.surface.gesture,
                                    state.root_element ? &*state.root_element : nullptr);
  // The result is not needed here: the registry is synced in either case, to register a new tree
  // or to clear the entries of a removed one.
  apply_theme_to_root(state);
  sync_root_registration(state);
  // Any element of that name keeps the key, even one that is not a text input. Nothing is marked
  // focused then, but the key remains for a later tree.
  if (state.focused_text_input_key &&
      (!state.root_element || !element_tree_has_name(*state.root_element, *state.focused_text_input_key))) {
    state.focused_text_input_key.reset();
    state.focused_text_input_flag = 0;
  }
  restore_text_input_focus(state);
}

void UiHost::focus_text_input(UiHostState& state, std::string_view key) {
  if (!state.root_element) return;
  vesk_ui::Element& root = *state.root_element;
  if (!vesk_ui::find_text_input_by_id(root, key)) {
    vesk_ui::clear_text_input_focus(root);
    return;
  }
  bool found = false;
  vesk_ui::mark_focused_text_input(root, key, found);
}

bool UiHost::write_field_text(vesk_ui::Element& element, std::string_view key, std::string text) {
  vesk_ui::Element* target = first_named_element(element, key);
  if (target == nullptr) return false;
  // The local shared pointer keeps the widget alive while `record`, obtained from it, is in use.
  const std::shared_ptr<vesk_ui::CustomWidget> widget = vesk_ui::Element::downcast_payload(*target);
  const vesk_ui::TextInputValue* record = widget ? widget->text_input_value() : nullptr;
  if (record == nullptr) return false;
  vesk_ui::TextInputValue changed = vesk_ui::clone_element_value_record(*record);
  changed.value = std::move(text);
  // An unchanged field keeps its widget, so its layout and paint caches stay valid.
  if (changed == *record) return true;
  target->kind = vesk_ui::text_input_widget_kind(std::move(changed));
  return true;
}

void UiHost::restore_text_input_focus(UiHostState& state) {
  if (!state.focused_text_input_key || !state.root_element) return;
  vesk_ui::Element& root = *state.root_element;
  const std::string_view key = *state.focused_text_input_key;
  if (!vesk_ui::find_text_input_by_id(root, key)) return;
  bool found = false;
  vesk_ui::mark_focused_text_input(root, key, found);
}

void UiHost::set_theme(UiHostState& state, vesk_ui::ThemeHandle theme) {
  state.theme = std::move(theme);
  // Without a write the theme is only stored; set_root_element offers it to the next tree.
  if (apply_theme_to_root(state)) sync_root_registration(state);
}

bool UiHost::apply_theme_to_root(UiHostState& state) {
  if (!state.theme || !state.root_element) return false;
  vesk_ui::Style& style = state.root_element->style;
  const vesk_ui::ThemeHandle& current = style.theme();
  // A theme the host did not put there is the tree's own.
  if (current && current != state.applied_theme) return false;
  if (current == state.theme) return false;
  style.set_theme(state.theme);
  state.applied_theme = state.theme;
  return true;
}

void UiHost::write_root_direction(UiHostState& state) {
  const std::uint8_t wanted = state.layout_direction;
  if (wanted == kDirectionNotSet || !state.root_element) return;
  vesk_ui::Style& style = state.root_element->style;
  const std::uint8_t current = style.direction();
  // If the host wrote 0 and now wants 1, a root holding 0 passes on to the write. If the tree set
  // 1 while written_direction is 0, the 1 is recorded and the style stays untouched.
  if (current != kDirectionNotSet && current != state.written_direction) {
    state.interaction.layout_direction = current;
    return;
  }
  if (current == wanted) return;
  // Copy on write: a style shared with other elements is copied before the root's changes, and so is
  // an entry shared with another list.
  write_property_in_place<46>(style, kDirectionNotSet, wanted);
  state.written_direction = wanted;
  sync_root_registration(state);
}

void UiHost::sync_root_registration(UiHostState& state) {
  vesk_ui::Owner& owner = state.root_owner;
  if (state.root_element) {
    if (!owner.disposed) owner.intern_name("ui_root");
    return;
  }
  // Emptied before the early return, so the log is discarded even for a disposed owner or an empty
  // registry. A clear event logged below is then the only one in it.
  owner.events.clear();
  if (owner.disposed || owner.element_names.empty()) return;
  owner.element_names.clear();
  owner.name_index.clear();
  const std::uint64_t sequence = owner.next_sequence;
  // The event takes the number before the increment: 5 is logged and 6 comes next. At the maximum
  // the counter stays put instead of wrapping to 0.
  if (owner.next_sequence != std::numeric_limits<std::uint64_t>::max()) owner.next_sequence += 1;
  owner.events.push_back({"*", "owner:clear", "elements_unmounted", std::nullopt, sequence, 3});
}

}  // namespace vesk_app
