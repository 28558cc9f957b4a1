// The layout animator's reveal fraction as the paint pass draws it: a clip narrowed from the left.
#include <gtest/gtest.h>

#include <vector>

#include "framework/paint/paint_pass.h"
#include "framework/ui/motion/tests/motion_fixtures.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::motion_testing;

// Returns a fresh, unanimated tree for each frame; progress lives in the animator, not in these
// nodes. The reveal track runs from 0 to 1.
std::vector<LayoutNode> revealing_card() {
  const KeyframeSpec reveal = keyframes(100, {track(kRevealCode, {0.0f, 1.0f})});
  return std::vector{node("card", 10, 20, 80, 40, {},
                          {style_entry<11>(ColorValue::fixed({1.0f, 0.0f, 0.0f, 1.0f})),
                           motion_entry(with_keyframes({reveal}))})};
}

TEST(MotionRevealPaint, AHalfRevealClipsTheNodeToItsLeftHalfAndAFullOneCarriesNoClip) {
  LayoutAnimator animator;
  // The zero step starts the animation; the next step of 0.05 brings it to one half.
  frame(animator, revealing_card(), 0.0f);
  const std::vector<LayoutNode> half = frame(animator, revealing_card(), 0.05f);
  const std::vector<PaintOp> ops = vesk_paint::paint_root(half[0]);
  ASSERT_FALSE(ops.empty());
  // 80 * 0.5 = 40 wide, with the left edge, top and full height unchanged.
  EXPECT_EQ(std::get<PaintOp::ClipPush>(ops.front().value), (PaintOp::ClipPush{10.0f, 20.0f, 40.0f, 40.0f, 0.0f}));
  EXPECT_TRUE(std::holds_alternative<PaintOp::ClipPop>(ops.back().value));

  const std::vector<LayoutNode> full = frame(animator, revealing_card(), 0.05f);
  // A finished track leaves the property unset instead of at 1, so the painter has no clip to
  // emit.
  EXPECT_FALSE(full[0].style.prop_92().has_value());
  for (const PaintOp& op : vesk_paint::paint_root(full[0])) {
    EXPECT_FALSE(std::holds_alternative<PaintOp::ClipPush>(op.value));
  }
}

}  // namespace
