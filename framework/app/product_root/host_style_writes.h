#pragma once
// The style properties the host writes into the window's element tree itself before a frame is
// built: the environment's layout direction on the root, the fluid font sizes of type roles, and
// the scroll-fill flag of the element the document scroll node wraps. Every write goes through the
// copy-on-write store: the list is made private, and a shared entry is replaced by a private copy
// before it is written.
#include "framework/ui/element/element.h"
#include "framework/ui/style/style.h"
#include "framework/ui/theme/type_scale.h"

namespace vesk_app {

// Writes `value` into property Id of `style` in place: inserts `start` first when the property is
// missing and copies a shared entry. A missing entry after that stops the program with "the
// property was detached before its write", an entry of another property with "internal error:
// entered unreachable code: property ids and variants come from one schema".
template <vesk_ui::PropertyId Id>
void write_property_in_place(vesk_ui::Style& style, vesk_ui::PayloadOf<Id> start, vesk_ui::PayloadOf<Id> value) {
  vesk_ui::EntryList& entries = vesk_ui::Style::make_mut(style);
  const vesk_ui::Style::Found found = vesk_ui::Style::find(entries, Id);
  if (!found.found) {
    vesk_ui::Style::insert_at(entries, found.index, vesk_ui::StyleProperty::make<Id>(std::move(start)));
  } else if (vesk_ui::Style::entry_mut(entries, found.index) == nullptr) {
    vesk_ui::Style::replace_at(entries, found.index, *entries[found.index]);
  }
  vesk_ui::StyleProperty& entry = vesk_ui::Style::entry_for_write(entries, found.index, Id);
  entry.get_mut<Id>() = std::move(value);
}

// The fluid size of a role at a viewport width in points: base + slope x width / 100; below the
// minimum the minimum, else at most the maximum (so a minimum above the maximum gives the minimum
// only for sizes below it).
float fluid_type_size(const vesk_ui::theme::TypeRole& role, float width);

// For the element and then each child in order: an element naming a type role (property 59) that
// the scale knows gets the role's fluid size as its font size (property 20) when that differs (a
// NaN on either side counts as different).
void apply_fluid_type(vesk_ui::Element& element, const vesk_ui::theme::TypeScale& scale, float width);

}  // namespace vesk_app
