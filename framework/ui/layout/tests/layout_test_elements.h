#pragma once
// Small elements the layout-reuse tests lay out again and again: a leaf of fixed width, and one
// that takes its width from its parent, with margins and padding that are not whole pixels.
#include "framework/ui/element/element.h"

namespace layout_test {

inline vesk_ui::Element cell(const char* name, float width, float min_height) {
  vesk_ui::Element element = vesk_ui::Element::with_name(name);
  if (width > 0.0f) element.style.set_width(width);
  element.style.set_min_height(min_height);
  return element;
}

inline vesk_ui::Element sized_leaf() { return cell("sized", 20.0f, 16.0f); }

inline vesk_ui::Element padded_leaf() {
  vesk_ui::Element element = cell("padded", 0.0f, 3.5f);
  element.style.set_margin({1.5f, 0.25f, 2.0f, 0.75f});
  element.style.set_padding({3.0f, 1.0f, 0.5f, 2.0f});
  return element;
}

}  // namespace layout_test
