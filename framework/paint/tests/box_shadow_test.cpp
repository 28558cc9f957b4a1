/*
 * Checks the outline that box_shadow builds for a box with four corner radii, first as a sequence
 * of element kinds and then by coordinates. A small helper reduces a path to its kind numbers, so
 * that whole outlines compare as lists.
 */
#include "framework/paint/box_shadow.h"

#include <gtest/gtest.h>

namespace vesk_paint {
namespace {

std::vector<std::uint32_t> kinds(const vesk_ui::VectorPath& p) {
  std::vector<std::uint32_t> out;
  for (const auto& el : p.elements()) out.push_back(el.kind());
  return out;
}

TEST(BoxShadow, OutlineCases) {
  using K = std::vector<std::uint32_t>;
  struct Case {
    const char* name;
    CornerBox box;
    K kinds;
  };
  const CornerRadii r20{20, 20};
  // Kind 0 is the move, 1 a line, 3 a rounded corner and 4 the close. A squared corner has a
  // further line in place of its 3, and a box without width gives no elements at all.
  const Case cases[] = {
      {"all radii 0: four lines and a close", {{}, 0, 0, 100, 40}, K{0, 1, 1, 1, 1, 1, 1, 1, 1, 4}},
      {"rx 0, ry 8 squares that corner", {{CornerRadii{0, 8}, r20, r20, r20}, 0, 0, 100, 40}, K{0, 1, 3, 1, 3, 1, 3, 1, 1, 4}},
      {"radii (20, 20) on 100 x 40: four arcs", {{r20, r20, r20, r20}, 0, 0, 100, 40}, K{0, 1, 3, 1, 3, 1, 3, 1, 3, 4}},
      {"w 0 is empty", {{r20, r20, r20, r20}, 0, 0, 0, 40}, K{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kinds(box_shadow(c.box)), c.kinds);
  }
  // The square corner of the second case ends exactly at the box corner.
  const auto square = box_shadow(cases[1].box);
  EXPECT_EQ(square.elements()[8], (vesk_ui::PathEl{vesk_ui::PathEl::LineTo{{0, 0}}}));
  EXPECT_EQ(square.elements()[0], (vesk_ui::PathEl{vesk_ui::PathEl::MoveTo{{0, 0}}}));
}

TEST(BoxShadow, RadiiBeyondTheBoxGiveAPolygonInsideIt) {
  // The second corner's 60 is more than the box's height of 40, which leads to the polygon
  // outline.
  const CornerBox box{{CornerRadii{10, 10}, CornerRadii{10, 60}, CornerRadii{10, 10}, CornerRadii{10, 10}}, 5, 7, 100, 40};
  const auto path = box_shadow(box);
  const auto k = kinds(path);
  ASSERT_GT(k.size(), 20u);
  EXPECT_EQ(k.front(), 0u);
  EXPECT_EQ(k.back(), 4u);
  // The loop leaves out the first and last elements, the move and the close.
  for (std::size_t i = 1; i + 1 < k.size(); ++i) EXPECT_EQ(k[i], 1u);
  for (const auto& el : path.elements()) {
    if (const auto* p = std::get_if<vesk_ui::PathEl::LineTo>(&el.value)) {
      EXPECT_GE(p->value.x, 5.0f - 1e-4f);
      EXPECT_LE(p->value.x, 105.0f + 1e-4f);
      EXPECT_GE(p->value.y, 7.0f - 1e-4f);
      EXPECT_LE(p->value.y, 47.0f + 1e-4f);
    }
  }
}

}  // namespace
}  // namespace vesk_paint
