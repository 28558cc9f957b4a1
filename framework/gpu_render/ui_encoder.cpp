/*
 * Turns emitted instances and queued vector items into per-region lists of instances and batches,
 * and those into the passes of one frame. Ordinary instances are cut to each region as they
 * arrive; paths and icons wait until a flush rasterises them into a page cell and emits one layer
 * instance that reads it. A pass closes in a fixed order: pending paths are flushed, the region
 * lists move into the frame, the page allocator starts afresh. A full page can force this in the
 * middle of an emit, so page cells and clip masks hold only for the pass that made them.
 */
#include "framework/gpu_render/ui_encoder.h"

#include <algorithm>
#include <cmath>

#include "framework/gpu_render/target_regions.h"
#include "framework/gpu_render/ui_draw_order.h"
#include "framework/math/binary16.h"
#include "framework/vector/path_builder.h"

namespace vesk_render {

namespace {

// Regions longer than this keep paint order at one depth: beyond 2^23 the f32 depths
// (n - i) / (n + 1) would no longer be distinct.
constexpr std::size_t kMaxOrderedInstances = 8'388'608;
// Bounds the culling cost: an instance is tested against at most this many rectangles per run.
constexpr std::size_t kMaxOccluders = 32;
// Stays below 65504, the largest finite binary16 value, so a clamped intensity cannot turn into
// infinity when packed.
constexpr float kMaxEmissive = 60000.0f;

// Shifts only the transform's translation; the path data is left as it is.
vesk_ui::ClipPath moved(vesk_ui::ClipPath clip, std::int32_t dx, std::int32_t dy) {
  clip.transform.translation.x += static_cast<float>(dx);
  clip.transform.translation.y += static_cast<float>(dy);
  return clip;
}

// Draws and clip pushes carry a position and are shifted; other items, such as clip pops, pass
// through unchanged.
void move_item(vesk_vector::VectorItem& item, std::int32_t dx, std::int32_t dy) {
  if (auto* draw = std::get_if<vesk_vector::VectorItem::Draw>(&item.value)) {
    draw->draw.transform.translation.x += static_cast<float>(dx);
    draw->draw.transform.translation.y += static_cast<float>(dy);
  } else if (auto* clip = std::get_if<vesk_vector::VectorItem::PushClip>(&item.value)) {
    clip->value = moved(std::move(clip->value), dx, dy);
  }
}

// The four corners of a page rectangle as a clip.
vesk_ui::ClipPath rect_clip(PixelRect r) {
  const std::array<vesk_math::Vec2, 4> corners{{
      {static_cast<float>(r.x0), static_cast<float>(r.y0)},
      {static_cast<float>(r.x1), static_cast<float>(r.y0)},
      {static_cast<float>(r.x1), static_cast<float>(r.y1)},
      {static_cast<float>(r.x0), static_cast<float>(r.y1)},
  }};
  vesk_ui::ClipPath clip;
  clip.path = vesk_vector::polygon_path(corners);
  return clip;
}

// Opaque white, so that what reaches the page under a set of clips is exactly the coverage of
// those clips.
vesk_ui::PathDraw white_fill(PixelRect r) {
  vesk_ui::PathDraw draw;
  draw.path = vesk_vector::rect_path(static_cast<float>(r.x0), static_cast<float>(r.y0),
                                     static_cast<float>(r.x1 - r.x0), static_cast<float>(r.y1 - r.y0));
  draw.style = vesk_ui::PathStyle{vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero}};
  draw.paint = vesk_ui::PathPaint{vesk_ui::PathPaint::Solid{vesk_math::Srgba{1.0f, 1.0f, 1.0f, 1.0f}}};
  return draw;
}

PixelRect to_pixel_rect(const PendingBounds& b) { return {b.x0, b.y0, b.x1, b.y1}; }

// Keeps the bits of a signed page offset for an instance's unsigned fields: -236 is stored as
// 4294967060.
std::uint32_t word(std::int32_t v) { return static_cast<std::uint32_t>(v); }

}  // namespace

