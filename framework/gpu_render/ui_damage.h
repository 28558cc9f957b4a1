#pragma once
// Which pixels of a retained UI surface a new op list changes, worked out on the CPU: the new list
// is paired with the remembered one (index by index when the lengths agree, else by the common
// prefix and suffix), every op without a partner damages its bounds and the extent of every effect
// group around it, and the damage becomes at most eight rectangles that neither overlap nor touch.
// Whatever cannot be bounded (an op without extent, a changed group or blend structure, an
// unusable record) redraws the whole surface instead. Floats compare exactly, so an op holding a
// NaN is never equal to itself and is redrawn every frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "framework/gpu_render/op_bounds.h"
#include "framework/gpu_render/op_pixel_bounds.h"
#include "framework/gpu_render/retained_surface.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

// The op equality the diff pairs ops with; the one change-detection rule of the paint ops.
inline bool paint_op_eq(const vesk_ui::PaintOp& a, const vesk_ui::PaintOp& b) { return vesk_ui::ops_equal(a, b); }

// New op i matched to old op i when the two are equal.
std::vector<OpMatch> match_by_index(std::span<const vesk_ui::PaintOp> old_ops,
                                    std::span<const vesk_ui::PaintOp> new_ops);

struct PrefixSuffixMatch {
  std::size_t prefix = 0, suffix = 0;
  std::vector<OpMatch> matches;  // per new op
};
// The equal leading run and the equal trailing run (together at most the shorter length); the ops
// between are unmatched.
PrefixSuffixMatch match_by_prefix_suffix(std::span<const vesk_ui::PaintOp> old_ops,
                                         std::span<const vesk_ui::PaintOp> new_ops);

// Per old op: whether some new op is matched to it.
std::vector<OpMatch> old_side_matches(std::span<const OpMatch> new_matches, std::size_t old_count);

// An unmatched effect_pop, blend_push or blend_pop in either list, or an unmatched effect_push
// unless both lists have the same length and the other list holds an effect_push at its index.
bool structure_changed(std::span<const vesk_ui::PaintOp> old_ops, std::span<const OpMatch> old_matches,
                       std::span<const vesk_ui::PaintOp> new_ops, std::span<const OpMatch> new_matches);

// The damage of the unmatched ops, old list first: each op's expanded bounds, then those of every
// group around it, grown by one pixel and clamped to the surface; none when some item has no
// extent (the whole surface must be redrawn). Emissive markers add nothing.
struct DamageSide {
  std::span<const vesk_ui::PaintOp> ops;
  std::span<const OpBounds> expanded;  // effect_expanded_bounds of the list
  std::span<const OpMatch> matches;
};
std::optional<std::vector<PixelRect>> collect_damage(const DamageSide& old_side, const DamageSide& new_side,
                                                     std::uint32_t width, std::uint32_t height);

// At most eight rectangles, none overlapping or touching another (one box above 64).
void merge_damage_rects(std::vector<PixelRect>& rects);

void push_optional_rect(std::vector<PixelRect>& rects, std::optional<PixelRect> rect);

// Each of `candidates`, in order, that overlaps some damage rectangle with positive area and lies
// inside none of them.
std::vector<PixelRect> uncovered_overlapping_rects(std::span<const PixelRect> candidates,
                                                   std::span<const PixelRect> damage);

// The whole surface as the single damage rectangle.
bool is_full_damage(std::span<const PixelRect> damage, std::uint32_t width, std::uint32_t height);

// Image ops whose image was redrawn this frame damage their bounds; then the backdrop reads: each
// backdrop_blur or tilt_shift that meets the damage adds its whole bounds, pass after pass, since
// it blurs whatever lies behind it.
void add_extra_damage(std::vector<PixelRect>& damage, std::span<const vesk_ui::PaintOp> ops,
                      std::span<const OpBounds> bounds, const std::set<std::string>& changed_images,
                      std::uint32_t width, std::uint32_t height);

// Indices of the ops to encode again: every op that sets up state (blend, clip, post-bypass and
// effect markers), every op inside an effect group, and every op whose expanded bounds meet the
// damage.
std::vector<std::size_t> damaged_op_selection(std::span<const vesk_ui::PaintOp> ops, std::span<const OpBounds> expanded,
                                              std::span<const PixelRect> damage);

// What the surface's inputs must match for its record to be diffed against.
struct DamageKey {
  std::array<float, 4> clear_color{};
  std::uint32_t width = 1, height = 1;
  std::uint64_t font_fingerprint = 0;
  std::uint64_t image_revision = 0;
  float scale = 1.0f;
};
// Every value equal (floats exactly) and one bounds entry per op.
bool retained_frame_usable(const RetainedFrame& frame, const DamageKey& key);

// The whole CPU side of one surface's diff.
struct DamagePlan {
  bool list_changed = true;          // the ops differ from the record, or there was none to compare
  bool full_redraw = false;
  std::vector<PixelRect> damage;     // empty: nothing to draw
  std::vector<OpBounds> bounds;      // the new list's, to remember; empty when the list is unchanged
  std::vector<OpBounds> expanded;    // the new list's with group extents, for the op selection
};
// `previous` is the record when it is usable, else none (a full redraw).
DamagePlan plan_damage(const RetainedFrame* previous, std::span<const vesk_ui::PaintOp> ops, const DamageKey& key,
                       TextBoxSource* text, const std::set<std::string>& changed_images);

}  // namespace vesk_render
