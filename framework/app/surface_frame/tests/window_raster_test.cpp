// The retained raster redraws only what changed when it can; whatever it does, the pixels and the
// damage must be those of drawing the whole list afresh.
#include "framework/app/surface_frame/window_raster.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "framework/ui/measure/tests/real_fonts.h"

namespace vesk_app {
namespace {

using vesk_ui::PaintOp;
using Ops = std::vector<PaintOp>;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 200;
constexpr std::array<float, 4> kBackground{0.96F, 0.96F, 0.97F, 1.0F};

vesk_math::Srgba rgba(float r, float g, float b, float a = 1.0F) { return {r, g, b, a}; }

PaintOp text(float x, float y, std::string words, float size = 13.0F) {
  PaintOp::Text t;
  t.x = x;
  t.y = y;
  t.size = size;
  t.text = std::move(words);
  t.color = rgba(0.1F, 0.1F, 0.12F);
  return t;
}

// A settings card of the kinds a page draws: a shadowed card, a clipped list with rounded rows,
// a dashed rule, a blended badge and a text field with its caret.
Ops page() {
  Ops ops;
  ops.push_back(PaintOp::FillRect{0, 0, 320, 40, 0, rgba(0.9F, 0.9F, 0.92F)});
  ops.push_back(text(12, 25, "General"));
  ops.push_back(PaintOp::Elevation{16, 52, 288, 120, 10, 3, 8, 0, rgba(0, 0, 0, 0.25F)});
  ops.push_back(PaintOp::FillRect{16, 52, 288, 120, 10, rgba(1, 1, 1)});
  ops.push_back(PaintOp::ClipPush{16, 52, 288, 120, 10});
  ops.push_back(PaintOp::FillRect{16, 52, 288, 30, 0, rgba(0.95F, 0.95F, 1)});
  ops.push_back(text(28, 72, "Shortcut  Right Option"));
  ops.push_back(PaintOp::StrokeRect{200, 58, 90, 20, 6, 1, rgba(0.6F, 0.6F, 0.65F)});
  ops.push_back(text(210, 72, "Change"));
  ops.push_back(PaintOp::Line{28, 90, 290, 90, 1, rgba(0.8F, 0.8F, 0.82F), {4, 3}});
  ops.push_back(text(28, 110, "Language: Deutsch, English (UK)"));
  ops.push_back(PaintOp::FillRect{26, 122, 200, 24, 4, rgba(1, 1, 1)});
  ops.push_back(PaintOp::StrokeRect{26, 122, 200, 24, 4, 1, rgba(0.5F, 0.55F, 0.9F)});
  ops.push_back(text(32, 139, "Hello wor"));
  ops.push_back(PaintOp::ClipPop{});
  ops.push_back(PaintOp::BlendPush{vesk_ui::BlendMode::Multiply});
  ops.push_back(PaintOp::FillRect{250, 150, 40, 16, 8, rgba(0.9F, 0.5F, 0.3F)});
  ops.push_back(PaintOp::BlendPop{});
  ops.push_back(text(24, 190, "Version 1.4"));
  ops.push_back(PaintOp::FillRect{90, 125, 2, 18, 1, rgba(0.2F, 0.4F, 1)});  // the caret
  return ops;
}

RasterKey key_of(float scale = 1.0F, std::array<float, 4> background = kBackground) {
  return RasterKey{background, 1, 0, static_cast<std::uint32_t>(kWidth * scale),
                   static_cast<std::uint32_t>(kHeight * scale), scale};
}

class WindowRaster : public vesk_ui::testing::WithRealFonts {
 protected:
  // The list drawn whole on a state of its own.
  std::unique_ptr<SurfaceFrameState> fresh(const Ops& ops, const RasterKey& key) {
    auto state = std::make_unique<SurfaceFrameState>();
    raster_window_ops(*state, ops, key, fonts());
    return state;
  }

