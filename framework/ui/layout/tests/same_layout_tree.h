#pragma once
// Bit-for-bit comparison of two laid-out subtrees, for tests that check a cached or reused layout
// against a fresh one.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "framework/ui/layout/layout_node.h"

namespace layout_test {

inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

inline void expect_same_constraint(const vesk_ui::LayoutConstraint& a, const vesk_ui::LayoutConstraint& b) {
  EXPECT_EQ(bits(a.min_width), bits(b.min_width));
  EXPECT_EQ(bits(a.max_width), bits(b.max_width));
  EXPECT_EQ(bits(a.min_height), bits(b.min_height));
  EXPECT_EQ(bits(a.max_height), bits(b.max_height));
}

// Boxes, origins, recorded constraints, keys, kinds, the styles' boxes and fonts and the surface
// states, over the whole subtree; with `styles_shared`, also that each node holds the very same
// style list as its counterpart (a node reused, not rebuilt).
inline void expect_same_tree(const vesk_ui::LayoutNode& a, const vesk_ui::LayoutNode& b, bool styles_shared = false) {
  SCOPED_TRACE(std::string(vesk_ui::text_of(a.key)));
  EXPECT_EQ(bits(a.x0), bits(b.x0));
  EXPECT_EQ(bits(a.y0), bits(b.y0));
  EXPECT_EQ(bits(a.x1), bits(b.x1));
  EXPECT_EQ(bits(a.y1), bits(b.y1));
  EXPECT_EQ(bits(a.origin_x), bits(b.origin_x));
  EXPECT_EQ(bits(a.origin_y), bits(b.origin_y));
  expect_same_constraint(a.constraint, b.constraint);
  EXPECT_EQ(vesk_ui::text_of(a.key), vesk_ui::text_of(b.key));
  EXPECT_EQ(a.kind.value.index(), b.kind.value.index());
  EXPECT_EQ(a.lines, b.lines);
  EXPECT_EQ(a.surface_state, b.surface_state);
  EXPECT_EQ(a.style.width(), b.style.width());
  EXPECT_EQ(a.style.margin(), b.style.margin());
  EXPECT_EQ(a.style.padding(), b.style.padding());
  EXPECT_EQ(a.style.family(), b.style.family());
  EXPECT_EQ(a.style.direction(), b.style.direction());
  if (styles_shared) {
    EXPECT_TRUE(a.style.shares_list_with(b.style));
  }
  ASSERT_EQ(a.children.size(), b.children.size());
  for (std::size_t i = 0; i < a.children.size(); ++i) expect_same_tree(a.children[i], b.children[i], styles_shared);
}

}  // namespace layout_test
