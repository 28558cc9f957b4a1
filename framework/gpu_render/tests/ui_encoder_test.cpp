/*
 * Exercises the UI encoder and the two steps that follow it, the draw order sort and the draw
 * loop, plus the shelf packer, without a GPU. Instances, clips and paths go into an encoder built
 * from a small setup, which cuts them to each region and gathers them in batches. The tests read
 * its lists either midway or after finish(), which culls covered content, sorts and assigns
 * depths. Queued paths become an instance once something flushes them, and a pass break starts a
 * new page for paths and masks. The encoder carries clip, blend and scope state from call to call,
 * so the order of calls inside a test matters.
 */
#include "framework/gpu_render/ui_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "framework/gpu_render/tests/clip_fixtures.h"
#include "framework/gpu_render/ui_draw_order.h"
#include "framework/math/binary16.h"
#include "framework/vector/path_builder.h"

namespace vesk_render {
namespace {

// The default single region covers the whole 100 x 100 target, so a test that names no regions
// gets its instances in region_lists[0].
UiEncoderSetup setup_of(std::vector<PixelRect> regions = {{0, 0, 100, 100}}) {
  UiEncoderSetup setup;
  setup.target_w = 100;
  setup.target_h = 100;
  setup.regions = std::move(regions);
  return setup;
}

// Alpha and the radius in p1[0] are exposed because they decide whether a rectangle counts as an
// opaque square fill in the culling and ordering tests.
UiInstance instance_of(std::uint32_t kind, std::array<float, 4> rect, float alpha = 1.0f, float radius = 0.0f) {
  UiInstance instance;
  instance.kind[0] = kind;
  instance.rect = rect;
  instance.color = {1.0f, 0.0f, 0.0f, alpha};
  instance.p1[0] = radius;
  return instance;
}

using vesk_render_testing::rounded_clip;

// Both axes get the same length and stay at right angles, so the result is a similarity whatever
// the angle and scale. That is what lets a rounded clip under it keep its analytic form.
vesk_math::Affine2d rotation(float angle, float scale = 1.0f, vesk_math::Vec2 t = {}) {
  const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  return {{c, s}, {-s, c}, t};
}

vesk_vector::VectorItem path_item(float x, float y, float w, float h) {
  vesk_ui::PathDraw draw;
  draw.path = vesk_vector::rect_path(x, y, w, h);
  draw.style = vesk_ui::PathStyle{vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero}};
  draw.paint = vesk_ui::PathPaint{vesk_ui::PathPaint::Solid{vesk_math::Srgba{0.0f, 0.0f, 1.0f, 1.0f}}};
  return {vesk_vector::VectorItem::Draw{draw, {}}};
}

vesk_paint::software::GlyphKey glyph_key(std::uint32_t id) {
  vesk_paint::software::GlyphKey key;
  key.id = id;
  return key;
}

// Reduces each item to the index of its variant alternative, so a test can compare the structure
// of a page's item list without comparing paths or paints.
std::vector<std::size_t> item_kinds(const vesk_vector::VectorItems& items) {
  std::vector<std::size_t> kinds;
  for (const auto& item : items) kinds.push_back(item.value.index());
  return kinds;
}
// These must follow the order of the alternatives in VectorItem's variant; reordering them there
// changes what item_kinds returns.
constexpr std::size_t kDraw = 0, kPush = 1, kPop = 2;

TEST(UiEncoderEmission, InstancesLandInBatchesByTheMergeRule) {
  struct Case {
    const char* name;
    std::function<void(UiEncoder&)> emit;
    std::vector<UiBatch> batches;  // start, end, needs image, image id, replace checked
  };
  auto rect = [](UiEncoder& e, std::array<float, 4> r) { e.emit_instance(instance_of(K_RECT, r), false, 0, {}); };
  auto image = [](UiEncoder& e, std::uint32_t id) {
    e.emit_instance(instance_of(K_IMAGE, {0, 0, 10, 10}), true, id, {});
  };
  // Builds an expected batch. Batches are compared whole, so the fields not set here must match
  // their defaults, and the scissor must be the full target in each case that expects a batch.
  auto plain = [](std::uint32_t start, std::uint32_t end, std::uint32_t needs, std::uint32_t id, std::uint8_t replace) {
    UiBatch b;
    b.start = start;
    b.end = end;
    b.needs_image = needs;
    b.image_id = id;
    b.replace = replace;
    b.scissor = {0, 0, 100, 100};
    return b;
  };
  // Regions are half open: a rectangle starting at x = 100 shares no pixel with 0..100 and leaves
  // nothing behind. In the image case, image 4 opens a batch, the rectangle needs no image and
  // joins it, giving 0..2, and image 3 has another id, so it starts 2..3.
  const std::vector<Case> cases{
      {"outside the scissor",
       [&](UiEncoder& e) {
         e.push_rect_clip(0, 0, 10, 10);
         rect(e, {50, 50, 60, 60});
       },
       {}},
      {"outside the regions", [&](UiEncoder& e) { rect(e, {100, 0, 120, 10}); }, {}},
      {"two rectangles", [&](UiEncoder& e) { rect(e, {0, 0, 5, 5}), rect(e, {5, 5, 9, 9}); }, {plain(0, 2, 0, 0, 0)}},
      {"images 4 and 3 around a rectangle",
       [&](UiEncoder& e) { image(e, 4), rect(e, {0, 0, 5, 5}), image(e, 3); },
       {plain(0, 2, 1, 4, 0), plain(2, 3, 1, 3, 0)}},
      {"a replace instance never merges",
       [&](UiEncoder& e) {
         // The rectangles on both sides have identical state, yet the second cannot join the first
         // one's batch: the replace between them has to stay between them in paint order.
         rect(e, {0, 0, 5, 5});
         e.emit_in_regions(instance_of(K_CLEAR, {}), {0, 0, 100, 100}, UiBatchKind::replace);
         rect(e, {0, 0, 5, 5});
       },
       {plain(0, 1, 0, 0, 0), plain(1, 2, 0, 0, 1), plain(2, 3, 0, 0, 0)}},
  };
  for (const Case& c : cases) {
    UiEncoder encoder(setup_of());
    c.emit(encoder);
    EXPECT_EQ(encoder.region_lists[0].batches, c.batches) << c.name;
    // The end of the last batch must equal the instance count, which shows that no instance was
    // stored outside a batch.
    EXPECT_EQ(encoder.region_lists[0].instances.size(), c.batches.empty() ? 0u : c.batches.back().end) << c.name;
  }
}

// The intensity sits in kind[1] above kEmissiveShift as a binary16 number. The largest finite
// binary16 value is 65504, so 70000 would become infinity if it were not held to 60000 first.
TEST(UiEncoderEmission, EmissiveIsClampedAndPostFollowsTheBypass) {
  UiEncoderSetup setup = setup_of();
  setup.emissive = true;
  setup.mode = 2;
  UiEncoder encoder(setup);
  encoder.emissive_stack->push_back(70000.0f);
  encoder.emit_instance(instance_of(K_RECT, {0, 0, 5, 5}), false, 0, {});
  encoder.emissive_stack->back() = std::nanf("");
  // With the bypass on, the next instance loses its post flag. The two rectangles are otherwise
  // mergeable, so the differing flag is what makes two batches.
  encoder.bypass_depth = 1;
  encoder.emit_instance(instance_of(K_RECT, {0, 0, 5, 5}), false, 0, {});
  const auto& list = encoder.region_lists[0];
  EXPECT_EQ(list.instances[0].kind[1] >> kEmissiveShift, vesk_math::f32_to_binary16(60000.0f));
  EXPECT_EQ(list.instances[1].kind[1] >> kEmissiveShift, 0u);  // NaN reads as no intensity
  ASSERT_EQ(list.batches.size(), 2u);
  EXPECT_EQ(list.batches[0].post, 1);
  EXPECT_EQ(list.batches[1].post, 0);
}

TEST(UiEncoderEmission, EachRegionGetsItsOwnCutCopy) {
  UiEncoder encoder(setup_of({{0, 0, 50, 100}, {50, 0, 100, 100}}));
  encoder.emit_instance(instance_of(K_RECT, {40.5f, 10.2f, 60.2f, 20}), false, 0, {});
  // Edges are rounded outwards to whole pixels and then cut to the region: 40.5..60.2 becomes
  // 40..61, of which the left region keeps 40..50 and the right one 50..61. The copies meet at x =
  // 50 without a gap or an overlap.
  EXPECT_EQ(encoder.region_lists[0].instances.at(0).rect, (std::array<float, 4>{40, 10, 50, 20}));
  EXPECT_EQ(encoder.region_lists[1].instances.at(0).rect, (std::array<float, 4>{50, 10, 61, 20}));
  EXPECT_EQ(encoder.region_lists[1].batches.at(0).scissor, (PixelRect{50, 0, 100, 100}));
}

// The skew has axes (1, 0) and (0.5, 1), which are not at right angles, so a circular corner would
// turn into an ellipse and the clip needs a mask. A rotation keeps corners circular.
TEST(UiEncoderClips, RoundedClipsTakeTheAnalyticFormOnlyUnderASimilarity) {
  const vesk_ui::RoundedRect r{10, 10, 40, 30, 5};
  struct Case {
    const char* name;
    vesk_math::Affine2d transform;
    std::uint32_t flags;
  };
  const std::vector<Case> cases{
      {"skew", {{1.0f, 0.0f}, {0.5f, 1.0f}, {}}, F_MASK},
      {"rotation", rotation(0.3f, 1.0f, {20, 5}), F_CLIPS},
  };
  for (const Case& c : cases) {
    UiEncoder encoder(setup_of());
    encoder.push_path_clip(rounded_clip(c.transform, r));
    encoder.emit_instance(instance_of(K_RECT, {0, 0, 100, 100}), false, 0, {});
    ASSERT_EQ(encoder.region_lists[0].instances.size(), 1u) << c.name;
    // kind[1] holds other bits too, such as the emissive value, so the comparison is narrowed to
    // the two clip flags.
    EXPECT_EQ(encoder.region_lists[0].instances[0].kind[1] & (F_MASK | F_CLIPS), c.flags) << c.name;
    EXPECT_EQ(encoder.frame.non_analytic_clips, c.flags == F_MASK ? 1u : 0u) << c.name;
  }
}

// The first six values map a device pixel to a frame whose origin is the rectangle's centre, the
// next three are the half extents and the radius, and the last is the parent slot. At scale 2 the
// half extents 2 and 3 become 4 and 6, and radius 1 becomes 2.
TEST(UiEncoderClips, AnalyticRecordCentresTheRectangleInDevicePixels) {
  UiEncoder encoder(setup_of());
  const vesk_math::Affine2d m = rotation(std::acos(-1.0f) / 2, 2.0f, {60, 20});
  const vesk_ui::RoundedRect r{1, 2, 4, 6, 1};
  encoder.push_path_clip(rounded_clip(m, r));
  ASSERT_EQ(encoder.frame.clip_records.size(), 1u);
  const auto& v = encoder.frame.clip_records[0].values;
  // The centre of the rectangle at (1, 2) with size 4 x 6 is (1 + 4 / 2, 2 + 6 / 2) = (3, 5); its
  // device position must map to the origin.
  const vesk_math::Vec2 centre = m.apply({3, 5});
  EXPECT_NEAR(v[0] * centre.x + v[1] * centre.y + v[4], 0.0f, 1e-3f);
  EXPECT_NEAR(v[2] * centre.x + v[3] * centre.y + v[5], 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(v[6], 4.0f);
  EXPECT_FLOAT_EQ(v[7], 6.0f);
  EXPECT_FLOAT_EQ(v[8], 2.0f);
  // A value of -1 means there is no enclosing analytic clip; a nested one holds its parent's slot
  // here.
  EXPECT_FLOAT_EQ(v[9], -1.0f);
  // One device pixel along the rotated x axis is half a clip unit, scaled back by o = 2.
  EXPECT_NEAR(std::hypot(v[0], v[2]), 1.0f, 1e-5f);
}

// Two limits send a clip to the mask: a chain of more than eight nested analytic clips, and a full
// table of 1024 records. In the chain, the eighth clip has depth 8 and is still analytic, while
// the ninth is not.
TEST(UiEncoderClips, DeepChainsAndSlotExhaustionFallBackToMasks) {
  const vesk_ui::RoundedRect r{0, 0, 90, 90, 4};
  UiEncoder nested(setup_of());
  for (int i = 0; i < 9; ++i) nested.push_path_clip(rounded_clip({}, r));
  EXPECT_EQ(nested.clip_paths[7].analytic, true);
  EXPECT_EQ(nested.clip_paths[7].depth, 8u);
  EXPECT_EQ(nested.clip_paths[8].analytic, false);
  EXPECT_EQ(nested.frame.clip_records[7].values[9], 6.0f);  // the parent slot
  nested.emit_instance(instance_of(K_RECT, {0, 0, 10, 10}), false, 0, {});
  EXPECT_EQ(nested.region_lists[0].instances.at(0).kind[1] & F_MASK, F_MASK);

  UiEncoder many(setup_of());
  // Popping does not give a record's slot back, so 1024 clips that are never nested still fill the
  // table and the next push falls back to a mask.
  for (int i = 0; i < 1024; ++i) {
    many.push_path_clip(rounded_clip({}, r));
    many.pop_clip();
  }
  many.push_path_clip(rounded_clip({}, r));
  EXPECT_EQ(many.frame.clip_records.size(), 1024u);
  EXPECT_FALSE(many.clip_paths.back().analytic);
  // Nothing has been drawn here, so the count of non-analytic clips goes up at the push and not at
  // the first use.
  EXPECT_EQ(many.frame.non_analytic_clips, 1u);
}

TEST(UiEncoderClips, AMaskIsRasterisedOncePerPassThatUsesIt) {
  UiEncoder encoder(setup_of());
  encoder.push_path_clip(rounded_clip({{1.0f, 0.0f}, {0.5f, 1.0f}, {}}, {10, 10, 20, 20, 4}));
  encoder.emit_instance(instance_of(K_RECT, {0, 0, 50, 50}), false, 0, {});
  encoder.emit_instance(instance_of(K_RECT, {0, 0, 50, 50}), false, 0, {});
  // A new pass has a fresh page, so the mask made for the first pass cannot be reused and must be
  // rasterised again at its next use.
  encoder.break_pass();
  encoder.emit_instance(instance_of(K_RECT, {0, 0, 50, 50}), false, 0, {});
  // A mask is a fill drawn between a pushed and a popped clip. The list holds one such group
  // although two instances in the first pass use it.
  const std::vector<std::size_t> mask{kPush, kDraw, kPop};
  ASSERT_EQ(encoder.frame.passes.size(), 2u);
  EXPECT_EQ(item_kinds(encoder.frame.passes[0].vector_items), mask);
  EXPECT_EQ(item_kinds(encoder.frame.passes[1].vector_items), mask);
  EXPECT_GT(encoder.frame.passes[1].page_rows, 0u);
  // The mask's cell is the fresh page's first, at (0, 0): the offset takes the bounds back there.
  const PixelRect bounds = encoder.clip_paths[0].bounds;
  // The break moved the first two instances out of the region's list, so index 0 is the instance
  // emitted after it.
  const UiInstance& last = encoder.region_lists[0].instances.at(0);
  // The offset is negative but kind is unsigned, so it is stored wrapped and has to be cast back
  // to a signed number before comparing.
  EXPECT_EQ(static_cast<std::int32_t>(last.kind[2]), -bounds.x0);
  EXPECT_EQ(static_cast<std::int32_t>(last.kind[3]), -bounds.y0);
}

TEST(UiEncoderClips, AMaskLargerThanAFreshPageBreaksOnceAndDrawsUnmasked) {
  UiEncoderSetup setup = setup_of();
  setup.device_limit = 16;  // a 16 x 16 page
  UiEncoder encoder(setup);
  encoder.push_path_clip(rounded_clip({{1.0f, 0.0f}, {0.5f, 1.0f}, {}}, {10, 10, 40, 40, 4}));
  encoder.emit_instance(instance_of(K_RECT, {0, 0, 50, 50}), false, 0, {});
  // The encoder breaks the pass once in the hope of finding room on an empty page. The mask does
  // not fit there either, and it must not break again, or it would never finish; hence two passes,
  // neither with vector items.
  ASSERT_EQ(encoder.frame.passes.size(), 2u);
  EXPECT_TRUE(encoder.frame.passes[0].vector_items.empty());
  EXPECT_TRUE(encoder.frame.passes[1].vector_items.empty());
  const UiInstance& drawn = encoder.region_lists[0].instances.at(0);
  // The flag stays set although no mask was rasterised, and both offsets are zero.
  EXPECT_EQ(drawn.kind[1] & F_MASK, F_MASK);
  EXPECT_EQ(drawn.kind[2], 0u);
  EXPECT_EQ(drawn.kind[3], 0u);
}

TEST(UiEncoderClips, RectClipsNarrowAndPopsStopAtTheBottom) {
  UiEncoder encoder(setup_of());
  // Popping an empty stack does nothing, so an unbalanced pop leaves the encoder usable.
  encoder.pop_clip();
  EXPECT_TRUE(encoder.clip_stack.empty());
  encoder.push_rect_clip(0, 0, 10, 10);
  encoder.push_rect_clip(50, 50, 10, 10);
  // The two clips are disjoint. Their intersection is stored as the zero rectangle and not as one
  // with inverted edges, and current_scissor() then reports nothing to draw into.
  EXPECT_EQ(encoder.clip_stack.back().scissor, (PixelRect{0, 0, 0, 0}));
  EXPECT_FALSE(encoder.current_scissor());
  encoder.pop_clip();
  EXPECT_EQ(encoder.current_scissor(), (PixelRect{0, 0, 10, 10}));
  // Clips pushed before an effect scope do not apply inside it.
  EffectScope scope;
  // The floor is the number of stack entries hidden from the scope. One clip is on the stack, so a
  // floor of 1 hides it and the scissor opens to the full target.
  scope.clip_floor = 1;
  encoder.scopes.push_back(scope);
  EXPECT_EQ(encoder.current_scissor(), (PixelRect{0, 0, 100, 100}));
  encoder.pop_clip();
  // The pop removed an entry below the floor, so the floor drops with the stack; left at 1 it
  // would hide the next clip pushed inside the scope.
  EXPECT_EQ(encoder.scopes.back().clip_floor, 0u);
}

// The scissor ends at 50. A path over 30..70 crosses it and is wrapped in a clip within the page,
// while one over 10..20 needs none and is drawn bare.
TEST(UiEncoderVector, PathsCutByTheScissorAreClippedInThePage) {
  struct Case {
    const char* name;
    std::array<float, 4> path;
    std::vector<std::size_t> kinds;
  };
  const std::vector<Case> cases{
      {"partly outside", {30, 30, 40, 40}, {kPush, kDraw, kPop}},
      {"wholly inside", {10, 10, 10, 10}, {kDraw}},
  };
  for (const Case& c : cases) {
    UiEncoder encoder(setup_of());
    encoder.push_rect_clip(0, 0, 50, 50);
    encoder.queue_vector_item(path_item(c.path[0], c.path[1], c.path[2], c.path[3]));
    // Queueing alone adds no instance; the flush turns the pending paths into one layer instance
    // that samples the page.
    encoder.flush_vector_batch();
    EXPECT_EQ(item_kinds(encoder.frame.passes[0].vector_items), c.kinds) << c.name;
    const auto& layer = encoder.region_lists[0].instances.at(0);
    EXPECT_EQ(layer.kind[0], K_LAYER) << c.name;
    EXPECT_EQ(layer.rect[0] + layer.p0[0], 0.0f) << c.name;  // the page cell starts at (0, 0)
    EXPECT_LE(layer.rect[2], 50.0f) << c.name;
    encoder.flush_vector_batch();  // nothing pending: nothing more
    EXPECT_EQ(encoder.region_lists[0].instances.size(), 1u) << c.name;
  }
}

// Consecutive paths under normal blending wait to share one layer. Whatever is drawn next must
// land on top of them, so the layer has to be emitted before it.
TEST(UiEncoderVector, OtherOperationsAndBlendModesFlushThePaths) {
  const auto path_op = [] {
    const auto item = path_item(10, 10, 20, 20);
    return vesk_ui::PaintOp{vesk_ui::PaintOp::Path{std::get<vesk_vector::VectorItem::Draw>(item.value).draw}};
  };
  UiRampRows ramps;
  UiEncoder encoder(setup_of());
  encoder.encode_draw_op(ramps, path_op());
  encoder.encode_draw_op(ramps, path_op());
  // Both paths are still pending, so the region has no instance yet.
  EXPECT_TRUE(encoder.region_lists[0].instances.empty());
  encoder.encode_draw_op(ramps, vesk_ui::PaintOp{vesk_ui::PaintOp::FillRect{0, 0, 5, 5, 0, {1, 1, 1, 1}}});
  ASSERT_EQ(encoder.region_lists[0].instances.size(), 2u);
  EXPECT_EQ(encoder.region_lists[0].instances[0].kind[0], K_LAYER);  // both paths in one layer
  EXPECT_EQ(item_kinds(encoder.frame.passes[0].vector_items), (std::vector<std::size_t>{kDraw, kDraw}));

  encoder.blend_stack.push_back(1);
  // Under another blend mode the path's layer is emitted at once, without a following operation:
  // blending has to happen path by path and not once for a merged layer.
  encoder.encode_draw_op(ramps, path_op());
  ASSERT_EQ(encoder.region_lists[0].instances.size(), 3u);
  EXPECT_EQ(encoder.region_lists[0].batches.back().blend, 1);
  // The count is of operations and not instances: three paths and one fill make 4, although the
  // region holds three instances.
  EXPECT_EQ(encoder.frame.ops_drawn, 4u);
}

TEST(UiEncoderClips, ClipOperationsPushTheirForm) {
  using Op = vesk_ui::PaintOp;
  UiEncoder encoder(setup_of());
  // A radius of 0.5 is small enough to count as square, so this push becomes a plain scissor; the
  // radius of 8 below takes the path form.
  EXPECT_TRUE(encoder.encode_clip_op(Op{Op::ClipPush{10, 10, 50, 50, 0.5f}}));
  EXPECT_EQ(encoder.current_clip().kind, ClipKind::scissor);
  EXPECT_TRUE(encoder.encode_clip_op(Op{Op::ClipPush{10, 10, 50, 50, 8}}));
  EXPECT_EQ(encoder.current_clip().kind, ClipKind::path);
  EXPECT_EQ(encoder.frame.clip_records.at(0).values[8], 8.0f);
  // The scissor narrows to 20..30 on both axes, but the current clip keeps the path kind because
  // the rounded clip around it still applies.
  EXPECT_TRUE(encoder.encode_clip_op(Op{Op::SoftClipPush{20, 20, 10, 10, 4, 2}}));
  EXPECT_EQ(encoder.current_clip().kind, ClipKind::path);  // a rectangle inside the rounded clip
  EXPECT_EQ(encoder.current_scissor(), (PixelRect{20, 20, 30, 30}));
  // An empty path lets nothing through, so there is no scissor. It still takes a place on the
  // stack, which is why four pops are needed below.
  EXPECT_TRUE(encoder.encode_clip_op(Op{Op::ClipPath{}}));
  EXPECT_FALSE(encoder.current_scissor());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(encoder.encode_clip_op(Op{Op::ClipPop{}}));
  EXPECT_TRUE(encoder.clip_stack.empty());
  // False tells the caller that the operation is not a clip and remains to be drawn.
  EXPECT_FALSE(encoder.encode_clip_op(Op{Op::FillRect{}}));
}

TEST(UiEncoderPasses, DepthsRunFrontToBackInPaintOrder) {
  UiEncoder encoder(setup_of());
  for (int i = 0; i < 3; ++i) encoder.emit_instance(instance_of(K_GLYPH, {0, 0, 5, 5}), false, 0, {});
  const EncodedUiFrame frame = encoder.finish();
  ASSERT_EQ(frame.instances.size(), 3u);
  // Depth is (n - i) / (n + 1) for the instance at position i, so three instances get 3/4, 2/4 and
  // 1/4. Later paint is nearer, and the ends 0 and 1 are not used.
  EXPECT_FLOAT_EQ(frame.instances[0].depth, 3.0f / 4.0f);
  EXPECT_FLOAT_EQ(frame.instances[2].depth, 1.0f / 4.0f);
}

TEST(UiEncoderPasses, OpaqueSquareFillsCullWhatTheyCover) {
  struct Case {
    const char* name;
    float alpha, radius;
    bool culled;
  };
  for (const Case& c : std::vector<Case>{{"opaque", 1.0f, 0.0f, true},
                                         {"translucent", 0.99f, 0.0f, false},
                                         {"rounded", 1.0f, 0.6f, false}}) {
    UiEncoder encoder(setup_of());
    encoder.emit_instance(instance_of(K_GLYPH, {10, 10, 20, 20}), false, 0, glyph_key(7));
    encoder.emit_instance(instance_of(K_RECT, {0, 0, 50, 50}, c.alpha, c.radius), false, 0, {});
    const EncodedUiFrame frame = encoder.finish();
    ASSERT_EQ(frame.glyph_keys.size(), 1u);
    // Sorting moves instances, so the glyph must be found through its key, whose index finish()
    // keeps in step with the new order.
    const UiInstance& text = frame.instances.at(frame.glyph_keys[0].instance);
    EXPECT_EQ(text.kind[0], K_GLYPH) << c.name;
    // A culled instance is not removed but given an empty rectangle, which leaves the instance
    // indices and batch ranges valid.
    EXPECT_EQ(text.rect[0] >= text.rect[2], c.culled) << c.name;
    // An opaque fill is drawn first; everything else keeps paint order.
    EXPECT_EQ(frame.glyph_keys[0].instance, c.culled ? 1u : 0u) << c.name;
    ASSERT_EQ(frame.passes.at(0).batches.size(), 1u) << c.name;
  }
}

// Occluders are remembered in emission order up to 32. After 31 small ones the large fill is the
// 32nd and hides the glyph; after 32 it is the 33rd and is not remembered. The glyph is then drawn
// and painted over, which costs work but does not change the picture.
TEST(UiEncoderPasses, OnlyTheFirst32OccludersAreRemembered) {
  for (const int earlier : {31, 32}) {
    UiEncoder encoder(setup_of());
    for (int i = 0; i < earlier; ++i) {
      // These rectangles lie away from the glyph, so they take up places in the list without
      // covering it.
      encoder.emit_instance(instance_of(K_RECT, {90, 90, 91, 91}), false, 0, {});
    }
    encoder.emit_instance(instance_of(K_GLYPH, {10, 10, 20, 20}), false, 0, glyph_key(0));
    encoder.emit_instance(instance_of(K_RECT, {0, 0, 50, 50}), false, 0, {});
    const EncodedUiFrame frame = encoder.finish();
    const UiInstance& text = frame.instances.at(frame.glyph_keys.at(0).instance);
    EXPECT_EQ(text.kind[0], K_GLYPH);
    EXPECT_EQ(text.rect[0] >= text.rect[2], earlier == 31) << earlier;
  }
}

// A clear colour produces work even when nothing is drawn: one K_CLEAR instance for each region,
// each in its own batch because replace batches do not merge.
TEST(UiEncoderPasses, ClearedTargetsStartWithAReplacePerRegion) {
  UiEncoderSetup setup = setup_of({{0, 0, 10, 10}, {5, 5, 30, 30}});
  setup.clear_color = std::array<float, 4>{0.1f, 0.2f, 0.3f, 1.0f};
  UiEncoder encoder(setup);
  const EncodedUiFrame frame = encoder.finish();
  ASSERT_EQ(frame.passes.size(), 1u);
  ASSERT_EQ(frame.passes[0].batches.size(), 2u);
  EXPECT_EQ(frame.passes[0].batches[1].replace, 1);
  EXPECT_EQ(frame.passes[0].batches[1].start, 1u);
  EXPECT_EQ(frame.instances[1].kind[0], K_CLEAR);
  EXPECT_EQ(frame.instances[1].rect, (std::array<float, 4>{5, 5, 30, 30}));  // overlapping, cleared once
}

// Records pipeline changes and counts draws, ignoring scissors and bind groups. Six vertices are
// the two triangles of one instance's quad.
struct RecordingDraw final : UiDrawTarget {
  std::vector<UiPipelineId> pipelines;
  std::size_t draws = 0;
  void set_pipeline(UiPipelineId pipeline) override { pipelines.push_back(pipeline); }
  void set_scissor(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void set_bind_group(const UiBatch&) override {}
  void draw(std::uint32_t vertices, std::uint32_t, std::uint32_t) override {
    EXPECT_EQ(vertices, 6u);
    ++draws;
  }
};

TEST(UiDrawRule, PostBatchesUseThePostPipelineWhenOneIsSupplied) {
  UiPass pass;
  UiBatch post;
  post.post = 1;
  post.blend = 2;
  UiBatch plain;
  plain.blend = 2;
  UiBatch replace;
  replace.replace = 1;
  pass.batches = {post, plain, plain, replace, replace};
  const UiPipelineId post_id{UiPipelineChoice::post, 0}, blend{UiPipelineChoice::blend, 2},
      replace_id{UiPipelineChoice::replace, 0};
  RecordingDraw with_post;
  draw_ui_pass(with_post, pass, true);
  // Five batches need three pipeline changes, since a pipeline equal to the current one is not set
  // again; each batch still gets its own draw.
  EXPECT_EQ(with_post.pipelines, (std::vector<UiPipelineId>{post_id, blend, replace_id}));
  EXPECT_EQ(with_post.draws, 5u);
  RecordingDraw without;
  draw_ui_pass(without, pass, false);
  // Without a post pipeline the first batch falls back to its blend mode. That is the same
  // pipeline as the two plain batches use, so two changes suffice.
  EXPECT_EQ(without.pipelines, (std::vector<UiPipelineId>{blend, replace_id}));
}

// Draw order over hand-made instances: each item its own batch, so scissors can differ.
struct OrderFixture {
  std::vector<UiInstance> instances;
  std::vector<UiBatch> batches;
  void add(bool opaque, PixelRect scissor = {0, 0, 100, 100}, float alpha = 1.0f, float radius = 0.0f) {
    instances.push_back(instance_of(opaque ? K_RECT : K_GLYPH, {0, 0, 1, 1}, alpha, radius));
    UiBatch batch;
    batch.scissor = scissor;
    batches.push_back(batch);
  }
  // Each item pairs instance i with batch i, and the result lists instance indices in draw order.
  // The fixture itself is not reordered, so several methods can be run on the same data.
  std::vector<std::uint32_t> sorted(DrawSortMethod method = DrawSortMethod::automatic) const {
    std::vector<DrawSortItem> items;
    for (std::uint32_t i = 0; i < instances.size(); ++i) items.push_back({i, i});
    sort_draw_order({instances, batches}, items, method);
    std::vector<std::uint32_t> order;
    for (const auto& item : items) order.push_back(item.instance);
    return order;
  }
};

TEST(UiDrawOrder, OpaqueRectanglesComeFirstFrontToBackByScissor) {
  OrderFixture same;
  for (int i = 0; i < 3; ++i) same.add(true);
  // Equal scissors leave the paint order to decide, and it is reversed: the last painted rectangle
  // is in front and goes first, so the depth test can reject what lies behind it.
  EXPECT_EQ(same.sorted(), (std::vector<std::uint32_t>{2, 1, 0}));

  OrderFixture near_opaque;
  near_opaque.add(false);
  near_opaque.add(true, {0, 0, 100, 100}, 0.999f);
  near_opaque.add(true, {0, 0, 100, 100}, 1.0f, 0.6f);
  // A NaN radius is treated like a rounded one, so the rectangle does not count as opaque and
  // keeps its place.
  near_opaque.add(true, {0, 0, 100, 100}, 1.0f, std::nanf(""));
  near_opaque.add(false);
  EXPECT_EQ(near_opaque.sorted(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));

  OrderFixture scissors;
  scissors.add(true, {10, 0, 20, 20});
  scissors.add(true, {0, 5, 20, 20});
  scissors.add(false);
  scissors.add(true, {10, 0, 20, 20});
  scissors.add(true, {0, 5, 20, 20});
  // Scissors sort by their left edge first, so {0, 5, ...} precedes {10, 0, ...}. Within a scissor
  // the later instance leads, giving 4, 1, then 3, 0, and the glyph comes last. Grouping equal
  // scissors keeps them together for drawing.
  EXPECT_EQ(scissors.sorted(), (std::vector<std::uint32_t>{4, 1, 3, 0, 2}));
}

TEST(UiDrawOrder, InsertionAndQuicksortAgreeOnRandomItems) {
  // The seed is fixed so that a failure can be repeated. Four possible scissors over 10,000 items
  // give many ties for the sort to settle.
  std::mt19937 random(99);
  OrderFixture fixture;
  for (int i = 0; i < 10'000; ++i) {
    const auto s = static_cast<std::int32_t>(random() % 4);
    fixture.add(random() % 2 == 0, {s, 0, 10, 10}, random() % 3 == 0 ? 0.5f : 1.0f);
  }
  const auto quick = fixture.sorted(DrawSortMethod::quick);
  // Quicksort does not preserve the order of equal items, so the two methods agree because the
  // comparison ranks any two items, down to their paint order.
  EXPECT_EQ(quick, fixture.sorted(DrawSortMethod::insertion));
  // Non-opaque items keep their order exactly.
  std::vector<std::uint32_t> rest;
  for (std::uint32_t i : quick) {
    if (!is_opaque_rect(fixture.instances[i])) rest.push_back(i);
  }
  EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
}

TEST(ShelfPacker, CellsShareShelvesOfUpToTwiceTheirHeight) {
  ShelfPacker packer;
  packer.reset(100, 30);
  EXPECT_EQ(packer.allocate(10, 10), (ShelfCell{0, 0}));
  struct Case {
    std::uint32_t w, h;
    std::optional<ShelfCell> cell;
  };
  const std::vector<Case> cases{
      {10, 5, ShelfCell{10, 0}},  {10, 10, ShelfCell{20, 0}}, {10, 4, ShelfCell{0, 10}},
      {0, 5, std::nullopt},       {101, 5, std::nullopt},     {10, 17, std::nullopt},
      {10, 16, ShelfCell{0, 14}}, {10, 1, std::nullopt},
  };
  // One packer serves the cases in order. Height 5 fits the shelf of 10, but height 4 does not, as
  // 10 is more than 2 x 4, so it opens a shelf at y = 10. With 14 rows used, 17 more exceed 30
  // while 16 fit exactly. Height 1 then finds each shelf too tall and no rows left. Refused sizes
  // change nothing.
  for (const Case& c : cases) EXPECT_EQ(packer.allocate(c.w, c.h), c.cell) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace vesk_render
