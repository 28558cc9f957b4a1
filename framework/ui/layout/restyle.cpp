#include "framework/ui/layout/restyle.h"

#include <memory>
#include <utility>

#include "framework/ui/layout/surface_state.h"
#include "framework/ui/style/write_rule.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {
namespace {

// The node's list always ends up with an entry holding the element's value.
template <PropertyId Id>
void copy_entry(Style& node, const Style& element) {
  put_entry<Id>(node, element.read<Id>());
}

// Leaves the node alone when both already agree; otherwise the node ends without the property
// when the element holds its default, else with the element's value.
template <PropertyId Id>
void copy_when_changed(Style& node, const Style& element) {
  const PayloadOf<Id>& value = element.read<Id>();
  if (node.read<Id>() == value) return;
  if (is_written_back<Id>(value)) {
    put_entry<Id>(node, value);
    return;
  }
  EntryList& entries = Style::make_mut(node);
  const Style::Found found = Style::find(entries, Id);
  if (found.found) Style::remove_at(entries, found.index);
}

template <PropertyId... Ids>
void copy_entries(Style& node, const Style& element) {
  (copy_entry<Ids>(node, element), ...);
}

}  // namespace

void resolve_style(LayoutNode& node, const Style& element_style) {
  const ThemeHandle override_theme = element_style.theme();
  const ThemeHandle theme = override_theme ? override_theme : std::make_shared<const theme::Theme>();
  Style& own = node.style;

  copy_entries<11, 13, 17, 18, 19, 30, 31, 32, 33, 34, 35>(own, element_style);
  copy_when_changed<37>(own, element_style);
  copy_when_changed<38>(own, element_style);
  copy_when_changed<39>(own, element_style);
  copy_when_changed<40>(own, element_style);
  if (!own.effects().empty() || !element_style.effects().empty()) copy_when_changed<41>(own, element_style);
  copy_when_changed<42>(own, element_style);
  copy_when_changed<85>(own, element_style);
  if (own.transition() || element_style.transition()) copy_when_changed<86>(own, element_style);
  copy_entries<57, 58>(own, element_style);
  if (override_theme) {
    if (own.theme() != override_theme) own.theme_mut() = override_theme;
  } else {
    own.set_theme(nullptr);
  }
  copy_entries<70, 65, 66, 67, 68, 69, 71, 72, 73, 74, 75, 76, 77, 78>(own, element_style);
  own.a11y_state_mut() = element_style.semantics();
  own.focus_mut() = element_style.focus();

  node.surface_state = compute_node_surface_state(element_style, *theme, false, false, false, false);
}

}  // namespace vesk_ui
