/*
 * Feeds short scripts of paint ops into UiEncoder and checks the frame it returns: how passes are
 * split, which batches and instances they hold, and which effect records, blur jobs and
 * transitions come out. The helpers pair each op with its pixel bounds, and encode_steps plays the
 * pairs in order through a new encoder, so cases share no state. The first test is a table of such
 * scripts, each with its own check and, where needed, its own setup. The second hands over a bare
 * op list, so the encoder must work out the bounds of groups itself.
 */
#include "framework/gpu_render/ui_effect_encode.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "framework/vector/path_builder.h"

namespace vesk_render {
namespace {

using vesk_ui::PaintOp;

// One call of encode_op. A drawing op with empty bounds is not drawn, and an effect push with
// empty bounds causes its whole group to be skipped.
struct Step {
  PaintOp op;
  std::optional<PixelRect> bounds;
  std::optional<PixelRect> group = std::nullopt;
};

PaintOp red_fill(float x, float y, float w, float h) { return PaintOp::FillRect{x, y, w, h, 0.0f, {1, 0, 0, 1}}; }
// Takes two corners, while FillRect wants origin and size: (20, 20, 30, 30) becomes a fill at 20,
// 20 of size 10 by 10 with bounds {20, 20, 30, 30}.
Step fill_step(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  return {red_fill(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
               static_cast<float>(y1 - y0)),
          PixelRect{x0, y0, x1, y1}};
}
// The bounds are one pixel wider than the path on each side: (10, 10, 10, 10) gives {9, 9, 21,
// 21}. The casts cut towards zero, so whole, non-negative coordinates keep that margin exact.
Step path_step(float x, float y, float w, float h) {
  vesk_ui::PathDraw draw;
  draw.path = vesk_vector::rect_path(x, y, w, h);
  draw.style = vesk_ui::PathStyle{vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero}};
  draw.paint = vesk_ui::PathPaint{vesk_ui::PathPaint::Solid{vesk_math::Srgba{0.0f, 0.0f, 1.0f, 1.0f}}};
  return {PaintOp::path(draw), PixelRect{static_cast<std::int32_t>(x) - 1, static_cast<std::int32_t>(y) - 1,
                                         static_cast<std::int32_t>(x + w) + 1, static_cast<std::int32_t>(y + h) + 1}};
}
// The effect's own rectangle stays at 0, 0, 100, 100 in every case; only the bounds passed here
// place the group inside or outside the target. They serve as both the op's bounds and the
// group's.
Step group_step(PixelRect bounds, float blur = 0.0f) {
  return {PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 100, 100, blur)), bounds, bounds};
}
// For ops that change encoder state rather than draw. They take effect without bounds, whereas a
// fill without bounds is dropped.
Step state(PaintOp op) { return {std::move(op), std::nullopt}; }
Step blend(vesk_ui::BlendMode mode) { return state(PaintOp::BlendPush{mode}); }
Step pop_group() { return state(PaintOp::EffectPop{}); }
Step backdrop(float blur) { return {PaintOp::BackdropBlur{10, 10, 40, 30, 4, blur}, PixelRect{10, 10, 50, 40}}; }
// The centre is a fraction of the op's rectangle: 10 + 0.5 * 40 = 30 across and 20 + 0.25 * 40 =
// 30 down, which the tilt case expects in p1.
Step tilt(float blur) {
  vesk_ui::TiltShift shift;
  shift.centre = {0.5f, 0.25f};
  shift.angle_deg = 90.0f;
  shift.band = 3.0f;
  shift.falloff = 5.0f;
  shift.blur = blur;
  return {PaintOp::TiltShift{10, 20, 40, 40, shift}, PixelRect{10, 20, 50, 60}};
}
Step transition_step() {
  vesk_ui::TransitionOp t;
  t.name = "slide";
  t.mode = vesk_ui::TransitionMode{vesk_ui::TransitionMode::Crossfade{}};
  t.x = 20, t.y = 20, t.w = 40, t.h = 40, t.progress = 0.5f;
  return {PaintOp::transition(t), PixelRect{20, 20, 60, 60}};
}

