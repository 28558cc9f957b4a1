#pragma once
// Telling elements about focus: the focus-change slot hears whether its element gained (true) or
// lost (false) focus, the focus-visible slot whether its focus ring shows.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/ui/element/element.h"

namespace vesk_ui {

// The handler types of the focus-change and focus-visible slots (`ElementHandlers`).
using FocusChangeHandler = std::function<void(bool focused)>;
using FocusVisibleHandler = std::function<void(bool visible)>;

// The first element, depth first and an element before its children, whose key is `key`.
const Element* find_element_by_key(const Element& tree, std::string_view key);

// Nothing when the keys are equal or both absent. Otherwise the old element's ring goes off and it
// hears that it lost focus, then the new element hears that it gained it. Keys naming no element
// and elements without the handler are skipped.
void notify_focus_change(const Element& tree, const std::optional<std::string>& old_key,
                         const std::optional<std::string>& new_key);
void notify_focus_visible(const Element& tree, const std::optional<std::string>& key, bool visible);

}  // namespace vesk_ui
