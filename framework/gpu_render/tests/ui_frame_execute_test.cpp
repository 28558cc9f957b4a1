// The frame execution: what each pass records, decided on the CPU, then whole frames on
// lavapipe against the software canvas drawing the same list.
#include "framework/gpu_render/ui_frame_execute.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "framework/gpu_render/tests/canvas_compare.h"
#include "framework/gpu_render/tests/clip_fixtures.h"
#include "framework/gpu_render/tests/ui_frame_rig.h"
#include "framework/ui/paint/blur.h"
#include "framework/vector/path_builder.h"

namespace vesk_render {
namespace {

using vesk_paint::software::SoftwareCanvas;
using vesk_render_testing::expect_within;
using vesk_render_testing::fill;
using vesk_render_testing::UiRigTarget;
using vesk_ui::PaintOp;

EncodedUiFrame frame_of(std::vector<UiPass> passes) {
  EncodedUiFrame frame;
  frame.passes = std::move(passes);
  return frame;
}
UiPass pass_with(std::size_t batches, std::uint64_t group = 0) {
  UiPass pass;
  pass.group = group;
  pass.batches.resize(batches);
  return pass;
}

TEST(UiFramePlan, ClearsTheFirstTargetPassAndSkipsEmptyOnes) {
  const vesk_math::Srgba grey{0.5f, 0.25f, 2.0f, 0.5f};
  {
    SCOPED_TRACE("a lone pass without batches clears when asked, and records nothing otherwise");
    const auto cleared = plan_ui_passes(frame_of({pass_with(0)}), grey);
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_TRUE(cleared[0].render_pass);
    ASSERT_TRUE(cleared[0].clear);
    // Premultiplied, each channel clamped to 0..1 first.
    EXPECT_DOUBLE_EQ(cleared[0].clear->r, 0.25);
    EXPECT_DOUBLE_EQ(cleared[0].clear->g, 0.125);
    EXPECT_DOUBLE_EQ(cleared[0].clear->b, 0.5);
    EXPECT_DOUBLE_EQ(cleared[0].clear->a, 0.5);
    const auto loaded = plan_ui_passes(frame_of({pass_with(0)}), std::nullopt);
    EXPECT_FALSE(loaded[0].render_pass);
  }
  {
    SCOPED_TRACE("a group pass clears itself; the clear goes to the first pass into the target");
    const auto plans = plan_ui_passes(frame_of({pass_with(2, 1), pass_with(1), pass_with(1)}), grey);
    EXPECT_FALSE(plans[0].clear);
    EXPECT_TRUE(plans[1].clear);
    EXPECT_FALSE(plans[2].clear);
  }
  {
    SCOPED_TRACE("a transition needing a clip mask is dropped in a pass without a page");
    UiPass masked = pass_with(0);
    masked.transition.emplace();
    masked.transition->clip_mask = true;
    UiPass paged = masked;
    paged.vector_items.push_back({vesk_vector::VectorItem::PopClip{}});
    UiPass plain = pass_with(0);
    plain.transition.emplace();
    const auto plans = plan_ui_passes(frame_of({masked, paged, plain}), std::nullopt);
    EXPECT_FALSE(plans[0].transition);
    EXPECT_TRUE(plans[1].transition);
    EXPECT_TRUE(plans[2].transition);
  }
}

TEST(UiFramePlan, PageHeights) {
  struct Case {
    std::uint32_t rows, limit, height;
  };
  for (const Case& c : std::vector<Case>{{0, 8192, 256}, {1, 8192, 256}, {256, 8192, 256}, {257, 8192, 512},
                                         {300, 400, 400}, {500, 400, 500}}) {
    EXPECT_EQ(vector_page_height(c.rows, c.limit), c.height) << c.rows << " rows, limit " << c.limit;
  }
}

// A blurred group's result is rounded twice (the blur's texels, then the composite), one step
// each where the blur falls off.
constexpr int kBlurEdge = 2;
// The vector layer's coverage against the canvas's at edges (the vector layer's own bound).
constexpr int kVectorEdge = 128;

// The canvas cuts a rounded clip by the coverage of its flattened path, the GPU by the analytic
// rounded rectangle; along the curve the two part by up to 9 steps (measured on lavapipe).
constexpr int kClipEdge = 10;

// Glyph edges under the blend modes other than normal, and in light colours, part by up to 2
// steps (measured on lavapipe); text in dark ink under normal blending stays within 1.
constexpr int kGlyphEdge = 2;

struct TwinCase {
  std::string name;
  std::vector<PaintOp> ops;
  int flat = 1;
  int edge = 1;
  std::uint32_t width = 0, height = 0;  // 0: the test's size
};

class UiFrameOnLavapipe : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& made = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
    VESK_END_TEST_WITHOUT(made);
    rig = vesk_render_testing::ui_frame_rig();
    ASSERT_NE(rig, nullptr);
  }
  std::vector<std::uint8_t> canvas(const std::vector<PaintOp>& ops, std::uint32_t w, std::uint32_t h) const {
    SoftwareCanvas c = SoftwareCanvas::make(w, h);
    if (rig->stack()) c.set_font_stack(*rig->stack());
    for (const auto& [key, image] : canvas_images) c.images[key] = image;
    c.draw_ops(ops);
    return c.pixels;
  }
  // "tiles": a 6 x 4 image of distinct texels, registered with both painters.
  void register_tiles() {
    vesk_render::RasterImage raster{6, 4, {}};
    for (std::uint32_t i = 0; i < 24; ++i) {
      const std::array<std::uint8_t, 4> px{static_cast<std::uint8_t>(i * 10), static_cast<std::uint8_t>(240 - i * 9),
                                           static_cast<std::uint8_t>((i * 37) % 256), 255};
      raster.rgba.insert(raster.rgba.end(), px.begin(), px.end());
    }
    canvas_images["tiles"] = vesk_paint::software::CanvasImage{raster.rgba, 6, 4};
    register_raster(rig->images, "tiles", std::move(raster));
  }

