/*
 * Checks where the walk over a paint list begins for the emissive and the post-bypass side layer,
 * and which operations that walk takes. One test feeds whole lists to the start search; the other
 * feeds single operations to the filter, with hand-picked index and start values. Both are plain
 * calls on values, without a device.
 */
#include "framework/gpu_render/side_layer_walk.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vesk_render::side_layer_takes_op;
using vesk_render::side_layer_walk_start;
using vesk_ui::PaintOp;

PaintOp white_fill() { return PaintOp::FillRect{0, 0, 4, 4, 0, {1, 1, 1, 1}}; }
PaintOp effect() { return PaintOp::EffectPush{vesk_ui::EffectGroup{}}; }

TEST(SideLayerWalk, StartsAtTheMarkerOrTheOutermostEffectGroupOpenAroundIt) {
  // Indices count from 0: the two effect groups open at 1 and 2, the emissive marker is at 3, and
  // the bypass marker is at 8, after both groups have closed. So the emissive walk starts at 1,
  // the outer group, and not at 2.
  const std::vector<PaintOp> grouped{white_fill(),  effect(), effect(), PaintOp::EmissivePush{1.0f},
                                     white_fill(),  PaintOp::EmissivePop{}, PaintOp::EffectPop{},
                                     PaintOp::EffectPop{}, PaintOp::PostBypassPush{}, white_fill(),
                                     PaintOp::PostBypassPop{}};
  EXPECT_EQ(side_layer_walk_start(grouped, false), 1u);  // the group's effect applies to the light
  EXPECT_EQ(side_layer_walk_start(grouped, true), 8u);   // the bypass marker itself
  const std::vector<PaintOp> closed{effect(), PaintOp::EffectPop{}, white_fill(), PaintOp::EmissivePush{1.0f}};
  EXPECT_EQ(side_layer_walk_start(closed, false), 3u);  // a closed group does not pull the start back
  const std::vector<PaintOp> unmarked{white_fill(), effect(), PaintOp::EffectPop{}};
  EXPECT_EQ(side_layer_walk_start(unmarked, false), std::nullopt);
  EXPECT_EQ(side_layer_walk_start(unmarked, true), std::nullopt);
}

TEST(SideLayerWalk, TakesStateEverywhereDrawingFromTheStartAndNeverWhatReadsTheRoot) {
  struct Row {
    const char* what;
    PaintOp op;
    // Taken before the start / from the start / from the start without a known extent / by the
    // post-bypass layer from the start.
    bool emissive_before, emissive_after, emissive_unbounded, bypass_after;
  };
  const std::vector<Row> rows{
      {"a fill", white_fill(), false, true, false, true},
      {"a clip", PaintOp::ClipPush{0, 0, 4, 4, 0}, true, true, true, true},
      {"an effect group", effect(), false, true, true, false},
      {"an effect pop", PaintOp::EffectPop{}, false, true, true, false},
      {"a backdrop blur", PaintOp::BackdropBlur{0, 0, 4, 4, 0, 2}, false, false, false, false},
      {"a tilt-shift", PaintOp::TiltShift{}, false, false, false, false},
      {"a transition", PaintOp::Transition{}, false, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Index 0 with start 1 lies before the walk; index 1 with start 1 is its first operation. The
    // two flags choose the post-bypass layer and say whether the extent is known.
    EXPECT_EQ(side_layer_takes_op(row.op, 0, 1, false, true), row.emissive_before);
    EXPECT_EQ(side_layer_takes_op(row.op, 1, 1, false, true), row.emissive_after);
    EXPECT_EQ(side_layer_takes_op(row.op, 1, 1, false, false), row.emissive_unbounded);
    EXPECT_EQ(side_layer_takes_op(row.op, 1, 1, true, true), row.bypass_after);
  }
}

}  // namespace
