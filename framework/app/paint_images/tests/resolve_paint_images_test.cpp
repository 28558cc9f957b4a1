/*
 * Follows appearances over time with no asset server in the state: tests put a texture straight
 * into the canvas to make an image arrive and step a manual clock between frames. The same state
 * has to be used for every frame of a test, because fades and spinners are measured from what
 * earlier frames recorded.
 */
#include "framework/app/paint_images/tests/image_op.h"
#include "framework/app/paint_images/resolve_paint_images.h"

#include <gtest/gtest.h>

#include <chrono>

#include "framework/app/paint_images/image_overrides.h"
#include "framework/paint/software/software_canvas.h"

namespace vesk_app {
namespace {

using namespace std::chrono_literals;
using vesk_ui::PaintOp;

using testing::image_op;

struct Frames {
  PaintImageState state;
  vesk_paint::software::SoftwareCanvas canvas = vesk_paint::software::SoftwareCanvas::make(1, 1);
  vesk::ManualClock clock;

  PaintImageResolution frame(const std::vector<PaintOp>& ops) { return resolve_paint_images(state, ops, canvas, clock); }
  void arrive(const std::string& name) {
    auto texture = vesk_assets::texture::Texture::new_rgba8(1, 1, {1, 2, 3, 4}, false);
    // A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(canvas.insert_image(name, *texture));
  }
  // The fade factor the frame drew the image with: 1 when drawn unchanged.
  static float opacity(const PaintImageResolution& r) {
    // Reads the first op as an image_rect, so it suits lists that start with an image; std::get
    // throws if a spinner line stands there.
    return r.ops ? std::get<PaintOp::ImageRect>(r.ops->front().value).opacity : 1.0f;
  }
};

TEST(ResolvePaintImages, FrameWithoutImagesChangesNothing) {
  Frames f;
  const auto result = f.frame({PaintOp::ClipPop{}});
  EXPECT_FALSE(result.ops);
  EXPECT_EQ(result.revision, 0u);
  EXPECT_TRUE(f.state.appearances.empty());
}

TEST(ResolvePaintImages, ArrivalFadesInAndTheRevisionSettles) {
  Frames f;
  const std::vector<PaintOp> ops{image_op("./assets/fade-in.png")};
  // This frame runs before the image arrives, so the name is first seen as missing.
  f.frame(ops);
  f.clock.advance(100ms);
  f.arrive("./assets/fade-in.png");
  const auto first = f.frame(ops);
  // The fade starts at the frame that first finds the image, not at the first request: 0 now, 0.5
  // after 90ms, and over after 180ms, when the list is no longer rewritten.
  EXPECT_FLOAT_EQ(Frames::opacity(first), 0.0f);
  f.clock.advance(90ms);
  EXPECT_NEAR(Frames::opacity(f.frame(ops)), 0.5f, 1e-4f);
  f.clock.advance(90ms);
  const auto done = f.frame(ops);
  EXPECT_FALSE(done.ops);
  f.clock.advance(16ms);
  EXPECT_EQ(f.frame(ops).revision, f.frame(ops).revision);
  EXPECT_EQ(f.frame(ops).revision, done.revision + 0);
  EXPECT_FALSE(image_work_pending(f.state));
}

TEST(ResolvePaintImages, MissingImageSpinsAfterHalfASecond) {
  Frames f;
  const std::vector<PaintOp> ops{image_op("spinner.png")};
  f.frame(ops);
  // Moves the clock forward for one frame and then back, so each probe is measured from the first
  // frame and not from the previous probe.
  const auto phase_at = [&](std::chrono::milliseconds since_start) -> std::optional<float> {
    f.clock.advance(since_start);
    const auto r = f.frame(ops);
    f.clock.advance(-since_start);
    const auto found = f.state.loading_phases.find("spinner.png");
    if (found == f.state.loading_phases.end()) return std::nullopt;
    EXPECT_EQ(r.ops->size(), 12u);
    return found->second;
  };
  EXPECT_FALSE(phase_at(499ms));
  // The spinner starts at 500ms and turns once a second: 750 - 500 = 250ms is phase 0.25, and 1600
  // - 500 = 1100ms is 1.1 turns, which wraps to 0.1.
  EXPECT_NEAR(*phase_at(750ms), 0.25f, 1e-5f);
  EXPECT_NEAR(*phase_at(1600ms), 0.1f, 1e-5f);
}

TEST(ResolvePaintImages, ReducedMotionShowsAtOnceAndStillsTheSpinner) {
  Frames f;
  f.state.reduced_motion = 1;
  const std::vector<PaintOp> ops{image_op("still-a.png"), image_op("still-b.png")};
  f.frame(ops);
  f.clock.advance(1700ms);
  f.arrive("still-a.png");
  const auto r = f.frame(ops);
  EXPECT_TRUE(f.state.fade_factors.empty());
  // At 1700ms a moving spinner would stand at phase 0.2; with reduced motion it is still shown but
  // held at 0.
  EXPECT_EQ(f.state.loading_phases.at("still-b.png"), 0.0f);
  ASSERT_TRUE(r.ops);
  EXPECT_EQ(r.ops->size(), 13u);  // the arrived image unchanged, then the spinner
}

TEST(ResolvePaintImages, NoAssetServerIsReportedOncePerName) {
  Frames f;
  const std::vector<PaintOp> ops{image_op("./assets/never-there.png"), image_op("scene:layer")};
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) f.frame(ops);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // Three frames print one line, with the name stripped of "./assets/"; "scene:layer" is never
  // reported.
  EXPECT_EQ(printed, "error: vesk: asset never-there.png failed to load: there is no asset server\n");
}

}  // namespace
}  // namespace vesk_app
