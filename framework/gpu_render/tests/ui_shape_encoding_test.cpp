/*
 * These tests pin how UI paint operations become GPU instances, and how the pipelines that draw
 * them are configured. Paint ops go through draw_op into a collecting sink, and the tests then
 * compare the quads, the packed parameters p0 to p2, the colours and the ramp rows with numbers
 * worked out by hand. Separate tests cover pixel snapping, rescaling an op and the pipeline
 * requests with their blend and depth state. Position in p1 and p2 carries meaning that differs by
 * shape, so moving a slot in the encoder breaks the exact array comparisons.
 */
#include "framework/gpu_render/ui_shape_encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/gpu_render/tests/ui_program_harness.h"
#include "framework/gpu_render/ui_pipelines.h"

namespace {

using namespace vesk_render;
using vesk_render_testing::CollectingEmission;
using vesk_ui::PaintOp;

// Ops in one call share a sink and a set of ramp rows, so a later op can reuse a row made by an
// earlier one. Without a caller's rows, numbering starts afresh on each call. Pass rows or a sink
// to inspect them afterwards; the instances themselves are returned as a copy.
std::vector<UiInstance> encode(std::initializer_list<PaintOp> ops, UiRampRows* rows = nullptr,
                               CollectingEmission* sink = nullptr) {
  CollectingEmission local;
  CollectingEmission& out = sink ? *sink : local;
  UiRampRows own;
  for (const PaintOp& op : ops) draw_op(out, rows ? *rows : own, op);
  return out.instances;
}

std::vector<vesk_ui::GradientStop> two_stops() {
  return {{0.0f, {1, 0, 0, 1}}, {1.0f, {0, 0, 1, 1}}};
}

TEST(UiShapeEncoding, ShapesBecomeTheseInstances) {
  {
    SCOPED_TRACE("fill_rect: the snapped quad, the clamped radius in p1.x");
    // The quad rounds outward to cover each touched pixel: x runs 1.5 to 7.5 and becomes 1 to 8, y
    // runs 2.25 to 6.25 and becomes 2 to 7. p0 keeps the unsnapped position and size.
    const auto got = encode({PaintOp::FillRect{1.5f, 2.25f, 6, 4, 0.6f, {1, 0, 0, 1}}});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind[0], K_RECT);
    EXPECT_EQ(got[0].rect, (std::array<float, 4>{1, 2, 8, 7}));
    EXPECT_EQ(got[0].p0, (std::array<float, 4>{1.5f, 2.25f, 6, 4}));
    EXPECT_FLOAT_EQ(got[0].p1[0], 0.6f);
    // A radius cannot exceed half the shorter side, so 20 on a 4 by 2 rectangle becomes 1.
    EXPECT_FLOAT_EQ(encode({PaintOp::FillRect{0, 0, 4, 2, 20, {1, 0, 0, 1}}})[0].p1[0], 1.0f);
    EXPECT_TRUE(encode({PaintOp::FillRect{0, 0, 0, 2, 0, {1, 0, 0, 1}}}).empty());
  }
  {
    SCOPED_TRACE("square stroke of width 0.3: a ring 1 pixel wide; 1.5 rounds half away to 2");
    const auto thin = encode({PaintOp::StrokeRect{2.2f, 1.5f, 6, 5, 0, 0.3f, {0, 0, 0, 1}}});
    ASSERT_EQ(thin.size(), 1u);
    EXPECT_EQ(thin[0].rect, (std::array<float, 4>{2, 1, 9, 7}));
    // The last slot of p1 holds the whole-pixel ring width for square strokes, and p2 repeats the
    // snapped outer edges.
    EXPECT_EQ(thin[0].p1, (std::array<float, 4>{0, 1, 0, 1}));
    EXPECT_EQ(thin[0].p2, (std::array<float, 4>{2, 1, 9, 7}));
    EXPECT_EQ(encode({PaintOp::StrokeRect{2, 1, 6, 5, 0, 1.5f, {0, 0, 0, 1}}})[0].p1[3], 2.0f);
    EXPECT_TRUE(encode({PaintOp::StrokeRect{40, 1, 6, 5, 0, 1, {0, 0, 0, 1}}}).empty());
    EXPECT_TRUE(encode({PaintOp::StrokeRect{-20, -20, 6, 5, 0, 1, {0, 0, 0, 1}}}).empty());
  }
  {
    SCOPED_TRACE("rounded stroke: the quad grown by half the width, p1.z set");
    // With the width raised to 1, half of it extends x from 2..10 to 1.5..10.5, which rounds
    // outward to 1..11.
    const auto got = encode({PaintOp::StrokeRect{2, 2, 8, 6, 3, 0.3f, {0, 0, 0, 1}}});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rect, (std::array<float, 4>{1, 1, 11, 9}));
    EXPECT_EQ(got[0].p1, (std::array<float, 4>{3, 1, 1, 0}));
  }
  {
    SCOPED_TRACE("a dashed line: one K_LINE per dash, quads reaching past the ends");
    // Dashes of 3 with gaps of 2 start at 0, 5 and 10 along a length of 12, hence three instances.
    // Padding the first dash, 1 to 4, by the 1.5 in p1 gives -0.5 to 5.5, rounded outward to -1
    // and 6. The negative edge shows that line quads are not clipped to the target.
    const auto got = encode({PaintOp::Line{1, 5, 13, 5, 2, {0, 0, 0, 1}, {3, 2}}});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind[0], K_LINE);
    EXPECT_EQ(got[0].p0, (std::array<float, 4>{1, 5, 4, 5}));
    EXPECT_FLOAT_EQ(got[0].p1[0], 1.5f);
    EXPECT_EQ(got[0].rect, (std::array<float, 4>{-1, 3, 6, 7}));
  }
  {
    SCOPED_TRACE("gradients: a linear one without length draws nothing, a radial one is flagged flat");
    EXPECT_TRUE(encode({PaintOp::GradientRect{0, 0, 8, 8, 0, 3, 3, 3, 3, 0, two_stops()}}).empty());
    const auto flat = encode({PaintOp::GradientRect{0, 0, 8, 8, 0, 3, 3, 3, 3, 1, two_stops()}});
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].p1, (std::array<float, 4>{0, 1, 0, 1}));
    // The instance colour is white because the gradient's colours come from its ramp row.
    EXPECT_EQ(flat[0].color, (std::array<float, 4>{1, 1, 1, 1}));
    // A single stop emits nothing, even though this axis has a length of 8.
    EXPECT_TRUE(encode({PaintOp::GradientRect{0, 0, 8, 8, 0, 0, 0, 8, 0, 0, {{0.0f, {1, 0, 0, 1}}}}}).empty());
  }
  {
    SCOPED_TRACE("two gradients with identical stops share one ramp row, another list gets the next");
    UiRampRows rows;
    // Only the stops decide sharing: the first two gradients differ in rectangle, radius and kind,
    // yet both carry row 0 in p1[2].
    const auto got = encode({PaintOp::GradientRect{0, 0, 8, 8, 0, 0, 0, 8, 0, 0, two_stops()},
                             PaintOp::GradientRect{2, 2, 4, 4, 1, 0, 0, 0, 8, 1, two_stops()},
                             PaintOp::GradientRect{0, 0, 8, 8, 0, 0, 0, 8, 0, 0, {{0.0f, {0, 1, 0, 1}}, {1.0f, {1, 1, 1, 1}}}}},
                            &rows);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(got[0].p1[2], 0.0f);
    EXPECT_EQ(got[1].p1[2], 0.0f);
    EXPECT_EQ(got[2].p1[2], 1.0f);
    // Texels pack red in the lowest byte and alpha in the highest, and the first and last of the
    // row hit the end stops exactly.
    EXPECT_EQ(rows.rows[0][0], 0xff0000ffu);
    EXPECT_EQ(rows.rows[0][255], 0xffff0000u);
  }
  {
    SCOPED_TRACE("elevation: blur 0 is hard, blur 3 grows the quad by 6 with sigma sqrt(6)");
    const auto hard = encode({PaintOp::Elevation{2, 2, 6, 4, 0, 1, 0, 0, {0, 0, 0, 0.5f}}});
    ASSERT_EQ(hard.size(), 1u);
    EXPECT_EQ(hard[0].p1[1], 0.0f);
    EXPECT_EQ(hard[0].rect, (std::array<float, 4>{2, 3, 8, 7}));
    const auto soft = encode({PaintOp::Elevation{2, 2, 6, 4, 0, 0, 3, 0, {0, 0, 0, 0.5f}}});
    ASSERT_EQ(soft.size(), 1u);
    EXPECT_EQ(soft[0].rect, (std::array<float, 4>{-4, -4, 14, 12}));
    EXPECT_FLOAT_EQ(soft[0].p1[1], std::sqrt(6.0f));
    // An alpha below half of one 8-bit step would round to zero, so the shadow is dropped.
    EXPECT_TRUE(encode({PaintOp::Elevation{2, 2, 6, 4, 0, 0, 3, 0, {0, 0, 0, 0.49f / 255.0f}}}).empty());
    // A hard shadow snaps its shape as well as its quad: 2.5 to 8.5 becomes 2 to 9, a width of 7,
    // and the radius of 0.4 comes out as 0.
    const auto snapped = encode({PaintOp::Elevation{2.5f, 2.5f, 6, 4, 0.4f, 0, 0, 0, {0, 0, 0, 1}}});
    EXPECT_EQ(snapped[0].p0, (std::array<float, 4>{2, 2, 7, 5}));
    EXPECT_EQ(snapped[0].p1[0], 0.0f);
  }
  {
    SCOPED_TRACE("an icon the builder does not hold: the batch flushed, then a faint square of at least 8");
    CollectingEmission sink;
    PaintOp::Icon icon;
    // The size of 3 is raised to 8 before snapping, so x runs 1.2 to 9.2 and covers 1 to 10, while
    // y stays exactly 2 to 10. Alpha drops to a fifth, from 0.5 to 0.1.
    icon.x = 1.2f, icon.y = 2, icon.size = 3;
    icon.color = {0.2f, 0.4f, 0.6f, 0.5f};
    const auto got = encode({icon}, nullptr, &sink);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(sink.flushes, 1u);
    EXPECT_EQ(got[0].kind[0], K_RECT);
    EXPECT_EQ(got[0].rect, (std::array<float, 4>{1, 2, 10, 10}));
    EXPECT_EQ(got[0].p0, (std::array<float, 4>{1, 2, 9, 8}));
    EXPECT_FLOAT_EQ(got[0].color[3], 0.1f);
  }
  {
    SCOPED_TRACE("radial_rect: the quad snapped to the target, the full parameter set");
    vesk_ui::RadialRectSpec spec;
    spec.x = -2, spec.y = 1, spec.w = 30, spec.h = 5, spec.radius = 2, spec.cx = 6, spec.cy = 3, spec.rx = 5,
    spec.ry = 4, spec.alpha = 0.8f, spec.inner = 0.2f, spec.slices = 3, spec.color = {1, 0.5f, 0, 0.3f};
    const auto got = encode({PaintOp::radial_rect(spec)});
    ASSERT_EQ(got.size(), 1u);
    // Clipping takes x from -2..28 to 0..16, the target's width.
    EXPECT_EQ(got[0].rect, (std::array<float, 4>{0, 1, 16, 6}));
    // The colour's own alpha of 0.3 is replaced by 1.
    EXPECT_EQ(got[0].color, (std::array<float, 4>{1, 0.5f, 0, 1}));
    EXPECT_EQ(got[0].p2, (std::array<float, 4>{5, 4, 0.2f, 3}));
  }
}

