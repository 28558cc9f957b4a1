/*
 * Checks which pairs of laid-out trees count as the same. Each case clones one small fixture tree
 * twice, changes one clone or the widget both share, and compares the two in both directions. The
 * answers of each side are recorded with laid_tree_answers before the change, because a shared
 * widget that flips its answer looks alike from both trees afterwards. Keys, styles and widgets
 * have to be the same objects, not merely equal ones.
 */
#include "framework/app/product_root/laid_tree_match.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/layout/tests/tree_fixture_nodes.h"
#include "framework/ui/style/custom_widget.h"

namespace vesk_app {
namespace {

using vesk_ui::LayoutNode;
using namespace vesk_ui::testing;

// A widget whose focusable answer the test flips in place, as a stateful widget may.
class SwitchableWidget final : public vesk_ui::CustomWidget {
 public:
  // Clones of the fixture tree hold this same widget object, so one write here changes the live
  // answer for both sides of a comparison at once.
  bool focus = true;
  std::string_view type_name() const override { return "switchable"; }
  void layout_hash(vesk_ui::LayoutHasher&) const override {}
  void description(std::string& out) const override { out += "Switchable"; }
  vesk_ui::WidgetExtent measure(const vesk_ui::WidgetMeasureContext&) const override { return {}; }
  std::vector<std::string> display_lines() const override { return {}; }
  void paint(const vesk_ui::WidgetPaintContext&, float, float, float, float, std::vector<vesk_ui::PaintOp>&) const override {}
  bool clips_content() const override { return false; }
  bool focusable() const override { return focus; }
  bool is_text_input() const override { return false; }
  vesk_identity::Id128 type_id() const override { return vesk_ui::widget_type_id<SwitchableWidget>(); }
  void describe(vesk_ui::WidgetDescription&) const override {}
  bool accepts_pointer(vesk_math::Vec2) const override { return false; }
};

}  // namespace
}  // namespace vesk_app

template <>
struct vesk::TypeName<vesk_app::SwitchableWidget> : vesk::NamedAs<"vesk_app::SwitchableWidget"> {};

namespace vesk_app {
namespace {

vesk_ui::ElementKind leaf_kind(std::shared_ptr<SwitchableWidget> widget) {
  return vesk_ui::ElementKind{vesk_ui::ElementKind::Leaf{std::move(widget)}};
}

// The cases edit nodes by position: [0] is the upper row (y 0 to 16) with box "a" and button "b"
// side by side, and [1] is the box below it (y 16 to 32) whose one child is the widget leaf.
// Reordering nodes here would point the cases at the wrong ones.
std::vector<LayoutNode> two_rows(const std::shared_ptr<SwitchableWidget>& widget) {
  std::vector<LayoutNode> cells;
  cells.push_back(laid_node(box_kind(), "a", 0, 0, 20, 16, {}, {style_entry<11>(vesk_ui::ColorValue::fixed({1, 0, 0, 1}))}));
  cells.push_back(laid_node(button_kind(), "b", 20, 0, 40, 16));
  cells.back().lines = {"ok"};
  std::vector<LayoutNode> roots;
  roots.push_back(laid_node(box_kind(), "row", 0, 0, 40, 16, std::move(cells)));
  std::vector<LayoutNode> inside;
  inside.push_back(laid_node(leaf_kind(widget), "field", 0, 16, 40, 32));
  roots.push_back(laid_node(box_kind(), "other", 0, 16, 40, 32, std::move(inside)));
  return roots;
}

// A clone still refers to the original's key, style and widget objects, which the "a copy" case
// depends on. Nodes built afresh could carry equal values in other objects, and those do not
// match.
std::vector<LayoutNode> copy_of(const std::vector<LayoutNode>& roots) {
  std::vector<LayoutNode> out;
  for (const LayoutNode& root : roots) out.push_back(root.clone());
  return out;
}

TEST(LaidTreeMatch, OnlyTheSameNodesWithTheSameObjectsMatch) {
  const auto widget = std::make_shared<SwitchableWidget>();
  const std::vector<LayoutNode> kept = two_rows(widget);
  struct Case {
    const char* what;
    std::function<void(std::vector<LayoutNode>&)> change;
    bool same;
  };
  // The two float cases pin a comparison by bits rather than by value: -0.0F == 0.0F holds, yet
  // that pair must differ, while NaN == NaN fails, yet two identical NaN edges must match.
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
      {"an equal widget in another object",
       [](std::vector<LayoutNode>& r) { r[1].children[0].kind = leaf_kind(std::make_shared<SwitchableWidget>()); }, false},
      {"the same widget no longer focusable", [&widget](std::vector<LayoutNode>&) { widget->focus = false; }, false},
  };
  for (const Case& c : cases) {
    std::vector<LayoutNode> now = copy_of(kept);
    std::vector<LayoutNode> before = copy_of(kept);
    // A change function sees only one tree, so the NaN for both sides is written here. The case is
    // found by its label, so the two strings must stay equal.
    if (std::string(c.what) == "a NaN edge on both sides") {
      now[1].y1 = std::numeric_limits<float>::quiet_NaN();
      before[1].y1 = std::numeric_limits<float>::quiet_NaN();
    }
    // The answers are taken as the host takes them: with the copy, before anything changes.
    const LaidTreeAnswers now_answers = laid_tree_answers(now);
    const LaidTreeAnswers before_answers = laid_tree_answers(before);
    c.change(now);
    // In the last case both trees reach the same widget, which now answers false; only the
    // recorded true tells them apart. That is why the recorded answers belong to whichever tree is
    // passed second.
    EXPECT_EQ(same_laid_trees(now, before, before_answers), c.same) << c.what;
    EXPECT_EQ(same_laid_trees(before, now, now_answers), c.same) << c.what << ", the other way round";
    // The widget outlives the case, so a flipped answer would otherwise be recorded as the earlier
    // one by any case that follows.
    widget->focus = true;
  }
}

}  // namespace
}  // namespace vesk_app
