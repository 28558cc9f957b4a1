#pragma once
// The one equality of change detection applied to style entries and to one property of two styles:
// payloads by their records' equality, the theme override by content (never by identity).
#include <span>

#include "framework/ui/style/style.h"

namespace vesk_ui {

// Same id and equal payloads.
bool style_entries_equal(const StyleProperty& a, const StyleProperty& b);
// Property `id` as the two lists read it (an absent entry reads as the schema default).
bool style_property_equal(std::span<const EntryRef> a, std::span<const EntryRef> b, PropertyId id);

}  // namespace vesk_ui
