#pragma once
// The one-shot hooks an element tree still carries (each element's pending Component part), taken
// out so that each runs once and the tree no longer holds them.
#include <vector>

#include "framework/ui/element/element.h"

namespace vesk_ui {

// In pre-order; every element is left without its part.
std::vector<ComponentPart> take_one_shot_hooks(Element& root);

}  // namespace vesk_ui