  // Each case drawn by both painters at its size (or `w` x `h`), and held to its bounds.
  void expect_twins(const std::vector<TwinCase>& cases, std::uint32_t w, std::uint32_t h) {
    for (const TwinCase& c : cases) {
      SCOPED_TRACE(c.name);
      rig->emoji = c.name == "emoji";
      const std::uint32_t cw = c.width ? c.width : w, ch = c.height ? c.height : h;
      UiRigTarget target(*rig, cw, ch);
      const auto gpu = target.draw(c.ops);
      const auto cpu = canvas(c.ops, cw, ch);
      EXPECT_NE(cpu, canvas({}, cw, ch)) << "the case draws something";
      expect_within(gpu, cpu, cw, ch, c.flat, c.edge, c.name);
    }
    rig->emoji = false;
  }

  vesk_render_testing::UiFrameRig* rig = nullptr;
  std::map<std::string, vesk_paint::software::CanvasImage> canvas_images;
};

TEST_F(UiFrameOnLavapipe, ResourcesFollowTheFrame) {
  if (rig == nullptr) return;
  UiRigTarget target(*rig, 32, 24);
  {
    SCOPED_TRACE("a frame without batches records only the clearing pass, and nothing without a clear");
    EncodedUiFrame empty = frame_of({UiPass{}});
    target.execute(empty, vesk_math::Srgba{0, 0, 0, 1});
    EXPECT_EQ(target.stats.render_passes, 1u);
    empty = frame_of({UiPass{}});
    target.execute(empty, std::nullopt);
    EXPECT_EQ(target.stats.render_passes, 1u);
    EXPECT_TRUE(target.textures.effect_groups.empty());
  }
  const std::vector<PaintOp> nested{PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 32, 24, 0)),
                                    PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 32, 24, 0)),
                                    fill(4, 4, 8, 8, {1, 0, 0, 1}), PaintOp::EffectPop{}, PaintOp::EffectPop{}};
  auto frame = target.encode(nested);
  const std::uint64_t instances = frame.instances.size();
  target.execute(frame, std::nullopt);
  EXPECT_EQ(target.textures.effect_groups.size(), 2u);
  EXPECT_EQ(target.stats.ops_drawn, 1u);
  EXPECT_EQ(target.stats.instances, instances);
  EXPECT_GE(target.stats.draw_calls, 5u);  // two clears, the fill, two composites
  const auto* depth = target.textures.depth->texture.get();
  auto again = target.encode(nested);
  target.execute(again, std::nullopt);
  EXPECT_EQ(target.textures.depth->texture.get(), depth) << "the same size keeps ui-depth";
  target.resize(40, 24);
  auto resized = target.encode(nested);
  target.execute(resized, std::nullopt);
  EXPECT_NE(target.textures.depth->texture.get(), depth) << "a resize makes ui-depth anew";
  EXPECT_EQ(target.textures.depth_size, (TargetSize{40, 24}));
}

TEST_F(UiFrameOnLavapipe, ANewPageLayerIsWhatThePassReads) {
  if (rig == nullptr) return;
  // A wider target makes the pass's page layer anew; the "ui" group cached for the pass must
  // not go on reading the old one, which still holds the first frame's paths.
  // Each path lands at the page's origin, so only its colour tells the pages apart.
  const auto path_at = [](float x) {
    vesk_ui::PathDraw draw;
    draw.path = vesk_vector::rect_path(x, 6, 10, 10);
    draw.style = vesk_ui::PathStyle{vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero}};
    draw.paint = vesk_ui::PathPaint{vesk_ui::PathPaint::Solid{vesk_math::Srgba{x / 20, 0.2f, 0.9f, 1}}};
    return std::vector<PaintOp>{PaintOp::path(draw)};
  };
  UiRigTarget target(*rig, 32, 24);
  target.draw(path_at(4));
  const auto* first_page = target.textures.page_layers.at(0).layer.get();
  target.resize(40, 24);
  const auto gpu = target.draw(path_at(20));
  EXPECT_NE(target.textures.page_layers.at(0).layer.get(), first_page);
  expect_within(gpu, canvas(path_at(20), 40, 24), 40, 24, 1, kVectorEdge, "moved path");
}

