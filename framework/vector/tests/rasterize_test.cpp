/*
 * Renders lists of vector items into small RGBA buffers and checks the bytes that come out. The
 * tests push draws and clips into a VectorItems in paint order and pass it with a buffer to
 * render_vector_items, which reports success or an error variant with a message. Where a single
 * rule is of interest, such as stop preparation, blending or clip bounds, its function is also
 * called directly. One test paints the same draw on a fresh thread and on a used one, because
 * storage kept by a thread must not show in the pixels.
 */
#include "framework/vector/rasterize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "framework/vector/path_builder.h"

namespace vesk_vector {
namespace {

using vesk_math::Srgba;

constexpr Srgba kRed{1, 0, 0, 1};
constexpr Srgba kBlue{0, 0, 1, 1};

PathDraw fill(VectorPath path, Srgba colour) {
  return {std::move(path), {PathStyle::Fill{FillRule::NonZero}}, {PathPaint::Solid{colour}}, {}};
}

ClipPath clip(VectorPath path) { return {std::move(path), FillRule::NonZero, {}, std::nullopt}; }

// A transparent 10x10 RGBA target; 400 is 10 * 10 * 4, and px does not follow if w or h is
// changed. Resizing px invalidates a pointer that at has returned.
struct Canvas {
  std::uint32_t w = 10, h = 10;
  std::vector<std::uint8_t> px = std::vector<std::uint8_t>(400, 0);
  const std::uint8_t* at(int x, int y) const { return &px[(static_cast<std::size_t>(y) * w + x) * 4]; }
  int painted() const {
    int n = 0;
    for (std::size_t i = 3; i < px.size(); i += 4) n += px[i] != 0;
    return n;
  }
};

TEST(RenderVectorItems, EdgeCases) {
  const PathDraw whole = fill(rect_path(0, 0, 10, 10), kRed);
  struct Case {
    const char* name;
    VectorItems items;
    std::size_t error;  // variant, or 99 for success
    int painted;        // pixels with alpha after the run
  };
  auto items = [](std::initializer_list<VectorItem> list) { return VectorItems(list); };
  // The first clip keeps columns 0 to 4 and the second rows 0 to 4, so 5 * 5 = 25 of the 100
  // pixels survive.
  VectorItems nested;
  push_clip_item(nested, clip(rect_path(0, 0, 5, 10)));
  push_clip_item(nested, clip(rect_path(0, 0, 10, 5)));
  push_draw_item(nested, whole);
  push_pop_clip_item(nested);
  push_pop_clip_item(nested);
  // The clip lies wholly past the 10x10 target, so the full draw under it vanishes. The 1x1 draw
  // after the pop must still land, which shows that the pop ended the skipping.
  VectorItems outside;
  push_clip_item(outside, clip(rect_path(20, 20, 5, 5)));
  push_draw_item(outside, whole);
  push_pop_clip_item(outside);
  push_draw_item(outside, fill(rect_path(0, 0, 1, 1), kRed));
  VectorItems no_elements;
  push_clip_item(no_elements, clip(empty_path()));
  push_draw_item(no_elements, whole);
  push_pop_clip_item(no_elements);
  VectorItems zero_width;
  push_draw_item(zero_width, {rect_path(1, 1, 5, 5), {PathStyle::Stroke{{0.0f, {}, 4.0f, {}, {}}}}, {PathPaint::Solid{kRed}}, {}});
  VectorItems zero_scale;
  push_draw_item(zero_scale, {rect_path(1, 1, 5, 5), {PathStyle::Fill{}}, {PathPaint::Solid{kRed}}, {{0, 0}, {0, 1}, {0, 0}}});
  VectorItems degenerate_gradients;
  // The linear gradient starts and ends at one point, and the radial one has two identical
  // circles, so neither defines a ramp; both draws must succeed and paint nothing.
  push_draw_item(degenerate_gradients,
                 {rect_path(0, 0, 10, 10), {PathStyle::Fill{}},
                  gradient_paint({{vesk_ui::GradientShape::Linear{{2, 2}, {2, 2}}}, {{0, kRed}, {1, kBlue}}, {}, {}}), {}});
  push_draw_item(degenerate_gradients,
                 {rect_path(0, 0, 10, 10), {PathStyle::Fill{}},
                  gradient_paint({{vesk_ui::GradientShape::Radial{{5, 5}, 3, {5, 5}, 3}}, {{0, kRed}, {1, kBlue}}, {}, {}}), {}});
  // A lone pop fails with variant 4, yet the draw ahead of it keeps its 100 pixels: an error does
  // not roll back what was already painted.
  const std::vector<Case> cases = {
      {"a lone pop", items({{VectorItem::PopClip{}}}), 4, 0},
      {"a draw then a lone pop", [&] { VectorItems v; push_draw_item(v, whole); push_pop_clip_item(v); return v; }(), 4, 100},
      {"a clip outside the target skips its draws", outside, 99, 1},
      {"a clip without elements skips its draws", no_elements, 99, 0},
      {"nested halves leave the top-left quarter", nested, 99, 25},
      {"a stroke of width 0", zero_width, 99, 0},
      {"a transform scaling by 0", zero_scale, 99, 0},
      {"gradients whose geometry is degenerate", degenerate_gradients, 99, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas;
    const auto result = render_vector_items(c.items, canvas.px, canvas.w, canvas.h);
    if (c.error == 99) {
      // The streamed message is evaluated only when the check fails, so error() is not called on a
      // successful result.
      EXPECT_TRUE(result.has_value()) << message(result.error());
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().variant(), c.error);
      EXPECT_EQ(message(result.error()),
                "a clip was popped without a matching push; pair every push_clip with one pop_clip");
    }
    EXPECT_EQ(canvas.painted(), c.painted);
  }
  Canvas canvas;
  // One byte short of 10 * 10 * 4 = 400. The size error has its own variant, 3, apart from the 4
  // of an unmatched pop.
  canvas.px.resize(399);
  const auto wrong = render_vector_items(nested, canvas.px, 10, 10);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().variant(), 3u);
  EXPECT_EQ(message(wrong.error()), "raster target is 10x10 and needs 400 RGBA bytes, got 399");
}

TEST(RenderVectorItems, NestedClipsPaintOnlyTheirIntersection) {
  VectorItems v;
  push_clip_item(v, clip(rect_path(0, 0, 5, 10)));
  push_clip_item(v, clip(rect_path(0, 0, 10, 5)));
  // Both clips stay open at the end of the list; the render must accept that, unlike a pop without
  // a push.
  push_draw_item(v, fill(rect_path(0, 0, 10, 10), kRed));
  Canvas canvas;
  ASSERT_TRUE(render_vector_items(v, canvas.px, 10, 10));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const std::uint8_t expected = x < 5 && y < 5 ? 255 : 0;
      EXPECT_EQ(canvas.at(x, y)[3], expected) << x << "," << y;
      if (expected) {
        EXPECT_EQ(canvas.at(x, y)[0], 255);
      }
    }
  }
}