UiEncoder::UiEncoder(const UiEncoderSetup& setup)
    : target_w(setup.target_w), target_h(setup.target_h), downsample(setup.downsample), mode(setup.mode) {
  const std::int32_t limit = std::max(setup.device_limit, 1);
  page_w = std::clamp(target_w, 0, limit);
  // The page is as wide as the target and twice as high, both capped by the device limit. Doubling
  // in 64 bits cannot overflow: a height of 1080 gives 2160 rows, or 2048 under a limit of 2048.
  page_h = static_cast<std::int32_t>(std::clamp<std::int64_t>(2 * std::int64_t{target_h}, 0, limit));
  // The presence of this stack, even while it is empty, is what marks the encoder as writing the
  // emissive layer.
  if (setup.emissive) emissive_stack.emplace();
  page_allocator.reset(static_cast<std::uint32_t>(page_w), static_cast<std::uint32_t>(page_h));
  // Page allocation and the mask cache read the last pass, so one has to exist before anything is
  // drawn.
  frame.passes.emplace_back();
  set_regions(setup.regions);
  if (setup.clear_color) {
    UiInstance clear;
    clear.kind[0] = K_CLEAR;
    clear.color = *setup.clear_color;
    // Each region clears itself only, even where regions overlap.
    for (std::size_t i = 0; i < regions.size(); ++i) {
      if (!regions[i].empty()) append_alone(i, clear, regions[i], 2, true);
    }
  }
}

// Starts every region with an empty list. Draws of the current pass still waiting in the old lists
// are dropped, so finish_pass_order has to run first if they are to show.
void UiEncoder::set_regions(std::vector<PixelRect> new_regions) {
  regions = std::move(new_regions);
  union_rect = region_union(regions);
  region_lists.assign(regions.size(), RegionList{});
}

// Clips pushed before the innermost effect scope opened do not apply inside it: while the stack is
// no longer than that scope's floor, the whole target is the clip.
ClipEntry UiEncoder::current_clip() const {
  const ClipEntry whole{ClipKind::scissor, 0, PixelRect{0, 0, target_w, target_h}};
  if (!scopes.empty() && scopes.back().clip_floor >= clip_stack.size()) return whole;
  if (clip_stack.empty() || clip_stack.back().kind == ClipKind::none) return whole;
  return clip_stack.back();
}

// Empty when the clip and the redrawn regions do not meet, which callers take as nothing to draw.
std::optional<PixelRect> UiEncoder::current_scissor() const { return overlap(current_clip().scissor, union_rect); }

void UiEncoder::push_rect_clip(float x, float y, float w, float h) {
  const ClipEntry cur = current_clip();
  const PixelRect snapped = snap_rect_to_target(target_width(), target_height(), x, y, w, h);
  // A rectangle inside a path clip keeps the path's kind and index and narrows only the scissor,
  // so the path still clips. With no overlap an empty rectangle is pushed all the same, which
  // keeps pushes and pops balanced.
  clip_stack.push_back({cur.kind, cur.path_index, overlap(cur.scissor, snapped).value_or(PixelRect{})});
}

void UiEncoder::push_rounded_clip(float x, float y, float w, float h, float radius) {
  // The radius cannot exceed half of either side: 15 on a 100 by 20 rectangle becomes 10.
  const float r = std::min({std::max(radius, 0.0f), std::abs(w) / 2.0f, std::abs(h) / 2.0f});
  // Written as a negation so that a NaN radius also falls back to the plain rectangle.
  if (!(r > 0.5f)) {
    push_rect_clip(x, y, w, h);
    return;
  }
  vesk_ui::ClipPath clip;
  clip.path = vesk_vector::rounded_rect_path(x, y, w, h, r);
  clip.rounded = vesk_ui::RoundedRect{x, y, w, h, r};
  push_path_clip(std::move(clip));
}