vesk_ui::PathDraw star_path() {
  const std::array<vesk_math::Vec2, 5> points{{{20, 3}, {31, 30}, {5, 12}, {35, 12}, {9, 30}}};
  vesk_ui::PathDraw draw;
  draw.path = vesk_vector::polygon_path(points);
  draw.style = vesk_ui::PathStyle{vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero}};
  draw.paint = vesk_ui::PathPaint{vesk_ui::PathPaint::Solid{vesk_math::Srgba{0.1f, 0.6f, 0.3f, 0.9f}}};
  return draw;
}

PaintOp text_at(std::string text, float size, float x, float y, vesk_math::Srgba colour) {
  PaintOp::Text t;
  t.x = x, t.y = y, t.size = size, t.text = std::move(text), t.color = colour;
  return t;
}

TEST_F(UiFrameOnLavapipe, WholeListsEqualTheCanvas) {
  if (rig == nullptr) return;
  register_tiles();
  constexpr std::uint32_t W = 48, H = 36;
  const vesk_math::Srgba red{0.9f, 0.2f, 0.1f, 0.8f}, blue{0.1f, 0.3f, 0.9f, 1.0f};
  const std::vector<vesk_ui::GradientStop> stops{{0.0f, {1, 0, 0, 1}}, {1.0f, {0, 0, 1, 0.5f}}};
  std::vector<TwinCase> cases;
  for (const auto mode : {vesk_ui::BlendMode::Normal, vesk_ui::BlendMode::Add, vesk_ui::BlendMode::Multiply,
                          vesk_ui::BlendMode::Screen}) {
    const std::string suffix = fmt::format(" under blend {}", static_cast<int>(mode));
    cases.push_back({"fills" + suffix,
                     {fill(2, 2, 30, 20, blue), PaintOp::BlendPush{mode}, fill(10.5f, 6.25f, 30, 20, red, 4),
                      PaintOp::StrokeRect{4, 4, 36, 26, 3, 1.5f, red}, PaintOp::BlendPop{}}});
    cases.push_back({"gradient" + suffix,
                     {fill(2, 2, 30, 20, blue), PaintOp::BlendPush{mode},
                      PaintOp::GradientRect{4, 4, 40, 28, 2, 4, 4, 44, 32, 0, stops}, PaintOp::BlendPop{}},
                     2, 2});
    vesk_ui::RadialRectSpec radial;
    radial.x = 4, radial.y = 4, radial.w = 36, radial.h = 26, radial.radius = 5, radial.cx = 22, radial.cy = 17;
    radial.rx = 16, radial.ry = 12, radial.alpha = 0.9f, radial.inner = 0.3f, radial.slices = 3;
    radial.color = {0.2f, 0.5f, 0.9f, 1};
    cases.push_back({"line and radial fill" + suffix,
                     {fill(2, 2, 30, 20, blue), PaintOp::BlendPush{mode}, PaintOp::radial_rect(radial),
                      PaintOp::Line{3, 30, 44, 6, 1.5f, red, {}}, PaintOp::BlendPop{}},
                     1, 2});  // the radial falloff is held as gradients are
    PaintOp::Icon icon;
    icon.x = 8, icon.y = 4, icon.size = 24, icon.color = red;
    icon.paths = {vesk_ui::IconPath{"M2 2 L22 4 L12 22 Z", vesk_ui::IconPath::kFill, 0.0f}};
    icon.view_box = vesk_ui::kIconViewBox;
    cases.push_back({"icon" + suffix,
                     {fill(2, 2, 30, 20, blue), PaintOp::BlendPush{mode}, icon, PaintOp::BlendPop{}}, 2,
                     kVectorEdge});
    PaintOp::ImageRect picture;
    picture.x = 6, picture.y = 3, picture.w = 30, picture.h = 16, picture.sw = 6, picture.sh = 4;
    picture.opacity = 1, picture.scale_x = 1, picture.src = "tiles", picture.tint = {1, 1, 1, 1};
    cases.push_back({"text and image" + suffix,
                     {fill(2, 2, 30, 20, blue), PaintOp::BlendPush{mode}, picture,
                      text_at("Ab", 14, 8, 33, {0.3f, 0.05f, 0.1f, 1}), PaintOp::BlendPop{}},
                     1, kGlyphEdge});
    // The elevation's own bound: 2 where its mask settles, 6 inside the soft edge.
    cases.push_back({"elevation" + suffix,
                     {fill(2, 2, 30, 20, blue), PaintOp::BlendPush{mode},
                      PaintOp::Elevation{10, 10, 20, 10, 2.5f, 1, 4, 1, {0.6f, 0.1f, 0.4f, 0.9f}}, PaintOp::BlendPop{}},
                     2, 6});
    cases.push_back({"path" + suffix,
                     {fill(2, 2, 30, 20, blue), PaintOp::BlendPush{mode}, PaintOp::path(star_path()),
                      PaintOp::BlendPop{}},
                     2, kVectorEdge});
  }
  cases.push_back({"nested rect clips",
                   {PaintOp::ClipPush{4, 4, 30, 20, 0}, PaintOp::ClipPush{10, 8, 30, 30, 0}, fill(0, 0, 48, 36, red),
                    PaintOp::ClipPop{}, PaintOp::ClipPop{}}});
  cases.push_back({"rounded clip",
                   {PaintOp::ClipPush{4, 4, 30, 20, 6}, fill(0, 0, 48, 36, red), PaintOp::ClipPop{}}, 1, kClipEdge});
  cases.push_back({"effect group blur 2",
                   {fill(0, 0, 48, 36, blue), PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 48, 36, 2)),
                    fill(12, 10, 20, 12, red), PaintOp::EffectPop{}},
                   1, kBlurEdge});
  cases.push_back({"effect group blur 3",
                   {PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 48, 36, 3)), fill(12, 10, 20, 12, red),
                    PaintOp::EffectPop{}}});
  cases.push_back({"group without a blur is a copy",
                   {PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 48, 36, 0)), fill(12, 10, 20, 12, red, 3),
                    PaintOp::EffectPop{}}});
  cases.push_back({"group under a rounded clip",
                   {PaintOp::ClipPush{6, 6, 30, 20, 5}, PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 48, 36, 2)),
                    fill(10, 8, 24, 16, red), PaintOp::EffectPop{}, PaintOp::ClipPop{}},
                   1, kClipEdge});
  cases.push_back({"nested groups",
                   {PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 48, 36, 2)), fill(4, 4, 12, 12, blue),
                    PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 48, 36, 3)), fill(20, 14, 14, 12, red),
                    PaintOp::EffectPop{}, PaintOp::EffectPop{}}});
  cases.push_back({"backdrop blur",
                   {fill(0, 0, 24, 36, red), fill(24, 0, 24, 36, blue), PaintOp::BackdropBlur{8, 6, 32, 24, 4, 3}}});
  expect_twins(cases, W, H);
}

