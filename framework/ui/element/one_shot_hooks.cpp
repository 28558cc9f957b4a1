/*
 * Walks an element tree depth first and moves each pending component part into one list.
 */
#include "framework/ui/element/one_shot_hooks.h"

#include <utility>

namespace vesk_ui {
namespace {

void take_into(Element& element, std::vector<ComponentPart>& hooks) {
  if (element.component()) {
    hooks.push_back(std::move(*element.component_mut()));
    // Moving the part out leaves the slot filled; only the reset empties it.
    element.component_mut().reset();
  }
  for (Element& child : element.children) take_into(child, hooks);
}

}  // namespace

std::vector<ComponentPart> take_one_shot_hooks(Element& root) {
  std::vector<ComponentPart> hooks;
  take_into(root, hooks);
  return hooks;
}

}  // namespace vesk_ui
