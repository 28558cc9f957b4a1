/*
 * Checks the steps that work on a paint list without any asset server: collecting image names,
 * stripping them to asset paths, and rewriting the list for spinners and fades. The override tests
 * fill loading_phases and fade_factors by hand, the maps that resolution otherwise fills, and then
 * inspect the ops that come back. An empty result from apply_image_overrides means that the list
 * can be drawn as it is, which differs from a present but empty list. The last test covers which
 * states still call for another frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/app/paint_images/tests/image_op.h"
#include "framework/app/paint_images/image_names.h"
#include "framework/app/paint_images/image_overrides.h"

namespace vesk_app {
namespace {

using vesk_ui::PaintOp;

using testing::image_op;

PaintOp tri(std::string src) {
  PaintOp::ImageTri t;
  t.opacity = 1.0f;
  t.src = std::move(src);
  return t;
}

PaintOp transition(std::vector<PaintOp> outgoing, std::vector<PaintOp> incoming, std::string mask = {}) {
  vesk_ui::TransitionOp op;
  // The mode is left at its default unless a mask is named, so only a mask wipe adds an image name
  // of its own.
  if (!mask.empty()) op.mode.value = vesk_ui::TransitionMode::MaskWipe{std::move(mask), 0.0f};
  op.outgoing = std::move(outgoing);
  op.incoming = std::move(incoming);
  return PaintOp::Transition{std::move(op)};
}

TEST(PaintImageNames, CollectWalksTransitionsDepthFirst) {
  EXPECT_TRUE(collect_image_names(std::vector<PaintOp>{PaintOp::ClipPop{}, PaintOp::Line{}}).empty());
  const std::vector<PaintOp> ops{
      image_op("a", 1, 1),
      transition({image_op("b", 1, 1), transition({tri("c")}, {image_op("d", 1, 1)})}, {image_op("scene:e", 1, 1)}, "m"),
      tri("f")};
  // A transition yields its mask first, then its outgoing ops, then its incoming ones. The outer
  // one gives "m", then "b" and the nested "c" and "d", then "scene:e".
  EXPECT_EQ(collect_image_names(ops), (std::vector<std::string_view>{"a", "m", "b", "c", "d", "scene:e", "f"}));
  // The same walk without the "scene:" names, which are not asset images.
  EXPECT_EQ(referenced_image_names(ops), (std::vector<std::string_view>{"a", "m", "b", "c", "d", "f"}));
}

TEST(PaintImageNames, AssetRelativeName) {
  // Leading "./" and "/" go first, however often repeated, and then a single "assets/": the second
  // row keeps its inner "assets/", and a bare "assets" without a slash stays whole.
  for (const auto& [in, out] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"./assets/icons/mic.png", "icons/mic.png"},
           {"assets/assets/a.png", "assets/a.png"},
           {"/a.png", "a.png"},
           {"assets", "assets"},
           {"././/assets/x", "x"},
       }) {
    EXPECT_EQ(asset_relative_name(in), out) << in;
  }
}

TEST(PaintImageOverrides, SpinnerReplacesALoadingImage) {
  PaintImageState state;
  EXPECT_FALSE(apply_image_overrides(state, std::vector<PaintOp>{image_op("a", 10, 40)}));  // nothing to rewrite

  state.loading_phases["a"] = 0.0f;
  const auto spokes = apply_image_overrides(state, std::vector<PaintOp>{image_op("a", 10, 40)});
  ASSERT_TRUE(spokes);
  // Twelve spokes replace the one image, their alpha rising from 1/12 on the first to 12/12 on the
  // last.
  ASSERT_EQ(spokes->size(), 12u);
  const auto& first = std::get<PaintOp::Line>(spokes->front().value);
  const auto& last = std::get<PaintOp::Line>(spokes->back().value);
  // Centre (5, 20), radius 2: phase 0 puts the first spoke along +x.
  EXPECT_FLOAT_EQ(first.x0, 5.0f + 1.3f);
  // The spoke runs from 0.65 of the radius (1.3) out to the full 2, so it ends at 5 + 2 = 7; its
  // width is a fifth of the radius, 0.4.
  EXPECT_FLOAT_EQ(first.x1, 7.0f);
  EXPECT_FLOAT_EQ(first.y1, 20.0f);
  EXPECT_FLOAT_EQ(first.width, 0.4f);
  EXPECT_FLOAT_EQ(first.color.a, 1.0f / 12.0f);
  EXPECT_FLOAT_EQ(last.color.a, 1.0f);
  EXPECT_EQ(last.color.r, 0.5f);
  EXPECT_TRUE(last.dash.empty());

  state.loading_phases["big"] = 0.0f;
  const auto big = apply_image_overrides(state, std::vector<PaintOp>{image_op("big", 100, 100)});
  // A side of 10 gave radius 2, but a side of 100 gives 8 and not 20, so large images do not get a
  // spinner in proportion.
  EXPECT_FLOAT_EQ(std::get<PaintOp::Line>(big->front().value).x1, 50.0f + 8.0f);

  // A NaN height takes the width; an invisible image is dropped outright.
  const auto nan_height = apply_image_overrides(state, std::vector<PaintOp>{image_op("a", 10, NAN)});
  EXPECT_FLOAT_EQ(std::get<PaintOp::Line>(nan_height->front().value).width, 0.4f);
  // The result is present but empty: the loading image is removed and no spokes take its place.
  EXPECT_TRUE(apply_image_overrides(state, std::vector<PaintOp>{image_op("a", 10, 40, 0.0f)})->empty());
  EXPECT_TRUE(apply_image_overrides(state, std::vector<PaintOp>{image_op("a", 0, 40)})->empty());

  // The tint's alpha scales the spokes with the opacity.
  PaintOp tinted = image_op("a", 10, 40, 0.5f);
  std::get<PaintOp::ImageRect>(tinted.value).tint.a = 0.5f;
  const auto faint = apply_image_overrides(state, std::vector<PaintOp>{tinted});
  // The last spoke's full alpha times opacity 0.5 times tint alpha 0.5 gives 0.25.
  EXPECT_FLOAT_EQ(std::get<PaintOp::Line>(faint->back().value).color.a, 0.25f);
}

TEST(PaintImageOverrides, FadeAppliesInsideTransitionsAndYieldsToTheSpinner) {
  PaintImageState state;
  state.fade_factors["f"] = 0.25f;
  state.fade_factors["both"] = 0.25f;
  state.loading_phases["both"] = 0.0f;
  const auto out = apply_image_overrides(
      state, std::vector<PaintOp>{transition({image_op("f", 4, 4, 0.8f)}, {tri("f"), image_op("both", 10, 10)}),
                                  PaintOp::ClipPop{}});
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 2u);
  const auto& nested = *std::get<PaintOp::Transition>(out->front().value).transition;
  // The factor multiplies the op's own opacity: 0.8 x 0.25 = 0.2 here, and 1 x 0.25 for the
  // triangle.
  EXPECT_FLOAT_EQ(std::get<PaintOp::ImageRect>(nested.outgoing.at(0).value).opacity, 0.2f);
  EXPECT_FLOAT_EQ(std::get<PaintOp::ImageTri>(nested.incoming.at(0).value).opacity, 0.25f);
  ASSERT_EQ(nested.incoming.size(), 13u);  // the triangle, then twelve unfaded spokes
  EXPECT_FLOAT_EQ(std::get<PaintOp::Line>(nested.incoming.back().value).color.a, 1.0f);
}

// Each step changes one part of the state, so each answer depends on that part alone. Deliverable
// and texture_failed requests and stage 2 appearances are finished; a requested atlas, a decoded
// request or a stage 1 appearance still needs frames.
TEST(PaintImageOverrides, WorkPending) {
  PaintImageState state;
  EXPECT_FALSE(image_work_pending(state));
  state.atlas = AtlasRequested{};
  EXPECT_TRUE(image_work_pending(state));
  state.atlas = AtlasReady{std::make_shared<vesk_assets::atlas::SpriteTable>()};
  state.requests["a"] = {RequestStage::deliverable, {}, {}};
  state.requests["b"] = {RequestStage::texture_failed, {}, {}};
  state.appearances["a"] = {2, 0};
  EXPECT_FALSE(image_work_pending(state));
  state.requests["c"] = {RequestStage::decoded, {}, {}};
  EXPECT_TRUE(image_work_pending(state));
  state.requests.erase("c");
  state.appearances["a"] = {1, 0};
  EXPECT_TRUE(image_work_pending(state));
}

}  // namespace
}  // namespace vesk_app