TEST_F(UiFrameOnLavapipe, TextImagesClipsAndTiltShiftEqualTheCanvas) {
  if (rig == nullptr) return;
  constexpr std::uint32_t W = 64, H = 48;
  const vesk_math::Srgba red{0.9f, 0.2f, 0.1f, 0.8f}, ink{0.05f, 0.1f, 0.2f, 1.0f};
  register_tiles();

  PaintOp::ImageRect cover;
  cover.x = 4, cover.y = 4, cover.w = 40, cover.h = 20, cover.sw = 6, cover.sh = 4, cover.opacity = 1;
  cover.scale_x = 1, cover.src = "tiles", cover.tint = {1, 1, 1, 1}, cover.fit = 2, cover.position = {0.5f, 0.5f};
  PaintOp::ImageRect sliced = cover;
  sliced.fit = 0, sliced.slice = {2, 1, 2, 1};
  PaintOp::ImageRect turned = cover;
  turned.fit = 0, turned.rotation_deg = 90, turned.w = 20, turned.h = 12;
  PaintOp::ImageRect mirrored = cover;
  mirrored.fit = 0, mirrored.scale_x = -1;
  PaintOp::ImageTri tri;
  tri.opacity = 1, tri.src = "tiles", tri.tint = {1, 1, 1, 1};
  tri.p0 = {4, 4}, tri.p1 = {50, 10}, tri.p2 = {10, 40}, tri.uv0 = {0, 0}, tri.uv1 = {6, 0}, tri.uv2 = {0, 4};

  vesk_ui::TextMaterial halo{.halo_kind = 1, .halo_color = {1, 0.8f, 0, 1}, .halo_offset = {0.05f, 0.05f},
                             .halo_width = 0.1f, .top_color = {1, 1, 1, 1}, .bottom_color = {0, 0, 1, 1}};
  PaintOp haloed = text_at("Hi", 24, 6, 34, ink);
  std::get<PaintOp::Text>(haloed.value).text_paint = halo;

  vesk_ui::TiltShift shift;
  shift.centre = {0.5f, 0.5f};
  shift.angle_deg = 20;
  shift.band = 4;
  shift.falloff = 6;
  shift.blur = 4;
  const std::vector<PaintOp> stripes{fill(0, 0, 64, 48, {1, 1, 1, 1}), fill(8, 0, 6, 48, ink), fill(30, 0, 6, 48, red),
                                     fill(0, 20, 64, 5, ink)};

  vesk_ui::ClipPath skewed = vesk_render_testing::rounded_clip({{1, 0}, {0.5f, 1}, {0, 0}}, {10, 8, 30, 24, 5});
  vesk_ui::ClipPath rotated = vesk_render_testing::rounded_clip({{0.8660254f, 0.5f}, {-0.5f, 0.8660254f}, {30, -6}}, {10, 8, 30, 24, 5});
  vesk_ui::ClipPath star;
  star.path = star_path().path;

  std::vector<TwinCase> cases;
  // The elevation's own bound: 2 where its mask settles, 6 inside the soft edge.
  cases.push_back({"elevation", {PaintOp::Elevation{10, 10, 12, 4, 2.5f, 0, 5, 1, {0.2f, 0, 0.4f, 1}}}, 2, 6});
  cases.push_back({"text 14 px", {text_at("Hello", 14, 4, 20, ink)}, 1, 1});
  cases.push_back({"text 120 px", {text_at("g", 120, 2, 44, ink)}, 1, 1});
  cases.push_back({"emoji", {text_at("\U0001F600", 20, 4, 30, ink)}, 1, 1});
  cases.push_back({"halo with a material", {haloed}, 1, 1});
  cases.push_back({"image cover", {cover}});
  cases.push_back({"image nine-slice", {sliced}});
  cases.push_back({"image turned", {turned}});
  cases.push_back({"image mirrored", {mirrored}});
  cases.push_back({"image triangle", {tri}});
  cases.push_back({"rotated rounded clip",
                   {PaintOp::clip_path(rotated), fill(0, 0, 64, 48, red), PaintOp::ClipPop{}}, 1, kClipEdge});
  cases.push_back({"skewed clip through the mask",
                   {PaintOp::clip_path(skewed), fill(0, 0, 64, 48, red), PaintOp::ClipPop{}}, 1, kVectorEdge});
  cases.push_back({"clip path with a nested rect clip",
                   {PaintOp::clip_path(star), PaintOp::ClipPush{0, 0, 24, 48, 0}, fill(0, 0, 64, 48, red),
                    PaintOp::ClipPop{}, PaintOp::ClipPop{}},
                   1, kVectorEdge});
  // Large enough that the blur's reach (60 pixels) stays inside the target: the group's result
  // is cut to the target, where the canvas's layer is not.
  cases.push_back({"effect group blur 20",
                   {PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 200, 160, 20)), fill(70, 60, 60, 40, red),
                    PaintOp::EffectPop{}},
                   kBlurEdge, kBlurEdge, 200, 160});
  std::vector<PaintOp> tilted = stripes;
  tilted.push_back(PaintOp::TiltShift{4, 4, 56, 40, shift});
  cases.push_back({"tilt-shift", tilted, 1, 1});
  expect_twins(cases, W, H);
}