TEST(Gradients, StopsExtendAndColours) {
  const std::vector<GradientStop> raw = {{1.5f, kRed}, {std::nanf(""), kBlue}};
  // Offset 1.5 is clamped to 1 and the NaN becomes 0, and the stops come back ordered by offset,
  // so blue moves ahead of red.
  const auto stops = prepare_stops(raw);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0].offset, 0.0f);
  EXPECT_EQ(stops[0].color, kBlue);
  EXPECT_EQ(stops[1].offset, 1.0f);
  EXPECT_EQ(stops[1].color, kRed);

  // A horizontal ramp from black at x = 0 to white at x = 4, then extended to x = 10.
  const Srgba black{0, 0, 0, 1}, white{1, 1, 1, 1};
  struct Case {
    vesk_ui::GradientExtend extend;
    int x;            // pixel column; its centre is x + 0.5, so t = (x + 0.5) / 4
    float expected_t;  // the ramp position whose grey the pixel must show
  };
  const Case cases[] = {
      {vesk_ui::GradientExtend::Reflect, 4, 0.875f},  // t 1.125 reflects to 0.875
      {vesk_ui::GradientExtend::Reflect, 8, 0.125f},  // t 2.125 to 0.125
      {vesk_ui::GradientExtend::Repeat, 4, 0.125f},   // t 1.125 repeats at 0.125
      {vesk_ui::GradientExtend::Pad, 9, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Canvas canvas;
    VectorItems v;
    push_draw_item(v, {rect_path(0, 0, 10, 10), {PathStyle::Fill{}},
                       gradient_paint({{vesk_ui::GradientShape::Linear{{0, 0}, {4, 0}}}, {{0, black}, {1, white}}, c.extend, {}}),
                       {}});
    ASSERT_TRUE(render_vector_items(v, canvas.px, 10, 10));
    // The ramp is grey, so red alone tells the position: 0.875 gives round(223.125) = 223. A
    // difference of 1 is allowed for rounding.
    EXPECT_NEAR(canvas.at(c.x, 3)[0], std::round(c.expected_t * 255.0f), 1.0);
    EXPECT_EQ(canvas.at(c.x, 3)[3], 255);
  }
  // The pure colour rule at the stops' own sample points.
  const std::vector<GradientStop> ramp = {{0, black}, {1, white}};
  EXPECT_NEAR(gradient_color(ramp, 0.75f).r, 0.75f, 1e-6);
  EXPECT_EQ(gradient_color(ramp, -1.0f), black);
  EXPECT_EQ(gradient_color(ramp, 1.0f), white);
  EXPECT_EQ(gradient_color({}, 0.5f), Srgba{});
}

