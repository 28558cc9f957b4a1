#include "framework/gpu_render/clip_extent_stack.h"

#include <gtest/gtest.h>

#include <limits>

#include "framework/vector/path_builder.h"

namespace {

using namespace vesk_render;
using vesk_ui::PaintOp;

ClipExtentStack surface_stack(std::uint32_t w, std::uint32_t h) { return {{}, w, h}; }

TEST(ClipExtentStack, RadiusAboveHalfAPixelClipsToTheRoundedPath) {
  // The plain rectangle snaps to (10, 10, 31, 31); the path extent reaches one pixel further.
  ClipExtentStack stack = surface_stack(100, 100);
  apply_clip_extent(stack, PaintOp::ClipPush{10.5f, 10.5f, 20, 20, 0.5f});
  EXPECT_EQ(stack.in_force(), (PixelRect{10, 10, 31, 31}));
  apply_clip_extent(stack, PaintOp::ClipPop{});
  apply_clip_extent(stack, PaintOp::ClipPush{10.5f, 10.5f, 20, 20, 0.51f});
  EXPECT_EQ(stack.in_force(), (PixelRect{10, 10, 32, 32}));
  // The radius is held to half the smaller side, so a thin clip with a big radius is still a path.
  apply_clip_extent(stack, PaintOp::ClipPop{});
  apply_clip_extent(stack, PaintOp::ClipPush{10, 10, 0.8f, 20, 40});
  EXPECT_EQ(stack.in_force(), (PixelRect{10, 10, 11, 30}));
}

TEST(ClipExtentStack, PushesIntersectAndPopsRemove) {
  ClipExtentStack stack = surface_stack(100, 80);
  EXPECT_EQ(stack.in_force(), (PixelRect{0, 0, 100, 80}));
  {
    SCOPED_TRACE("a pop on an empty stack changes nothing");
    apply_clip_extent(stack, PaintOp::ClipPop{});
    apply_clip_extent(stack, PaintOp::SoftClipPop{});
    EXPECT_TRUE(stack.entries.empty());
  }
  {
    SCOPED_TRACE("nested rectangles intersect; one outside the extent pushes the zero rectangle");
    apply_clip_extent(stack, PaintOp::ClipPush{-5, 10, 50, 200, 0});
    EXPECT_EQ(stack.in_force(), (PixelRect{0, 10, 45, 80}));
    apply_clip_extent(stack, PaintOp::SoftClipPush{40.5f, 0, 20, 20, 0, 4});
    EXPECT_EQ(stack.in_force(), (PixelRect{40, 10, 45, 20}));
    apply_clip_extent(stack, PaintOp::ClipPush{200, 200, 10, 10, 0});
    EXPECT_EQ(stack.in_force(), (PixelRect{}));
    apply_clip_extent(stack, PaintOp::ClipPop{});
    EXPECT_EQ(stack.in_force(), (PixelRect{40, 10, 45, 20}));
    apply_clip_extent(stack, PaintOp::SoftClipPop{});
    EXPECT_EQ(stack.entries.size(), 1u);
  }
  {
    SCOPED_TRACE("drawing ops leave the stack alone");
    apply_clip_extent(stack, PaintOp::FillRect{0, 0, 1000, 1000, 0, {}});
    EXPECT_EQ(stack.entries.size(), 1u);
  }
}

TEST(ClipExtentStack, ClipPathExtents) {
  const PixelRect all{0, 0, 100, 100};
  vesk_ui::ClipPath clip;
  clip.path = vesk_vector::rect_path(10.5f, 20, 30, 10);
  EXPECT_EQ(clip_path_extent(clip, all), (PixelRect{10, 20, 42, 31}));
  EXPECT_EQ(clip_path_extent(clip, PixelRect{0, 0, 30, 100}), (PixelRect{10, 20, 30, 31}));
  EXPECT_EQ(clip_path_extent(clip, PixelRect{50, 50, 60, 60}), (PixelRect{}));
  clip.transform.translation = {5, 5};
  EXPECT_EQ(clip_path_extent(clip, all), (PixelRect{15, 25, 47, 36}));
  clip.path = vesk_vector::rect_path(std::numeric_limits<float>::quiet_NaN(), 0, 10, 10);
  EXPECT_EQ(clip_path_extent(clip, all), (PixelRect{}));
  clip.path = vesk_vector::empty_path();
  EXPECT_EQ(clip_path_extent(clip, all), (PixelRect{}));
  // A clip_path op without its record clips everything away.
  ClipExtentStack stack = surface_stack(100, 100);
  apply_clip_extent(stack, PaintOp::ClipPath{});
  EXPECT_EQ(stack.in_force(), (PixelRect{}));
}

TEST(ImageOpBounds, TurnedOrStretchedImagesStayWithinTheirBounds) {
  // A quarter turn of 20 x 10 about (10, 5) covers (5, -5, 15, 15), united with the unturned box.
  EXPECT_EQ(image_op_bounds(0, 0, 20, 10, 90, 1), (PixelRect{-1, -6, 21, 16}));
  // A mirror (s = -1) and a vanishing s (counts as 1) change nothing at angle 0.
  EXPECT_EQ(image_op_bounds(0, 0, 20, 10, 0, -1), (PixelRect{-1, -1, 21, 11}));
  EXPECT_EQ(image_op_bounds(0, 0, 20, 10, 0, 1e-9f), (PixelRect{-1, -1, 21, 11}));
  // Doubling the width about the centre reaches 10 further on each side.
  EXPECT_EQ(image_op_bounds(0, 0, 20, 10, 0, 2), (PixelRect{-11, -1, 31, 11}));
}

}  // namespace
