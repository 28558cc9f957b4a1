/*
 * Tests the CPU present path from an RGBA frame to the words a surface is given, and the mapping
 * of render errors to scene errors. A fake surface logs its calls as text and keeps the last
 * words, so the tests check both what was put on the window and how much of it. Most present tests
 * start from a fresh rig and compare against a ramp whose pixel values follow from their position.
 */
#include "framework/app/present/cpu_present.h"

#include <gtest/gtest.h>

#include "framework/app/present/scene_error_mapping.h"
#include "framework/app/present/tests/presenter_fakes.h"

namespace vesk_app {
namespace {

using presenter_fakes::ShownFrames;

// A frame whose pixel (x, y) is (x, y, x ^ y, 0x80).
std::vector<std::uint8_t> ramp(std::uint32_t width, std::uint32_t height) {
  // The order is red, green, blue, alpha. The alpha of 0x80 is neither 0 nor 0xFF, so it would
  // show up in a word if it were carried over.
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      rgba.insert(rgba.end(), {std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), 0x80});
    }
  }
  return rgba;
}

// The word expected for a ramp pixel, with a zero alpha byte: (3, 5) gives 0x00030506.
std::uint32_t ramp_word(std::uint32_t x, std::uint32_t y) {
  return (std::uint32_t(std::uint8_t(x)) << 16) | (std::uint32_t(std::uint8_t(y)) << 8) | std::uint8_t(x ^ y);
}

// The slot starts without a size. Call presenter() only after a present has moved the slot to
// CpuPresenterSized; before that std::get throws.
struct CpuRig {
  std::shared_ptr<ShownFrames> shown = std::make_shared<ShownFrames>();
  PresenterSlot slot = CpuPresenterUnsized{presenter_fakes::cpu_presenter(nullptr, shown, {})};
  CpuPresenter& presenter() { return *std::get<CpuPresenterSized>(slot).presenter; }
};

TEST(CpuPresent, ScalesNearestNeighbourAndSizesTheSurfaceOnce) {
  CpuRig rig;
  const auto frame = ramp(200, 100);
  const WindowGeometry geometry{1.0, 60.0, 400, 200, true};
  // The second round has the same geometry, so it must show again without another resize.
  for (int round = 0; round < 2; ++round) {
    auto outcome = present_cpu_frame(rig.slot, geometry, frame, 200, 100, false);
    ASSERT_TRUE(outcome) << to_string(outcome.error());
    EXPECT_EQ(*outcome, PresentOutcome::presented);
  }
  EXPECT_EQ(rig.shown->calls, (std::vector<std::string>{"resize 400x200", "show", "show"}));
  EXPECT_EQ(rig.presenter().presented_frames, 2u);
  ASSERT_EQ(rig.shown->last.size(), 400u * 200u);
  for (std::uint32_t y = 0; y < 200; ++y) {
    for (std::uint32_t x = 0; x < 400; ++x) {
      // The window is exactly twice the frame, so each source pixel fills a 2 x 2 block: window
      // pixels (6, 4) and (7, 5) both take source pixel (3, 2).
      ASSERT_EQ(rig.shown->last[y * 400 + x], ramp_word(x / 2, y / 2)) << x << ", " << y;
    }
  }
}

