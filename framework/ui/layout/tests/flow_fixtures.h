/*
 * Builds named elements, runs one layout pass over them and checks the resulting nodes. A test
 * composes boxes into a `flex_line`, may adjust a style through `with_style` or `with_box_style`,
 * and hands the root to `lay_out`. The node that comes back is read with `expect_rect` for its
 * corners and `keys_of` for the order of its direct children. Nothing is shared between calls, so
 * tests may run in any order.
 */
#pragma once
// Small builders for the container pass tests: boxes of a fixed size, rows, columns and stacks,
// laid out with a fresh cache under the default theme.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/tests/named_element.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui::testing {

inline constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// A `Box` with its width and height set.
inline Element fixed_box(std::string name, float width, float height) {
  Element box = named(ElementKind{ElementKind::Box{}}, std::move(name));
  box.style.set_width(width);
  box.style.set_height(height);
  return box;
}

inline Element flexible_box(std::string name, float flex) {
  Element box = named(ElementKind{ElementKind::Box{}}, std::move(name));
  // Only the flex value is set here; width and height stay as `named` left them.
  box.style.put<9>(flex);
  return box;
}

inline Element flex_line(Axis axis, std::vector<Element> children, Justify main = Justify::Start,
                         AlignItems cross = AlignItems::Start) {
  return named(ElementKind{ElementKind::Flex{axis, main, cross}}, "line", std::move(children));
}

inline Element with_style(Element element, const std::function<void(Style&)>& edit) {
  edit(element.style);
  return element;
}

// `edit` works on a copy of the box style, so the result counts only once it is put back as
// property 61.
inline Element with_box_style(Element element, const std::function<void(BoxStyle&)>& edit) {
  BoxStyle box = element.style.box_style();
  edit(box);
  element.style.put<61>(box);
  return element;
}

// Theme and cache are made anew on each call, so a second layout of the same root cannot reuse
// results from the first.
inline LayoutNode lay_out(const Element& root, LayoutConstraint constraint, float x = 0.0f, float y = 0.0f) {
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  LayoutCache cache;
  return layout_dispatch(root, root.style, theme, cache, constraint, x, y);
}

struct Rect {
  float x0, y0, x1, y1;
};

// Compares corners, not sizes: a box 20 wide placed at x 10 needs x0 10 and x1 30.
inline void expect_rect(const LayoutNode& node, const Rect& rect, float tolerance = 0.01f) {
  EXPECT_NEAR(node.x0, rect.x0, tolerance);
  EXPECT_NEAR(node.y0, rect.y0, tolerance);
  EXPECT_NEAR(node.x1, rect.x1, tolerance);
  EXPECT_NEAR(node.y1, rect.y1, tolerance);
}

inline std::vector<std::string> keys_of(const LayoutNode& node) {
  std::vector<std::string> keys;
  for (const LayoutNode& child : node.children) keys.emplace_back(text_of(child.key));
  return keys;
}

}  // namespace vesk_ui::testing
