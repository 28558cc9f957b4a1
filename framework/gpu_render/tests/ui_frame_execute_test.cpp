// The frame execution: what each pass records, decided on the CPU, then whole frames on
// lavapipe against the software canvas drawing the same list.
#include "framework/gpu_render/ui_frame_execute.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "framework/gpu_render/tests/ui_frame_rig.h"
#include "framework/vector/path_builder.h"

namespace vesk_render {
namespace {

using vesk_paint::software::SoftwareCanvas;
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

// Edges (a pixel whose eight neighbours do not all equal it on the canvas) within `edge`, the rest
// within `flat`: how the vector layer's coverage is held to the canvas's.
void expect_within(const std::vector<std::uint8_t>& gpu, const std::vector<std::uint8_t>& cpu, std::uint32_t w,
                   std::uint32_t h, int flat, int edge, const std::string& name) {
  ASSERT_EQ(gpu.size(), cpu.size());
  int faults = 0;
  const auto word = [&](std::int64_t x, std::int64_t y) {
    x = std::clamp<std::int64_t>(x, 0, w - 1), y = std::clamp<std::int64_t>(y, 0, h - 1);
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= std::uint32_t{cpu[(y * w + x) * 4 + k]} << (8 * k);
    return v;
  };
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      bool is_edge = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) is_edge = is_edge || word(x + dx, y + dy) != word(x, y);
      }
      for (int k = 0; k < 4; ++k) {
        const std::size_t i = (std::size_t{y} * w + x) * 4 + k;
        const int d = std::abs(int{gpu[i]} - int{cpu[i]});
        if (d > (is_edge ? edge : flat) && faults++ < 3) {
          ADD_FAILURE() << name << ": pixel " << x << "," << y << " channel " << k << " differs by " << d
                        << (is_edge ? " (edge)" : "");
        }
      }
    }
  }
}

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
    if (rig->stack) c.set_font_stack(*rig->stack);
    for (const auto& [key, image] : canvas_images) c.images[key] = image;
    c.draw_ops(ops);
    return c.pixels;
  }
  vesk_render_testing::UiFrameRig* rig = nullptr;
  std::map<std::string, vesk_paint::software::CanvasImage> canvas_images;
};

PaintOp fill(float x, float y, float w, float h, vesk_math::Srgba c, float radius = 0.0f) {
  return PaintOp::FillRect{x, y, w, h, radius, c};
}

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
  target.execute(frame, std::nullopt);
  EXPECT_EQ(target.textures.effect_groups.size(), 2u);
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

// A blurred group's result is rounded twice (the blur's texels, then the composite), one step
// each where the blur falls off.
constexpr int kBlurEdge = 2;
// The vector layer's coverage against the canvas's at edges (the vector layer's own bound).
constexpr int kVectorEdge = 128;

// The canvas cuts a rounded clip by the coverage of its path, the GPU by the analytic rounded
// rectangle; the two part by a few steps along the curve.
constexpr int kClipEdge = 4;

struct TwinCase {
  std::string name;
  std::vector<PaintOp> ops;
  int flat = 1;
  int edge = 1;
};

vesk_ui::PathDraw star_path() {
  const std::array<vesk_math::Vec2, 5> points{{{20, 3}, {31, 30}, {5, 12}, {35, 12}, {9, 30}}};
  vesk_ui::PathDraw draw;
  draw.path = vesk_vector::polygon_path(points);
  draw.style = vesk_ui::PathStyle{vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero}};
  draw.paint = vesk_ui::PathPaint{vesk_ui::PathPaint::Solid{vesk_math::Srgba{0.1f, 0.6f, 0.3f, 0.9f}}};
  return draw;
}

TEST_F(UiFrameOnLavapipe, WholeListsEqualTheCanvas) {
  if (rig == nullptr) return;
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
  for (const TwinCase& c : cases) {
    SCOPED_TRACE(c.name);
    UiRigTarget target(*rig, W, H);
    const auto gpu = target.draw(c.ops);
    const auto cpu = canvas(c.ops, W, H);
    expect_within(gpu, cpu, W, H, c.flat, c.edge, c.name);
  }
}

}  // namespace
}  // namespace vesk_render
