#pragma once
// The baseline the element tree benchmarks run beside: the fields a plain tree needs copied,
// recursively, without checks, templates, keys or interning.
#include "framework/ui/element/element.h"

namespace vesk_ui::bench {

inline Element plain_copy(const Element& element) {
  Element copy(element.kind);
  copy.name = element.name;
  copy.style = element.style;
  // As in a real tree, an element without handlers keeps no record of rare parts.
  if (element.handlers().any()) copy.handlers_mut() = element.handlers();
  copy.interaction = element.interaction;
  copy.wrapper_flag = element.wrapper_flag;
  copy.children.reserve(element.children.size());
  for (const Element& child : element.children) copy.children.push_back(plain_copy(child));
  return copy;
}

}  // namespace vesk_ui::bench
