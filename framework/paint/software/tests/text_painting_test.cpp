/*
 * Checks software text from the alpha curve through layout to finished canvas pixels. A run
 * request and a font stack go into draw_text_run, which returns positioned glyph entries;
 * glyph_motion_states turns such entries into a state for each glyph, and the canvas tests draw
 * whole ops, then count or compare pixels. Tests that draw with Noto Sans end early where it is
 * not installed, while those for the alpha curve, the cell font, motion and geometry need no
 * installed face.
 */
#include "framework/paint/software/text_painting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <utility>

#include "framework/paint/software/colour_glyph.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/paint/software/tests/glyph_fixtures.h"
#include "framework/paint/software/text_layout.h"
#include "framework/paint/software/text_motion.h"
#include "framework/testing/real_components.h"

namespace vesk_paint::software {
namespace {

using testing::glyph_of;
using testing::stack_of;

// Black and white text take opposite curves: at half coverage the two expected alphas, 0.2646 and
// 0.7354, add up to 1. Dark text therefore gets less alpha than its coverage and light text more.
TEST(TextAlpha, FollowsTheLumaBlendOfTheTwoCurves) {
  EXPECT_NEAR(text_alpha(0.5f, {0, 0, 0, 1}), 0.2646f, 5e-5f);
  EXPECT_NEAR(text_alpha(0.5f, {1, 1, 1, 1}), 0.7354f, 5e-5f);
  for (const vesk_math::Srgba c : {vesk_math::Srgba{0, 0, 0, 1}, {1, 1, 1, 0.5f}, {0.3f, 0.8f, 0.1f, 0.25f}}) {
    // The ends of the curve hold for every colour: no coverage gives exactly 0, full coverage
    // gives the colour's own alpha, and coverage outside 0 to 1 is clamped to those ends.
    EXPECT_EQ(text_alpha(0.0f, c), 0.0f);
    EXPECT_FLOAT_EQ(text_alpha(1.0f, c), c.a);
    EXPECT_EQ(text_alpha(-1.0f, c), 0.0f);
    EXPECT_FLOAT_EQ(text_alpha(2.0f, c), c.a);
  }
  // The byte table of a blit gives the formula's bytes.
  const vesk_math::Srgba grey{0.5f, 0.5f, 0.5f, 0.8f};
  // Equality is exact for all 256 coverage bytes, so the table must round as the formula does.
  // Byte 255 is full coverage, for example, and gives lround(0.8 × 255) = 204.
  for (int m = 0; m < 256; ++m) {
    EXPECT_EQ(text_alpha_byte(static_cast<std::uint8_t>(m), grey),
              static_cast<std::uint8_t>(std::lround(text_alpha(static_cast<float>(m) / 255.0f, grey) * 255.0f)));
  }
}

// A position is rounded to the nearest quarter pixel and split into a whole pixel and 0 to 3
// quarters. 10.9 rounds to 11.0 and so carries into the next pixel; 10.125 lies halfway and goes
// up to 10.25; -0.3 rounds to -0.25, which is pixel -1 plus three quarters, so the quarter count
// is never negative.
TEST(TextLayout, QuantisedPositions) {
  struct Case {
    float x;
    std::int32_t px;
    std::uint8_t q;
  };
  for (const Case c : {Case{10.4f, 10, 2}, Case{10.9f, 11, 0}, Case{10.0f, 10, 0}, Case{10.125f, 10, 1},
                       Case{-0.3f, -1, 3}}) {
    const QuantisedX q = quantise_x(c.x);
    EXPECT_EQ(q.x, c.px) << c.x;
    EXPECT_EQ(q.subpixel, c.q) << c.x;
  }
}

// Lays text out with Noto Sans as the only face in the stack, so that positions can be checked
// against that face's own metrics.
class NotoLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto noto = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
    // This has to come before the dereference below, as there is no face to read when Noto Sans is
    // not installed.
    VESK_END_TEST_WITHOUT(noto);
    face_ = *noto;
    stack_ = stack_of({face_});
  }
  // The text and size arguments overwrite whatever the request holds; its other fields pass
  // through. The request is taken by value, so a caller can use the same one again.
  std::vector<GlyphEntry> run(std::string_view text, float size, TextRunRequest request = {}) {
    request.text = text;
    request.size = size;
    return draw_text_run(request, stack_);
  }
  // Reads the advance straight from HarfBuzz in font units and scales it by size over units per
  // em. This gives the layout tests an expected pen position that does not come from
  // draw_text_run.
  float advance(char32_t c, float size) const {
    hb_position_t a = hb_font_get_glyph_h_advance(vesk_text::shaping_font(face_)->font.get(), glyph_of(face_, c));
    return static_cast<float>(a) * size / static_cast<float>(face_.units_per_em);
  }
  vesk_text::LoadedFace face_;
  vesk_text::FontStack stack_;
};

