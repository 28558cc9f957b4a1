#include "framework/paint/collect_paint_ops.h"

#include <gtest/gtest.h>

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
  EXPECT_GE(empty.capacity(), 4u);

  std::vector<PaintOp> behind(6, PaintOp{PaintOp::ClipPop{}});
  const std::vector<PaintOp> ops = collect_paint_ops(PaintOpIter(none, std::move(behind)));
  EXPECT_EQ(ops.size(), 6u);
  EXPECT_GE(ops.capacity(), 7u);
}

}  // namespace
}  // namespace vesk_paint