// Every path clip gets a scissor and a record holding its whole chain of clips. The record also
// takes an analytic slot where it can; otherwise it is drawn as a mask the first time an instance
// needs it in a pass.
void UiEncoder::push_path_clip(vesk_ui::ClipPath clip) {
  const ClipEntry cur = current_clip();
  PixelRect scissor{};
  if (const auto b = vector_path_bounds(clip)) {
    // Rounds outwards so partly covered edge pixels stay inside: 10.2 to 19.5 becomes 10 to 20.
    // The clamp keeps huge bounds within what an int32 can hold.
    const PixelRect snapped{static_cast<std::int32_t>(std::clamp(std::floor((*b)[0]), -1e7, 1e7)),
                            static_cast<std::int32_t>(std::clamp(std::floor((*b)[1]), -1e7, 1e7)),
                            static_cast<std::int32_t>(std::clamp(std::ceil((*b)[2]), -1e7, 1e7)),
                            static_cast<std::int32_t>(std::clamp(std::ceil((*b)[3]), -1e7, 1e7))};
    scissor = overlap(cur.scissor, snapped).value_or(PixelRect{});
  }
  ClipPathRecord record;
  // Points into clip_paths, so every use of it has to come before the push_back below, which may
  // move the records.
  const ClipPathRecord* parent = cur.kind == ClipKind::path ? &clip_paths[cur.path_index] : nullptr;
  if (parent) record.chain = parent->chain;

  // The analytic form: a rounded rectangle under a similarity, its parents analytic too.
  const std::optional<float> scale = clip.rounded ? similarity_scale(clip.transform) : std::nullopt;
  const auto& rr = clip.rounded;
  const bool finite_rect = rr && std::isfinite(rr->x) && std::isfinite(rr->y) && std::isfinite(rr->w) &&
                           std::isfinite(rr->h) && std::isfinite(rr->radius);
  // Counts nested path clips only; rectangles between them have merely narrowed the scissor.
  const std::uint32_t depth = parent ? parent->depth + 1 : 1;
  const bool parent_ok = !parent || (parent->analytic && depth <= kMaxAnalyticDepth);
  // One condition failing sends this clip to the mask path, and every path clip nested in it too,
  // because a child needs an analytic parent.
  if (scale && finite_rect && parent_ok && frame.clip_records.size() < kMaxAnalyticSlots) {
    // Links the new slot to the enclosing clip's slot; -1 marks the outermost one.
    const std::int32_t parent_slot = parent ? static_cast<std::int32_t>(parent->slot) : -1;
    record.analytic = true;
    record.slot = static_cast<std::uint32_t>(frame.clip_records.size());
    frame.clip_records.push_back(analytic_clip_record(clip.transform, *scale, *rr, parent_slot));
  } else {
    ++frame.non_analytic_clips;
  }
  record.depth = depth;
  record.bounds = scissor;
  // The chain runs from the outermost clip to this one. The move has to stay after the analytic
  // record is built, since rr refers into clip.
  record.chain.push_back(std::move(clip));
  clip_paths.push_back(std::move(record));
  clip_stack.push_back({ClipKind::path, clip_paths.size() - 1, scissor});
}

// Popping an empty stack does nothing. The record stays in clip_paths, so path indices held
// elsewhere remain valid.
void UiEncoder::pop_clip() {
  if (clip_stack.empty()) return;
  clip_stack.pop_back();
  // Without this, a clip pushed after popping below a scope's floor would be ignored. With a floor
  // of 3, a pop to 2 and a new push back to 3, an unlowered floor would still hide the new clip;
  // lowered to 2, it applies.
  for (EffectScope& scope : scopes) scope.clip_floor = std::min<std::uint64_t>(scope.clip_floor, clip_stack.size());
}

bool UiEncoder::encode_clip_op(const vesk_ui::PaintOp& op) {
  using Op = vesk_ui::PaintOp;
  if (const auto* push = std::get_if<Op::ClipPush>(&op.value)) {
    push_rounded_clip(push->x, push->y, push->w, push->h, push->radius);
  } else if (const auto* soft = std::get_if<Op::SoftClipPush>(&op.value)) {
    push_rect_clip(soft->x, soft->y, soft->w, soft->h);
  } else if (const auto* path = std::get_if<Op::ClipPath>(&op.value)) {
    // A clip without a path has no bounds, so it shows nothing.
    push_path_clip(path->clip ? *path->clip : vesk_ui::ClipPath{});
  } else if (std::holds_alternative<Op::ClipPop>(op.value) || std::holds_alternative<Op::SoftClipPop>(op.value)) {
    pop_clip();
  } else {
    return false;
  }
  return true;
}