// One region covers the whole 100 by 100 target, so an op is cut only by the target edge or by a
// clip the case pushes.
UiEncoderSetup setup_for_mode(std::uint8_t mode = 0, bool emissive = false) {
  UiEncoderSetup setup;
  setup.target_w = 100;
  setup.target_h = 100;
  setup.regions = {{0, 0, 100, 100}};
  setup.mode = mode;
  setup.emissive = emissive;
  return setup;
}

EncodedUiFrame encode_steps(const std::vector<Step>& steps, const UiEncoderSetup& setup = setup_for_mode()) {
  UiEncoder encoder(setup);
  UiRampRows ramps;
  UiOpSources sources{ramps};
  for (const Step& step : steps) encode_op(encoder, sources, step.op, step.bounds, step.group);
  // Every skipped group must have been closed by its own pop; a leftover depth would mean later
  // ops were swallowed. EXPECT is needed because ASSERT cannot be used in a function that returns
  // a value.
  EXPECT_EQ(encoder.skip_depth, 0u);
  return encoder.finish();
}

// Batches hold half-open index ranges into the instance list shared by the whole frame. The result
// is flat and in draw order, so batch borders are lost; cases that care about them look at the
// batches directly.
std::vector<std::uint32_t> kinds_of(const EncodedUiFrame& frame, const UiPass& pass) {
  std::vector<std::uint32_t> kinds;
  for (const UiBatch& b : pass.batches) {
    for (std::uint32_t i = b.start; i < b.end; ++i) kinds.push_back(frame.instances[i].kind[0]);
  }
  return kinds;
}

using Check = std::function<void(const EncodedUiFrame&)>;
// The setup comes last and has a default, so a case names it only when it needs another mode or
// the emissive encoding.
struct Case {
  const char* name;
  std::vector<Step> steps;
  Check check;
  UiEncoderSetup setup = setup_for_mode();
};