TEST_F(UiFrameOnLavapipe, TransitionsCompositeTheirSceneLayersAsTheCanvasDoes) {
  if (rig == nullptr) return;
  constexpr std::uint32_t W = 48, H = 36;
  vesk_paint::software::CanvasImage mask{{}, 4, 4};
  vesk_render::RasterImage raster{4, 4, {}};
  for (std::uint32_t i = 0; i < 16; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 17);
    raster.rgba.insert(raster.rgba.end(), {v, v, v, 255});
  }
  mask.pixels = raster.rgba;
  register_raster(rig->images, "ramp-mask", raster);
  canvas_images["ramp-mask"] = mask;

  using Mode = vesk_ui::TransitionMode;
  const std::vector<std::pair<std::string, Mode>> modes{
      {"crossfade", Mode{Mode::Crossfade{}}},          {"wipe", Mode{Mode::Wipe{0.2f, 1}}},
      {"iris", Mode{Mode::Iris{{0.4f, 0.6f}, 0.1f}}},   {"mask wipe", Mode{Mode::MaskWipe{"ramp-mask", 0.2f}}},
      {"push", Mode{Mode::Push{0.5f, 2}}},              {"pop", Mode{Mode::Pop{0.5f, 3}}},
  };
  for (const auto& [name, mode] : modes) {
    SCOPED_TRACE(name);
    vesk_ui::TransitionOp t;
    t.name = name;
    t.mode = mode;
    t.x = 4, t.y = 3, t.w = 40, t.h = 30, t.progress = 0.4f;
    t.outgoing = {fill(0, 0, 48, 36, {0.9f, 0.2f, 0.1f, 1}), fill(10, 8, 12, 12, {0, 0, 0, 1})};
    t.incoming = {fill(6, 4, 36, 28, {0.1f, 0.3f, 0.9f, 0.8f})};
    // The two scenes as the nested surfaces they are drawn into: from transparent.
    UiRigTarget outgoing(*rig, W, H), incoming(*rig, W, H);
    auto out_frame = outgoing.encode(t.outgoing);
    outgoing.execute(out_frame, vesk_math::Srgba{0, 0, 0, 0});
    auto in_frame = incoming.encode(t.incoming);
    incoming.execute(in_frame, vesk_math::Srgba{0, 0, 0, 0});
    rig->nested[name + "/out"] = outgoing.target.view;
    rig->nested[name + "/in"] = incoming.target.view;
    const std::vector<PaintOp> ops{fill(0, 0, 48, 36, {0.2f, 0.8f, 0.2f, 1}), PaintOp::transition(t)};
    UiRigTarget target(*rig, W, H);
    const auto gpu = target.draw(ops);
    const auto cpu = canvas(ops, W, H);
    // The ramp modes' soft edges are held as gradients are.
    const bool ramp = name == "iris" || name == "mask wipe" || name == "wipe";
    expect_within(gpu, cpu, W, H, 1, ramp ? 2 : 1, name);
    if (name == "crossfade") {
      SCOPED_TRACE("under a clip without analytic form the composite takes the clip's mask");
      const vesk_ui::ClipPath skewed = vesk_render_testing::rounded_clip({{1, 0}, {0.5f, 1}, {0, 0}}, {6, 6, 24, 20, 5});
      const std::vector<PaintOp> clipped{fill(0, 0, 48, 36, {0.2f, 0.8f, 0.2f, 1}), PaintOp::clip_path(skewed),
                                         PaintOp::transition(t), PaintOp::ClipPop{}};
      UiRigTarget masked(*rig, W, H);
      const EncodedUiFrame probe = masked.encode(clipped);
      const bool carries_mask = std::ranges::any_of(
          probe.passes, [](const UiPass& p) { return p.transition && p.transition->clip_mask; });
      EXPECT_TRUE(carries_mask);
      expect_within(masked.draw(clipped), canvas(clipped, W, H), W, H, 1, kVectorEdge, name + " masked");
    }
    rig->nested.clear();
  }
}