  // One frame on the retained state, checked against the whole list drawn afresh.
  void expect_as_fresh(SurfaceFrameState& state, const Ops& ops, const RasterKey& key, const std::string& what) {
    const std::vector<std::uint8_t> before = state.canvas.pixels;
    const PixelDamage damage = raster_window_ops(state, ops, key, fonts());
    const std::unique_ptr<SurfaceFrameState> drawn_afresh = fresh(ops, key);
    const std::vector<std::uint8_t>& expected = drawn_afresh->canvas.pixels;
    ASSERT_EQ(state.canvas.pixels.size(), expected.size()) << what;
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (state.canvas.pixels[i] != expected[i] && differing++ == 0) first = i / 4;
    }
    EXPECT_EQ(differing, 0u) << what << ": first differing pixel (" << first % key.pixel_width << ", "
                             << first / key.pixel_width << ")";
    EXPECT_EQ(state.nonzero_pixels, drawn_afresh->nonzero_pixels) << what;
    EXPECT_EQ(state.pixel_digest, drawn_afresh->pixel_digest) << what;
    if (before.size() == expected.size()) {
      EXPECT_EQ(damage, damage_between(before, expected, key.pixel_width, key.pixel_height)) << what;
    }
  }
};

TEST_F(WindowRaster, AChangedListDrawsAsTheWholeListDrawnAfresh) {
  struct Case {
    const char* what;
    std::function<void(Ops&)> change;
    bool partial;  // whether the change can be redrawn in place
  };
  const auto colour_of = [](Ops& ops, std::size_t i, vesk_math::Srgba c) { std::get<PaintOp::FillRect>(ops[i].value).color = c; };
  const Case cases[] = {
      {"the caret blinks off", [](Ops& ops) { ops.pop_back(); }, true},
      {"a row is hovered", [&](Ops& ops) { colour_of(ops, 5, rgba(0.85F, 0.88F, 1)); }, true},
      {"a typed letter", [](Ops& ops) {
         std::get<PaintOp::Text>(ops[13].value).text = "Hello world";
         std::get<PaintOp::FillRect>(ops.back().value).x = 104;
       }, true},
      {"the card's shadow grows", [](Ops& ops) { std::get<PaintOp::Elevation>(ops[2].value).blur = 14; }, true},
      {"a rule's dashes move", [](Ops& ops) { std::get<PaintOp::Line>(ops[9].value).dash = {2, 5}; }, true},
      {"the blended badge changes", [&](Ops& ops) { colour_of(ops, 16, rgba(0.3F, 0.5F, 0.9F)); }, true},
      {"a footnote", [](Ops& ops) { std::get<PaintOp::Text>(ops[18].value).text = "Version 1.5"; }, true},
      // A blur reads pixels beyond the canvas's edge, which only a whole redraw provides.
      {"a blurred group appears", [](Ops& ops) {
         ops.insert(ops.begin() + 18, PaintOp::effect_push(vesk_ui::EffectGroup::blur(20, 178, 120, 16, 2)));
         ops.insert(ops.begin() + 20, PaintOp::EffectPop{});
       }, false},
      {"a row inserted under the clip",
       [](Ops& ops) { ops.insert(ops.begin() + 10, PaintOp::FillRect{16, 95, 288, 4, 0, vesk_math::Srgba{1, 0, 0, 1}}); },
       true},
      {"the card's clip moves", [](Ops& ops) { std::get<PaintOp::ClipPush>(ops[4].value).h = 80; }, true},
      {"the blend scope goes", [](Ops& ops) { ops.erase(ops.begin() + 15); ops.erase(ops.begin() + 16); }, false},
      {"the heading's text changes size", [](Ops& ops) { std::get<PaintOp::Text>(ops[1].value).size = 22; }, true},
  };
  for (const float scale : {1.0F, 1.5F}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + " at scale " + std::to_string(scale);
      SurfaceFrameState state;
      const RasterKey key = key_of(scale);
      Ops ops = page();
      raster_window_ops(state, ops, key, fonts());
      // A frame that changed nothing is reused, so the first change meets a retained record.
      EXPECT_EQ(raster_window_ops(state, ops, key, fonts()), PixelDamage{}) << what;
      c.change(ops);
      const std::uint64_t partial_before = state.partial_rasters;
      expect_as_fresh(state, ops, key, what);
      EXPECT_EQ(state.partial_rasters - partial_before, c.partial ? 1u : 0u) << what;
      // Undone again, the next frame is back to the page.
      Ops again = page();
      expect_as_fresh(state, again, key, what + ", undone");
    }
  }
}

// Frames of random small changes over one retained state, as a page under a pointer and a
// keyboard produces them, each checked against the list drawn afresh.
TEST_F(WindowRaster, RandomChangesStayEqualToFreshFrames) {
  std::mt19937 random(20261229);
  SurfaceFrameState state;
  // Cleared to transparent, so that the count of drawn pixels changes with the frames too.
  const RasterKey key = key_of(1.0F, {0.0F, 0.0F, 0.0F, 0.0F});
  Ops ops = page();
  raster_window_ops(state, ops, key, fonts());
  const std::size_t caret = ops.size() - 1;
  for (int step = 0; step < 120; ++step) {
    const std::size_t i = random() % ops.size();
    switch (random() % 4) {
      case 0:
        if (auto* fill = std::get_if<PaintOp::FillRect>(&ops[i].value)) fill->color.g = float(random() % 256) / 255.0F;
        break;
      case 1:
        if (auto* fill = std::get_if<PaintOp::FillRect>(&ops[i].value)) fill->x += float(int(random() % 21) - 10) * 0.75F;
        break;
      case 2:
        if (auto* t = std::get_if<PaintOp::Text>(&ops[i].value)) t->text += char('a' + random() % 26);
        break;
      default: {
        auto& fill = std::get<PaintOp::FillRect>(ops[caret].value);
        fill.color.a = fill.color.a > 0.5F ? 0.0F : 1.0F;
      }
    }
    expect_as_fresh(state, ops, key, "step " + std::to_string(step));
    if (HasFailure()) return;
  }
  // About half the steps change nothing that is drawn (a colour asked of a text op); nearly every
  // other one redraws in place.
  EXPECT_GT(state.partial_rasters, 40u);
}

}  // namespace
}  // namespace vesk_app