TEST(Blending, DestinationOutClearsAlphaAndSourceOverMixes) {
  Canvas canvas;
  for (std::size_t i = 0; i < canvas.px.size(); i += 4) {
    canvas.px[i] = 10;
    canvas.px[i + 1] = 20;
    canvas.px[i + 2] = 30;
    canvas.px[i + 3] = 255;
  }
  VectorItems v;
  // DestinationOut scales the target's alpha by 1 minus the source's, here 255 * (1 - 1) = 0, and
  // leaves the colour bytes alone, so the red of the fill must not appear.
  v.push_back({VectorItem::Draw{fill(rect_path(0, 0, 10, 10), kRed), SceneBlend::DestinationOut}});
  ASSERT_TRUE(render_vector_items(v, canvas.px, 10, 10));
  EXPECT_EQ(canvas.at(4, 4)[0], 10);
  EXPECT_EQ(canvas.at(4, 4)[1], 20);
  EXPECT_EQ(canvas.at(4, 4)[2], 30);
  EXPECT_EQ(canvas.at(4, 4)[3], 0);

  std::uint8_t px[4] = {0, 0, 255, 255};
  // Half red over opaque blue gives 0.5 * 255 = 127.5 in both channels, rounded up to 128, while
  // alpha stays full.
  blend_pixel(px, {1, 0, 0, 0.5f}, 1.0f, SceneBlend::SourceOver);
  EXPECT_EQ(px[0], 128);
  EXPECT_EQ(px[2], 128);
  EXPECT_EQ(px[3], 255);
  std::uint8_t empty[4] = {0, 0, 0, 0};
  // Source alpha times coverage is 0.5 * 0.5 = 0.25, and 0.25 * 255 = 63.75 is stored as 64.
  blend_pixel(empty, {0, 1, 0, 0.5f}, 0.5f, SceneBlend::SourceOver);
  EXPECT_EQ(empty[1], 255);  // straight alpha: the colour is the source's
  EXPECT_EQ(empty[3], 64);
  EXPECT_EQ(multiply_coverage(255, 255), 255);
  EXPECT_EQ(multiply_coverage(128, 255), 128);
  EXPECT_EQ(multiply_coverage(128, 128), 64);
}