void UiEncoder::encode_draw_op(UiRampRows& ramps, const vesk_ui::PaintOp& op) {
  using Op = vesk_ui::PaintOp;
  const bool vector = std::holds_alternative<Op::Path>(op.value) || std::holds_alternative<Op::Icon>(op.value);
  // A path or icon under the normal blend mode joins whatever is already waiting. Anything else
  // first flushes the waiting items, so that they stay below it in paint order.
  const bool alone = !vector || blend_in_force() != 0;
  if (alone) flush_vector_batch();
  ++frame.ops_drawn;
  draw_op(*this, ramps, op);
  if (vector && alone) flush_vector_batch();
}

std::optional<ShelfCell> UiEncoder::allocate_page(std::uint32_t w, std::uint32_t h) {
  auto cell = page_allocator.allocate(w, h);
  // Records how far down the current pass's page is used. A failed allocation changes nothing
  // here; callers then break the pass and try once more on an empty page.
  if (cell) frame.passes.back().page_rows = std::max(frame.passes.back().page_rows, page_allocator.next_y);
  return cell;
}

// Tells an instance how to apply the current path clip: no flags without one, the slot for an
// analytic clip, or the page offset for a mask. `force_mask` asks for a mask even where an
// analytic form exists. The call may break the pass, so callers must not hold on to page cells or
// region list positions across it.
ClipState UiEncoder::instance_clip_state(bool force_mask) {
  const ClipEntry cur = current_clip();
  if (cur.kind != ClipKind::path) return {};
  const std::uint64_t index = cur.path_index;
  if (clip_paths[index].analytic && !force_mask) return {F_CLIPS, clip_paths[index].slot, 0};
  ClipPathRecord* record = &clip_paths[index];
  // A mask is reused only within the pass that drew it, as each pass has its own page.
  if (!(record->rasterised && record->rasterised_pass == frame.passes.size() - 1)) {
    // Only the part inside the redrawn regions is rasterised, which keeps the cell small.
    const auto bounds = overlap(record->bounds, union_rect);
    if (!bounds) return {F_MASK, 0, 0};
    const auto w = static_cast<std::uint32_t>(bounds->x1 - bounds->x0);
    const auto h = static_cast<std::uint32_t>(bounds->y1 - bounds->y0);
    auto cell = allocate_page(w, h);
    if (!cell) {
      break_pass();
      cell = allocate_page(w, h);
    }
    if (!cell) return {F_MASK, 0, 0};
    record = &clip_paths[index];
    // The offset takes target pixels to page pixels: with bounds starting at 300 and a cell at 64
    // it is -236, so pixel 300 lands in column 64.
    const std::int32_t dx = static_cast<std::int32_t>(cell->x) - bounds->x0;
    const std::int32_t dy = static_cast<std::int32_t>(cell->y) - bounds->y0;
    auto& items = frame.passes.back().vector_items;
    // Pushing every link nests the clips, so the white fill below survives only where all of them
    // overlap. Each push is popped again afterwards, leaving the page unclipped for later items.
    for (const vesk_ui::ClipPath& link : record->chain) vesk_vector::push_clip_item(items, moved(link, dx, dy));
    const PixelRect cell_rect{static_cast<std::int32_t>(cell->x), static_cast<std::int32_t>(cell->y),
                              static_cast<std::int32_t>(cell->x + w), static_cast<std::int32_t>(cell->y + h)};
    vesk_vector::push_draw_item(items, white_fill(cell_rect));
    for (std::size_t i = 0; i < record->chain.size(); ++i) vesk_vector::push_pop_clip_item(items);
    record->rasterised = true;
    record->rasterised_pass = frame.passes.size() - 1;
    record->mask_x = dx;
    record->mask_y = dy;
  }
  return {F_MASK, word(record->mask_x), word(record->mask_y)};
}

