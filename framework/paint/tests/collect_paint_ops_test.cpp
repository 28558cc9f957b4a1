/*
 * Checks that collecting paint ops from a PaintOpIter gives the same list as painting the roots
 * one after another and adding the ops chained behind them. The sources are small trees of filled
 * boxes plus a vector of trailing ops. Further tests cover the capacity reserved up front and the
 * draining of an iterator that has already been partly pulled.
 */
#include "framework/paint/collect_paint_ops.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "framework/ui/layout/tests/tree_fixture_nodes.h"

namespace vesk_paint {
namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

LayoutNode filled(vesk_math::Srgba c, std::vector<LayoutNode> children = {}) {
  return laid_node(box_kind(), "n", 0, 0, 100, 50, std::move(children), {style_entry<11>(ColorValue::fixed(c))});
}

TEST(CollectPaintOps, RootsInOrderThenTheOpsChainedBehindThem) {
  std::vector<LayoutNode> roots;
  roots.push_back(filled({1, 0, 0, 1}, {filled({0, 1, 0, 1})}));
  roots.push_back(filled({0, 0, 1, 1}));
  std::vector<PaintOp> behind;
  for (int i = 0; i < 9; ++i) behind.emplace_back(PaintOp::BlendPop{});
  PaintOpIter source(roots, std::move(behind));
  // The estimate is a lower bound: it counts the 9 chained ops and nothing for the two roots.
  EXPECT_EQ(source.lower_size_estimate(), 9u);

  const std::vector<PaintOp> ops = collect_paint_ops(std::move(source));
  std::vector<PaintOp> expected = paint_root(roots[0]);
  for (PaintOp& op : paint_root(roots[1])) expected.push_back(std::move(op));
  for (int i = 0; i < 9; ++i) expected.emplace_back(PaintOp::BlendPop{});
  EXPECT_EQ(paint_op_kind_names(ops), paint_op_kind_names(expected));
  EXPECT_TRUE(ops == expected);
}

TEST(CollectPaintOps, StartsWithRoomForAtLeastFourOrTheEstimatePlusOne) {
  const std::vector<LayoutNode> none;
  const std::vector<PaintOp> empty = collect_paint_ops(PaintOpIter(none));
  EXPECT_TRUE(empty.empty());
  // An estimate of 0 plus 1 would be 1, so the floor of 4 applies.
  EXPECT_GE(empty.capacity(), 4u);

  std::vector<PaintOp> behind(6, PaintOp{PaintOp::ClipPop{}});
  const std::vector<PaintOp> ops = collect_paint_ops(PaintOpIter(none, std::move(behind)));
  EXPECT_EQ(ops.size(), 6u);
  // Here 6 plus 1 gives 7, which is above the floor.
  EXPECT_GE(ops.capacity(), 7u);
}

// Draining at once yields what pulling op by op does, from any point of the iteration.
TEST(CollectPaintOps, DrainingEqualsPullingOneByOne) {
  std::vector<LayoutNode> roots;
  roots.push_back(filled({1, 0, 0, 1}, {filled({0, 1, 0, 1}, {filled({0, 0, 1, 1})})}));
  roots.push_back(filled({0, 0, 1, 1}));
  roots.push_back(filled({1, 1, 0, 1}, {filled({0, 1, 1, 1})}));
  std::vector<PaintOp> behind;
  for (int i = 0; i < 3; ++i) behind.emplace_back(PaintOp::BlendPop{});
  for (const bool trailing : {false, true}) {
    for (std::size_t pulled = 0; pulled <= 12; ++pulled) {
      // Builds a fresh iterator per call over the same roots. The trailing ops are passed without
      // a move because later rounds need them again.
      const auto source = [&] {
        return trailing ? PaintOpIter(roots, behind) : PaintOpIter(roots);
      };
      std::vector<PaintOp> expected;
      PaintOpIter one_by_one = source();
      while (std::optional<PaintOp> op = one_by_one.next()) expected.push_back(std::move(*op));

      PaintOpIter drained = source();
      std::vector<PaintOp> ops;
      for (std::size_t i = 0; i < pulled; ++i) {
        // If the iterator has run out before this many pulls, next() is empty and nothing is
        // added.
        if (std::optional<PaintOp> op = drained.next()) ops.push_back(std::move(*op));
      }
      // Draining has to append: ops already holds what was pulled, and the comparison below covers
      // both parts.
      drained.drain_into(ops);
      EXPECT_EQ(paint_op_kind_names(ops), paint_op_kind_names(expected)) << trailing << " " << pulled;
      EXPECT_TRUE(ops == expected) << trailing << " " << pulled;
      EXPECT_FALSE(drained.next().has_value()) << "exhausted: " << trailing << " " << pulled;
    }
  }
}

}  // namespace
}  // namespace vesk_paint
