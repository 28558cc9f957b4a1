/*
 * Turns a list of paint ops into instances, batches, blur jobs and passes on a UiEncoder. Each op
 * goes through encode_op, which first deals with skipped groups and clip ops, then updates the
 * blend, emissive, bypass and effect state or hands the op to draw_gated. Blurs and transitions
 * work on what is already drawn, so they end the current pass. An effect push sends drawing into a
 * scope of its own, and the matching pop composites the result into the enclosing regions. Ops
 * have to arrive in list order, because counters and stacks alone tell a pop which push it closes.
 */
#include "framework/gpu_render/ui_effect_encode.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "framework/base/overloaded.h"
#include "framework/gpu_render/effect_extents.h"
#include "framework/gpu_render/gaussian_blur.h"
#include "framework/gpu_render/op_pixel_bounds.h"
#include "framework/gpu_render/target_regions.h"
#include "framework/ui/paint/blur.h"
#include "framework/ui/paint/effect_ops.h"

namespace vesk_render {

namespace {

using vesk_ui::PaintOp;

constexpr float kRadiansPerDegree = 0.017453292f;

bool positive_finite(float v) { return std::isfinite(v) && v > 0.0f; }

bool meets_a_region(std::span<const PixelRect> regions, PixelRect rect) {
  return std::ranges::any_of(regions, [&](PixelRect r) { return overlap(r, rect).has_value(); });
}

// The union of everything drawn inside the innermost scope, for the size of its result.
void grow_scope_bounds(UiEncoder& encoder, PixelRect part) {
  // Outside a scope there is no group result to size, so the part is ignored.
  if (encoder.scopes.empty()) return;
  auto& bounds = encoder.scopes.back().content_bounds;
  bounds = bounds ? united(*bounds, part) : part;
}

// The job runs after everything drawn so far, so it ends the pass.
void queue_blur_jobs(UiEncoder& encoder, std::initializer_list<BlurJob> jobs) {
  // Waiting paths are flushed first so that they land in the pass the jobs follow. After the
  // break, later drawing goes on top of the blurred result.
  encoder.flush_vector_batch();
  auto& pass = encoder.frame.passes.back().blur_jobs;
  pass.insert(pass.end(), jobs.begin(), jobs.end());
  encoder.break_pass();
}

// The rectangle snapped to the target and the part of it inside the scissor.
struct BlurArea {
  PixelRect rect, visible;
};
// The blur runs over the whole snapped rectangle, while only the visible part is written. Without
// a scissor or an overlap there is nothing to write, and the caller stops.
std::optional<BlurArea> blur_area(const UiEncoder& encoder, float x, float y, float w, float h) {
  const PixelRect rect = snap_rect_to_target(encoder.target_width(), encoder.target_height(), x, y, w, h);
  const auto scissor = encoder.current_scissor();
  if (!scissor) return std::nullopt;
  const auto visible = overlap(rect, *scissor);
  if (!visible) return std::nullopt;
  return BlurArea{rect, *visible};
}

// The software painter's limit, on the same target: the capture's size, margins included.
float target_blur(const UiEncoder& encoder, float blur) {
  return vesk_ui::blur_within_target(blur, encoder.target_width(), encoder.target_height());
}

// Every early return comes before the jobs are queued, so an op that would change nothing does not
// split the pass.
void backdrop_blur(UiEncoder& encoder, const PaintOp::BackdropBlur& op) {
  if (!positive_finite(op.blur) || !positive_finite(op.w) || !positive_finite(op.h)) return;
  const float blur = target_blur(encoder, op.blur);
  // A box of width 1 is the identity: with every box that narrow the blur would change nothing.
  const auto widths = vesk_ui::gaussian_box_sizes(blur).widths;
  if (std::ranges::none_of(widths, [](std::uint32_t w) { return w >= 2; })) return;
  const auto area = blur_area(encoder, op.x, op.y, op.w, op.h);
  if (!area) return;
  queue_blur_jobs(encoder, {BlurJob{blur_job_blur, blur, 0, area->rect}});
  const auto [bw, bh] = GaussianBlur::work_size(area->rect, encoder.downsample);
  UiInstance instance;
  instance.kind[0] = K_BACKDROP;
  instance.p0 = {op.x, op.y, op.w, op.h};
  // The radius is held between 0 and half the shorter side: a 40 by 20 box with radius 30 gets
  // min(30, 20, 10) = 10. The snapped origin and the downsample factor go along because the
  // blurred pixels were made from the snapped rectangle, not from the op's own.
  instance.p1 = {std::min({std::max(op.radius, 0.0f), op.w / 2.0f, op.h / 2.0f}), static_cast<float>(area->rect.x0),
                 static_cast<float>(area->rect.y0), static_cast<float>(encoder.downsample)};
  instance.p2 = {static_cast<float>(bw), static_cast<float>(bh), 0.0f, 0.0f};
  encoder.emit_replace(instance, area->visible, 0);
}

void tilt_shift(UiEncoder& encoder, const PaintOp::TiltShift& op) {
  const vesk_ui::TiltShift& shift = op.shift;
  if (!positive_finite(shift.blur) || !positive_finite(op.w) || !positive_finite(op.h)) return;
  const auto area = blur_area(encoder, op.x, op.y, op.w, op.h);
  if (!area) return;
  const float full = target_blur(encoder, shift.blur);
  const float half = full * 0.5f;
  if (vesk_ui::blur_reach(full) == 0) return;
  // The same rectangle is kept as a copy, at half blur and at full blur, so a blur of 12 queues
  // jobs of 6 and 12. All three have to be queued before the instance that uses them.
  queue_blur_jobs(encoder, {BlurJob{blur_job_copy, 0.0f, 0, area->rect}, BlurJob{blur_job_blur, half, 0, area->rect},
                            BlurJob{blur_job_blur, full, 1, area->rect}});
  const auto [bw, bh] = GaussianBlur::work_size(area->rect, encoder.downsample);
  const float angle = shift.angle_deg * kRadiansPerDegree;
  UiInstance instance;
  instance.kind[0] = K_TILT;
  instance.p0 = {op.x, op.y, op.w, op.h};
  // The centre is a fraction of the box: 0.5 in a box at x = 10 with width 200 becomes 110. The
  // angle is passed as its sine and cosine.
  instance.p1 = {shift.centre[0] * op.w + op.x, shift.centre[1] * op.h + op.y, std::sin(angle), std::cos(angle)};
  instance.p2 = {shift.band, shift.falloff, static_cast<float>(bw), static_cast<float>(bh)};
  instance.p3 = {static_cast<float>(area->rect.x0), static_cast<float>(area->rect.y0),
                 static_cast<float>(encoder.downsample), 0.0f};
  encoder.emit_replace(instance, area->visible, 1);
}

void transition(UiEncoder& encoder, UiOpSources& sources, const vesk_ui::TransitionOp& op) {
  UiTransitionRecord record;
  record.name = op.name;
  record.params = vesk_paint::software::TransitionParams::from_op(op);
  const PixelRect rect{record.params.x0, record.params.y0, record.params.x1, record.params.y1};
  const PixelRect clip = encoder.current_clip().scissor;
  // The composite is limited to the parts where a region, the clip's scissor and the transition's
  // rectangle all overlap.
  for (const PixelRect& region : encoder.regions) {
    if (const auto part = overlap(intersect_rects(region, clip), rect)) record.covered.push_back(*part);
  }
  // Mode 3 is the one mode that looks up a mask image. If the image is missing, mask_image stays
  // unset and the record is still used.
  if (record.params.mode == 3 && sources.images) {
    const ImagePlacement placed = sources.images->resolve(record.params.mask);
    if (placed.state != ImagePlacement::State::missing) record.mask_image = placed;
  }
  const ClipState state = encoder.instance_clip_state(true);
  if ((state.flags & F_MASK) != 0) {
    const ClipEntry current = encoder.current_clip();
    // A mask counts only if it was rasterised in the pass now open. Otherwise the pass is ended
    // and the transition is left out.
    const ClipPathRecord& path = encoder.clip_paths[current.path_index];
    // A composite cut by a mask that was never rasterised would show through the whole rectangle.
    if (!(path.rasterised && path.rasterised_pass == encoder.frame.passes.size() - 1)) {
      encoder.break_pass();
      return;
    }
    record.clip_mask = true;
    record.mask_x = path.mask_x;
    record.mask_y = path.mask_y;
  }
  if (encoder.frame.passes.empty()) return;
  // The record belongs to the end of the current pass, and the break gives whatever follows a new
  // one, so a second transition does not overwrite this record.
  encoder.frame.passes.back().transition = std::move(record);
  encoder.break_pass();
}

// A push has three outcomes: the group is skipped with all its content, flattened so its content
// draws straight into the enclosing target, or given a scope. Each leaves a different mark, and
// the matching pop depends on it.
void effect_push(UiEncoder& encoder, const vesk_ui::EffectGroup& group, std::optional<PixelRect> group_bounds) {
  if (!group_bounds) {
    // From here encode_op drops every op until the matching pop brings the count back to 0.
    encoder.skip_depth = 1;
    return;
  }
  const PixelRect r{std::max(group_bounds->x0, 0), std::max(group_bounds->y0, 0),
                    std::min(group_bounds->x1, encoder.target_w), std::min(group_bounds->y1, encoder.target_h)};
  if (!meets_a_region(encoder.regions, *group_bounds) || r.empty()) {
    encoder.skip_depth = 1;
    return;
  }
  // Each open scope holds a target-sized texture for the frame.
  if (encoder.scopes.size() >= vesk_ui::kMaxEffectDepth) {
    // The count lets the matching pop return early instead of closing a scope that belongs to an
    // outer group.
    ++encoder.flattened_groups;
    vesk_ui::warn_effect_depth_capped();
    return;
  }
  EffectScope scope;
  // The clip, regions and blend mode are saved before the new pass starts, because the pop needs
  // the state outside the group to composite it.
  scope.saved_clip = encoder.current_clip();
  scope.group = encoder.emissive_stack ? retain_group_and_mask_effects(group) : vesk_ui::blur_only_effect_group(group);
  scope.saved_regions = encoder.regions;
  scope.blend_floor = encoder.blend_stack.size();
  scope.clip_floor = encoder.clip_stack.size();
  scope.saved_blend = encoder.blend_in_force();
  // Taken before the push, this is the scope's own index. effect_pop gets the same number from the
  // size after removing the scope: with two scopes open the new one is 2 both times.
  const std::uint64_t index = encoder.scopes.size();
  encoder.scopes.push_back(std::move(scope));
  encoder.begin_pass(1, index);
  encoder.set_regions({r});
  // The group draws onto transparent pixels: the texture holds an older group's result.
  UiInstance clear;
  clear.kind[0] = K_CLEAR;
  encoder.emit_replace(clear, r, 2);
}

void effect_pop(UiEncoder& encoder) {
  // Pops close the innermost group first, and the flattened ones are the innermost.
  if (encoder.flattened_groups > 0) {
    --encoder.flattened_groups;
    return;
  }
  if (encoder.scopes.empty()) return;
  EffectScope scope = std::move(encoder.scopes.back());
  encoder.scopes.pop_back();
  // With three scopes open, the popped one has index 2 and the enclosing one index 1. With one
  // open, drawing returns to the main target and the enclosing index is just 0.
  const std::uint64_t scope_index = encoder.scopes.size();
  const bool enclosed = !encoder.scopes.empty();
  const std::uint64_t enclosing_index = enclosed ? encoder.scopes.size() - 1 : 0;
  std::optional<PixelRect> out;
  if (scope.content_bounds) {
    // The result is larger than its content by the reach of the blur, rounded outwards and cut to
    // the target. Content from x = 10 to 50 with a reach of 6.5 spans floor(3.5) = 3 to ceil(56.5)
    // = 57.
    const vesk_ui::EffectOutset reach = blur_group_reach(scope.group);
    const PixelRect& c = *scope.content_bounds;
    const auto low = [](float v) { return saturated_edge(std::floor(v)); };
    const auto high = [](float v) { return saturated_edge(std::ceil(v)); };
    const PixelRect o{std::max(low(static_cast<float>(c.x0) - reach.left), 0),
                      std::max(low(static_cast<float>(c.y0) - reach.top), 0),
                      std::min(high(static_cast<float>(c.x1) + reach.right), encoder.target_w),
                      std::min(high(static_cast<float>(c.y1) + reach.bottom), encoder.target_h)};
    if (!o.empty()) out = o;
  }
  if (!out) {
    // A group that drew nothing leaves no record and no composite, but the enclosing pass and
    // regions still have to be restored.
    encoder.begin_pass(enclosed ? 1 : 0, enclosing_index);
    encoder.set_regions(std::move(scope.saved_regions));
    return;
  }
  const auto record_index = static_cast<std::uint64_t>(encoder.frame.effect_records.size());
  encoder.frame.effect_records.push_back({scope.group, {}, scope_index, *out, encoder.downsample});
  // Pending paths still belong to the group's content.
  encoder.flush_vector_batch();
  // The record is attached while the group's own pass is still the last one, so this has to come
  // before begin_pass.
  encoder.frame.passes.back().effect_record = record_index;
  encoder.begin_pass(enclosed ? 1 : 0, enclosing_index);
  encoder.set_regions(std::move(scope.saved_regions));
  // The scope is already popped, so this grows the enclosing one: a nested result counts as
  // content of the group around it.
  grow_scope_bounds(encoder, *out);

  // The composite is clipped by what was in force at the push, not by the clips inside.
  encoder.clip_stack.push_back(scope.saved_clip);
  const ClipState clip = encoder.instance_clip_state(false);
  encoder.clip_stack.pop_back();
  // The composite is written once per enclosing region, into the list with the same index, and the
  // loop stops at the shorter of the two.
  for (std::size_t i = 0; i < encoder.regions.size() && i < encoder.region_lists.size(); ++i) {
    const PixelRect scissor = intersect_rects(encoder.regions[i], scope.saved_clip.scissor);
    const auto part = overlap(scissor, *out);
    if (!part) continue;
    RegionList& list = encoder.region_lists[i];
    UiInstance instance;
    instance.kind[0] = K_EFFECT;
    instance.kind[1] = clip.flags;
    instance.kind[2] = clip.z;
    instance.kind[3] = clip.w;
    instance.rect = float_rect(*part);
    // The origin is that of the whole result, not of this part, so pieces cut by different regions
    // stay aligned with each other.
    instance.p0 = {static_cast<float>(out->x0), static_cast<float>(out->y0), 0.0f, 0.0f};
    const auto at = static_cast<std::uint32_t>(list.instances.size());
    list.instances.push_back(instance);
    UiBatch batch;
    batch.source = 1;
    batch.effect_record = record_index;
    batch.kind = 2;
    batch.start = at;
    batch.end = at + 1;
    batch.scissor = scissor;
    // The mode in force at the push applies to the finished group; blend pushes inside it affect
    // only its content.
    batch.blend = scope.saved_blend;
    list.batches.push_back(batch);
  }
}

bool is_vector(const PaintOp& op) {
  return std::holds_alternative<PaintOp::Path>(op.value) || std::holds_alternative<PaintOp::Icon>(op.value);
}

void draw_gated(UiEncoder& encoder, UiOpSources& sources, const PaintOp& op, std::optional<PixelRect> op_bounds) {
  // The post-processed layer leaves bypassed content to the layer drawn after the processing.
  if (encoder.mode == 1 && encoder.bypass_depth > 0) return;
  if (!op_bounds || !meets_a_region(encoder.regions, *op_bounds)) return;
  const auto scissor = encoder.current_scissor();
  if (!scissor) return;
  // Only the part inside the scissor counts, so clipped content does not enlarge the group's
  // result.
  if (const auto part = overlap(*op_bounds, *scissor)) grow_scope_bounds(encoder, *part);
  ++encoder.frame.ops_drawn;
  if (const auto* backdrop = std::get_if<PaintOp::BackdropBlur>(&op.value)) {
    backdrop_blur(encoder, *backdrop);
  } else if (const auto* tilt = std::get_if<PaintOp::TiltShift>(&op.value)) {
    tilt_shift(encoder, *tilt);
  } else if (const auto* t = std::get_if<PaintOp::Transition>(&op.value)) {
    // An op without transition data draws nothing, though it has already been counted in
    // ops_drawn.
    if (t->transition) transition(encoder, sources, *t->transition);
  } else if (sources.images && sources.text) {
    // This overload needs both an image resolver and a text context. If either is absent, the one
    // below draws without them.
    draw_op(encoder, sources.ramps, *sources.images, *sources.text, op);
  } else {
    draw_op(encoder, sources.ramps, op);
  }
  // The page is composited with its batch's one blend mode, so such a path gets a batch alone.
  if (is_vector(op) && encoder.blend_in_force() != 0) encoder.flush_vector_batch();
}

}  // namespace

vesk_ui::EffectGroup retain_group_and_mask_effects(const vesk_ui::EffectGroup& group) {
  vesk_ui::EffectGroup kept = group;
  // Works on a copy, so the caller's group keeps its other effects and the kept ones stay in their
  // order.
  std::erase_if(kept.effects, [](const vesk_ui::Effect& effect) {
    return !std::holds_alternative<vesk_ui::Effect::OpacityGroup>(effect.value) &&
           !std::holds_alternative<vesk_ui::Effect::Mask>(effect.value);
  });
  return kept;
}

void encode_op(UiEncoder& encoder, UiOpSources& sources, const PaintOp& op, std::optional<PixelRect> op_bounds,
               std::optional<PixelRect> group_bounds) {
  // A skipped group is skipped whole, its nested groups counted through their pushes and pops.
  if (encoder.skip_depth > 0) {
    // A skipped push sets the depth to 1, a nested push makes it 2, and the two pops bring it to 1
    // and 0. The last pop returns here as well, so effect_pop does not see it and cannot close an
    // outer scope.
    if (std::holds_alternative<PaintOp::EffectPush>(op.value)) ++encoder.skip_depth;
    if (std::holds_alternative<PaintOp::EffectPop>(op.value)) --encoder.skip_depth;
    return;
  }
  // Consecutive paths and icons without a blend mode may share a batch. Any other op flushes it
  // first, before it can draw or change the clip and blend state the waiting paths were added
  // under.
  if (!(is_vector(op) && encoder.blend_in_force() == 0)) encoder.flush_vector_batch();
  if (encoder.encode_clip_op(op)) return;
  std::visit(vesk::Overloaded{
                 [&](const PaintOp::BlendPush& push) {
                   encoder.blend_stack.push_back(static_cast<std::uint8_t>(push.mode));
                 },
                 [&](const PaintOp::BlendPop&) {
                   // A pop without a push is ignored, here and for the emissive stack, and the
                   // bypass depth likewise stops at 0.
                   if (!encoder.blend_stack.empty()) encoder.blend_stack.pop_back();
                 },
                 [&](const PaintOp::EmissivePush& push) {
                   if (encoder.emissive_stack) encoder.emissive_stack->push_back(push.intensity);
                 },
                 [&](const PaintOp::EmissivePop&) {
                   if (encoder.emissive_stack && !encoder.emissive_stack->empty()) encoder.emissive_stack->pop_back();
                 },
                 [&](const PaintOp::PostBypassPush&) { ++encoder.bypass_depth; },
                 [&](const PaintOp::PostBypassPop&) { encoder.bypass_depth = std::max(encoder.bypass_depth - 1, 0); },
                 [&](const PaintOp::EffectPush& push) {
                   // A push without a group still opens a scope, with an empty group, so that its
                   // pop has something to close.
                   effect_push(encoder, push.group ? *push.group : vesk_ui::EffectGroup{}, group_bounds);
                 },
                 [&](const PaintOp::EffectPop&) { effect_pop(encoder); },
                 [&](const auto&) { draw_gated(encoder, sources, op, op_bounds); },
             },
             op.value);
}

void encode_measured_op(UiEncoder& encoder, UiOpSources& sources, const PaintOp& op, const OpBounds& expanded) {
  // An op whose bounds are not valid is taken to cover the whole target, so it is drawn rather
  // than dropped.
  const PixelRect known = expanded.valid() ? expanded.rect : PixelRect{0, 0, encoder.target_w, encoder.target_h};
  const bool push = std::holds_alternative<PaintOp::EffectPush>(op.value);
  encode_op(encoder, sources, op, known, push ? std::optional<PixelRect>(known) : std::nullopt);
}

void encode_op_list(UiEncoder& encoder, UiOpSources& sources, std::span<const PaintOp> ops, TextBoxSource* text) {
  // Bounds are worked out for the whole list before any op is encoded, since an effect push needs
  // the extent of content that comes after it. The result runs parallel to ops, and the scale of 1
  // means the ops are measured as they stand.
  const std::vector<OpBounds> expanded = effect_expanded_bounds(ops, op_pixel_bounds(text, ops, 1.0f), 1.0f);
  for (std::size_t i = 0; i < ops.size(); ++i) encode_measured_op(encoder, sources, ops[i], expanded[i]);
}

}  // namespace vesk_render
