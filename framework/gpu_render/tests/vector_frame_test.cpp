// The vector layer's CPU half: draw records, clip nesting, the tessellation cache, gradient ramps
// and the encoder's queue. No GPU is needed here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/gpu_render/vector_frame.h"
#include "framework/gpu_render/vector_queue.h"
#include "framework/vector/path_builder.h"

namespace vesk_render {
namespace {

using namespace vesk_vector;
using vesk_math::Affine2d;
using vesk_math::Srgba;
using vesk_ui::LineCap;
using vesk_ui::LineJoin;

constexpr Srgba kRed{1, 0, 0, 1};
// Far above the three gradients that a scene here holds at most, so the ramp limit plays no part
// unless a case sets its own.
constexpr std::uint32_t kManyRamps = 8192;

// Scales about the origin and then moves: at(-3, 40, 0.5) takes the point (10, 10) to (2, 45).
Affine2d at(float x, float y, float scale = 1.0f) {
  Affine2d t;
  t.x_axis = {scale, 0};
  t.y_axis = {0, scale};
  t.translation = {x, y};
  return t;
}

PathDraw solid_square(Affine2d t, Srgba colour = kRed) {
  return {rect_path(0, 0, 10, 10), {PathStyle::Fill{FillRule::NonZero}}, {PathPaint::Solid{colour}}, t};
}

// Runs from red at x = 0 to blue at x = 10 in the gradient's own space. Both stops share the
// alpha, so 0 makes the whole gradient transparent.
Gradient linear_gradient(float alpha, Affine2d transform = {}) {
  Gradient g;
  g.shape = {vesk_ui::GradientShape::Linear{{0, 0}, {10, 0}}};
  g.stops = {{0.0f, {1, 0, 0, alpha}}, {1.0f, {0, 0, 1, alpha}}};
  g.transform = transform;
  return g;
}

ClipPath square_clip() { return {rect_path(0, 0, 20, 20), FillRule::NonZero, {}, {}}; }

// Joins the failed step and its message into one string. An error of another kind makes std::get
// throw, which fails the test.
std::string backend_text(const RenderError& error) {
  const auto& b = std::get<Backend>(error);
  return std::string(b.operation) + ": " + b.message;
}

// Nests clips to the greatest depth allowed, draws once and unwinds: 255 pushes, 1 draw and 255
// pops give 511 records, with the draw at index 255.
TEST(VectorFrame, ClipNestingAndRecords) {
  TessellationCache cache;
  VectorItems items;
  for (int i = 0; i < 255; ++i) push_clip_item(items, square_clip());
  push_draw_item(items, solid_square({}));
  for (int i = 0; i < 255; ++i) push_pop_clip_item(items);
  const auto frame = build_vector_frame(items, cache, kManyRamps);
  ASSERT_TRUE(frame.has_value());
  ASSERT_EQ(frame->records.size(), 511u);
  const auto& first = frame->records.front();
  EXPECT_EQ(first.kind, VectorRecordKind::push_clip);
  // The meaning of a, b and c depends on the kind of record. For a push, a is the depth before it,
  // so 0 for the first and 254 for the last, and b to c is its range of indices. For a draw, a to
  // b is the range and c is the clip depth.
  EXPECT_EQ(first.a, 0u);
  EXPECT_LT(first.b, first.c);
  EXPECT_EQ(frame->records[254].a, 254u);
  const auto& draw = frame->records[255];
  EXPECT_EQ(draw.kind, VectorRecordKind::draw);
  EXPECT_EQ(draw.c, 255u);
  // The stencil reference of a draw is its clip depth, so it paints where all 255 clips overlap.
  EXPECT_EQ(record_draw(draw).reference, 255u);
  const auto& last_pop = frame->records.back();
  EXPECT_EQ(last_pop.kind, VectorRecordKind::pop_clip);
  EXPECT_EQ(last_pop.a, 0u);
  // A pop draws the same triangles as its push, since it must lower the stencil over the very area
  // that the push raised.
  EXPECT_EQ(last_pop.b, first.b);
  // The paint pass decrements where the stencil holds the depth before the pop.
  EXPECT_EQ(record_draw(last_pop).reference, 1u);
  EXPECT_EQ(record_draw(last_pop).variant, 3u);
  EXPECT_EQ(record_draw(first).variant, 2u);
  // The one clip path is tessellated once and appended per push.
  EXPECT_EQ(cache.entries.size(), 2u);
  EXPECT_EQ(frame->stats.clip_pushes, 255u);
  EXPECT_EQ(frame->stats.draws, 1u);
}

// Compares the whole message, step name included, so a change of wording in the builder has to be
// made here too.
TEST(VectorFrame, FailuresNameTheirStep) {
  struct Case {
    const char* name;
    VectorItems items;
    std::uint32_t max_ramps;
    std::string expected;
  };
  VectorItems too_deep;
  // One push more than the 255 levels the stencil can count.
  for (int i = 0; i < 256; ++i) push_clip_item(too_deep, square_clip());
  VectorItems unbalanced;
  push_pop_clip_item(unbalanced);
  VectorItems three_gradients;
  // The three gradients are equal and differ just in where they are drawn, yet the expected
  // message counts 3. Equal gradients do not share a ramp in this count.
  for (int i = 0; i < 3; ++i) {
    push_draw_item(three_gradients, {rect_path(0, 0, 4, 4), {PathStyle::Fill{FillRule::NonZero}},
                                     gradient_paint(linear_gradient(1)), at(float(i) * 5, 0)});
  }
  const Case cases[] = {
      {"256th push", too_deep, kManyRamps, "build: vector clips nest 256 deep; the stencil holds 255"},
      {"pop without push", unbalanced, kManyRamps,
       "build: a clip was popped without a matching push; pair every push_clip with one pop_clip"},
      {"ramp limit", three_gradients, 2,
       "prepare: vector scene has 3 gradients and the device holds 2 ramps; split the scene or reuse gradients"},
  };
  for (const Case& c : cases) {
    TessellationCache cache;
    const auto frame = build_vector_frame(c.items, cache, c.max_ramps);
    ASSERT_FALSE(frame.has_value()) << c.name;
    EXPECT_EQ(backend_text(frame.error()), c.expected) << c.name;
  }
}

// Covers which draws leave no record. Transparent paint is dropped when it is blended over the
// target but kept when the blend erases, and a singular matrix drops the draw whether it belongs
// to the gradient or to the draw itself.
TEST(VectorFrame, SkippedDraws) {
  // Both axes lie on the x axis, so the determinant is 1 x 0 - 0 x 2 = 0 and the matrix has no
  // inverse.
  Affine2d singular;
  singular.x_axis = {1, 0};
  singular.y_axis = {2, 0};
  struct Case {
    const char* name;
    PathDraw draw;
    vesk_ui::SceneBlend blend;
    bool drawn;
  };
  const Case cases[] = {
      {"transparent solid", solid_square({}, {1, 0, 0, 0}), SceneBlend::SourceOver, false},
      {"transparent solid erasing", solid_square({}, {1, 0, 0, 0}), SceneBlend::DestinationOut, true},
      {"transparent gradient",
       {rect_path(0, 0, 4, 4), {PathStyle::Fill{FillRule::NonZero}}, gradient_paint(linear_gradient(0)), {}},
       SceneBlend::SourceOver, false},
      {"transparent gradient erasing",
       {rect_path(0, 0, 4, 4), {PathStyle::Fill{FillRule::NonZero}}, gradient_paint(linear_gradient(0)), {}},
       SceneBlend::DestinationOut, true},
      {"singular gradient",
       {rect_path(0, 0, 4, 4), {PathStyle::Fill{FillRule::NonZero}}, gradient_paint(linear_gradient(1, singular)), {}},
       SceneBlend::SourceOver, false},
      {"singular draw transform", solid_square(singular), SceneBlend::SourceOver, false},
  };
  for (const Case& c : cases) {
    TessellationCache cache;
    // The item is built directly here because the blend differs between the cases.
    const VectorItems items{{VectorItem::Draw{c.draw, c.blend}}};
    const auto frame = build_vector_frame(items, cache, kManyRamps);
    ASSERT_TRUE(frame.has_value()) << c.name;
    EXPECT_EQ(frame->records.size(), c.drawn ? 1u : 0u) << c.name;
    if (c.drawn) {
      // Each case that is drawn uses DestinationOut, so its record must carry the erase flag.
      EXPECT_EQ(frame->records[0].erase, 1u) << c.name;
    }
  }
}

TEST(VectorFrame, MovedPathReusesItsMeshAndStatsCountBytes) {
  TessellationCache cache;
  VectorItems items;
  // The two draws share one 10 x 10 path. Their offsets, (5, 5) and (40, 7), differ by 35 and 2,
  // which are the distances expected between matching vertices below.
  push_draw_item(items, solid_square(at(5, 5)));
  push_draw_item(items, {rect_path(0, 0, 10, 10), {PathStyle::Fill{FillRule::NonZero}},
                         gradient_paint(linear_gradient(1)), at(40, 7)});
  const auto frame = build_vector_frame(items, cache, kManyRamps);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(cache.entries.size(), 1u);
  ASSERT_EQ(frame->records.size(), 2u);
  const auto& second = frame->records[1];
  const auto& first = frame->records[0];
  EXPECT_EQ(second.b - second.a, first.b - first.a);
  // Each draw gets its own copy of the vertices, and its indices count from the start of the
  // shared buffer. The second draw's indices are thus higher by the number of vertices in the
  // first copy, which is half of the total.
  EXPECT_EQ(frame->indices[second.a] - frame->indices[first.a], frame->vertices.size() / 2);
  // Translations move the vertices; the gradient's local positions undo the draw transform.
  for (std::size_t i = 0; i < frame->vertices.size() / 2; ++i) {
    const auto& a = frame->vertices[i];
    const auto& b = frame->vertices[i + frame->vertices.size() / 2];
    EXPECT_FLOAT_EQ(b.pos[0] - a.pos[0], 35.0f);
    EXPECT_FLOAT_EQ(b.pos[1] - a.pos[1], 2.0f);
    EXPECT_FLOAT_EQ(b.local[0], b.pos[0] - 40.0f);
    EXPECT_FLOAT_EQ(b.local[1], b.pos[1] - 7.0f);
    // Mode 1 marks a gradient and 0 a solid colour. The solid draw carries its colour in each
    // vertex.
    EXPECT_EQ(b.paint.mode[0], 1u);
    EXPECT_EQ(a.paint.mode[0], 0u);
    EXPECT_FLOAT_EQ(a.paint.color[0], 1.0f);
  }
  // One gradient takes a ramp of 256 texels, whose ends are exactly the colours of the two stops.
  ASSERT_EQ(frame->ramps.size(), 256u);
  EXPECT_EQ(frame->ramps.front(), vesk_math::pack_rgba8(1, 0, 0, 1));
  EXPECT_EQ(frame->ramps.back(), vesk_math::pack_rgba8(0, 0, 1, 1));
  // The bytes are 72 for each vertex, 256 x 4 = 1024 for the ramp and 4 for each index. After them
  // come two draws, no clip push, one triangle for every three indices and one gradient.
  const VectorPrepareStats expected{frame->vertices.size() * 72 + 1024 + frame->indices.size() * 4, 2, 0,
                                    static_cast<std::uint32_t>(frame->indices.size() / 3), 1};
  EXPECT_EQ(frame->stats, expected);
}

// The key holds the path, the style and the four scale and skew coefficients. Moving a path
// therefore finds its stored mesh, while scaling it from 2 to 3 asks for a new one.
TEST(TessellationCache, KeyLeavesOutTranslation) {
  const auto path = rect_path(0, 0, 3, 3);
  const vesk_ui::PathStyle fill{PathStyle::Fill{FillRule::EvenOdd}};
  const auto key = tessellation_key(path, fill, at(9, 9, 2));
  EXPECT_EQ(key, tessellation_key(path, fill, at(-4, 1, 2)));
  EXPECT_NE(key, tessellation_key(path, fill, at(9, 9, 3)));
  // move + 3 lines + close = 3 + 3 × 3 + 1 words, then 5, the style (0, 1) and the four coefficients.
  ASSERT_EQ(key.size(), 13u + 1 + 2 + 4);
  EXPECT_EQ(key[13], 5u);
  EXPECT_EQ(key[14], 0u);
  EXPECT_EQ(key[15], 1u);
  const vesk_ui::PathStyle dashed{PathStyle::Stroke{{2, LineJoin::Round, 4, LineCap::Square, vesk_ui::Dash{{3, 1}, 0.5f}}}};
  const auto stroke_key = tessellation_key(path, dashed, {});
  // 1, width, join, miter, cap, 1, offset, two intervals.
  EXPECT_EQ(stroke_key.size(), 14u + 9 + 4);
}

// Fills a cache that has room for two meshes with three of equal cost, and watches which one goes.
TEST(TessellationCache, EvictsTheLeastRecentlyStampedAndKeepsNothingOverBudget) {
  TessellationCache cache;
  const vesk_ui::PathStyle fill{PathStyle::Fill{FillRule::NonZero}};
  const auto a = rect_path(0, 0, 1, 1), b = rect_path(0, 0, 2, 2), c = rect_path(0, 0, 3, 3);
  const auto mesh_a = tessellate_cached(cache, a, fill, {});
  ASSERT_NE(mesh_a, nullptr);
  const auto cost = tessellation_cost(tessellation_key(a, fill, {}).size(), *mesh_a);
  // A key word and an index cost 4 bytes each, a point 8, and an entry 48 on top. The key of a
  // filled square has 20 words, so a mesh of 4 points and 6 indices would cost 4 x 26 + 8 x 4 + 48
  // = 184.
  EXPECT_EQ(cost, 4 * (20 + mesh_a->indices.size()) + 8 * (mesh_a->positions.size() / 2) + 48);
  cache.budget = 2 * cost;  // the three squares cost the same
  tessellate_cached(cache, b, fill, {});
  // The hit returns the same mesh and gives `a` a newer stamp than `b`. Without it `a` would be
  // the oldest entry, and adding `c` would evict it instead.
  EXPECT_EQ(tessellate_cached(cache, a, fill, {}), mesh_a);  // a hit, stamped after b
  tessellate_cached(cache, c, fill, {});
  EXPECT_EQ(cache.entries.size(), 2u);
  EXPECT_EQ(cache.used, 2 * cost);
  EXPECT_TRUE(cache.entries.contains(tessellation_key(a, fill, {})));
  EXPECT_FALSE(cache.entries.contains(tessellation_key(b, fill, {})));

  // One byte short of a single mesh. The caller still gets its mesh, but it is not stored, and the
  // two entries already held are not evicted to make room for something that cannot fit.
  cache.budget = cost - 1;
  const auto big = tessellate_cached(cache, b, fill, {});
  ASSERT_NE(big, nullptr);
  EXPECT_FALSE(cache.entries.contains(tessellation_key(b, fill, {})));
  EXPECT_EQ(cache.entries.size(), 2u);

  // Translation is not part of the key, and `a` is in the cache at this point, so a plain lookup
  // would succeed. The transform has to be checked on its own for the result to be null.
  Affine2d nan_transform;
  nan_transform.translation.x = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(tessellate_cached(cache, a, fill, nan_transform), nullptr);
}

TEST(VectorQueue, DropsUnusableDrawsAndUnitesWidenedBounds) {
  PendingVectorItems pending;
  auto stroke = [](float width) {
    return PathDraw{rect_path(0, 0, 4, 4), {PathStyle::Stroke{{width, LineJoin::Miter, 4, LineCap::Butt, {}}}},
                    {PathPaint::Solid{kRed}}, {}};
  };
  // An infinite offset gives the square no finite bounds, so the queue must refuse it.
  Affine2d far = at(std::numeric_limits<float>::infinity(), 0);
  VectorItems rejected;
  push_draw_item(rejected, stroke(0));
  push_draw_item(rejected, solid_square(far));
  push_draw_item(rejected, {empty_path(), {PathStyle::Fill{FillRule::NonZero}}, {PathPaint::Solid{kRed}}, {}});
  // A stroke of width 0, a draw at infinity and an empty path are all dropped, and none of them
  // may start a bounding box.
  for (auto& item : rejected) queue_vector_item(pending, item);
  EXPECT_TRUE(pending.items.empty());
  EXPECT_FALSE(pending.bounds.has_value());

  queue_vector_item(pending, {VectorItem::Draw{solid_square(at(10.5f, 20)), SceneBlend::SourceOver}});
  ASSERT_TRUE(pending.bounds.has_value());
  // The square covers x 10.5 to 20.5 and y 20 to 30. Rounded outwards and widened by one pixel,
  // that is 9 to 22 and 19 to 31.
  EXPECT_EQ(*pending.bounds, (PendingBounds{9, 19, 22, 31}));
  queue_vector_item(pending, {VectorItem::Draw{solid_square(at(-3, 40, 0.5f)), SceneBlend::SourceOver}});
  // At half scale the square covers x -3 to 2 and y 40 to 45, widened to -4 to 3 and 39 to 46. The
  // union takes the new left and bottom edges and keeps the old top and right ones.
  EXPECT_EQ(*pending.bounds, (PendingBounds{-4, 19, 22, 46}));
  queue_vector_item(pending, {VectorItem::Draw{solid_square(at(2e9f, 0)), SceneBlend::SourceOver}});
  // Coordinates are clamped to ten million, which keeps later integer arithmetic on the bounds
  // well inside 32 bits. The draw itself stays queued.
  EXPECT_EQ(pending.bounds->x1, 10'000'000);
  EXPECT_EQ(pending.items.size(), 3u);
}

// Every vertex of a prepared stroke mesh lies inside the bounds the queue gave the same item.
TEST(VectorQueue, StrokeMeshesLieInsideQueuedBounds) {
  PathBuilder zigzag;
  zigzag.move_to(2, 2);
  zigzag.line_to(14, 20);
  zigzag.line_to(16, 3);
  zigzag.quad_to(30, 0, 28, 18);
  zigzag.cubic_to(22, 30, 8, 26, 4, 28);
  const auto path = zigzag.finish();
  // Covers each join and cap, and a dash. The first corner of the path is about 40 degrees, where
  // a miter reaches roughly 2.9 times the half width: a limit of 10 keeps that spike, and one of
  // 1.2 cuts it off.
  const vesk_ui::Stroke strokes[] = {
      {3, LineJoin::Miter, 10, LineCap::Butt, {}},   {3, LineJoin::Round, 4, LineCap::Round, {}},
      {3, LineJoin::Bevel, 4, LineCap::Square, {}},  {5, LineJoin::Miter, 1.2f, LineCap::Square, {}},
      {2, LineJoin::Round, 4, LineCap::Round, vesk_ui::Dash{{5, 2.5f}, 1.75f}},
  };
  for (const auto& stroke : strokes) {
    // The scale and the fractional offset make sure that the bounds follow the transformed stroke
    // and not just its path.
    const PathDraw draw{path, {PathStyle::Stroke{stroke}}, {PathPaint::Solid{kRed}}, at(3.25f, 7.5f, 1.5f)};
    PendingVectorItems pending;
    queue_vector_item(pending, {VectorItem::Draw{draw, SceneBlend::SourceOver}});
    ASSERT_TRUE(pending.bounds.has_value());
    TessellationCache cache;
    VectorItems items;
    push_draw_item(items, draw);
    const auto frame = build_vector_frame(items, cache, kManyRamps);
    ASSERT_TRUE(frame.has_value());
    ASSERT_FALSE(frame->vertices.empty());
    // Asking for 0.9 of the one pixel widening lets a vertex pass the bounds before widening by at
    // most 0.1.
    const auto& b = *pending.bounds;
    for (const auto& v : frame->vertices) {
      // The one-pixel widening is the margin for flattening differences.
      EXPECT_GE(v.pos[0], b.x0 + 0.9f);
      EXPECT_GE(v.pos[1], b.y0 + 0.9f);
      EXPECT_LE(v.pos[0], b.x1 - 0.9f);
      EXPECT_LE(v.pos[1], b.y1 - 0.9f);
    }
  }
}

}  // namespace
}  // namespace vesk_render