// Modes pushed outside the innermost effect scope do not reach into it; without one of its own the
// mode is 0.
std::uint8_t UiEncoder::blend_in_force() const {
  const std::uint64_t floor = scopes.empty() ? 0 : scopes.back().blend_floor;
  return blend_stack.size() > floor ? blend_stack.back() : 0;
}

std::uint8_t UiEncoder::post_in_force() const { return mode == 2 && bypass_depth == 0 ? 1 : 0; }

// Adds clip, emissive and blend state to an instance and files one cut copy per region. Instances
// outside the scissor are dropped before a mask is made for them.
void UiEncoder::emit_instance(const UiInstance& instance, bool needs_image, std::uint32_t image_id,
                              std::optional<vesk_paint::software::GlyphKey> glyph_key) {
  const auto scissor = current_scissor();
  if (!scissor) return;
  const auto bounds =
      overlap(truncate_out(instance.rect[0], instance.rect[1], instance.rect[2], instance.rect[3]), *scissor);
  if (!bounds) return;
  UiInstance placed = instance;
  // This may break the pass and empty the region lists, so it has to come before they are read or
  // written.
  const ClipState clip = instance_clip_state(false);
  placed.kind[1] |= clip.flags;
  if (emissive_stack) {
    float intensity = emissive_stack->empty() ? 0.0f : emissive_stack->back();
    // A NaN intensity would be stored as a NaN half and light the whole quad: read it as none.
    intensity = std::isnan(intensity) ? 0.0f : std::clamp(intensity, 0.0f, kMaxEmissive);
    // The low 16 bits keep the kind flags and the bits above hold the intensity as a half float;
    // 1.0 is packed as 0x3C00.
    placed.kind[1] = (placed.kind[1] & 0xFFFFu) |
                     (std::uint32_t{vesk_math::f32_to_binary16(intensity)} << kEmissiveShift);
  }
  placed.kind[2] = clip.z;
  placed.kind[3] = clip.w;
  const std::uint8_t blend = blend_in_force();
  const std::uint8_t post = post_in_force();
  const PixelRect clip_rect = current_clip().scissor;
  for (std::size_t i = 0; i < regions.size() && i < region_lists.size(); ++i) {
    // The copy's rectangle is cut to the clip while the batch scissor stays the whole region. In a
    // region 0 to 100 with a clip 20 to 60, an instance 10 to 50 is stored as 20 to 50, and draws
    // under different clips can still share a batch.
    const auto part = overlap(intersect_rects(regions[i], clip_rect), *bounds);
    if (!part) continue;
    RegionList& list = region_lists[i];
    const auto index = static_cast<std::uint32_t>(list.instances.size());
    UiInstance copy = placed;
    copy.rect = float_rect(*part);
    list.instances.push_back(copy);
    if (glyph_key) list.glyph_keys.push_back({index, *glyph_key});
    if (!list.batches.empty()) {
      UiBatch& last = list.batches.back();
      if (last.is_instance_batch() && last.blend == blend && last.post == post && last.scissor == regions[i] &&
          last.end == index && last.image_compatible(needs_image, image_id)) {
        last.end = index + 1;
        // Until an instance in the batch needs an image, the id follows the newcomer; after that
        // it is fixed. This must run before needs_image is updated.
        if (last.needs_image == 0) last.image_id = image_id;
        last.needs_image = last.needs_image != 0 || needs_image ? 1 : 0;
        continue;
      }
    }
    UiBatch batch;
    batch.needs_image = needs_image ? 1 : 0;
    batch.image_id = image_id;
    batch.start = index;
    batch.end = index + 1;
    batch.scissor = regions[i];
    batch.post = post;
    batch.blend = blend;
    list.batches.push_back(batch);
  }
}

void UiEncoder::emit_replace(const UiInstance& instance, PixelRect rect, std::uint64_t kind) {
  emit_alone(instance, rect, kind, true);
}

void UiEncoder::emit_alone(const UiInstance& instance, PixelRect rect, std::uint64_t kind, bool replace) {
  for (std::size_t i = 0; i < regions.size() && i < region_lists.size(); ++i) {
    if (const auto part = overlap(regions[i], rect)) append_alone(i, instance, *part, kind, replace);
  }
}