TEST(UiEffectIntake, ScopesGatesAndPassSplits) {
  using vesk_ui::BlendMode;
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases = {
      {"a group outside the target is skipped whole, nested groups and their pops included",
       {group_step({200, 200, 300, 300}), fill_step(0, 0, 10, 10), group_step({0, 0, 50, 50}), fill_step(0, 0, 10, 10),
        pop_group(), fill_step(0, 0, 10, 10), pop_group(), fill_step(60, 60, 70, 70)},
       [](const EncodedUiFrame& f) {
         // The first pop closes only the nested group, so the fill after it is still skipped. The
         // fill at 60, 60 follows the outer pop and is the only one left; a skipped group doesn't
         // split the pass either.
         EXPECT_EQ(f.passes.size(), 1u);
         EXPECT_EQ(f.ops_drawn, 1u);
         EXPECT_TRUE(f.effect_records.empty());
         ASSERT_EQ(f.instances.size(), 1u);
         EXPECT_EQ(f.instances[0].rect, (std::array<float, 4>{60, 60, 70, 70}));
       }},
      {"a group without bounds is skipped",
       {{PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 9, 9, 2)), std::nullopt, std::nullopt},
        fill_step(0, 0, 10, 10), pop_group(), fill_step(60, 60, 70, 70)},
       [](const EncodedUiFrame& f) {
         // The fill at 0, 0 would be visible by itself, so a count of 1 shows it was dropped along
         // with its group.
         EXPECT_EQ(f.passes.size(), 1u);
         EXPECT_EQ(f.ops_drawn, 1u);
       }},
      {"a group that draws nothing visible leaves no record or composite and goes on in a fresh pass",
       {fill_step(0, 0, 10, 10), group_step({0, 0, 50, 50}), {red_fill(5, 5, 5, 5), std::nullopt}, pop_group(),
        fill_step(60, 60, 70, 70)},
       [](const EncodedUiFrame& f) {
         // The push has already split the pass before it is known whether the content draws
         // anything, so the group's pass remains, holding just its clear.
         ASSERT_EQ(f.passes.size(), 3u);
         EXPECT_TRUE(f.effect_records.empty());
         EXPECT_EQ(f.passes[1].group, 1u);
         EXPECT_FALSE(f.passes[1].effect_record);
         EXPECT_EQ(kinds_of(f, f.passes[1]), (std::vector<std::uint32_t>{K_CLEAR}));
         EXPECT_EQ(f.passes[2].group, 0u);
         EXPECT_EQ(kinds_of(f, f.passes[2]), (std::vector<std::uint32_t>{K_RECT}));
       }},
      {"the result is composited with the mode at the push; modes inside apply to the content only",
       {blend(BlendMode::Multiply), group_step({0, 0, 50, 50}, 2.0f), blend(BlendMode::Add), fill_step(20, 20, 30, 30),
        state(PaintOp::BlendPop{}), fill_step(22, 22, 28, 28), pop_group()},
       [](const EncodedUiFrame& f) {
         // The first pass is kept even though only a blend push came before the group.
         ASSERT_EQ(f.passes.size(), 3u);
         const UiPass& group = f.passes[1];
         EXPECT_EQ(group.scope_index, 0u);
         EXPECT_EQ(group.effect_record, std::optional<std::uint64_t>(0));
         ASSERT_EQ(group.batches.size(), 3u);
         EXPECT_EQ(group.batches[0].replace, 1u);  // the K_CLEAR
         // Add shows as 1. After its pop the content is back at 0, not at the Multiply pushed
         // outside, which turns up as 2 on the composite.
         EXPECT_EQ(group.batches[1].blend, 1u);
         EXPECT_EQ(group.batches[2].blend, 0u);
         ASSERT_EQ(f.effect_records.size(), 1u);
         // Blur 2 reaches 6 pixels past the content on every side.
         EXPECT_EQ(f.effect_records[0].output, (PixelRect{14, 14, 36, 36}));
         ASSERT_EQ(f.passes[2].batches.size(), 1u);
         const UiBatch& composite = f.passes[2].batches[0];
         EXPECT_EQ(composite.source, 1u);
         EXPECT_EQ(composite.blend, 2u);
         const UiInstance& effect = f.instances[composite.start];
         EXPECT_EQ(effect.kind[0], K_EFFECT);
         EXPECT_EQ(effect.p0[0], 14.0f);
         EXPECT_EQ(effect.p0[1], 14.0f);
       }},
      {"a clip before a group clips its composite, not its content",
       {state(PaintOp::ClipPush{10, 10, 20, 20, 0}), group_step({0, 0, 50, 50}), fill_step(0, 0, 50, 50), pop_group()},
       [](const EncodedUiFrame& f) {
         ASSERT_EQ(f.passes.size(), 3u);
         EXPECT_EQ(kinds_of(f, f.passes[1]), (std::vector<std::uint32_t>{K_CLEAR, K_RECT}));
         // The content keeps its full 0 to 50 extent inside the group, although the clip is in
         // force at the push.
         EXPECT_EQ(f.instances[f.passes[1].batches[1].start].rect, (std::array<float, 4>{0, 0, 50, 50}));
         ASSERT_EQ(f.passes[2].batches.size(), 1u);
         // ClipPush takes origin and size, so 10, 10, 20, 20 ends at 30. Both the scissor and the
         // composite's rectangle are cut to it.
         EXPECT_EQ(f.passes[2].batches[0].scissor, (PixelRect{10, 10, 30, 30}));
         EXPECT_EQ(f.instances[f.passes[2].batches[0].start].rect, (std::array<float, 4>{10, 10, 30, 30}));
       }},
      {"nested groups take scope indices 0 and 1 and fold their output into the outer group",
       {group_step({0, 0, 60, 60}), group_step({10, 10, 40, 40}), fill_step(10, 10, 40, 40), pop_group(), pop_group()},
       [](const EncodedUiFrame& f) {
         // Records are added as groups close, so the inner group, with scope index 1, comes before
         // the outer one.
         ASSERT_EQ(f.effect_records.size(), 2u);
         EXPECT_EQ(f.effect_records[0].scope_index, 1u);
         EXPECT_EQ(f.effect_records[1].scope_index, 0u);
         // The outer group draws nothing of its own; its output is just the area of the inner
         // composite.
         EXPECT_EQ(f.effect_records[1].output, (PixelRect{10, 10, 40, 40}));
         ASSERT_EQ(f.passes.size(), 5u);
         // Passes 2 and 3 have the same group value, and only scope_index tells them apart: the
         // inner content comes first, then the outer group resumes to take the inner composite.
         // Pass 4 puts the outer result on the target.
         EXPECT_EQ(f.passes[2].group, 1u);
         EXPECT_EQ(f.passes[2].scope_index, 1u);
         EXPECT_EQ(f.passes[3].group, 1u);
         EXPECT_EQ(f.passes[3].scope_index, 0u);
         EXPECT_EQ(kinds_of(f, f.passes[3]), (std::vector<std::uint32_t>{K_EFFECT}));
         EXPECT_EQ(f.passes[4].group, 0u);
         EXPECT_EQ(kinds_of(f, f.passes[4]), (std::vector<std::uint32_t>{K_EFFECT}));
       }},
      {"an emissive encoding keeps no blur, so the output is the content",
       {group_step({0, 0, 60, 60}, 5.0f), fill_step(20, 20, 30, 30), pop_group()},
       [](const EncodedUiFrame& f) {
         ASSERT_EQ(f.effect_records.size(), 1u);
         // With the blur of 5 still in the record, the output would reach beyond the fill's 20 to
         // 30.
         EXPECT_TRUE(f.effect_records[0].group.effects.empty());
         EXPECT_EQ(f.effect_records[0].output, (PixelRect{20, 20, 30, 30}));
       },
       setup_for_mode(0, true)},
      {"mode 1 leaves bypassed ops out",
       {fill_step(0, 0, 10, 10), state(PaintOp::PostBypassPush{}), fill_step(20, 20, 30, 30),
        state(PaintOp::PostBypassPop{}), fill_step(40, 40, 50, 50)},
       [](const EncodedUiFrame& f) {
         // The bypassed fill is missing from both the count and the instances, not merely hidden.
         EXPECT_EQ(f.ops_drawn, 2u);
         EXPECT_EQ(f.instances.size(), 2u);
       },
       setup_for_mode(1)},
      {"mode 2 marks bypassed batches with post flag 0",
       {state(PaintOp::BlendPush{BlendMode::Add}), fill_step(0, 0, 10, 10), state(PaintOp::PostBypassPush{}),
        fill_step(20, 20, 30, 30), state(PaintOp::PostBypassPop{}), fill_step(40, 40, 50, 50)},
       [](const EncodedUiFrame& f) {
         // A change of the post flag must start a new batch, since the flag belongs to the batch
         // and not to the instance.
         ASSERT_EQ(f.passes[0].batches.size(), 3u);
         EXPECT_EQ(f.passes[0].batches[0].post, 1u);
         EXPECT_EQ(f.passes[0].batches[1].post, 0u);
         EXPECT_EQ(f.passes[0].batches[2].post, 1u);
       },
       setup_for_mode(2)},
      {"a backdrop blur ends the pass with its job and draws in the next",
       {fill_step(0, 0, 60, 60), backdrop(4.0f), fill_step(0, 0, 5, 5)},
       [](const EncodedUiFrame& f) {
         // The blur reads what has been drawn so far, so that pass must end before the blurred
         // area can be drawn.
         ASSERT_EQ(f.passes.size(), 2u);
         EXPECT_EQ(f.passes[0].blur_jobs, (std::vector<BlurJob>{{blur_job_blur, 4.0f, 0, {10, 10, 50, 40}}}));
         // At least one, because the fill that follows may add a batch of its own; the backdrop
         // must still come first.
         ASSERT_GE(f.passes[1].batches.size(), 1u);
         const UiBatch& b = f.passes[1].batches[0];
         EXPECT_EQ(b.kind, 0u);
         EXPECT_EQ(b.replace, 1u);
         const UiInstance& i = f.instances[b.start];
         EXPECT_EQ(i.kind[0], K_BACKDROP);
         EXPECT_EQ(i.p1, (std::array<float, 4>{4, 10, 10, 1}));
         EXPECT_EQ(i.p2, (std::array<float, 4>{40, 30, 0, 0}));
       }},
      {"a backdrop blur of radius 0.4 draws nothing", {fill_step(0, 0, 60, 60), backdrop(0.4f)},
       [](const EncodedUiFrame& f) {
         EXPECT_EQ(f.passes.size(), 1u);
         EXPECT_TRUE(f.passes[0].blur_jobs.empty());
         EXPECT_EQ(f.instances.size(), 1u);
       }},
      {"a backdrop blur of infinite radius draws nothing", {fill_step(0, 0, 60, 60), backdrop(inf)},
       [](const EncodedUiFrame& f) {
         // Infinity passes any minimum-radius test, so this needs a check of its own, apart from
         // the 0.4 case.
         EXPECT_EQ(f.passes.size(), 1u);
         EXPECT_EQ(f.instances.size(), 1u);
       }},
      {"a tilt-shift queues the sharp copy, the half and the full blur",
       {fill_step(0, 0, 60, 60), tilt(6.0f)},
       [](const EncodedUiFrame& f) {
         ASSERT_EQ(f.passes.size(), 2u);
         const PixelRect r{10, 20, 50, 60};
         // Order matters in this comparison: the copy with radius 0, then half of 6, then the full
         // 6. All three cover the op's whole rectangle.
         EXPECT_EQ(f.passes[0].blur_jobs, (std::vector<BlurJob>{{blur_job_copy, 0.0f, 0, r},
                                                                {blur_job_blur, 3.0f, 0, r},
                                                                {blur_job_blur, 6.0f, 1, r}}));
         ASSERT_EQ(f.passes[1].batches.size(), 1u);
         EXPECT_EQ(f.passes[1].batches[0].kind, 1u);
         const UiInstance& i = f.instances[f.passes[1].batches[0].start];
         EXPECT_EQ(i.kind[0], K_TILT);
         EXPECT_FLOAT_EQ(i.p1[0], 30.0f);
         EXPECT_FLOAT_EQ(i.p1[1], 30.0f);
         // An angle of 90 degrees gives sine 1 and cosine 0. A float cosine of 90 degrees isn't
         // exactly 0, hence the tolerance.
         EXPECT_NEAR(i.p1[2], 1.0f, 1e-6);
         EXPECT_NEAR(i.p1[3], 0.0f, 1e-6);
         EXPECT_EQ(i.p3, (std::array<float, 4>{10, 20, 1, 0}));
       }},
      {"a tilt-shift whose blur reaches nothing neither draws nor breaks the pass",
       {fill_step(0, 0, 60, 60), tilt(0.3f), fill_step(0, 0, 5, 5)},
       [](const EncodedUiFrame& f) {
         // The fill after the tilt stays in the first pass, so a tilt without effect must be
         // dropped before the pass is ended.
         EXPECT_EQ(f.passes.size(), 1u);
         EXPECT_TRUE(f.passes[0].blur_jobs.empty());
       }},
      {"a transition is stored in its pass with its covered rectangles, and the pass ends",
       {state(PaintOp::ClipPush{0, 0, 40, 100, 0}), transition_step(), fill_step(0, 0, 5, 5)},
       [](const EncodedUiFrame& f) {
         ASSERT_EQ(f.passes.size(), 2u);
         ASSERT_TRUE(f.passes[0].transition);
         EXPECT_EQ(f.passes[0].transition->name, "slide");
         // The clip ends at x = 40, so the transition's 20 to 60 is covered only from 20 to 40
         // across, and in full from 20 to 60 down.
         EXPECT_EQ(f.passes[0].transition->covered, (std::vector<PixelRect>{{20, 20, 40, 60}}));
         EXPECT_FALSE(f.passes[0].transition->clip_mask);
         EXPECT_EQ(f.passes[0].transition->params.x0, 20);
         EXPECT_FALSE(f.passes[1].transition);
       }},
      {"a transition under a clip mask that could not be rasterised is not drawn",
       {{PaintOp::clip_path(vesk_ui::ClipPath{}), std::nullopt}, transition_step()},
       [](const EncodedUiFrame& f) {
         // The number of passes is left open; what counts is that none carries the transition.
         for (const UiPass& p : f.passes) EXPECT_FALSE(p.transition);
       }},
      {"an emissive push without an emissive stack changes nothing",
       {state(PaintOp::EmissivePush{3.0f}), fill_step(0, 0, 10, 10), state(PaintOp::EmissivePop{})},
       [](const EncodedUiFrame& f) {
         ASSERT_EQ(f.instances.size(), 1u);
         // The whole word must be 0, so the pushed 3.0 leaves no trace in an ordinary encoding.
         EXPECT_EQ(f.instances[0].kind[1], 0u);
       }},
      {"an emissive push in the emissive encoding sets the intensity",
       {state(PaintOp::EmissivePush{3.0f}), fill_step(0, 0, 10, 10), state(PaintOp::EmissivePop{})},
       [](const EncodedUiFrame& f) {
         ASSERT_EQ(f.instances.size(), 1u);
         // The intensity sits in the bits from kEmissiveShift upwards. The check asks only for a
         // non-zero value and so doesn't fix how 3.0 is packed.
         EXPECT_NE(f.instances[0].kind[1] >> kEmissiveShift, 0u);
       },
       setup_for_mode(0, true)},
      {"unbalanced pops are ignored",
       {state(PaintOp::ClipPop{}), state(PaintOp::BlendPop{}), state(PaintOp::EmissivePop{}),
        state(PaintOp::PostBypassPop{}), pop_group(), state(PaintOp::SoftClipPop{}), fill_step(0, 0, 10, 10)},
       [](const EncodedUiFrame& f) {
         // The stray group pop must not split the pass. Mode 2 is used because its post flag makes
         // the bypass depth visible in the batch.
         EXPECT_EQ(f.passes.size(), 1u);
         ASSERT_EQ(f.passes[0].batches.size(), 1u);
         EXPECT_EQ(f.passes[0].batches[0].post, 1u);  // the bypass depth stayed at 0
         EXPECT_EQ(f.ops_drawn, 1u);
       },
       setup_for_mode(2)},
      {"an op meeting a region with no scissor in force is neither drawn nor counted",
       {state(PaintOp::ClipPush{200, 200, 10, 10, 0}), fill_step(0, 0, 10, 10)},
       [](const EncodedUiFrame& f) {
         // The fill lies inside the region, but the clip at 200 to 210 is outside the target and
         // leaves no scissor, so meeting a region isn't enough to be counted.
         EXPECT_EQ(f.ops_drawn, 0u);
         EXPECT_TRUE(f.instances.empty());
       }},
      {"an op meeting no region, or without bounds, is not counted",
       {fill_step(200, 200, 210, 210), {red_fill(0, 0, 10, 10), std::nullopt}},
       [](const EncodedUiFrame& f) { EXPECT_EQ(f.ops_drawn, 0u); }},
      {"paths share one page batch under normal blending", {path_step(10, 10, 10, 10), path_step(30, 30, 10, 10)},
       [](const EncodedUiFrame& f) { EXPECT_EQ(kinds_of(f, f.passes[0]), (std::vector<std::uint32_t>{K_LAYER})); }},
      {"paths under another blend mode are flushed one by one",
       {blend(vesk_ui::BlendMode::Multiply), path_step(10, 10, 10, 10), path_step(30, 30, 10, 10)},
       [](const EncodedUiFrame& f) {
         // One K_LAYER instance per path, where the same two paths under normal blending share a
         // single one.
         EXPECT_EQ(kinds_of(f, f.passes[0]), (std::vector<std::uint32_t>{K_LAYER, K_LAYER}));
         for (const UiBatch& b : f.passes[0].batches) EXPECT_EQ(b.blend, 2u);
       }},
  };
  for (const Case& c : cases) {
    // Names the case in failure messages. A failed ASSERT leaves only the check's lambda, so the
    // remaining cases still run.
    SCOPED_TRACE(c.name);
    c.check(encode_steps(c.steps, c.setup));
  }
}