TEST_F(NotoLayout, EdgeCases) {
  // Weights 0 and above 1000 read as 400 and 1000.
  TextRunRequest w0;
  w0.weight = 0;
  TextRunRequest w400;
  w400.weight = 400;
  // Whole entry lists are compared, so the two weights must agree in every compared field of each
  // glyph, not just in its position.
  EXPECT_EQ(run("Hamburg", 20, w0), run("Hamburg", 20, w400));
  TextRunRequest w1500;
  w1500.weight = 1500;
  TextRunRequest w1000;
  w1000.weight = 1000;
  EXPECT_EQ(run("Hamburg", 20, w1500), run("Hamburg", 20, w1000));

  // The centred baseline: y 100 at size 20 is 107.
  TextRunRequest centred;
  centred.y = 100;
  centred.centred = 1;
  const auto c = run("H", 20, centred);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].y, 107);

  // Line heights.
  struct Leading {
    std::uint32_t leading;
    std::int32_t apart;
  };
  // Leading is in thousandths of the size: 1500 at size 20 puts the baselines 30 px apart. Zero
  // means the default and gives the same 20 px as 1000.
  for (const Leading l : {Leading{1500, 30}, Leading{0, 20}, Leading{1000, 20}}) {
    TextRunRequest r;
    r.leading = l.leading;
    const auto lines = run("H\nH", 20, r);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].y - lines[0].y, l.apart) << l.leading;
    // Clusters start again at 0 on each line; they are not offsets into the whole text, where the
    // second H would be at 2.
    EXPECT_EQ(lines[1].cluster, 0u);
  }

  // Tracking 100 at size 20 adds 2 px after every glyph; centring shifts by half the width less
  // one tracking step.
  TextRunRequest tracked;
  tracked.tracking = 100;
  const auto plain = run("HH", 20);
  const auto wide = run("HH", 20, tracked);
  ASSERT_EQ(wide.size(), 2u);
  const float pen = advance(U'H', 20);
  // Pixel and quarter are joined back into one position. Rounding to quarters can move it by up to
  // 0.125, hence the tolerance of 0.13.
  EXPECT_NEAR(static_cast<float>(wide[1].x) + wide[1].subpixel * 0.25f, pen + 2.0f, 0.13f);
  EXPECT_NEAR(static_cast<float>(plain[1].x) + plain[1].subpixel * 0.25f, pen, 0.13f);
  TextRunRequest tracked_centred = tracked;
  tracked_centred.centred = 1;
  const auto shifted = run("HH", 20, tracked_centred);
  // With a 2 px step after both glyphs the line is 2 × pen + 4 wide. Leaving out the last step
  // gives 2 × pen + 2, and half of that is the shift.
  EXPECT_EQ(wide[0].x - shifted[0].x, static_cast<std::int32_t>(std::lround((2.0f * pen + 2.0f) * 0.5f)));

  // A pen at 10.4 and 10.9.
  TextRunRequest at;
  at.x = 10.4f;
  EXPECT_EQ(run("H", 20, at)[0].x, 10);
  EXPECT_EQ(run("H", 20, at)[0].subpixel, 2);
  at.x = 10.9f;
  EXPECT_EQ(run("H", 20, at)[0].x, 11);
  EXPECT_EQ(run("H", 20, at)[0].subpixel, 0);

  // Fields from 96 px.
  EXPECT_EQ(run("H", 95.9f)[0].use_field, 0);
  EXPECT_EQ(run("H", 96.0f)[0].use_field, 1);

  // A character the face lacks: glyph 0 has no entry but advances the pen.
  const auto missing = run("H\u4e00H", 20);
  ASSERT_EQ(missing.size(), 2u);
  // The two entries left are the H on either side, so their distance is one H advance plus that of
  // the glyph without an entry. It would be about one pen if the missing character took no room.
  EXPECT_GT(static_cast<float>(missing[1].x - missing[0].x), pen + 1.0f);
  for (const GlyphEntry& e : missing) EXPECT_NE(e.id, 0u);
}

