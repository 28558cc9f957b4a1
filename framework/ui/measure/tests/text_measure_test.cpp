/*
 * Checks text measuring on its two paths: the font-less estimate while the thread's slot is empty,
 * and the font stack while one is installed. The digits fixture has known advances, so widths
 * through the stack can be worked out by hand. The death tests run a forbidden borrow or a late
 * measurement in a child process and match its message. The remaining tests cover tracking,
 * password masks and the style's default font size, which need no slot. Tests that expect the
 * estimate rely on earlier ones leaving the slot empty.
 */
#include "framework/ui/measure/text_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include "framework/testing/source_dir.h"
#include "framework/text/fonts/face_metrics.h"
#include "framework/text/fonts/font_file_cache.h"
#include "framework/text/fonts/text_width.h"
#include "framework/ui/measure/measure_slot.h"
#include "framework/ui/measure/secure_text.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {
namespace {

// The committed fixture of the fonts component: digits "1" 300 and "8" 600 units wide, 1000 per em.
const std::filesystem::path kDigitsFixture = std::filesystem::path(vesk_testing::source_dir()) / "framework/text/fonts/tests/data/digits.ttf";

// A missing fixture marks the test as failed but does not leave this function, so the caller still
// gets a stack to run with.
vesk_text::FontStack digits_stack() {
  const auto faces = vesk_text::font_file_faces(kDigitsFixture);
  if (!faces || faces->faces->empty()) ADD_FAILURE() << "no digits fixture";
  return vesk_text::FontStack::make(faces ? std::optional(*faces->faces) : std::nullopt);
}

TEST(MeasureTextLayout, EstimatesWithoutAFontStack) {
  // With a stack left in the slot, the numbers below would come from its faces instead of the
  // estimate, so the test stops here.
  ASSERT_FALSE(*MeasureSlot::read());
  struct Case {
    const char* what;
    std::string text;
    float size;
    float min_width;
    float min_height;
  };
  const Case cases[] = {
      {"any text at 10 is at least 1.35 x 10 high", "hello", 10, 1, 13.5f},
      {"size 4 is measured as 8", "x", 4, 1, 10.8f},
      {"an empty text is 1 wide", "", 10, 1, 13.5f},
  };
  for (const Case& c : cases) {
    const TextExtent extent = measure_text_layout(c.text, c.size);
    EXPECT_GE(extent.width, c.min_width) << c.what;
    EXPECT_GE(extent.height, c.min_height) << c.what;
  }
  EXPECT_EQ(measure_text_layout("", 10).width, 1.0f);
  // Size 4 is raised to 8, and 8 x 1.35 is 10.8.
  EXPECT_EQ(measure_text_layout("x", 4).height, 10.8f);
  // Two narrow clusters: 0.7 em from size 12, 0.8 em below; the kerned pair AV pulls in.
  EXPECT_FLOAT_EQ(shaped_estimate_width("ab", 12), 2 * 0.7f * 12);
  EXPECT_FLOAT_EQ(shaped_estimate_width("ab", 11.9f), 2 * 0.8f * 11.9f);
  EXPECT_FLOAT_EQ(measure_text_layout("ab", 11.9f).width, 2 * 0.8f * 11.9f);
  // Two clusters of 0.8 em make 1.6 em and the pair's kerning takes off 0.12 em, which leaves 14.8
  // at size 10.
  EXPECT_FLOAT_EQ(shaped_estimate_width("AV", 10), (1.6f - 0.12f) * 10);
  // Above ASCII 1 em, wide 1.4 em, marks nothing; the widest line counts.
  EXPECT_FLOAT_EQ(shaped_estimate_width("\u00E9\u4E00e\u0301", 20), (1.0f + 1.4f + 0.7f) * 20);
  EXPECT_FLOAT_EQ(shaped_estimate_width("a\nabc", 10), 3 * 0.8f * 10);

  vesk_text::FontRequest run;
  run.size = 10;
  const TextExtent ab = measure_text_run("AB", run);
  // Two clusters of 0.8 em at size 10 make 16. The cell font's width may be larger and would then
  // win, hence a lower bound.
  EXPECT_GE(ab.width, 16.0f);
  EXPECT_GE(ab.height, 13.5f);
}

TEST(MeasureWithFontStack, LinesAndTheLineGap) {
  const vesk_text::FontStack stack = digits_stack();
  const auto face = stack.primary_faces->front();
  const auto metrics = vesk_text::face_vertical_metrics(face);
  ASSERT_TRUE(metrics);
  // The expected gap is derived from the face's own metrics with the same cap of 0.5, so the
  // heights below hold whatever descender the fixture has.
  const float gap = std::min(std::abs(static_cast<float>(metrics->descender)) / metrics->units_per_em, 0.5f);
  const float size = 20;
  const MeasureRequest request{0, 400, 0, size};

  const MeasureResult two = measure_with_font_stack(stack, "18\n1", request);
  EXPECT_EQ(two.found, 1);
  EXPECT_FLOAT_EQ(two.width, 18.0f);  // (300 + 600) x 20 / 1000
  EXPECT_FLOAT_EQ(two.height, size * (1 + gap) * 2);
  // The trailing line feed opens a third, empty line, which adds height but no width.
  EXPECT_FLOAT_EQ(measure_with_font_stack(stack, "18\n1\n", request).height, size * (1 + gap) * 3);
  EXPECT_EQ(measure_with_font_stack(stack, "", request).width, 1.0f);
  // A size below 1 is measured as 1.
  EXPECT_FLOAT_EQ(measure_with_font_stack(stack, "1", MeasureRequest{0, 400, 0, 0}).height, 1 + gap);
  // A result with found at 0 is what sends the slot's readers to the estimate.
  EXPECT_EQ(measure_with_font_stack(vesk_text::FontStack::make_default(), "18", request).found, 0);
}

TEST(MeasureSlot, AStackServesTheFrameItIsInstalledFor) {
  // Taken with the slot empty, so this is the estimate; the last line compares against it once the
  // frame's stack is gone.
  const TextExtent before = measure_text_layout("18", 20);
  {
    const ScopedMeasureFontStack frame(digits_stack());
    EXPECT_FLOAT_EQ(measure_text_layout("18", 20).width, 18.0f);
    vesk_text::FontRequest run;
    run.size = 10;
    // (300 + 600) x 10 / 1000.
    EXPECT_FLOAT_EQ(measure_text_run("18", run).width, 9.0f);
  }
  EXPECT_FALSE(*MeasureSlot::read());
  EXPECT_EQ(measure_text_layout("18", 20), before);
}

TEST(MeasureSlotDeathTest, MeasuringWhileTheSlotIsSwappedStops) {
  // The threadsafe style runs the child from a fresh start of the test binary instead of carrying
  // on from a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        const auto swapping = MeasureSlot::cell().borrow_mut();
        measure_text_layout("a", 12);
      },
      "was read while it was borrowed for writing");
  // The opposite order: a shared borrow is still held when the swap asks for the exclusive one.
  EXPECT_DEATH(
      {
        const auto measuring = MeasureSlot::read();
        MeasureSlot::swap(std::nullopt);
      },
      "was borrowed for writing while another borrow of it was active");
}

