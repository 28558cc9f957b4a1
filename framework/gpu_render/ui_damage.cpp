/*
 * Works out which rectangles of a retained surface must be redrawn by comparing the new op list
 * with the remembered one. Ops are paired first, the pairing is turned round for the old list, and
 * unpaired ops on both sides then contribute their bounds, so that both the place an op left and
 * the place it now occupies are repainted. The rectangles are merged, then widened for changed
 * images and for backdrop effects that read the pixels behind them. Match and bounds lists run
 * parallel to their op lists by index, and that alignment must hold throughout.
 */
#include "framework/gpu_render/ui_damage.h"

#include <algorithm>
#include <limits>

#include "framework/gpu_render/effect_extents.h"
#include "framework/gpu_render/target_regions.h"

namespace vesk_render {
namespace {

using vesk_ui::PaintOp;

template <class Kind>
bool is(const PaintOp& op) {
  return std::holds_alternative<Kind>(op.value);
}

bool is_emissive_marker(const PaintOp& op) { return is<PaintOp::EmissivePush>(op) || is<PaintOp::EmissivePop>(op); }

// Shared edges and corners count here, unlike in an overlap with positive area: (0, 0)-(10, 10)
// and (10, 0)-(20, 10) touch, and so would be merged.
bool touches(const PixelRect& a, const PixelRect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

bool meets(const PixelRect& a, const PixelRect& b) { return overlap(a, b).has_value(); }

bool contains(const PixelRect& outer, const PixelRect& inner) {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

// Widening to 64 bits before subtracting and multiplying keeps large rectangles from overflowing;
// 65536 × 65536 already exceeds 32 bits.
std::int64_t area(const PixelRect& r) {
  return (std::int64_t{r.x1} - r.x0) * (std::int64_t{r.y1} - r.y0);
}

std::int32_t clamp_edge(std::int64_t v, std::uint32_t high) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, high));
}

// Clamped to the surface; none when nothing is left.
std::optional<PixelRect> clamped(const PixelRect& r, std::uint32_t width, std::uint32_t height) {
  const PixelRect cut{clamp_edge(r.x0, width), clamp_edge(r.y0, height), clamp_edge(r.x1, width),
                      clamp_edge(r.y1, height)};
  if (cut.empty()) return std::nullopt;
  return cut;
}

// One pixel larger on every side, then clamped: the edges of a change are drawn anti-aliased.
std::optional<PixelRect> grown_clamped(const PixelRect& r, std::uint32_t width, std::uint32_t height) {
  // The edges are widened to 64 bits so that moving one out by a pixel cannot overflow at the
  // 32-bit limits. Growing before clamping also means a rectangle that starts exactly at the right
  // border, x0 = width, still yields the last column.
  const PixelRect cut{clamp_edge(std::int64_t{r.x0} - 1, width), clamp_edge(std::int64_t{r.y0} - 1, height),
                      clamp_edge(std::int64_t{r.x1} + 1, width), clamp_edge(std::int64_t{r.y1} + 1, height)};
  if (cut.empty()) return std::nullopt;
  return cut;
}

// b moved out by the last rectangle taking its slot.
void merge_pair(std::vector<PixelRect>& rects, std::size_t a, std::size_t b) {
  // Needs a < b: the last slot is dropped at the end, so the union must not be stored there. When
  // b is itself the last slot, the assignment changes nothing and the pop removes it.
  rects[a] = united(rects[a], rects[b]);
  rects[b] = rects.back();
  rects.pop_back();
}

// Stops after one merge because the union can reach rectangles already passed over; the caller
// repeats until this returns false.
bool merge_first_touching(std::vector<PixelRect>& rects) {
  for (std::size_t a = 0; a < rects.size(); ++a) {
    for (std::size_t b = a + 1; b < rects.size(); ++b) {
      if (touches(rects[a], rects[b])) {
        merge_pair(rects, a, b);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::vector<OpMatch> match_by_index(std::span<const PaintOp> old_ops, std::span<const PaintOp> new_ops) {
  std::vector<OpMatch> matches(new_ops.size());
  for (std::size_t i = 0; i < new_ops.size() && i < old_ops.size(); ++i) {
    if (paint_op_eq(old_ops[i], new_ops[i])) matches[i] = {true, i};
  }
  return matches;
}

PrefixSuffixMatch match_by_prefix_suffix(std::span<const PaintOp> old_ops, std::span<const PaintOp> new_ops) {
  const std::size_t old_n = old_ops.size(), new_n = new_ops.size(), n = std::min(old_n, new_n);
  PrefixSuffixMatch m;
  while (m.prefix < n && paint_op_eq(old_ops[m.prefix], new_ops[m.prefix])) ++m.prefix;
  // Counting the prefix against the shorter length keeps the two runs from claiming the same op.
  // With old [A, A] and new [A], the prefix takes the only new op and the suffix stays 0.
  while (m.prefix + m.suffix < n && paint_op_eq(old_ops[old_n - 1 - m.suffix], new_ops[new_n - 1 - m.suffix])) {
    ++m.suffix;
  }
  m.matches.resize(new_n);
  for (std::size_t i = 0; i < m.prefix; ++i) m.matches[i] = {true, i};
  // Trailing ops are paired by their distance from the end. With 5 old ops, 7 new ones and a
  // suffix of 2, new op 5 maps to 5 + 5 - 7 = 3 and new op 6 to 4. Adding before subtracting keeps
  // the unsigned value from wrapping.
  for (std::size_t i = new_n - m.suffix; i < new_n; ++i) m.matches[i] = {true, i + old_n - new_n};
  return m;
}

// Inverts the new-to-old pairing. Old ops that nothing points at keep the default entry, which
// later code treats as removed or changed.
std::vector<OpMatch> old_side_matches(std::span<const OpMatch> new_matches, std::size_t old_count) {
  std::vector<OpMatch> old(old_count);
  for (std::size_t i = 0; i < new_matches.size(); ++i) {
    if (new_matches[i].matched && new_matches[i].other < old_count) old[new_matches[i].other] = {true, i};
  }
  return old;
}

// Finds changes whose effect reaches beyond the bounds of the op itself, such as a blend mode that
// applies to the ops after it. Both lists are checked, so a removed marker counts as much as an
// added one. The equal-length test also guards the lookup other[i], which would otherwise be able
// to run past the end.
bool structure_changed(std::span<const PaintOp> old_ops, std::span<const OpMatch> old_matches,
                       std::span<const PaintOp> new_ops, std::span<const OpMatch> new_matches) {
  const bool same_length = old_ops.size() == new_ops.size();
  const auto side = [&](std::span<const PaintOp> ops, std::span<const OpMatch> matches,
                        std::span<const PaintOp> other) {
    for (std::size_t i = 0; i < ops.size() && i < matches.size(); ++i) {
      if (matches[i].matched) continue;
      const PaintOp& op = ops[i];
      if (is<PaintOp::EffectPop>(op) || is<PaintOp::BlendPush>(op) || is<PaintOp::BlendPop>(op)) return true;
      // A group whose effect changed keeps its place; its extents bound the change.
      if (is<PaintOp::EffectPush>(op) && !(same_length && is<PaintOp::EffectPush>(other[i]))) return true;
    }
    return false;
  };
  return side(old_ops, old_matches, new_ops) || side(new_ops, new_matches, old_ops);
}

std::optional<std::vector<PixelRect>> collect_damage(const DamageSide& old_side, const DamageSide& new_side,
                                                     std::uint32_t width, std::uint32_t height) {
  std::vector<PixelRect> rects;
  for (const DamageSide* side : {&old_side, &new_side}) {
    const std::vector<std::optional<std::size_t>> enclosing = enclosing_effects(side->ops);
    const auto emit = [&](std::size_t i) {
      const OpBounds& b = side->expanded[i];
      // Invalid bounds abandon the whole collection, whereas valid bounds that lie off the surface
      // succeed and add no rectangle.
      if (!b.valid()) return false;
      push_optional_rect(rects, grown_clamped(b.rect, width, height));
      return true;
    };
    for (std::size_t i = 0; i < side->ops.size() && i < side->matches.size(); ++i) {
      if (side->matches[i].matched || is_emissive_marker(side->ops[i])) continue;
      if (!emit(i)) return std::nullopt;
      // Walks outwards through the nested groups, because a changed op alters the result of each
      // effect around it. Siblings in one group add the same rectangle repeatedly, which the later
      // merge collapses.
      for (auto group = enclosing[i]; group; group = enclosing[*group]) {
        if (!emit(*group)) return std::nullopt;
      }
    }
  }
  return rects;
}

void merge_damage_rects(std::vector<PixelRect>& rects) {
  // The pairwise search below grows steeply with the number of rectangles, so a long list is
  // reduced to its bounding box at once.
  if (rects.size() > 64) {
    const PixelRect box = region_union(rects);
    rects.assign(1, box);
    return;
  }
  // Each round removes one rectangle, so the loop ends. Touching pairs go first, and they are
  // looked for again after a forced merge, since the larger box may have reached a neighbour.
  for (;;) {
    if (merge_first_touching(rects)) continue;
    if (rects.size() < 9) return;
    std::size_t best_a = 0, best_b = 1;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::size_t a = 0; a < rects.size(); ++a) {
      for (std::size_t b = a + 1; b < rects.size(); ++b) {
        // The cost is the number of extra pixels the union would redraw. For (0, 0)-(10, 10) and
        // (12, 0)-(22, 10) it is 220 - 100 - 100 = 20. On a tie the first pair found wins.
        const std::int64_t cost = area(united(rects[a], rects[b])) - area(rects[a]) - area(rects[b]);
        if (cost < best) best = cost, best_a = a, best_b = b;
      }
    }
    merge_pair(rects, best_a, best_b);
  }
}

void push_optional_rect(std::vector<PixelRect>& rects, std::optional<PixelRect> rect) {
  if (rect) rects.push_back(*rect);
}

std::vector<PixelRect> uncovered_overlapping_rects(std::span<const PixelRect> candidates,
                                                   std::span<const PixelRect> damage) {
  std::vector<PixelRect> out;
  for (const PixelRect& c : candidates) {
    const bool overlaps = std::ranges::any_of(damage, [&](const PixelRect& d) { return meets(c, d); });
    // Coverage must come from a single damage rectangle; a candidate covered only by several
    // together is still returned, and adding it joins them.
    const bool covered = std::ranges::any_of(damage, [&](const PixelRect& d) { return contains(d, c); });
    if (overlaps && !covered) out.push_back(c);
  }
  return out;
}

bool is_full_damage(std::span<const PixelRect> damage, std::uint32_t width, std::uint32_t height) {
  return damage.size() == 1 && damage[0] == PixelRect{0, 0, static_cast<std::int32_t>(width),
                                                      static_cast<std::int32_t>(height)};
}

void add_extra_damage(std::vector<PixelRect>& damage, std::span<const PaintOp> ops, std::span<const OpBounds> bounds,
                      const std::set<std::string>& changed_images, std::uint32_t width, std::uint32_t height) {
  const std::size_t n = std::min(ops.size(), bounds.size());
  // An image can be redrawn while its op stays equal, so the diff alone would miss it. The step is
  // skipped when the whole surface is already damaged, as nothing could be added.
  if (!changed_images.empty() && !is_full_damage(damage, width, height)) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::string* key = nullptr;
      if (const auto* image = std::get_if<PaintOp::ImageRect>(&ops[i].value)) key = &image->src;
      if (const auto* tri = std::get_if<PaintOp::ImageTri>(&ops[i].value)) key = &tri->src;
      if (key && bounds[i].valid() && changed_images.contains(*key)) {
        push_optional_rect(damage, clamped(bounds[i].rect, width, height));
      }
    }
    merge_damage_rects(damage);
  }
  std::vector<PixelRect> backdrops;
  for (std::size_t i = 0; i < n; ++i) {
    if ((is<PaintOp::BackdropBlur>(ops[i]) || is<PaintOp::TiltShift>(ops[i])) && bounds[i].valid()) {
      push_optional_rect(backdrops, clamped(bounds[i].rect, width, height));
    }
  }
  // A backdrop only widens existing damage and never causes a redraw by itself, so a frame without
  // changes stays free of work.
  if (damage.empty()) return;
  // A backdrop pulled in can reach a second one behind it, so each pass may add more; there are
  // never more useful passes than backdrops.
  for (std::size_t pass = 0; pass < backdrops.size(); ++pass) {
    // If damage meets only backdrop A and A meets backdrop B, the first pass adds A and the second
    // adds B. Merging only enlarges rectangles, so a backdrop once added stays covered and is not
    // returned again.
    const std::vector<PixelRect> added = uncovered_overlapping_rects(backdrops, damage);
    if (added.empty()) break;
    damage.insert(damage.end(), added.begin(), added.end());
    merge_damage_rects(damage);
  }
}

std::vector<std::size_t> damaged_op_selection(std::span<const PaintOp> ops, std::span<const OpBounds> expanded,
                                              std::span<const PixelRect> damage) {
  std::vector<std::size_t> selected;
  std::uint64_t depth = 0;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const PaintOp& op = ops[i];
    if (is<PaintOp::EffectPush>(op)) ++depth;
    // The check against zero keeps an unpaired pop from wrapping the unsigned depth, which would
    // select every op after it.
    if (is<PaintOp::EffectPop>(op) && depth > 0) --depth;
    const bool state = is<PaintOp::BlendPush>(op) || is<PaintOp::BlendPop>(op) || is_clip_op(op) ||
                       is<PaintOp::PostBypassPush>(op) || is<PaintOp::PostBypassPop>(op) ||
                       is<PaintOp::EffectPush>(op) || is<PaintOp::EffectPop>(op);
    const bool damaged = i < expanded.size() && expanded[i].valid() &&
                         std::ranges::any_of(damage, [&](const PixelRect& d) { return meets(expanded[i].rect, d); });
    // Ops inside a group are kept even away from the damage, because the group's effect works on
    // its complete content. The result holds ascending indices, so the drawing order is preserved.
    if (state || depth > 0 || damaged) selected.push_back(i);
  }
  return selected;
}

// The last condition protects the diff, which reads the remembered bounds by op index.
bool retained_frame_usable(const RetainedFrame& frame, const DamageKey& key) {
  return frame.scale == key.scale && frame.font_fingerprint == key.font_fingerprint &&
         frame.image_revision == key.image_revision && frame.width == key.width && frame.height == key.height &&
         frame.clear_color == key.clear_color && frame.bounds.size() == frame.ops.size();
}

// Runs the stages in order: pairing, structure check, bounds, collection, then extra damage. The
// caller must have checked the record with retained_frame_usable, since nothing here compares it
// with the key. A zero width or height is treated as 1.
DamagePlan plan_damage(const RetainedFrame* previous, std::span<const PaintOp> ops, const DamageKey& key,
                       TextBoxSource* text, const std::set<std::string>& changed_images) {
  const std::uint32_t width = std::max(key.width, 1u), height = std::max(key.height, 1u);
  const PixelRect whole{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  DamagePlan plan;
  if (!previous) {
    plan.full_redraw = true;
    plan.bounds = op_pixel_bounds(text, ops, key.scale);
    plan.damage = {whole};
  } else {
    const std::span<const PaintOp> old_ops = previous->ops;
    std::vector<OpMatch> new_matches;
    if (old_ops.size() == ops.size()) {
      // Equal lists leave the damage empty and skip the matching; only changed images can still
      // add damage below.
      if (std::ranges::equal(old_ops, ops, paint_op_eq)) {
        plan.list_changed = false;
      } else {
        new_matches = match_by_index(old_ops, ops);
      }
    } else {
      new_matches = match_by_prefix_suffix(old_ops, ops).matches;
    }
    if (plan.list_changed) {
      const std::vector<OpMatch> old_matches = old_side_matches(new_matches, old_ops.size());
      bool full = structure_changed(old_ops, old_matches, ops, new_matches);
      const auto unmatched_clip = [](std::span<const PaintOp> list, std::span<const OpMatch> matches) {
        for (std::size_t i = 0; i < list.size(); ++i) {
          if (!matches[i].matched && is_clip_op(list[i])) return true;
        }
        return false;
      };
      // A changed clip changes what every op under it shows, so no old bounds carry over.
      const bool reuse = !full && !unmatched_clip(old_ops, old_matches) && !unmatched_clip(ops, new_matches);
      // Bounds of paired ops can be taken from the record only while the structure and clips
      // around them are unchanged; otherwise they are all computed afresh.
      plan.bounds = reuse ? op_pixel_bounds(text, ops, key.scale, PreviousBounds{previous->bounds, new_matches})
                          : op_pixel_bounds(text, ops, key.scale);
      if (!full) {
        const std::vector<OpBounds> old_expanded = effect_expanded_bounds(old_ops, previous->bounds, key.scale);
        plan.expanded = effect_expanded_bounds(ops, plan.bounds, key.scale);
        auto collected = collect_damage({old_ops, old_expanded, old_matches}, {ops, plan.expanded, new_matches},
                                        width, height);
        if (collected) {
          plan.damage = std::move(*collected);
          merge_damage_rects(plan.damage);
        } else {
          // Some unpaired op or surrounding group had no valid bounds, so the partial result is
          // dropped in favour of the whole surface.
          full = true;
        }
      }
      if (full) plan.damage = {whole};
    }
  }
  // An unchanged list keeps the record's bounds, so the common frame copies nothing.
  const std::span<const OpBounds> bounds = plan.list_changed ? std::span<const OpBounds>(plan.bounds)
                                                             : std::span<const OpBounds>(previous->bounds);
  add_extra_damage(plan.damage, ops, bounds, changed_images, width, height);
  // Decided again from the final rectangles, because merging and backdrops can grow partial damage
  // to the full surface.
  plan.full_redraw = is_full_damage(plan.damage, width, height);
  // The expanded bounds may be absent after a first draw, a structure change or an unchanged list
  // with new images. They are computed only when there is damage, as the op selection needs them
  // only then.
  if (!plan.damage.empty() && plan.expanded.size() != ops.size()) {
    plan.expanded = effect_expanded_bounds(ops, bounds, key.scale);
  }
  return plan;
}

}  // namespace vesk_render