TEST_F(NotoLayout, WideLinesWrapAtOpportunities) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "word ";
  const auto entries = run(text, 20);
  // A change of y between neighbouring entries counts as a new line. At least two lines are
  // required at the end, because text that never reached the limit would pass the check on x
  // without any wrapping.
  std::int32_t lines = 1;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (entries[i].y != entries[i - 1].y) ++lines;
    EXPECT_LE(entries[i].x, 4097);
  }
  EXPECT_GE(lines, 2);
}

TEST(TextLayout, CellFontWithoutFonts) {
  const vesk_text::FontStack stack = vesk_text::FontStack::make_default();
  TextRunRequest request;
  request.text = "AB\nC\u4e00";
  request.size = 16;
  request.x = 3.7f;
  request.y = 40;
  const auto entries = draw_text_run(request, stack);
  // The newline yields no entry, so A, B, C and U+4E00 make four.
  ASSERT_EQ(entries.size(), 4u);
  for (const GlyphEntry& e : entries) {
    EXPECT_EQ(e.kind, 0u);
    EXPECT_EQ(e.size, 2.0f);
  }
  // The pen at 3.7 goes down to 3; rounding to the nearest pixel would give 4.
  EXPECT_EQ(entries[0].x, 3);
  EXPECT_EQ(entries[1].x - entries[0].x, 12);
  EXPECT_EQ(entries[0].y, 28);  // floor(40 - 0.75 × 16)
  EXPECT_EQ(entries[2].y - entries[0].y, 16);
  // The id is the code point itself, even for a character that is recorded as missing.
  EXPECT_EQ(entries[3].id, 0x4e00u);
  EXPECT_TRUE(stack.missing_code_points->contains(0x4e00));
  EXPECT_FALSE(stack.missing_code_points->contains(U'A'));
  // A copy shares the set.
  const vesk_text::FontStack copy = stack;
  EXPECT_TRUE(copy.missing_code_points->contains(0x4e00));
}

// Makes n entries that differ only in their cluster, numbered from 0, which stand for n characters
// of one glyph each.
std::vector<GlyphEntry> clusters(std::size_t n) {
  std::vector<GlyphEntry> entries(n);
  for (std::size_t i = 0; i < n; ++i) entries[i].cluster = static_cast<std::uint32_t>(i);
  return entries;
}

TEST(GlyphMotion, RevealWaveJitterAndPads) {
  vesk_ui::GlyphMotion reveal;
  reveal.variant = 1;
  reveal.stagger = 50;
  reveal.time = 120;
  auto entries = clusters(6);
  entries.insert(entries.begin() + 1, entries[0]);  // two glyphs of the first character
  const auto shown = glyph_motion_states(reveal, entries);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // Character i appears at i × 50, so at time 120 those at 0, 50 and 100 show and the one at 150
    // does not. Visibility goes by cluster, not by index: with the doubled first glyph, index 3 is
    // still cluster 2 and must show.
    EXPECT_EQ(shown[i].visible, entries[i].cluster < 3 ? 1 : 0) << i;
  }

  vesk_ui::GlyphMotion wave;
  wave.variant = 2;
  wave.amplitude = 4;
  wave.period = 3;
  wave.duration = 1000;
  wave.time = 1000;
  // A wave that does not repeat is over once time reaches its duration, and the offset is then
  // exactly 0; at 999 it still moves. With repeat set it goes on past the duration, as at 1250.
  EXPECT_EQ(glyph_motion_states(wave, clusters(3))[1].dy, 0.0f);
  wave.time = 999;
  EXPECT_NE(glyph_motion_states(wave, clusters(3))[1].dy, 0.0f);
  wave.repeat = 1;
  wave.time = 1250;
  EXPECT_NE(glyph_motion_states(wave, clusters(3))[1].dy, 0.0f);

  vesk_ui::GlyphMotion jitter;
  jitter.variant = 3;
  jitter.amplitude = 2;
  jitter.period = 7;
  jitter.duration = 1000;
  // Sets the time on the shared jitter object and returns the states of two characters, so each
  // call differs from the last in time alone.
  const auto at = [&](float t) {
    jitter.time = t;
    return glyph_motion_states(jitter, clusters(2));
  };
  // Jitter holds still within steps of 16: 32 and 47.9 both fall in step 2, and 48 begins step 3.
  // Within one step the two characters still get different offsets.
  EXPECT_EQ(at(32), at(47.9f));
  EXPECT_NE(at(47.9f), at(48));
  EXPECT_NE(at(32)[0], at(32)[1]);
  for (const auto& s : at(100)) {
    EXPECT_LE(std::abs(s.dx), 2.0f);
    EXPECT_LE(std::abs(s.dy), 2.0f);
  }

  vesk_ui::TextMaterial halo;
  halo.halo_kind = 1;
  halo.halo_width = 0.1f;
  EXPECT_EQ(halo_pad(halo), 9);
  halo.halo_width = 0;
  // 6 is the pad without any halo. A zero width, a width out of range and an absent material all
  // come back to it.
  EXPECT_EQ(halo_pad(halo), 6);
  halo.halo_width = 1.5f;  // invalid: no halo
  EXPECT_EQ(halo_pad(halo), 6);
  EXPECT_EQ(halo_pad(std::nullopt), 6);
}