// Built before the slot on its thread, so torn down after it: its measuring comes too late.
struct MeasuresAtThreadExit {
  ~MeasuresAtThreadExit() { measure_text_layout("late", 12); }
};

TEST(MeasureSlotDeathTest, MeasuringAfterTheSlotsTeardownStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::thread([] {
          thread_local MeasuresAtThreadExit late;
          (void)&late;
          // This first measurement builds the slot after `late`. Thread locals are destroyed in
          // reverse order, so the slot is already gone when the destructor of `late` measures.
          measure_text_layout("now", 12);
        }).join();
      },
      "cannot access a Thread Local Storage value during or after destruction");
}

TEST(TrackingExtent, BetweenCharactersOnly) {
  // Five characters have four gaps: 4 x 16 x 50 / 1000 is 3.2.
  EXPECT_FLOAT_EQ(tracking_extent("abcde", 50, 16), 3.2f);
  EXPECT_EQ(tracking_extent("a", 50, 16), 0.0f);
  EXPECT_EQ(tracking_extent("", 50, 16), 0.0f);
  EXPECT_EQ(tracking_extent("abcde", 0, 16), 0.0f);
  // Characters count, not bytes: three characters have two gaps, and negative tracking gives a
  // negative extent.
  EXPECT_FLOAT_EQ(tracking_extent("\u00E9t\u00E9", -100, 10), -2.0f);
}

TEST(SecureTextMask, OneBulletPerGrapheme) {
  const std::string five = "\u2022\u2022\u2022\u2022\u2022";
  EXPECT_EQ(secure_text_mask("caf\u00E9s").view(), five);
  // Here the accent is a separate combining mark, yet it shares the bullet of its letter.
  EXPECT_EQ(secure_text_mask("cafe\u0301s").view(), five);
  EXPECT_EQ(secure_text_mask("cafe\u0301s", 3).view(), "\u2022\u2022\u2022");
  EXPECT_EQ(secure_text_mask("ab", 0).view(), "");
  const std::string empty;
  const MaskedText same = secure_text_mask(empty);
  EXPECT_TRUE(same.borrowed());
  // Equal pointers show that the view still refers to the caller's string and not to a copy.
  EXPECT_EQ(same.view().data(), empty.data());
  EXPECT_FALSE(secure_text_mask("a").borrowed());
}

TEST(StyleFontSize, DefaultsWhenNotPositive) {
  Style style;
  EXPECT_EQ(style.font_size_or_default(16), 16.0f);
  // NaN is listed because it compares false with everything, so a plain test for values of zero or
  // less would let it through.
  for (const float unset : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    style.font_size_mut() = unset;
    EXPECT_EQ(style.font_size_or_default(16), 16.0f) << unset;
  }
  style.set_font_size(13);
  EXPECT_EQ(style.font_size_or_default(16), 13.0f);
}

}  // namespace
}  // namespace vesk_ui