// `part` must already be cut to the region, since it becomes both the rectangle and the scissor.
// Nothing is merged into an earlier batch, and blend and post keep their defaults.
void UiEncoder::append_alone(std::size_t region, const UiInstance& instance, PixelRect part, std::uint64_t kind,
                             bool replace) {
  RegionList& list = region_lists[region];
  const auto index = static_cast<std::uint32_t>(list.instances.size());
  UiInstance copy = instance;
  copy.rect = float_rect(part);
  list.instances.push_back(copy);
  UiBatch batch;
  batch.kind = kind;
  batch.start = index;
  batch.end = index + 1;
  batch.scissor = part;
  batch.replace = replace ? 1 : 0;
  list.batches.push_back(batch);
}

void UiEncoder::emit_in_regions(const UiInstance& instance, PixelRect rect, UiBatchKind batch_kind) {
  emit_alone(instance, rect, 2, batch_kind == UiBatchKind::replace);
}

void UiEncoder::queue_vector_item(vesk_vector::VectorItem item) {
  vesk_render::queue_vector_item(pending_vector, std::move(item));
}

// The items are clipped and blended by the state at the time of the flush, not of queueing, so a
// flush has to come before a clip, blend or scope change that is meant for later drawing only.
void UiEncoder::flush_vector_batch() {
  // Taken before the early returns, so items that turn out to be invisible are dropped and do not
  // leak into the next batch.
  PendingVectorItems pending = std::exchange(pending_vector, PendingVectorItems{});
  if (!pending.bounds) return;
  const auto scissor = current_scissor();
  if (!scissor) return;
  const PixelRect bounds = to_pixel_rect(*pending.bounds);
  const auto visible = overlap(bounds, *scissor);
  if (!visible) return;
  const auto w = static_cast<std::uint32_t>(visible->x1 - visible->x0);
  const auto h = static_cast<std::uint32_t>(visible->y1 - visible->y0);
  // The mask goes into the page before the items' cell, and again into a fresh page.
  instance_clip_state(false);
  auto cell = allocate_page(w, h);
  if (!cell) {
    break_pass();
    instance_clip_state(false);
    cell = allocate_page(w, h);
  }
  // A batch that does not fit even a fresh page draws nothing.
  if (!cell) return;
  const std::int32_t dx = static_cast<std::int32_t>(cell->x) - visible->x0;
  const std::int32_t dy = static_cast<std::int32_t>(cell->y) - visible->y0;
  auto& items = frame.passes.back().vector_items;
  const bool cut = *visible != bounds;
  // Items reaching past the visible part would otherwise paint over neighbouring cells of the
  // page.
  if (cut) {
    vesk_vector::push_clip_item(items, rect_clip({static_cast<std::int32_t>(cell->x), static_cast<std::int32_t>(cell->y),
                                                  static_cast<std::int32_t>(cell->x + w),
                                                  static_cast<std::int32_t>(cell->y + h)}));
  }
  for (vesk_vector::VectorItem& item : pending.items) {
    move_item(item, dx, dy);
    items.push_back(std::move(item));
  }
  if (cut) vesk_vector::push_pop_clip_item(items);
  UiInstance layer;
  layer.kind[0] = K_LAYER;
  layer.rect = float_rect(*visible);
  // The layer covers target pixels; this offset leads from them to the cell in the page.
  layer.p0 = {static_cast<float>(dx), static_cast<float>(dy), 0.0f, 0.0f};
  // A mask already rasterised into this page is found again here, so the pass is not broken
  // between filling the cell and emitting the layer that reads it.
  emit_instance(layer, false, 0, std::nullopt);
}

std::uint32_t UiEncoder::target_width() const { return static_cast<std::uint32_t>(std::max(target_w, 0)); }
std::uint32_t UiEncoder::target_height() const { return static_cast<std::uint32_t>(std::max(target_h, 0)); }