TEST(UiShapeEncoding, PathsAndIconLayersGoToTheVectorBatch) {
  CollectingEmission sink;
  PaintOp::Icon icon;
  icon.x = 2, icon.y = 2, icon.size = 8;
  icon.color = {0, 0, 0, 1};
  icon.paths = {{"M0 0 L10 0 L10 10 Z", vesk_ui::IconPath::kFillAndStroke, 1}};
  icon.view_box = {0, 0, 10, 10};
  vesk_ui::PathDraw draw;
  // No instances and no flush show that an icon with path data avoids the fallback square.
  EXPECT_TRUE(encode({icon, PaintOp::path(draw)}, nullptr, &sink).empty());
  EXPECT_EQ(sink.vector_items.size(), 3u);  // the icon's fill and stroke layers, then the path
  EXPECT_EQ(sink.flushes, 0u);
}

TEST(UiShapeEncoding, SnappingSaturatesAndStaysInsideTheTarget) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // snap_rect takes four edges, whereas snap_rect_to_target takes a position and a size. NaN
  // becomes 0, and huge or infinite values stop at ten million, because converting an out-of-range
  // float to an integer is undefined in C++.
  EXPECT_EQ(snap_rect(nan, 1.5f, nan, 2.5f), (PixelRect{0, 1, 0, 3}));
  EXPECT_EQ(snap_rect(-1e12f, -3e7f, 1e12f, std::numeric_limits<float>::infinity()),
            (PixelRect{-10'000'000, -10'000'000, 10'000'000, 10'000'000}));
  EXPECT_EQ(snap_rect_to_target(16, 12, -10, -10, 5, 30), (PixelRect{0, 0, 0, 12}));
  EXPECT_EQ(snap_rect_to_target(16, 12, 3.5f, 2, 100, 1), (PixelRect{3, 2, 16, 3}));
  // A rectangle wholly outside collapses to an empty one on the target's corner, so its edges
  // never leave the target.
  EXPECT_EQ(snap_rect_to_target(16, 12, 30, 20, 5, 5), (PixelRect{16, 12, 16, 12}));
}