TEST(TextPainting, FieldCoverageAndRectTransform) {
  EXPECT_EQ(text_span({}, 20).top, 0.0f);
  std::vector<GlyphEntry> two(2);
  two[0].y = 50;
  two[1].y = 80;
  // The span runs from the smallest baseline less the size, 50 - 20 = 30, down to the largest
  // baseline, 80. With no entries it starts at 0.
  EXPECT_EQ(text_span(two, 20).top, 30.0f);
  EXPECT_EQ(text_span(two, 20).bottom, 80.0f);

  // The rectangle is scaled about its centre and then moved: 10 to 20 doubled about 15 is 5 to 25,
  // and the offsets 1 and 2 make that 6 to 26 across and 7 to 27 down.
  const IntRect r = transform_rect(10, 10, 10, 10, {1, 2, 2.0f, 1, 1});
  EXPECT_EQ(r.x0, 6);
  EXPECT_EQ(r.y0, 7);
  EXPECT_EQ(r.x1, 26);
  EXPECT_EQ(r.y1, 27);

  vesk_ui::TextMaterial m;
  m.top_color = {1, 0, 0, 1};
  m.bottom_color = {0, 0, 1, 1};
  const vesk_math::Srgba mid = material_color(m, {1, 1, 1, 0.5f}, 0.5f);
  EXPECT_FLOAT_EQ(mid.r, 0.5f);
  EXPECT_FLOAT_EQ(mid.b, 0.5f);
  // The gradient replaces the text's colour but keeps its alpha: both stops are opaque, so the 0.5
  // comes from the text colour. Below, a position of 7 is clamped to the bottom stop.
  EXPECT_FLOAT_EQ(mid.a, 0.5f);
  EXPECT_FLOAT_EQ(material_color(m, {1, 1, 1, 1}, 7.0f).b, 1.0f);
}

