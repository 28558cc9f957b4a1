#pragma once
// Small element makers the application's views and the kit's controls are put together with.
#include <optional>
#include <vector>

#include "framework/ui/element/element.h"

namespace vesk_ui::kit {

// A vertical flex, cross alignment Stretch, holding `first` and then `second`.
Element box_with_two_children(Element first, Element second);

// The two elements in order, up to the first absent one: an element after an absent one is
// dropped, so a view that builds its second part from its first never shows it alone.
std::vector<Element> pair_to_children(std::optional<Element> first, std::optional<Element> second);

}  // namespace vesk_ui::kit