// At factor 2 a group's blur reads a half-resolution copy, so the canvas is no longer its twin:
// the blur's own CPU twin is (gather 2 x 2, blur at sigma / 2, rebuild bilinearly), here over the
// group's content as the canvas draws it onto transparent pixels, then laid over the start colour.
TEST_F(UiFrameOnLavapipe, FactorTwoGroupBlurEqualsTheBlurTwin) {
  if (rig == nullptr) return;
  constexpr std::uint32_t W = 48, H = 36;
  const float sigma = 3.0f;
  const std::vector<PaintOp> content{fill(14, 10, 20, 14, {0.9f, 0.2f, 0.1f, 1}), fill(20, 16, 8, 12, {0.1f, 0.3f, 0.9f, 1})};
  std::vector<PaintOp> ops{PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, W, H, sigma))};
  ops.insert(ops.end(), content.begin(), content.end());
  ops.push_back(PaintOp::EffectPop{});
  UiRigTarget target(*rig, W, H);
  const EncodedUiFrame probe = target.encode(ops, 2);
  ASSERT_EQ(probe.effect_records.size(), 1u);
  const PixelRect out = probe.effect_records[0].output;
  EXPECT_EQ(probe.effect_records[0].downsample, 2u);
  const auto gpu = target.draw(ops, 2);

  SoftwareCanvas layer = SoftwareCanvas::make(W, H);
  std::fill(layer.pixels.begin(), layer.pixels.end(), 0);
  layer.draw_ops(content);
  const auto ow = static_cast<std::uint32_t>(out.x1 - out.x0), oh = static_cast<std::uint32_t>(out.y1 - out.y0);
  const auto region = vesk_ui::blur_region_extract(layer.pixels, W, out.x0, out.y0, ow, oh);
  ASSERT_TRUE(region);
  // The gather: each work texel the mean of 2 x 2 pixels, indices held to the region.
  const std::uint32_t ww = (ow + 1) / 2, wh = (oh + 1) / 2;
  std::vector<vesk_ui::BlurPixel> work(std::size_t{ww} * wh);
  for (std::uint32_t j = 0; j < wh; ++j) {
    for (std::uint32_t i = 0; i < ww; ++i) {
      vesk_ui::BlurPixel sum;
      for (std::uint32_t dy = 0; dy < 2; ++dy) {
        for (std::uint32_t dx = 0; dx < 2; ++dx) {
          const auto& p = region->pixels[std::size_t(std::min(j * 2 + dy, oh - 1)) * ow + std::min(i * 2 + dx, ow - 1)];
          sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b, sum.a + p.a};
        }
      }
      work[std::size_t{j} * ww + i] = {sum.r / 4, sum.g / 4, sum.b / 4, sum.a / 4};
    }
  }
  vesk_ui::blur_premul(work, ww, wh, sigma / 2);
  const auto at = [&](float x, float y) {
    const auto i = static_cast<std::size_t>(std::clamp<float>(x, 0, static_cast<float>(ww - 1)));
    const auto j = static_cast<std::size_t>(std::clamp<float>(y, 0, static_cast<float>(wh - 1)));
    return work[j * ww + i];
  };
  const auto mix = [](vesk_ui::BlurPixel a, vesk_ui::BlurPixel b, float t) {
    return vesk_ui::BlurPixel{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                              a.a + (b.a - a.a) * t};
  };
  const std::uint32_t start = SoftwareCanvas::clear_colour();
  int worst = 0;
  for (std::uint32_t y = 0; y < oh; ++y) {
    for (std::uint32_t x = 0; x < ow; ++x) {
      const float qx = (static_cast<float>(x) + 0.5f) / 2 - 0.5f, qy = (static_cast<float>(y) + 0.5f) / 2 - 0.5f;
      const float bx = std::floor(qx), by = std::floor(qy);
      const auto p = mix(mix(at(bx, by), at(bx + 1, by), qx - bx), mix(at(bx, by + 1), at(bx + 1, by + 1), qx - bx),
                         qy - by);
      const float premul[4] = {p.r, p.g, p.b, p.a};
      const std::size_t i = (std::size_t(y + out.y0) * W + x + out.x0) * 4;
      for (int k = 0; k < 4; ++k) {
        const float bg = static_cast<float>((start >> (8 * k)) & 0xffu);
        const float want = premul[k] + bg * (1.0f - p.a / 255.0f);
        worst = std::max(worst, static_cast<int>(std::lround(std::abs(want - static_cast<float>(gpu[i + k])))));
      }
    }
  }
  // The blur twin's step, and one more for the composite's rounding.
  EXPECT_LE(worst, 2);
  RecordProperty("largest_difference", worst);
  // The canvas blurs at full resolution: what factor 2 changes is more than that bound.
  int from_canvas = 0;
  const auto cpu = canvas(ops, W, H);
  for (std::size_t i = 0; i < cpu.size(); ++i) from_canvas = std::max(from_canvas, std::abs(int{cpu[i]} - int{gpu[i]}));
  EXPECT_GT(from_canvas, 2);
}