void UiEncoder::begin_pass(std::uint64_t group_flag, std::uint64_t scope_index) {
  // Pending paths belong to the page of the pass they were drawn in. (Inside a flush the pending
  // list has already been taken, so this does nothing there.)
  flush_vector_batch();
  // Has to run while the old pass is still the last one, because that is where it puts the
  // batches.
  finish_pass_order();
  UiPass pass;
  pass.group = group_flag;
  pass.scope_index = scope_index;
  frame.passes.push_back(std::move(pass));
  page_allocator.reset(static_cast<std::uint32_t>(page_w), static_cast<std::uint32_t>(page_h));
}

// Continues the same group and scope on an empty page. Blur jobs, an effect record or a transition
// already set stay with the old pass.
void UiEncoder::break_pass() {
  if (frame.passes.empty()) {
    begin_pass(0, 0);
    return;
  }
  begin_pass(frame.passes.back().group, frame.passes.back().scope_index);
}

namespace {

// Shared edges count as contained, so a rectangle hides another of exactly the same size.
bool rect_contains(const std::array<float, 4>& outer, const std::array<float, 4>& inner) {
  return inner[0] >= outer[0] && inner[1] >= outer[1] && inner[2] <= outer[2] && inner[3] <= outer[3];
}

bool rect_nonempty(const std::array<float, 4>& r) { return r[0] < r[2] && r[1] < r[3]; }

// One run of plain batches, reordered and culled, into the new lists.
void reorder_run(const RegionList& in, std::size_t first_batch, std::size_t end_batch, RegionList& out,
                 std::vector<std::uint32_t>& new_index) {
  std::vector<DrawSortItem> items;
  std::vector<std::uint32_t> occluders;  // paint-order indices, the first 32 met
  for (std::size_t b = first_batch; b < end_batch; ++b) {
    for (std::uint32_t i = in.batches[b].start; i < in.batches[b].end; ++i) {
      items.push_back({i, b});
      const UiInstance& instance = in.instances[i];
      // Only rectangles from this run are collected, in paint order; later ones past the cap still
      // draw but hide nothing.
      if (occluders.size() < kMaxOccluders && is_opaque_rect(instance) && rect_nonempty(instance.rect)) {
        occluders.push_back(i);
      }
    }
  }
  const DrawOrderContext context{in.instances, in.batches};
  sort_draw_order(context, items);
  for (const DrawSortItem& item : items) {
    UiInstance instance = in.instances[item.instance];
    for (const std::uint32_t occluder : occluders) {
      // An instance can be hidden only by something painted after it, hence the comparison of
      // paint-order indices.
      if (item.instance < occluder && rect_contains(in.instances[occluder].rect, instance.rect)) {
        // Collapses the hidden instance to zero area instead of removing it, so every old index
        // still has a new one and glyph keys can be remapped. A rectangle 10, 10, 20, 20 becomes
        // 10, 10, 10, 10.
        instance.rect = {instance.rect[0], instance.rect[1], instance.rect[0], instance.rect[1]};
        break;
      }
    }
    const UiBatch& from = in.batches[item.batch];
    const auto at = static_cast<std::uint32_t>(out.instances.size());
    new_index[item.instance] = at;
    out.instances.push_back(instance);
    const bool needs_image = from.needs_image != 0;
    if (!out.batches.empty()) {
      UiBatch& last = out.batches.back();
      // Sorting changes which instances are neighbours, so batches are rebuilt under the same
      // merging rule as in emit_instance.
      if (last.is_instance_batch() && from.is_instance_batch() && last.scissor == from.scissor && last.end == at &&
          last.blend == from.blend && last.post == from.post && last.image_compatible(needs_image, from.image_id)) {
        last.end = at + 1;
        if (last.needs_image == 0) last.image_id = from.image_id;
        last.needs_image = last.needs_image != 0 || needs_image ? 1 : 0;
        continue;
      }
    }
    UiBatch batch = from;
    batch.start = at;
    batch.end = at + 1;
    out.batches.push_back(batch);
  }
}

}  // namespace