TEST(UiShapeEncoding, OpAtScaleCopiesOnlyWhenItMustAndEmptiesTransitions) {
  std::optional<PaintOp> storage;
  const PaintOp fill = PaintOp::FillRect{1, 2, 3, 4, 0, {1, 0, 0, 1}};
  // The literal rounds to the first float above 1, so this checks a tolerance: the very same
  // object must come back, not an equal copy.
  EXPECT_EQ(&op_at_scale(fill, 1.0000001f, storage), &fill);
  // The returned reference may point into storage, so read it before another call reuses that
  // optional.
  const PaintOp& doubled = op_at_scale(fill, 2.0f, storage);
  EXPECT_EQ(std::get<PaintOp::FillRect>(doubled.value).w, 6.0f);

  vesk_ui::TransitionOp t;
  t.name = "page";
  t.x = 1, t.y = 2, t.w = 3, t.h = 4, t.progress = 0.25f;
  t.outgoing.push_back(fill);
  t.incoming.push_back(fill);
  const PaintOp transition = PaintOp::transition(t);
  // A transition is copied even at scale 1, since its nested op lists must be emptied. Only the
  // geometry scales; name and progress carry over.
  for (const float scale : {1.0f, 2.0f}) {
    const PaintOp& got = op_at_scale(transition, scale, storage);
    EXPECT_NE(&got, &transition);
    const vesk_ui::TransitionOp& copy = *std::get<PaintOp::Transition>(got.value).transition;
    EXPECT_EQ(copy.name, "page");
    EXPECT_TRUE(copy.outgoing.empty());
    EXPECT_TRUE(copy.incoming.empty());
    EXPECT_EQ(copy.w, 3 * scale);
    EXPECT_EQ(copy.h, 4 * scale);
    EXPECT_EQ(copy.progress, 0.25f);
  }
}

