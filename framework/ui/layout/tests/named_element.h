#pragma once
// The element builder that the container pass fixtures and the descriptor fixtures share.
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/element/element.h"

namespace vesk_ui::testing {

// An element of `kind` named `name`, with `children`.
inline Element named(ElementKind kind, std::string name, std::vector<Element> children = {}) {
  return Element::append_children(Element::new_element(std::move(kind), std::move(name)), std::move(children));
}

}  // namespace vesk_ui::testing