TEST(TextPainting, DrawsOpsInsideTheClip) {
  const auto noto = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  SoftwareCanvas canvas = SoftwareCanvas::make(64, 32);
  canvas.set_font_stack(stack_of({*noto}));
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), 255);
  vesk_ui::PaintOp::Text text;
  text.x = 2;
  text.y = 24;
  text.size = 20;
  text.text = "HH";
  text.color = {0, 0, 0, 1};
  std::vector<vesk_ui::PaintOp> ops;
  ops.push_back({vesk_ui::PaintOp::ClipPush{0, 0, 12, 32, 0}});
  ops.push_back({std::move(text)});
  canvas.draw_ops(ops);
  std::size_t dark_inside = 0, dark_outside = 0;
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      // Black text on a white canvas makes the first channel enough to find glyph pixels. The run
      // reaches past column 12, so without the clip some dark pixels would be counted outside.
      if (canvas.pixels[(y * 64 + x) * 4] < 128) ++(x < 12 ? dark_inside : dark_outside);
    }
  }
  EXPECT_GT(dark_inside, 20u);
  EXPECT_EQ(dark_outside, 0u);

  // Positions and sizes that are not numbers draw nothing and break nothing.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 1e30 is a number but, like NaN, has no 32-bit integer pixel position, and converting either
  // unchecked is undefined behaviour in C++.
  for (const auto& [x, size] : {std::pair{nan, 20.0f}, std::pair{2.0f, nan}, std::pair{1e30f, 20.0f}}) {
    vesk_ui::PaintOp::Text odd;
    odd.x = x;
    odd.y = 24;
    odd.size = size;
    odd.text = "HH";
    odd.color = {0, 0, 0, 1};
    std::vector<vesk_ui::PaintOp> list;
    list.push_back({std::move(odd)});
    canvas.draw_ops(list);
  }
  // No font stack is set on this canvas, so the same odd values also go through text drawing
  // without Noto Sans.
  SoftwareCanvas bare = SoftwareCanvas::make(8, 8);
  vesk_ui::PaintOp::Text cells;
  cells.x = nan;
  cells.size = nan;
  cells.text = "A";
  std::vector<vesk_ui::PaintOp> cell_list;
  cell_list.push_back({std::move(cells)});
  bare.draw_ops(cell_list);
}

// Runs laid out in one frame are kept for the next: a repeated frame draws the same pixels, and
// a stack replaced without set_font_stack still lays the text out with the new stack.
TEST(TextPainting, KeptRunsFollowTheFontStack) {
  const auto noto = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  vesk_ui::PaintOp::Text text;
  text.x = 2.3f;
  text.y = 24;
  text.size = 18;
  text.text = "Hello";
  text.color = {0, 0, 0, 1};
  const std::vector<vesk_ui::PaintOp> ops{{text}};
  // Draws the ops on a new canvas, which has no runs kept from an earlier frame, and so gives the
  // reference that the reused canvas must match.
  const auto fresh_frame = [&](const vesk_text::FontStack& stack) {
    SoftwareCanvas fresh = SoftwareCanvas::make(96, 32);
    fresh.set_font_stack(stack);
    fresh.draw_ops(ops);
    return fresh.pixels;
  };
  const vesk_text::FontStack with_noto = stack_of({*noto});
  const vesk_text::FontStack without_faces = vesk_text::FontStack::make_default();
  SoftwareCanvas canvas = SoftwareCanvas::make(96, 32);
  canvas.set_font_stack(with_noto);
  canvas.draw_ops(ops);
  const std::vector<std::uint8_t> first = canvas.pixels;
  ASSERT_EQ(first, fresh_frame(with_noto));
  canvas.pixels = SoftwareCanvas::make(96, 32).pixels;  // draw_ops paints over what is there
  canvas.draw_ops(ops);
  EXPECT_EQ(canvas.pixels, first);
  // The stack changes twice, away from Noto Sans and back, so runs kept under either stack must
  // not be drawn under the other. Assigning font_stack directly goes round set_font_stack, which
  // therefore cannot be the only place where a change is noticed.
  for (const vesk_text::FontStack* stack : {&without_faces, &with_noto}) {
    canvas.font_stack = *stack;
    canvas.pixels = SoftwareCanvas::make(96, 32).pixels;
    canvas.draw_ops(ops);
    EXPECT_EQ(canvas.pixels, fresh_frame(*stack));
  }
  // If both stacks drew the same pixels, the comparisons above would hold even with stale runs.
  EXPECT_NE(fresh_frame(without_faces), first);
}