TEST(UiPipelineRequests, VariantsAndBlendStatesFollowTheBuildOrder) {
  namespace c = vesk_gpu::c;
  using B = c::WGPUBlendFactor;
  const auto requests = ui_pipeline_requests({}, vesk_gpu::TextureFormat{vesk_gpu::FormatKind::rgba8_unorm},
                                             ShaderDefs().with("EMISSIVE"));
  // Request order is not variant order: variant 1, the REPLACE build without blending, comes first
  // and variant 0 second.
  const std::array<std::uint32_t, 5> variants{1, 0, 2, 3, 4};
  // Each state lists colour factors, then alpha factors, source before destination. With WebGPU's
  // default add operation, the colour results are premultiplied source-over, additive, multiply
  // and screen; screen turns 0.5 over 0.5 into 0.5 + 0.5 * 0.5 = 0.75. Alpha stays source-over in
  // all four.
  const std::array<std::optional<vesk_gpu::BlendState>, 5> blends{
      std::nullopt,
      vesk_gpu::BlendState{{B::One, B::OneMinusSrcAlpha}, {B::One, B::OneMinusSrcAlpha}},
      vesk_gpu::BlendState{{B::One, B::One}, {B::One, B::OneMinusSrcAlpha}},
      vesk_gpu::BlendState{{B::Dst, B::OneMinusSrcAlpha}, {B::One, B::OneMinusSrcAlpha}},
      vesk_gpu::BlendState{{B::One, B::OneMinusSrc}, {B::One, B::OneMinusSrcAlpha}}};
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    const RenderPipelineRequest& r = requests[i];
    EXPECT_EQ(r.key.label, "ui");
    EXPECT_EQ(r.key.variant, variants[i]);
    EXPECT_EQ(r.key.sample_count, 1u);
    EXPECT_TRUE(r.key.defines.contains("EMISSIVE"));
    EXPECT_EQ(r.key.defines.contains("REPLACE"), i == 0);
    ASSERT_EQ(r.targets.size(), 1u);
    EXPECT_EQ(r.targets[0]->blend, blends[i]);
    ASSERT_TRUE(r.depth_stencil);
    EXPECT_EQ(r.depth_stencil->format, (vesk_gpu::TextureFormat{vesk_gpu::FormatKind::depth24_plus}));
    EXPECT_EQ(r.depth_stencil->depth_write_enabled, true);
    // LessEqual lets a later draw at the same depth still land, although depth writes are on.
    EXPECT_EQ(r.depth_stencil->depth_compare, c::WGPUCompareFunction::LessEqual);
    EXPECT_EQ(r.depth_stencil->stencil_write_mask, 0u);
    ASSERT_EQ(r.vertex_buffers.size(), 1u);
    EXPECT_EQ(r.vertex_buffers[0].array_stride, 116u);
    // Instance stepping advances the buffer once per instance, so all vertices of a quad read the
    // same 116-byte record. A change to the record's layout must change the stride and attributes
    // together.
    EXPECT_EQ(r.vertex_buffers[0].step_mode, c::WGPUVertexStepMode::Instance);
    EXPECT_EQ(r.vertex_buffers[0].attributes.size(), 8u);
  }
}

}  // namespace