// The two painters' rules for a rounded clip part along its curve by more than kClipEdge at larger
// radii: the canvas cuts by the area coverage of its path, whose quarter arcs (the cubic with
// k = 0.548584) lie inside the true circle by up to 0.2 % of the radius, while the GPU takes
// clamp(0.5 - distance) to the true circle, which parts from area coverage by up to 0.043 even on
// a straight edge. Modelled at full contrast the two part by 17, 14, 13, 18, 16, 20, 24, 30, 38 and
// 45 steps for radii 2, 4, 6, 8, 12, 16, 24, 32, 48 and 64: within 18 + 0.54 steps per pixel of
// radius, the bound held here (black on white; kClipEdge holds for the UI's radii and colours).
int rounded_clip_edge_bound(float radius) { return static_cast<int>(std::ceil(18.0f + 0.54f * radius)); }

TEST_F(UiFrameOnLavapipe, RoundedClipEdgesStayWithinTheBoundOfTheirRadius) {
  if (rig == nullptr) return;
  constexpr std::uint32_t W = 112, H = 96;
  for (const float radius : {2.0f, 6.0f, 16.0f, 30.0f, 48.0f}) {
    for (const float offset : {0.0f, 0.25f, 0.5f}) {
      const std::string name = fmt::format("radius {} at offset {}", radius, offset);
      const std::vector<PaintOp> ops{fill(0, 0, W, H, {1, 1, 1, 1}),
                                     PaintOp::ClipPush{4 + offset, 4 + offset, 100, 86, radius},
                                     fill(0, 0, W, H, {0, 0, 0, 1}), PaintOp::ClipPop{}};
      UiRigTarget target(*rig, W, H);
      expect_within(target.draw(ops), canvas(ops, W, H), W, H, 1, rounded_clip_edge_bound(radius), name);
    }
  }
}