// A thread keeps a draw's mask storage from draw to draw: a draw after others (larger, smaller,
// stroked, filled, painting every byte of the storage) paints as it does on a thread of its own.
TEST(RenderVectorItems, ADrawPaintsTheSameAfterOtherDraws) {
  Stroke miter{5, vesk_ui::LineJoin::Miter, 4, vesk_ui::LineCap::Butt, std::nullopt};
  Stroke round{3, vesk_ui::LineJoin::Round, 4, vesk_ui::LineCap::Round, std::nullopt};
  PathBuilder zig;
  zig.move_to(3, 4);
  for (int i = 1; i < 9; ++i) zig.line_to(3.0f + 7.0f * static_cast<float>(i), i % 2 ? 30.0f : 4.0f);
  const VectorPath zigzag = zig.finish();
  const auto stroked = [](VectorPath path, Stroke s, Srgba colour) {
    return PathDraw{std::move(path), {PathStyle::Stroke{s}}, {PathPaint::Solid{colour}}, {}};
  };
  const PathDraw whole = fill(rect_path(0, 0, 64, 40), kRed);
  const PathDraw small = fill(rect_path(10.5f, 12.25f, 9, 5), {0, 0.5f, 1, 0.75f});
  const PathDraw zig_miter = stroked(zigzag, miter, kBlue);
  const PathDraw zig_round = stroked(zigzag, round, {0.2f, 0.9f, 0.1f, 0.6f});
  struct Case {
    const char* name;
    std::vector<PathDraw> before;
    PathDraw draw;
  };
  const std::vector<Case> cases{
      {"stroke after a whole-canvas fill", {whole}, zig_miter},
      {"small fill after a stroke", {zig_round}, small},
      {"stroke after a smaller fill", {small}, zig_round},
      {"stroke after strokes and fills", {whole, zig_round, small}, zig_miter},
  };
  constexpr std::uint32_t w = 64, h = 40;
  const auto paint = [](const std::vector<PathDraw>& draws) {
    // An opaque white start makes a draw's effect show in the colour bytes, which the count
    // further down compares with 255.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 255);
    VectorItems items;
    for (const auto& d : draws) push_draw_item(items, d);
    EXPECT_TRUE(render_vector_items(items, px, w, h));
    return px;
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> alone;
    // A new thread has no mask storage left from earlier draws, so its picture is the reference.
    // The join must come before alone is read, since that thread writes it.
    std::thread([&] { alone = paint({c.draw}); }).join();
    // The returned pixels are dropped; this call matters for the storage it leaves on the test's
    // own thread, which the next paint then uses again.
    paint(c.before);
    EXPECT_EQ(paint({c.draw}), alone) << c.name;
    // Two blank pictures would also compare equal, so the reference must differ from white
    // somewhere.
    std::size_t painted = 0;
    for (std::size_t i = 0; i < alone.size(); i += 4) painted += alone[i] != 255 || alone[i + 1] != 255 || alone[i + 2] != 255;
    EXPECT_GT(painted, 0u) << c.name;
  }
}

TEST(ClipPathMask, BoundsFollowTheCurveNotItsControlPoints) {
  // A cubic bulging to y ≈ 7.5 whose control points reach y = 10.
  PathBuilder b;
  b.move_to(0, 0);
  b.cubic_to(0, 10, 10, 10, 10, 0);
  b.close();
  const auto mask = clip_path_mask(clip(b.finish()), {0, 0, 100, 100});
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->rect.y1, 9);  // ceil(7.5) + 1
  // Pixel (5, 3) is well under the arch. The other two lie outside the mask's rectangle, where
  // coverage must read as 0.
  EXPECT_EQ(mask_coverage(*mask, 5, 3), 255);
  EXPECT_EQ(mask_coverage(*mask, 50, 50), 0);
  EXPECT_EQ(mask_coverage(*mask, -1, 3), 0);
}

}  // namespace
}  // namespace vesk_vector