TEST(TextPainting, MotionMaterialsAndColourGlyphsReachPixels) {
  const auto noto = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
  VESK_END_TEST_WITHOUT(noto);
  const auto colour =
      vesk_text_test::installed_face(std::filesystem::path(VESK_COLOUR_FIXTURES) / "colour_fixture.ttf");
  ASSERT_TRUE(colour);
  vesk_text::FontStack stack = stack_of({*noto});
  // Counts the pixels with any alpha after drawing one op. The canvas is cleared to zero first so
  // that only drawn pixels count. The stack is captured by reference, so assigning it further down
  // changes the font for later calls.
  const auto count_drawn = [&](vesk_ui::PaintOp::Text op) {
    SoftwareCanvas canvas = SoftwareCanvas::make(160, 96);
    canvas.set_font_stack(stack);
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0);
    std::vector<vesk_ui::PaintOp> ops;
    ops.push_back({std::move(op)});
    canvas.draw_ops(ops);
    std::size_t n = 0;
    for (std::size_t i = 3; i < canvas.pixels.size(); i += 4) n += canvas.pixels[i] > 0 ? 1 : 0;
    return n;
  };
  vesk_ui::PaintOp::Text base;
  base.x = 10;
  base.y = 70;
  base.size = 40;
  base.text = "Hi";
  base.color = {1, 1, 1, 1};
  const std::size_t plain = count_drawn(base);
  EXPECT_GT(plain, 100u);

  vesk_ui::PaintOp::Text halo = base;
  vesk_ui::TextMaterial material;
  material.halo_kind = 1;
  material.halo_width = 0.1f;
  material.halo_color = {0, 0, 0, 1};
  material.top_color = {1, 1, 1, 1};
  material.bottom_color = {1, 0, 0, 1};
  halo.text_paint = material;
  EXPECT_GT(count_drawn(halo), plain + 50);

  vesk_ui::PaintOp::Text hidden = base;
  vesk_ui::GlyphMotion reveal;
  reveal.variant = 1;
  reveal.stagger = 100;
  // The second character would appear at 100, so at time 50 only the H is drawn.
  reveal.time = 50;
  hidden.text_motion = reveal;
  const std::size_t first_only = count_drawn(hidden);
  EXPECT_GT(first_only, 20u);
  EXPECT_LT(first_only, plain);

  vesk_ui::PaintOp::Text grown = base;
  vesk_ui::GlyphMotion scale;
  scale.variant = 4;
  scale.amplitude = 2;  // from twice the size down to 1
  scale.duration = 100;
  scale.time = 0;
  grown.text_motion = scale;
  // At time 0 the glyphs have twice their size and so about four times their area; asking for more
  // than double leaves room for overlap and for parts beyond the canvas edge.
  EXPECT_GT(count_drawn(grown), plain * 2);

  // "a" of the colour fixture: the red left square from COLR (12 × 16 px at size 40), the 0xFFFF
  // layer skipped; at half alpha the image is blitted at half alpha.
  stack = stack_of({*colour});
  vesk_ui::PaintOp::Text layered = base;
  layered.text = "a";
  layered.color = {1, 1, 1, 0.5f};
  // Half alpha is still above zero, so each pixel of the square counts and the total is exactly
  // 192.
  EXPECT_EQ(count_drawn(layered), 12u * 16u);

  // "f" is a colour glyph (blue COLR layers) that is too large for an image at 1100 px and has no
  // strike: its plain outline covers the canvas in the text colour instead.
  TextRunRequest f_run;
  f_run.text = "f";
  f_run.size = 1100;
  const auto f_entries = draw_text_run(f_run, stack);
  ASSERT_EQ(f_entries.size(), 1u);
  EXPECT_EQ(f_entries[0].is_color, 1);
  GlyphCaches caches;
  EXPECT_FALSE(draw_color_glyph(caches, glyph_key_of(f_entries[0]), stack));
  f_run.size = 100;
  // The same glyph at size 100 does give an image, which shows that the refusal at 1100 comes from
  // the size and not from a lack of colour layers.
  EXPECT_TRUE(draw_color_glyph(caches, glyph_key_of(draw_text_run(f_run, stack)[0]), stack));
  SoftwareCanvas canvas = SoftwareCanvas::make(32, 32);
  canvas.set_font_stack(stack);
  vesk_ui::PaintOp::Text large = base;
  large.text = "f";
  large.x = -4;
  large.y = 40;
  large.size = 1100;
  large.color = {1, 0, 0, 1};
  std::vector<vesk_ui::PaintOp> ops;
  ops.push_back({std::move(large)});
  canvas.draw_ops(ops);
  // Every pixel must have full red and no blue: the blue layers would fail both checks, and a gap
  // in the outline would leave a pixel without the text colour.
  for (std::size_t i = 0; i < canvas.pixels.size(); i += 4) {
    ASSERT_EQ(canvas.pixels[i], 255) << i / 4;
    ASSERT_EQ(canvas.pixels[i + 2], 0) << i / 4;
  }
}

}  // namespace
}  // namespace vesk_paint::software