TEST(UiEffectIntake, ListEncodingMeasuresGroupsFromTheirContent) {
  std::vector<PaintOp> ops;
  // The declared 0 to 100 rectangle lies on the target for both groups, so only measuring the
  // content can tell the visible group from the skipped one.
  ops.push_back(PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 100, 100, 2)));
  ops.push_back(red_fill(20, 20, 10, 10));
  ops.push_back(PaintOp::EffectPop{});
  ops.push_back(PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 100, 100, 2)));
  ops.push_back(red_fill(300, 300, 10, 10));  // outside the target: the group is skipped
  ops.push_back(PaintOp::EffectPop{});
  UiEncoder encoder(setup_for_mode());
  UiRampRows ramps;
  UiOpSources sources{ramps};
  encode_op_list(encoder, sources, ops);
  const EncodedUiFrame frame = encoder.finish();
  ASSERT_EQ(frame.effect_records.size(), 1u);
  // Same numbers as with hand-given bounds: content 20 to 30, widened by 6 on each side.
  EXPECT_EQ(frame.effect_records[0].output, (PixelRect{14, 14, 36, 36}));
  // Only the visible fill counts; the push, the pop and the composite they lead to do not.
  EXPECT_EQ(frame.ops_drawn, 1u);
}

}  // namespace
}  // namespace vesk_render