// Moves each region's list into the frame, one region after another, and leaves the lists empty
// for the next pass.
void UiEncoder::finish_pass_order() {
  if (frame.passes.empty()) return;
  UiPass& pass = frame.passes.back();
  for (RegionList& list : region_lists) {
    const std::size_t n = list.instances.size();
    if (n < kMaxOrderedInstances) {
      for (std::size_t i = 0; i < n; ++i) {
        // Later paint gets a smaller depth, strictly between 0 and 1: three instances get 0.75,
        // 0.5 and 0.25.
        list.instances[i].depth = static_cast<float>(static_cast<double>(n - i) / static_cast<double>(n + 1));
      }
    } else {
      for (UiInstance& instance : list.instances) instance.depth = 0.5f;
    }
    RegionList out;
    std::vector<std::uint32_t> new_index(n);
    if (n < kMaxOrderedInstances) {
      out.instances.reserve(n);
      for (std::size_t b = 0; b < list.batches.size();) {
        // Only consecutive plain batches are reordered together. Any other batch is copied in
        // place and acts as a barrier: nothing moves across it, and nothing after it can cull what
        // comes before it.
        if (list.batches[b].is_plain()) {
          std::size_t end = b;
          while (end < list.batches.size() && list.batches[end].is_plain()) ++end;
          reorder_run(list, b, end, out, new_index);
          b = end;
          continue;
        }
        UiBatch batch = list.batches[b];
        batch.start = static_cast<std::uint32_t>(out.instances.size());
        for (std::uint32_t i = list.batches[b].start; i < list.batches[b].end; ++i) {
          new_index[i] = static_cast<std::uint32_t>(out.instances.size());
          out.instances.push_back(list.instances[i]);
        }
        batch.end = static_cast<std::uint32_t>(out.instances.size());
        out.batches.push_back(batch);
        ++b;
      }
      // The keys were recorded in paint order, so they have to follow their instances to the
      // sorted positions.
      for (GlyphKeyRef ref : list.glyph_keys) {
        ref.instance = new_index[ref.instance];
        out.glyph_keys.push_back(ref);
      }
    } else {
      // Too long a list is handed on as it is, without sorting or culling.
      out = std::move(list);
    }
    // Turns region indices into frame indices: with 40 instances already in the frame, a batch 0
    // to 5 becomes 40 to 45.
    const auto base = static_cast<std::uint32_t>(frame.instances.size());
    frame.instances.insert(frame.instances.end(), out.instances.begin(), out.instances.end());
    for (UiBatch batch : out.batches) {
      batch.start += base;
      batch.end += base;
      pass.batches.push_back(batch);
    }
    for (GlyphKeyRef ref : out.glyph_keys) {
      ref.instance += base;
      frame.glyph_keys.push_back(ref);
    }
    list = RegionList{};
  }
}

// The last call on an encoder, since the frame is moved out of it. The flush comes first because
// it may still add a layer, or even a pass.
EncodedUiFrame UiEncoder::finish() {
  flush_vector_batch();
  finish_pass_order();
  return std::move(frame);
}

void draw_ui_pass(UiDrawTarget& target, const UiPass& pass, bool has_post_pipeline) {
  std::optional<UiPipelineId> bound;
  for (const UiBatch& batch : pass.batches) {
    UiPipelineId pipeline;
    // Replace wins over post, and post over the blend mode. Without a post pipeline a post batch
    // is drawn with its blend mode.
    if (batch.replace != 0) {
      pipeline = {UiPipelineChoice::replace, 0};
    } else if (batch.post != 0 && has_post_pipeline) {
      pipeline = {UiPipelineChoice::post, 0};
    } else {
      pipeline = {UiPipelineChoice::blend, batch.blend};
    }
    // `bound` starts empty, so the first batch always sets a pipeline.
    if (bound != pipeline) {
      target.set_pipeline(pipeline);
      bound = pipeline;
    }
    target.set_scissor(batch.scissor.x0, batch.scissor.y0, batch.scissor.x1 - batch.scissor.x0,
                       batch.scissor.y1 - batch.scissor.y0);
    target.set_bind_group(batch);
    // Six vertices for each instance; the batch's range selects the instances from the frame's
    // shared list.
    target.draw(6, batch.start, batch.end - batch.start);
  }
}

}  // namespace vesk_render
