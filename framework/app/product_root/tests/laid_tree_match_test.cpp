#include "framework/app/product_root/laid_tree_match.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/layout/tests/tree_fixture_nodes.h"


namespace vesk_app {
namespace {

using vesk_ui::LayoutNode;
using namespace vesk_ui::testing;

std::vector<LayoutNode> two_rows() {
  std::vector<LayoutNode> cells;
  cells.push_back(laid_node(box_kind(), "a", 0, 0, 20, 16, {}, {style_entry<11>(vesk_ui::ColorValue::fixed({1, 0, 0, 1}))}));
  cells.push_back(laid_node(button_kind(), "b", 20, 0, 40, 16));
  cells.back().lines = {"ok"};
  std::vector<LayoutNode> roots;
  roots.push_back(laid_node(box_kind(), "row", 0, 0, 40, 16, std::move(cells)));
  roots.push_back(laid_node(box_kind(), "other", 0, 16, 40, 32));
  return roots;
}

std::vector<LayoutNode> copy_of(const std::vector<LayoutNode>& roots) {
  std::vector<LayoutNode> out;
  for (const LayoutNode& root : roots) out.push_back(root.clone());
  return out;
}

TEST(LaidTreeMatch, OnlyTheSameNodesWithTheSameObjectsMatch) {
  const std::vector<LayoutNode> kept = two_rows();
  struct Case {
    const char* what;
    std::function<void(std::vector<LayoutNode>&)> change;
    bool same;
  };
  const std::vector<Case> cases = {
      {"a copy", [](std::vector<LayoutNode>&) {}, true},
      {"a rectangle moved", [](std::vector<LayoutNode>& r) { r[0].children[1].x1 = 41.0F; }, false},
      {"-0 for 0", [](std::vector<LayoutNode>& r) { r[0].children[0].x0 = -0.0F; }, false},
      {"a NaN edge on both sides", [](std::vector<LayoutNode>&) {}, true},
      {"another origin", [](std::vector<LayoutNode>& r) { r[1].origin_y = 3.0F; }, false},
      {"another constraint", [](std::vector<LayoutNode>& r) { r[1].constraint.max_width = 5.0F; }, false},
      {"a key of equal bytes in another object",
       [](std::vector<LayoutNode>& r) { r[0].children[0].key = vesk_ui::make_shared_text("a"); }, false},
      {"an equal style list of its own",
       [](std::vector<LayoutNode>& r) {
         r[0].children[0].style = style_of({style_entry<11>(vesk_ui::ColorValue::fixed({1, 0, 0, 1}))});
       },
       false},
      {"another line", [](std::vector<LayoutNode>& r) { r[0].children[1].lines = {"no"}; }, false},
      {"another kind", [](std::vector<LayoutNode>& r) { r[1].kind = button_kind(); }, false},
      {"another surface state", [](std::vector<LayoutNode>& r) { r[0].surface_state.progress = 0.5F; }, false},
      {"a child fewer", [](std::vector<LayoutNode>& r) { r[0].children.pop_back(); }, false},
      {"a root fewer", [](std::vector<LayoutNode>& r) { r.pop_back(); }, false},
  };
  for (const Case& c : cases) {
    std::vector<LayoutNode> now = copy_of(kept);
    std::vector<LayoutNode> before = copy_of(kept);
    if (std::string(c.what) == "a NaN edge on both sides") {
      now[1].y1 = std::numeric_limits<float>::quiet_NaN();
      before[1].y1 = std::numeric_limits<float>::quiet_NaN();
    }
    c.change(now);
    EXPECT_EQ(same_laid_trees(now, before), c.same) << c.what;
    EXPECT_EQ(same_laid_trees(before, now), c.same) << c.what << ", the other way round";
  }
}

}  // namespace
}  // namespace vesk_app
