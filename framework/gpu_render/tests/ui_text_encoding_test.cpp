/*
 * Checks how text paint ops become glyph instances, mostly by drawing them into a recording
 * emission and reading back the instances and their atlas keys. The fixture holds the font stacks,
 * the run cache and the glyph caches that a text context points to, and repeated draws within a
 * test share them. Further tests compare the measured bounds with the quads drawn, follow the
 * ageing of cached runs, and draw huge sizes in a child process with limits. No GPU device is
 * created; a 64 x 64 target is reported to the encoder.
 */
#include "framework/gpu_render/ui_text_encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "framework/gpu_render/ui_text_bounds.h"

#include "framework/gpu_render/tests/ui_program_harness.h"
#include "framework/paint/software/tests/glyph_fixtures.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/testing/bounded_child.h"
#include "framework/testing/real_components.h"
#include "framework/text/fonts/tests/font_fixtures.h"

namespace {

using namespace vesk_render;
using vesk_ui::PaintOp;

// Records what the encoder emits instead of batching it. Keys are stored by emit_instance alone,
// so keys[i] belongs to instances[i] as long as nothing was emitted through emit_in_regions.
struct KeyedEmission final : UiEmission {
  std::vector<UiInstance> instances;
  std::vector<std::optional<GlyphKey>> keys;
  void emit_instance(const UiInstance& instance, bool, std::uint32_t, std::optional<GlyphKey> key) override {
    instances.push_back(instance);
    keys.push_back(key);
  }
  void emit_in_regions(const UiInstance& instance, PixelRect, UiBatchKind) override { instances.push_back(instance); }
  void queue_vector_item(vesk_vector::VectorItem) override {}
  void flush_vector_batch() override {}
  std::uint32_t target_width() const override { return 64; }
  std::uint32_t target_height() const override { return 64; }
};

// Takes the values by position, with the period before the stagger and the duration before the
// time, so the calls below read best against this signature.
vesk_ui::GlyphMotion motion(std::uint32_t variant, float amplitude, float period, float stagger, float duration,
                            float time, std::uint8_t repeat) {
  vesk_ui::GlyphMotion m;
  m.variant = variant;
  m.amplitude = amplitude;
  m.period = period;
  m.stagger = stagger;
  m.duration = duration;
  m.time = time;
  m.repeat = repeat;
  return m;
}

PaintOp::Text text_op(std::string text, float size) {
  PaintOp::Text op;
  op.x = 4;
  op.y = 40;
  op.size = size;
  op.text = std::move(text);
  op.color = {0, 0, 0, 1};
  return op;
}

// Both stacks are filled after both faces were found. A test that sees `stack` set can therefore
// use emoji_stack as well.
struct UiTextEncoding : ::testing::Test {
  void SetUp() override {
    auto sans = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
    VESK_END_TEST_WITHOUT(sans);
    auto emoji = vesk_text_test::installed_face(vesk_text_test::kNotoColorEmoji);
    VESK_END_TEST_WITHOUT(emoji);
    stack.emplace(vesk_paint::software::testing::stack_of({*sans}));
    emoji_stack.emplace(vesk_paint::software::testing::stack_of({*emoji}));
  }
  // Draws the op into a new emission and returns the kind of each instance. The run and glyph
  // caches belong to the fixture, so a later call in the same test may hit what an earlier one
  // stored.
  std::vector<std::uint32_t> kinds_of(const PaintOp::Text& op, bool emoji = false) {
    KeyedEmission out;
    UiTextContext context{runs, caches, emoji ? *emoji_stack : *stack};
    draw_text(out, context, op);
    std::vector<std::uint32_t> kinds;
    for (std::size_t i = 0; i < out.instances.size(); ++i) {
      kinds.push_back(out.instances[i].kind[0]);
      EXPECT_TRUE(out.keys[i].has_value()) << "every glyph instance carries its key";
    }
    return kinds;
  }
  std::optional<vesk_text::FontStack> stack, emoji_stack;
  TextRunCache runs;
  vesk_paint::software::GlyphCaches caches;
};

// An empty list counts as a failure. std::all_of is true for an empty range, so text that drew
// nothing would otherwise pass as any kind.
bool all_of_kind(const std::vector<std::uint32_t>& kinds, std::uint32_t kind) {
  return !kinds.empty() && std::all_of(kinds.begin(), kinds.end(), [&](std::uint32_t k) { return k == kind; });
}

// Changes one property at a time from plain text at size 14: the size, the font, a motion and a
// material. The first case gives the coverage kind, and a larger size, a motion or a halo gives
// the distance field kind.
TEST_F(UiTextEncoding, TheGlyphKindFollowsSizeStyleAndMaterial) {
  if (!stack) return;
  EXPECT_TRUE(all_of_kind(kinds_of(text_op("Hi", 14)), K_GLYPH));
  EXPECT_TRUE(all_of_kind(kinds_of(text_op("Hi", 96)), K_MSDF));
  const auto emoji_kinds = kinds_of(text_op("\U0001F600", 20), true);
  EXPECT_TRUE(all_of_kind(emoji_kinds, K_COLOR)) << ::testing::PrintToString(emoji_kinds);

  PaintOp::Text moving = text_op("Hi", 14);
  moving.text_motion = motion(2, 3, 4, 0, 1, 0.1f, 1);
  EXPECT_TRUE(all_of_kind(kinds_of(moving), K_MSDF));

  PaintOp::Text haloed = text_op("Hi", 14);
  haloed.text_paint = vesk_ui::TextMaterial{.halo_kind = 1, .halo_color = {1, 0, 0, 1}, .halo_offset = {0.1f, 0.1f},
                                            .halo_width = 0.1f, .top_color = {1, 1, 1, 1}, .bottom_color = {0, 0, 1, 1}};
  KeyedEmission out;
  UiTextContext context{runs, caches, *stack};
  draw_text(out, context, haloed);
  ASSERT_EQ(out.instances.size(), 4u);  // two shadows, then two glyphs
  // The halo instances come first so that the glyphs are painted over them. The two groups are
  // told apart by their flags: a true distance for the shadow, a gradient for the glyph face.
  EXPECT_EQ(out.instances[0].kind[1], F_MSDF_TRUE_DISTANCE);
  EXPECT_EQ(out.instances[2].kind[1], F_MSDF_GRADIENT);
  EXPECT_EQ(out.keys[0]->pad, 9);  // ceil(0.1 x 64 + 2)

  SCOPED_TRACE("a glyph hidden by its style (alpha 0) or scaled below 0.001 has no instance");
  PaintOp::Text hidden = text_op("Hi", 14);
  // A stagger of 1 starts the first glyph at 0 and the second at 1. The time is 0, so just the
  // first is visible and one instance is left.
  hidden.text_motion = motion(1, 0, 0, 1, 0, 0, 0);  // the second glyph has not begun
  EXPECT_EQ(kinds_of(hidden).size(), 1u);
  PaintOp::Text shrunk = text_op("Hi", 14);
  shrunk.text_motion = motion(4, 0, 0, 0, 1, 0, 0);  // scale 0 at time 0
  EXPECT_TRUE(kinds_of(shrunk).empty());
}

// A colour glyph whose image would not fit a page of the colour atlas could never be placed, so it
// would draw nothing at sizes the style accepts: it is placed scaled down to fit a page and drawn
// magnified over the quad its own image covers.
TEST_F(UiTextEncoding, AColourGlyphLargerThanAnAtlasPageIsPlacedScaledDown) {
  auto colour = vesk_text_test::installed_face(std::filesystem::path(VESK_COLOUR_FIXTURES) / "colour_fixture.ttf");
  VESK_END_TEST_WITHOUT(colour);
  const vesk_text::FontStack colour_stack = vesk_paint::software::testing::stack_of({*colour});
  struct Case {
    float size;
    std::uint32_t page_side;
    bool fitted;
  };
  // The same size can fall on either side: 400 fits a page of 512 but not one of 256. A page side
  // of 0 means no limit, so size 600 is left unscaled there.
  for (const Case& c : std::vector<Case>{{100, 512, false}, {400, 512, false}, {600, 512, true}, {400, 256, true},
                                         {900, 512, true}, {600, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << "size " << c.size << ", pages of " << c.page_side);
    KeyedEmission out;
    // The page side goes to the encoder here and to the glyph sources below. Both must get the
    // same value, or the key would be rendered at a scale the quad was not built for.
    UiTextContext context{runs, caches, colour_stack, c.page_side};
    draw_text(out, context, text_op("f", c.size));
    ASSERT_EQ(out.instances.size(), 1u);
    const UiInstance& instance = out.instances[0];
    EXPECT_EQ(instance.kind[0], K_COLOR);
    ASSERT_TRUE(out.keys[0]);
    EXPECT_EQ(out.keys[0]->pad, c.fitted ? kFittedColourPad : 0);
    // What the atlas is handed for the key fits a page, and the quad reads all of it.
    const GlyphSources sources = painter_glyph_sources(caches, colour_stack, c.page_side);
    const auto bitmap = sources.colour(*out.keys[0]);
    ASSERT_TRUE(bitmap);
    if (c.page_side != 0) {
      // One texel is kept beyond the image, so a page of 512 takes an image of at most 511.
      EXPECT_LE(std::max(bitmap->width, bitmap->height) + 1, c.page_side);
    }
    const float quad_w = instance.rect[2] - instance.rect[0], quad_h = instance.rect[3] - instance.rect[1];
    // p1 holds bitmap texels per pixel of the quad. A bitmap 500 wide under a quad 1000 wide needs
    // 0.5, and any other value would read past the image or leave part of it out.
    EXPECT_NEAR(instance.p1[0] * quad_w, static_cast<float>(bitmap->width), 1e-3f);
    EXPECT_NEAR(instance.p1[1] * quad_h, static_cast<float>(bitmap->height), 1e-3f);
    EXPECT_EQ(c.fitted, quad_w > static_cast<float>(bitmap->width));
  }
}

// Sizes far past any page or cache bound cost a bounded amount on both painters: each is drawn (by
// its outline's field) into a small target, in a child with a time and address-space limit.
bool draw_huge_sizes(const vesk_text::FontStack& stack) {
  // The limits apply to the whole calling process, which is why this function has to run in a
  // child and not in the test itself.
  vesk_testing::bound_this_process({.seconds = 60, .address_space_bytes = std::uint64_t{4} << 30});
  TextRunCache runs;
  vesk_paint::software::GlyphCaches caches;
  // The last size is close to the largest float, about 3.4e38, so even doubling it overflows to
  // infinity. The code under test has to cope with that too.
  for (const float size : {400.0f, 4000.0f, 1e6f, 3e38f}) {
    SCOPED_TRACE(size);
    PaintOp::Text op = text_op("Hg", size);
    op.y = 60;
    KeyedEmission out;
    UiTextContext context{runs, caches, stack, 512};
    draw_text(out, context, op);
    EXPECT_FALSE(out.instances.empty());
    vesk_paint::software::SoftwareCanvas canvas = vesk_paint::software::SoftwareCanvas::make(64, 64);
    canvas.set_font_stack(stack);
    const std::vector<std::uint8_t> blank = canvas.pixels;
    canvas.draw_ops(std::vector<PaintOp>{PaintOp{op}});
    // At 400 the canvas must show some of the text. For the larger sizes the check is that drawing
    // finishes within the limits, whatever part of a glyph covers the small target.
    if (size == 400.0f) {
      EXPECT_NE(canvas.pixels, blank) << "the canvas draws the text";
    }
  }
  return true;
}

TEST_F(UiTextEncoding, HugeTextSizesDrawBoundedOnBothPainters) {
  if (!stack) return;
  // Chosen before EXPECT_EXIT, since that is what starts the child.
  vesk_testing::use_threadsafe_children();
  EXPECT_EXIT(vesk_testing::end_child(draw_huge_sizes(*stack)), ::testing::ExitedWithCode(0), "");
}

TEST_F(UiTextEncoding, DrawOpSendsTextAndImagesHereAndShapesOn) {
  if (!stack) return;
  // Counts the lookups and returns an empty placement, so an image op can be seen to reach the
  // resolver without adding an instance.
  struct NoImages : UiImageResolver {
    int asked = 0;
    ImagePlacement resolve(std::string_view) override {
      ++asked;
      return {};
    }
  } images;
  UiRampRows ramps;
  UiTextContext context{runs, caches, *stack};
  KeyedEmission out;
  draw_op(out, ramps, images, context, PaintOp{text_op("Hi", 14)});
  PaintOp::ImageRect picture;
  picture.src = "x";
  picture.opacity = 1;
  draw_op(out, ramps, images, context, PaintOp{picture});
  draw_op(out, ramps, images, context, PaintOp{PaintOp::FillRect{1, 1, 4, 4, 0, {1, 0, 0, 1}}});
  EXPECT_EQ(images.asked, 1);
  // The two glyphs of "Hi" and the rectangle make three; the unresolved image adds none. That is
  // why the rectangle is found at index 2.
  ASSERT_EQ(out.instances.size(), 3u);
  EXPECT_EQ(out.instances[0].kind[0], K_GLYPH);
  EXPECT_EQ(out.instances[2].kind[0], K_RECT);
}

// Follows the count of layouts. A run drawn in the frame before is reused, so `a` costs one layout
// over two frames. `b` makes it 2, is dropped after a whole frame without use and makes it 3 when
// drawn again, and a change of family alone makes it 4.
TEST_F(UiTextEncoding, RunsAreLaidOutOncePerFrameRun) {
  if (!stack) return;
  const PaintOp::Text a = text_op("abc", 14);
  shaped_text_run(runs, a, *stack);  // frame n
  age_text_runs(runs);
  shaped_text_run(runs, a, *stack);  // frame n + 1
  EXPECT_EQ(runs.layouts, 1u);
  const PaintOp::Text b = text_op("xyz", 14);
  shaped_text_run(runs, b, *stack);  // frame n + 1
  age_text_runs(runs);
  age_text_runs(runs);
  shaped_text_run(runs, b, *stack);  // frame n + 3, not drawn in n + 2
  EXPECT_EQ(runs.layouts, 3u);
  PaintOp::Text other_family = b;
  other_family.family = "DejaVu Sans";
  shaped_text_run(runs, other_family, *stack);
  EXPECT_EQ(runs.layouts, 4u);
  EXPECT_NE(text_run_key(b, *stack), text_run_key(other_family, *stack));
}

// Measures each op and then draws it, and requires the measured rectangle to hold each quad.
// Damage tracking depends on this: a quad outside its bounds would leave pixels that are not
// redrawn.
TEST_F(UiTextEncoding, TextBoundsHoldEveryQuadTheTextDraws) {
  UiTextContext context{runs, caches, *stack};
  EncodedTextBoxes source(context);
  const auto bounds_of = [&](const PaintOp::Text& op) {
    const OpBounds b = measure_op(&source, PaintOp{op}, 1.0f);
    EXPECT_EQ(b.tag, 1u);
    KeyedEmission out;
    draw_text(out, context, op);
    EXPECT_EQ(out.instances.empty(), op.text.empty());
    for (const UiInstance& i : out.instances) {
      // Bounds are whole pixels and quads are not, so the edges are rounded outwards: a quad from
      // 4.3 to 10.2 needs bounds of at least 4 to 11.
      EXPECT_LE(b.rect.x0, std::floor(i.rect[0]));
      EXPECT_LE(b.rect.y0, std::floor(i.rect[1]));
      EXPECT_GE(b.rect.x1, std::ceil(i.rect[2]));
      EXPECT_GE(b.rect.y1, std::ceil(i.rect[3]));
    }
    return b.rect;
  };
  bounds_of(text_op("Hi", 14));
  PaintOp::Text haloed = text_op("Hi", 14);
  haloed.text_paint = vesk_ui::TextMaterial{.halo_kind = 1, .halo_color = {1, 0, 0, 1}, .halo_offset = {0.0f, 0.0f},
                                            .halo_width = 0.1f, .top_color = {1, 1, 1, 1}, .bottom_color = {0, 0, 1, 1}};
  const PixelRect still = bounds_of(haloed);
  // A shadow moved right and down reaches further right and down, and the glyphs keep the left edge.
  haloed.text_paint->halo_offset = {0.1f, 0.1f};
  const PixelRect moved = bounds_of(haloed);
  EXPECT_GT(moved.x1, still.x1);
  EXPECT_GT(moved.y1, still.y1);
  EXPECT_EQ(moved.x0, still.x0);
  EXPECT_EQ(bounds_of(text_op("", 14)), (PixelRect{})) << "no glyphs: the zero rectangle";
}

}  // namespace
