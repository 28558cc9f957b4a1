#include "framework/app/product_root/ui_host_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/app/product_root/host_style_writes.h"
#include "framework/ui/gesture/press_tracking.h"

namespace vesk_app {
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
  if (locale.language.empty() || locale.language == "und") return kDirectionNotSet;
  return locale.right_to_left ? kDirectionRightToLeft : kDirectionLeftToRight;
}

bool element_tree_has_name(const vesk_ui::Element& element, std::string_view key) {
  if (vesk_ui::text_of(element.name) == key) return true;
  return std::any_of(element.children.begin(), element.children.end(),
                     [&](const vesk_ui::Element& child) { return element_tree_has_name(child, key); });
}

void UiHost::set_root_element(UiHostState& state, std::optional<vesk_ui::Element> element) {
  state.root_element = std::move(element);
  // A press on an element the new tree no longer holds must not activate anything.
  vesk_ui::drop_stale_gesture_state(state.interaction.surface.gesture,
                                    state.root_element ? &*state.root_element : nullptr);
  apply_theme_to_root(state);
  sync_root_registration(state);
  if (state.focused_text_input_key &&
      (!state.root_element || !element_tree_has_name(*state.root_element, *state.focused_text_input_key))) {
    state.focused_text_input_key.reset();
    state.focused_text_input_flag = 0;
  }
}

void UiHost::set_theme(UiHostState& state, vesk_ui::ThemeHandle theme) {
  state.theme = std::move(theme);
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
  owner.events.clear();
  if (owner.disposed || owner.element_names.empty()) return;
  owner.element_names.clear();
  owner.name_index.clear();
  const std::uint64_t sequence = owner.next_sequence;
  if (owner.next_sequence != std::numeric_limits<std::uint64_t>::max()) owner.next_sequence += 1;
  owner.events.push_back({"*", "owner:clear", "elements_unmounted", std::nullopt, sequence, 3});
}

}  // namespace vesk_app