// The UI drawn on every backend the program may choose (VESK_GPU_BACKENDS can name OpenGL ES, which
// runs at WebGPU's compatibility level): every pipeline builds, the frame reports no fault and its
// pixels hold to the canvas's as on Vulkan.
TEST_F(UiFrameOnLavapipe, TheUiDrawsOnEveryBackend) {
  if (rig == nullptr) return;
  static const auto gles = vesk_render_testing::make_context(vesk_gpu::Backend::gles);
  VESK_END_TEST_WITHOUT(gles);
  static const std::unique_ptr<vesk_render_testing::UiFrameRig> gles_rig = [] {
    (void)take_gpu_faults(**gles, true);
    return vesk_render_testing::make_ui_frame_rig(**gles);
  }();
  ASSERT_NE(gles_rig, nullptr) << "a pipeline of the UI did not build on OpenGL ES";
  EXPECT_EQ((*gles)->backend, BackendKind::gl);
  constexpr std::uint32_t W = 48, H = 36;
  const vesk_math::Srgba red{0.9f, 0.2f, 0.1f, 0.8f}, blue{0.1f, 0.3f, 0.9f, 1.0f};
  const std::vector<vesk_ui::GradientStop> stops{{0.0f, {1, 0, 0, 1}}, {1.0f, {0, 0, 1, 0.5f}}};
  const std::vector<TwinCase> cases{
      {"fills and a stroke", {fill(2, 2, 30, 20, blue), fill(10.5f, 6.25f, 30, 20, red, 4),
                              PaintOp::StrokeRect{4, 4, 36, 26, 3, 1.5f, red}}},
      {"gradient", {PaintOp::GradientRect{4, 4, 40, 28, 2, 4, 4, 44, 32, 0, stops}}, 2, 2},
      {"text", {text_at("Ab", 14, 8, 30, {0.3f, 0.05f, 0.1f, 1})}, 1, kGlyphEdge},
      {"path", {fill(2, 2, 30, 20, blue), PaintOp::path(star_path())}, 2, kVectorEdge},
      {"rounded clip", {PaintOp::ClipPush{4, 4, 30, 20, 6}, fill(0, 0, 48, 36, red), PaintOp::ClipPop{}}, 1, kClipEdge},
      {"effect group blur 2",
       {fill(0, 0, 48, 36, blue), PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 48, 36, 2)),
        fill(12, 10, 20, 12, red), PaintOp::EffectPop{}},
       1, kBlurEdge},
  };
  for (vesk_render_testing::UiFrameRig* on : {rig, gles_rig.get()}) {
    SCOPED_TRACE(on == rig ? "vulkan" : "gles");
    for (const TwinCase& c : cases) {
      SCOPED_TRACE(c.name);
      UiRigTarget target(*on, W, H);
      const auto gpu = target.draw(c.ops);
      const auto faults = take_gpu_faults(on->context, true);
      EXPECT_TRUE(faults) << to_string(faults.error());
      expect_within(gpu, canvas(c.ops, W, H), W, H, c.flat, c.edge, c.name);
    }
  }
}

// An emoji larger than a page of the colour atlas (a Noto Color Emoji glyph is about 1.2 em wide,
// so past 512 pixels from a size near 400): the GPU draws its image scaled down to fit the page and
// magnified, covering the pixels the canvas covers with nearly its colours.
TEST_F(UiFrameOnLavapipe, ColourGlyphsLargerThanAnAtlasPageDrawAsOnTheCanvas) {
  if (rig == nullptr || rig->stack() == nullptr) return;
  rig->emoji = true;
  for (const float size : {400.0f, 700.0f}) {
    SCOPED_TRACE(size);
    const auto side = static_cast<std::uint32_t>(size * 1.4f);
    const std::vector<PaintOp> ops{text_at("\U0001F600", size, 4, size, {0, 0, 0, 1})};
    UiRigTarget target(*rig, side, side);
    const auto gpu = target.draw(ops);
    const auto cpu = canvas(ops, side, side);
    const auto blank = canvas({}, side, side);
    std::size_t gpu_drawn = 0, cpu_drawn = 0;
    std::uint64_t difference = 0;
    for (std::size_t i = 0; i < gpu.size(); i += 4) {
      gpu_drawn += gpu[i + 3] != blank[i + 3] || gpu[i] != blank[i] ? 1 : 0;
      cpu_drawn += cpu[i + 3] != blank[i + 3] || cpu[i] != blank[i] ? 1 : 0;
      for (std::size_t k = 0; k < 4; ++k) {
        difference += static_cast<std::uint64_t>(std::abs(int{gpu[i + k]} - int{cpu[i + k]}));
      }
    }
    const double mean = static_cast<double>(difference) / static_cast<double>(gpu.size());
    RecordProperty(fmt::format("mean_difference_at_{}", size), fmt::format("{:.3f}", mean));
    EXPECT_GT(cpu_drawn, side * side / 4);
    EXPECT_NEAR(static_cast<double>(gpu_drawn), static_cast<double>(cpu_drawn), 0.02 * static_cast<double>(cpu_drawn));
    EXPECT_LT(mean, 2.0);
  }
  rig->emoji = false;
}

}  // namespace
}  // namespace vesk_render