TEST(CpuPresent, FailuresShowNothing) {
  // The expected value is either an outcome, for a present that ends without an error, or the text
  // of the error.
  struct Case {
    const char* what;
    std::size_t bytes;
    std::uint32_t frame_width, frame_height;
    WindowGeometry geometry;
    bool scene_views;
    std::variant<PresentOutcome, std::string> expected;
  };
  const WindowGeometry sized{1.0, 60.0, 100, 200, true};
  // 100 x 200 x 4 is 80000 bytes, so 79999 is one short. A window of zero size is an outcome and
  // not an error, while a frame of zero size is an error. The scene case has a valid frame, so
  // only the scene flag can fail it.
  const Case cases[] = {
      {"one byte short", 79999, 100, 200, sized, false, std::string("rgba len 79999 != expected 80000")},
      {"zero frame", 0, 0, 200, sized, false, std::string("the Vesk Paint frame has zero size")},
      {"zero window", 80000, 100, 200, {1.0, 60.0, 0, 0, true}, false, PresentOutcome::zero_size},
      {"scene views", 80000, 100, 200, sized, true,
       to_string(PresentError{present_error::Scene{cpu_presenter_scene_error()}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CpuRig rig;
    const std::vector<std::uint8_t> frame(c.bytes, 0xFF);
    const auto outcome = present_cpu_frame(rig.slot, c.geometry, frame, c.frame_width, c.frame_height, c.scene_views);
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(to_string(outcome.error()), *text);
    } else {
      ASSERT_TRUE(outcome);
      EXPECT_EQ(*outcome, std::get<PresentOutcome>(c.expected));
    }
    // Only showing is ruled out here; a resize in the log would not fail the case.
    EXPECT_TRUE(std::ranges::find(rig.shown->calls, "show") == rig.shown->calls.end());
  }
}

TEST(CpuPresent, TheSceneMessageNamesThePresenterAndTheWaysOut) {
  const std::string text = to_string(cpu_presenter_scene_error());
  EXPECT_TRUE(text.starts_with("3D scenes need a GPU presenter: the `cpu` presenter draws on the CPU")) << text;
  EXPECT_NE(text.find("SceneView::image()"), std::string::npos);
}

TEST(CpuPresent, AlphaBitsMakeEveryWordOpaqueOnAnAlphaVisual) {
  // The two source alphas are 0 and 255, yet both words must carry 0xFF. The bytes 10, 20, 30
  // become 0A, 14, 1E.
  const std::vector<std::uint8_t> frame{10, 20, 30, 0, 40, 50, 60, 255};
  std::vector<std::uint32_t> words(2);
  ASSERT_TRUE(scale_frame_into(frame, 2, 1, words, 2, 1, 0xFF000000U));
  EXPECT_EQ(words, (std::vector<std::uint32_t>{0xFF0A141EU, 0xFF28323CU}));
  // A 2 x 2 target needs 4 words and gets 3. The error text counts words here, not bytes.
  std::vector<std::uint32_t> short_buffer(3);
  const auto mismatch = scale_frame_into(frame, 2, 1, short_buffer, 2, 2, 0);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(to_string(mismatch.error()), "rgba len 3 != expected 4");
}

TEST(SceneErrorMapping, CategoriesByRenderErrorKind) {
  using namespace vesk_render;
  struct Case {
    RenderError error;
    SceneError expected;
  };
  // Validation is the one fault with category 5; out of memory, a backend step and a missing
  // surface image share category 4. Unavailable has no category, as it becomes NeedsGpu.
  const Case cases[] = {
      {Unavailable{"no adapter"}, scene_error::NeedsGpu{"render unavailable: no adapter"}},
      {GpuFault{OutOfMemory{}}, scene_error::RenderFailed{4, "scene_error", to_string(RenderError{GpuFault{OutOfMemory{}}})}},
      {GpuFault{Validation{"bad"}}, scene_error::RenderFailed{5, "scene_error", to_string(RenderError{GpuFault{Validation{"bad"}}})}},
      {Backend{"present_with", "x"}, scene_error::RenderFailed{4, "scene_error", "render backend: x"}},
      {SurfaceImage{}, scene_error::RenderFailed{4, "scene_error", to_string(RenderError{SurfaceImage{}})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_string(c.error));
    EXPECT_EQ(scene_error_from_render_error(c.error), c.expected);
  }
}

}  // namespace
}  // namespace vesk_app

namespace vesk_app {
namespace {

// A frame of the surface's size that follows the one shown puts only its damage; anything that
// leaves the window's pixels unknown puts the whole frame.
TEST(CpuPresent, PutsOnlyTheDamageOfTheNextFrame) {
  CpuRig rig;
  const WindowGeometry geometry{1.0, 60.0, 64, 32, true};
  auto frame = ramp(64, 32);
  // Captures the frame by reference, so edits made between calls are presented. A failed assertion
  // leaves only the lambda, not the test.
  const auto present = [&](std::uint64_t sequence, PixelDamage damage) {
    const auto outcome = present_cpu_frame(rig.slot, geometry, frame, 64, 32, false, CpuFrameChange{sequence, damage});
    ASSERT_TRUE(outcome) << to_string(outcome.error());
  };
  // The first present has no earlier frame on the surface, so it is put whole.
  present(1, {0, 0, 64, 32});
  // The next frame changed one pixel at (10, 5) and says so.
  frame[(5 * 64 + 10) * 4] = 0xEE;
  // The high edges are exclusive, so this damage covers one pixel. Its red byte, at index (5 * 64
  // + 10) * 4 = 1320, was changed from 10 to 0xEE.
  present(2, {10, 5, 11, 6});
  EXPECT_EQ(rig.presenter().words[5 * 64 + 10], (0xEEu << 16) | (5u << 8) | (10u ^ 5u)) << "the damage was converted";
  // Puts nothing, yet the frame counts as shown: the next sequence that follows on would be 4,
  // which is why 5 is put whole.
  present(3, {});
  present(5, {1, 1, 2, 2});  // frame 4 never reached the surface
  // Frame 6 does follow 5, so the exposure alone makes it a whole put.
  note_cpu_surface_exposed(rig.slot);
  present(6, {1, 1, 2, 2});
  // The damage is clamped to 64 x 32: -5 becomes 0, 100 becomes 64 and 40 becomes 32.
  present(7, {-5, 30, 100, 40});  // cut to the surface
  EXPECT_EQ(rig.shown->calls, (std::vector<std::string>{"resize 64x32", "show", "show 10,5 to 11,6", "show", "show",
                                                        "show 0,30 to 64,32"}))
      << "an empty damage puts nothing; a skipped frame and an exposure put the whole frame";
  // After the partial puts, the words still hold the complete frame, with the edited pixel as the
  // one difference from the ramp.
  ASSERT_EQ(rig.shown->last.size(), 64u * 32u);
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      const std::uint32_t expected = x == 10 && y == 5 ? (0xEEu << 16) | (5u << 8) | (10u ^ 5u) : ramp_word(x, y);
      ASSERT_EQ(rig.shown->last[y * 64 + x], expected) << x << ", " << y;
    }
  }
}

TEST(CpuPresent, AScaledFrameIsAlwaysPutWhole) {
  CpuRig rig;
  const auto frame = ramp(32, 16);
  for (std::uint64_t sequence = 1; sequence <= 2; ++sequence) {
    // The second frame follows the first and has a damage of one pixel, so only the scaling from
    // 32 x 16 to 64 x 32 can force the whole put.
    const auto outcome = present_cpu_frame(rig.slot, {2.0, 60.0, 64, 32, true}, frame, 32, 16, false,
                                           CpuFrameChange{sequence, PixelDamage{0, 0, 1, 1}});
    ASSERT_TRUE(outcome) << to_string(outcome.error());
  }
  EXPECT_EQ(rig.shown->calls, (std::vector<std::string>{"resize 64x32", "show", "show"}));
}

}  // namespace
}  // namespace vesk_app
