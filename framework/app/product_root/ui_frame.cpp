#include "framework/app/product_root/ui_frame.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>

#include "framework/app/product_root/host_style_writes.h"
#include "framework/app/product_root/laid_tree_match.h"
#include "framework/app/product_root/window_text_context.h"
#include "framework/base/hash.h"
#include "framework/paint/display_items.h"
#include "framework/paint/collect_paint_ops.h"
#include "framework/paint/paint_pass.h"
#include "framework/ui/focus/focus_notify.h"
#include "framework/ui/input/focus_sync.h"
#include "framework/ui/layout/element_tree_hash.h"
#include "framework/ui/layout/hit_test.h"
#include "framework/ui/layout/incremental_build.h"
#include "framework/ui/layout/safe_area.h"
#include "framework/ui/layout/tree_queries.h"
#include "framework/ui/motion/layout_animator.h"
#include "framework/ui/style/same_bits.h"

namespace vesk_app {
namespace {

std::uint64_t saturating_next(std::uint64_t value) {
  return value == std::numeric_limits<std::uint64_t>::max() ? value : value + 1;
}

LayoutCounters counters_of(const std::optional<vesk_ui::LayoutPassStats>& stats) {
  if (!stats) return {};
  return {stats->restyled, stats->relaid, stats->reused, stats->dirty};
}

// Content extent and viewport height of a laid-out Scroll node: its children start at its top
// padding less the offset it was laid out at.
struct ScrollMetrics {
  float content_height = 0.0F;
  float viewport_height = 0.0F;
};

std::optional<ScrollMetrics> scroll_metrics(const vesk_ui::LayoutNode& node) {
  const auto* scroll = std::get_if<vesk_ui::ElementKind::Scroll>(&node.kind.value);
  if (scroll == nullptr) return std::nullopt;
  const vesk_ui::Edges& padding = node.style.padding();
  const float content_top = node.y0 + padding[1] - std::fmax(scroll->offset_y, 0.0F);
  float content_bottom = content_top;
  for (const vesk_ui::LayoutNode& child : node.children) content_bottom = std::fmax(content_bottom, child.y1);
  return ScrollMetrics{content_bottom - content_top, std::fmax(node.height() - (padding[1] + padding[3]), 0.0F)};
}

vesk_ui::LayoutNode* find_in_roots(std::vector<vesk_ui::LayoutNode>& roots, std::string_view key) {
  for (vesk_ui::LayoutNode& root : roots) {
    if (vesk_ui::LayoutNode* found = vesk_ui::find_layout_node_by_key(root, key)) return found;
  }
  return nullptr;
}

float content_right(const vesk_ui::LayoutNode& node, float right) {
  if (!std::isnan(node.x1)) right = std::fmax(right, node.x1);
  for (const vesk_ui::LayoutNode& child : node.children) right = content_right(child, right);
  return right;
}

// One layout of the document at the stored offsets (steps 3 to 8 of the build's layout stage):
// the roots and counters, with the limits and the clamped offsets stored in the host.
struct DocumentPass {
  vesk_ui::SurfaceLayout layout;
  float offset_x = 0.0F;
  float offset_y = 0.0F;
  // The document scroll node was found, so the offsets were clamped against its content.
  bool clamped = false;
  // The layout was given the document it kept (`take_handed_document`).
  bool handed_back = false;
};

// The root in its safe area, in the document scroll node at `y0` when there is a scroll target.
vesk_ui::Element wrapped_document(const UiHostState& state, const std::optional<DocumentScrollTarget>& target,
                                  float y0) {
  const std::array<float, 4>& insets = state.insets;
  // The host keeps the insets as the environment delivers them (top, right, bottom, left); the
  // safe-area wrapper takes left, top, right, bottom.
  vesk_ui::Element document =
      vesk_ui::wrap_safe_area(*state.root_element, {insets[3], insets[0], insets[1], insets[2]});
  if (!target) return document;
  write_property_in_place<56>(document.style, false, true);
  std::vector<vesk_ui::Element> children;
  children.push_back(std::move(document));
  return document_scroll_element(kDocumentScrollName, std::move(children), y0);
}

bool same_handed_inputs(const HandedDocument& a, const HandedDocument& b) {
  for (std::size_t i = 0; i < a.insets.size(); ++i) {
    if (!vesk_ui::same_bits(a.insets[i], b.insets[i])) return false;
  }
  return a.root_value == b.root_value && a.scrolled == b.scrolled &&
         (!a.scrolled || vesk_ui::same_bits(a.offset_y, b.offset_y));
}

// The document the surface layout kept from the last build, when that was made from a root of the
// same value with the same insets and scroll offset: the wrapping is a function of those, so the
// kept tree is what wrapping the root again would give. Handing it back spares converting the
// tree and freeing the kept copy; an equal tree keeps the layout's descriptors either way.
std::optional<vesk_ui::Element> take_handed_document(UiFrameState& frame, const HandedDocument& wanted) {
  std::optional<vesk_ui::SurfaceLayoutState::KeptRoot>& kept = frame.layout.kept_root;
  if (!frame.handed || !kept || kept->value != frame.handed->kept_value || !same_handed_inputs(*frame.handed, wanted)) {
    return std::nullopt;
  }
  return vesk_ui::lend_kept_root(frame.layout);
}

DocumentPass lay_out_document(UiHostState& state, const std::optional<DocumentScrollTarget>& target,
                              std::optional<std::uint64_t> root_value) {
  UiFrameState& frame = state.frame;
  const float y0 = frame.scroll.offset_y;
  HandedDocument handed{root_value.value_or(0), state.insets, target.has_value(), y0, 0};
  std::optional<vesk_ui::Element> kept = root_value ? take_handed_document(frame, handed) : std::nullopt;
  const bool handed_back = kept.has_value();
  vesk_ui::Element document = kept ? std::move(*kept) : wrapped_document(state, target, y0);
  kept.reset();
  frame.layout_revision = saturating_next(frame.layout_revision);
  const vesk_ui::LayoutConstraint constraint{state.width, state.width, state.height, state.height};
  DocumentPass pass{vesk_ui::build_surface_layout(frame.layout, std::move(document), constraint, frame.layout_revision)};
  pass.handed_back = handed_back;
  if (root_value && frame.layout.kept_root) {
    handed.kept_value = frame.layout.kept_root->value;
    frame.handed = handed;
  } else {
    frame.handed.reset();
  }

  const bool horizontal = target && target->settings.horizontal_overflow != vesk_ui::theme::DocumentScrollSettings::kOverflowHidden &&
                          target->settings.horizontal_overflow != vesk_ui::theme::DocumentScrollSettings::kOverflowClip;
  std::optional<ScrollMetrics> metrics;
  for (const vesk_ui::LayoutNode& root : pass.layout.roots) {
    if (const vesk_ui::LayoutNode* node = vesk_ui::find_layout_node_by_key(root, kDocumentScrollName)) {
      metrics = scroll_metrics(*node);
      if (metrics) break;
    }
  }
  DocumentScroll& scroll = frame.scroll;
  if (!metrics) {
    scroll = DocumentScroll{};
    return pass;
  }
  scroll.max_y = std::fmax(metrics->content_height - metrics->viewport_height, 0.0F);
  const float right = document_content_right(pass.layout.roots, state.width);
  scroll.max_x = horizontal ? std::fmax(right - state.width, 0.0F) : 0.0F;
  scroll.offset_x = std::fmin(scroll.max_x, std::fmax(0.0F, scroll.offset_x));
  scroll.second_offset_y = std::fmin(scroll.max_y, std::fmax(0.0F, scroll.second_offset_y));
  scroll.offset_y = std::fmin(scroll.max_y, std::fmax(0.0F, y0));
  pass.offset_x = scroll.offset_x;
  pass.offset_y = scroll.offset_y;
  pass.clamped = true;
  return pass;
}

// The layout stage without its paint: the document laid out, once more when the offsets moved,
// and shifted sideways by the horizontal offset.
// `root_value`: the whole value of the root as it is laid out (`element_subtree_value`), absent for
// a root that holds parts no value stands for.
UiFrame layout_stage(UiHostState& state, std::uint64_t tree_hash, std::optional<std::uint64_t> root_value) {
  const std::optional<DocumentScrollTarget> target = document_scroll_target(state);
  const float y0 = state.frame.scroll.offset_y;
  const float x0 = state.frame.scroll.offset_x;
  DocumentPass pass = lay_out_document(state, target, root_value);
  bool handed_back = pass.handed_back;
  // Exact comparison: a NaN offset counts as moved, and the second pass starts from the clamped
  // values, which the content then allows as they are.
  if (pass.clamped && (!(pass.offset_y == y0) || !(pass.offset_x == x0))) {
    pass = lay_out_document(state, target, root_value);
    handed_back = handed_back && pass.handed_back;
  }
  state.frame.document_handed_back = handed_back;

  UiFrame frame;
  frame.roots = vesk_ui::take_laid_roots(state.frame.layout, pass.layout);
  vesk_ui::apply_element_scrolls(frame.roots, state.frame.element_scrolls, kDocumentScrollName);
  if (pass.offset_x != 0.0F) {
    if (vesk_ui::LayoutNode* scroll = find_in_roots(frame.roots, kDocumentScrollName);
        scroll != nullptr && !scroll->children.empty()) {
      scroll->children.front().offset_subtree(-pass.offset_x, 0.0F);
    }
  }
  frame.counters = counters_of(pass.layout.stats);
  frame.flags.full_layout = pass.layout.stats && pass.layout.stats->full_relayout;
  frame.flags.structure_stable = state.frame.tree_hash != 0 && state.frame.tree_hash == tree_hash;
  frame.flags.nothing_relaid = !frame.flags.full_layout && frame.counters[0] == 0 && frame.counters[1] == 0;
  frame.width = state.width;
  frame.height = state.height;
  frame.motion = state.frame.motion;
  return frame;
}

// Content only: no relayout, the structure as before and something to patch.
bool content_only(const UiFrame& frame) {
  return !frame.flags.full_layout && frame.counters[1] == 0 && frame.flags.structure_stable &&
         frame.display_item_count > 0;
}

void write_state_layers(vesk_ui::LayoutNode& node, const std::map<std::string_view, const vesk_ui::NodeSurfaceState*>& layers) {
  if (const auto found = layers.find(vesk_ui::text_of(node.key)); found != layers.end()) {
    node.surface_state = *found->second;
  }
  for (vesk_ui::LayoutNode& child : node.children) write_state_layers(child, layers);
}

// Every root's surface states against the hover target, the new map replacing the old.
void update_frame_surface_states(UiHostState& state, std::vector<vesk_ui::LayoutNode>& roots,
                                 const vesk_ui::theme::Theme& theme) {
  UiFrameState& frame = state.frame;
  SurfaceStateInputs inputs;
  inputs.pressed_key = frame.pressed_key;
  inputs.pressed_keys = frame.pressed_keys;
  inputs.key_pressed_name = frame.key_pressed_name;
  inputs.focused_key = state.interaction.surface.focus.focused;
  inputs.focus_visible = state.interaction.surface.focus.focus_visible;
  inputs.reduced_motion = state.reduced_motion != 0;
  SurfaceStateMap next;
  StateLayers layers;
  std::vector<const vesk_ui::LayoutNode*> ancestors;
  for (const vesk_ui::LayoutNode& root : roots) {
    inputs.hover_target.reset();
    if (frame.pointer) {
      if (const auto hit = vesk_ui::hit_test_layout_tree(root, true, false, (*frame.pointer)[0], (*frame.pointer)[1])) {
        inputs.hover_target = std::string(*hit);
      }
    }
    update_surface_states(root, ancestors, inputs, frame.time_step, theme, frame.surface_states, next, layers);
  }
  frame.surface_states = std::move(next);
  if (layers.empty()) return;
  std::map<std::string_view, const vesk_ui::NodeSurfaceState*> by_key;
  // A key listed twice keeps its last layer, as the map of values does.
  for (const auto& [key, layer] : layers) by_key.insert_or_assign(key, &layer);
  for (vesk_ui::LayoutNode& root : roots) write_state_layers(root, by_key);
}

// The host's ring around the focused node, unless the node shows focus itself: through
// its per-state styles, or by listening for focus visibility (its handler draws the ring).
void append_focus_ring(const vesk_ui::FocusState& focus, const vesk_ui::Element& tree,
                       const std::vector<vesk_ui::LayoutNode>& roots, std::vector<vesk_ui::PaintOp>& ops) {
  if (!focus.focused || !focus.focus_visible) return;
  for (const vesk_ui::LayoutNode& root : roots) {
    const vesk_ui::LayoutNode* node = vesk_ui::find_layout_node_by_key(root, *focus.focused);
    if (node == nullptr) continue;
    if (node->style.states()) return;
    const vesk_ui::Element* element = vesk_ui::find_element_by_key(tree, *focus.focused);
    if (element != nullptr && element->handlers().focus_visible) return;
    const vesk_ui::ThemeHandle theme = node->style.theme() ? node->style.theme() : vesk_ui::theme::theme_or_default();
    if (auto ring = focus_ring_op(*node, *theme)) ops.push_back(std::move(*ring));
    return;
  }
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// One report across builds; labels gain each key word at most once.
void record_frame_report(UiFrameState& state, const UiFrame& frame) {
  if (!state.report) {
    state.report.emplace();
    state.report->label = "present_only";
  }
  FrameReport& report = *state.report;
  const bool relaid = frame.counters[0] != 0 || frame.counters[1] != 0 || frame.flags.full_layout;
  const bool has_reason = std::find_if(report.reasons.begin(), report.reasons.end(), [](std::uint8_t reason) {
                            return reason == 1 || reason == 4;
                          }) != report.reasons.end();
  if (relaid && !has_reason) report.reasons.push_back(1);
  if (frame.flags.structure_stable && report.fold && !contains(report.label, "present_fold")) {
    report.label += "; present_fold_structure_stable";
  }
  if (frame.flags.nothing_relaid && !contains(report.label, "cache_hit")) report.label += "; applier_cache_hit";
  if (frame.flags.content_only && !contains(report.label, "content_only")) report.label += "; present_content_only";
  report.counters = frame.counters;
  report.display_items = frame.display_item_count;
  report.flags = frame.flags;
}

bool same_type_role(const vesk_ui::theme::TypeRole& a, const vesk_ui::theme::TypeRole& b) {
  return vesk_ui::same_bits(a.minimum, b.minimum) && vesk_ui::same_bits(a.base, b.base) &&
         vesk_ui::same_bits(a.slope, b.slope) && vesk_ui::same_bits(a.maximum, b.maximum);
}

// Bit for bit, as the sizes written from them compare. The host's theme may be made afresh for
// every build (the default theme is), so it is compared by its values.
bool same_type_scale(const vesk_ui::theme::TypeScale& a, const vesk_ui::theme::TypeScale& b) {
  if (!same_type_role(a.display, b.display) || !same_type_role(a.app, b.app) || !same_type_role(a.body, b.body) ||
      !same_type_role(a.label, b.label) || !same_type_role(a.caption, b.caption) || a.further.size() != b.further.size()) {
    return false;
  }
  return std::equal(a.further.begin(), a.further.end(), b.further.begin(), [](const auto& x, const auto& y) {
    return x.first == y.first && same_type_role(x.second, y.second);
  });
}

std::optional<UiFrame> build_frame_in_context(UiHostState& state) {
  if (!state.root_element) return std::nullopt;
  UiFrameState& kept = state.frame;
  UiHost::write_root_direction(state);
  const vesk_ui::ThemeHandle theme = state.theme ? state.theme : vesk_ui::theme::theme_or_default();
  // A root equal to the one the last build wrote its type sizes into, under the same width and
  // theme, has every size written already and hashes as it did: both are functions of its value.
  std::optional<std::uint64_t> root_value =
      vesk_ui::element_subtree_value(*state.root_element, vesk_ui::SubtreeValue::Whole);
  const bool written = root_value && kept.written_root && kept.written_root->value == *root_value &&
                       vesk_ui::same_bits(kept.written_root->width, state.width) &&
                       same_type_scale(kept.written_root->type_scale, theme->type_scale);
  if (!written) {
    apply_fluid_type(*state.root_element, theme->type_scale, state.width);
    root_value = vesk_ui::element_subtree_value(*state.root_element, vesk_ui::SubtreeValue::Whole);
  }

  // The frame's motion policy, before the layout whose moves it governs. The toolkit keeps
  // no interaction records waiting for the build: presses and gestures are dispatched as they
  // arrive, and a press the new tree no longer holds is dropped with the focus update below.
  kept.animator.reduce_motion = state.reduced_motion != 0;

  const std::uint64_t tree_hash =
      written && kept.tree_hash != 0 ? kept.tree_hash : vesk_ui::element_tree_hash(*state.root_element);
  UiFrame frame = layout_stage(state, tree_hash, root_value);

  // A frame that laid out the very nodes the host kept from its last build (a steady window's
  // usual frame) keeps that copy and the focusables found in it. Only a copy this build made counts:
  // without a layout the kept roots may come from elsewhere, and an empty list may have been cleared.
  const bool may_keep = kept.has_layout && kept.focusables && !frame.roots.empty();
  // Kept nodes that keep no surface state and carry no motion, under an animator that holds none,
  // have no state to write and nothing to animate: matched before both stages, such a frame skips
  // them whole. Nodes that differ from such kept ones differ from them after both stages too (both
  // write only when some node keeps a state or carries motion, in a style no kept node has), so
  // they are not matched again.
  const bool still = may_keep && !kept.last_roots_stateful && !kept.last_roots_move &&
                     !vesk_ui::animator_holds_motion(kept.animator);
  bool same_roots = still && same_laid_trees(frame.roots, kept.last_roots, kept.last_answers);
  if (same_roots) {
    // What the surface state walk leaves over nodes none of which keeps a value.
    kept.surface_states.clear();
    vesk_ui::run_still_animator_frame(kept.animator);
  } else {
    update_frame_surface_states(state, frame.roots, *theme);
    // Motion runs after the surface states, so motion moves the nodes as they will be painted.
    vesk_ui::run_animator(kept.animator, frame.roots, static_cast<float>(kept.time_step));
    same_roots = !still && may_keep && same_laid_trees(frame.roots, kept.last_roots, kept.last_answers);
  }
  // A second build before the next frame's step (a capture, an export) moves nothing further.
  kept.time_step = 0.0;

  // Room for the last frame's ops and a focus ring: a steady frame paints as many.
  frame.ops = vesk_paint::collect_paint_ops(vesk_paint::PaintOpIter(frame.roots), state.frame.cached_ops.size() + 1);
  append_focus_ring(state.interaction.surface.focus, *state.root_element, frame.roots, frame.ops);

  frame.display_items = vesk_paint::diff_paint_ops(kept.cached_ops, frame.ops);
  frame.display_item_count = static_cast<std::uint32_t>(std::min<std::size_t>(frame.display_items.size(), UINT32_MAX));
  // No display item: every op equals the kept one already.
  if (!frame.display_items.empty()) kept.cached_ops = frame.ops;
  if (frame.display_item_count > 0) {
    frame.flags.nothing_relaid = false;
    frame.flags.content_only = frame.counters[1] == 0 && frame.flags.structure_stable;
  }
  kept.structure_stable = frame.flags.structure_stable;
  kept.display_item_count = frame.display_item_count;

  if (!same_roots) {
    kept.last_roots.clear();
    kept.last_roots.reserve(frame.roots.size());
    for (const vesk_ui::LayoutNode& root : frame.roots) kept.last_roots.push_back(root.clone());
    kept.last_answers = laid_tree_answers(frame.roots);
    kept.last_roots_move = vesk_ui::roots_carry_motion(frame.roots);
    kept.last_roots_stateful = roots_keep_surface_states(frame.roots);
  }
  kept.has_layout = true;
  if (!same_roots) kept.focusables = vesk_ui::collect_focusables(frame.roots);
  // Scopes that closed give focus back, a focused element that left hands it on, and
  // the elements hear what changed.
  vesk_ui::sync_focus(state.interaction.surface, *state.root_element, *kept.focusables);

  record_frame_report(kept, frame);
  kept.size_hash = frame_size_hash(frame.width, frame.height, state.insets);
  kept.tree_hash = tree_hash;
  // A root found written is kept under the same value, width and scale: nothing to copy again.
  if (!written) {
    kept.written_root.reset();
    if (root_value) kept.written_root = WrittenRoot{*root_value, state.width, theme->type_scale};
  }
  return frame;
}

}  // namespace

vesk_ui::Element document_scroll_element(std::string_view name, std::vector<vesk_ui::Element> children,
                                         float offset_y) {
  // One list for every document scroll node of the process; styles are shared by counted
  // reference, so it is never written.
  static const vesk_ui::Style empty_style = vesk_ui::Style::new_style_arc({});
  vesk_ui::Element element(vesk_ui::ElementKind{vesk_ui::ElementKind::Scroll{offset_y}});
  element.name = vesk_ui::make_shared_text(std::string(name));
  element.style = empty_style;
  element.children = std::move(children);
  return element;
}

std::optional<DocumentScrollTarget> document_scroll_target(const UiHostState& state) {
  if (state.frame.document_scroll_disabled || !state.root_element) return std::nullopt;
  const vesk_ui::ThemeHandle& theme = state.root_element->style.theme();
  if (!theme || !theme->document_scroll.any_set()) return std::nullopt;
  return DocumentScrollTarget{theme, theme->document_scroll};
}

std::optional<UiFrame> layout_document(UiHostState& state) {
  if (!state.root_element) return std::nullopt;
  const std::uint64_t tree_hash = vesk_ui::element_tree_hash(*state.root_element);
  UiFrame frame =
      layout_stage(state, tree_hash, vesk_ui::element_subtree_value(*state.root_element, vesk_ui::SubtreeValue::Whole));
  frame.ops = vesk_paint::collect_paint_ops(vesk_paint::PaintOpIter(frame.roots));
  frame.display_items = vesk_paint::diff_paint_ops(state.frame.cached_ops, frame.ops);
  frame.display_item_count = static_cast<std::uint32_t>(std::min<std::size_t>(frame.display_items.size(), UINT32_MAX));
  frame.flags.content_only = content_only(frame);
  return frame;
}

std::optional<vesk_ui::PaintOp> focus_ring_op(const vesk_ui::LayoutNode& node, const vesk_ui::theme::Theme& theme) {
  const float w = theme.focus_ring_width;
  if (!(w > 0.0F)) return std::nullopt;
  const float grow = w + 1.0F;
  const vesk_ui::theme::Rgba ring = theme.color(vesk_ui::ColorRole::Ring);
  return vesk_ui::PaintOp{vesk_ui::PaintOp::StrokeRect{node.x0 - grow, node.y0 - grow, node.width() + 2.0F * grow,
                                                        node.height() + 2.0F * grow, node.style.radius() + grow, w,
                                                        vesk_ui::Srgba{ring[0], ring[1], ring[2], 0.9F}}};
}

float document_content_right(std::span<const vesk_ui::LayoutNode> roots, float from) {
  for (const vesk_ui::LayoutNode& root : roots) from = content_right(root, from);
  return from;
}

std::uint64_t frame_size_hash(float width, float height, const std::array<float, 4>& insets) {
  vesk::SipHash13 hasher(0, 0);
  for (const float value : {width, height, insets[3], insets[0], insets[1], insets[2]}) {
    hasher.write_u32(std::bit_cast<std::uint32_t>(value));
  }
  return hasher.finish();
}

std::optional<UiFrame> UiHost::build_frame(UiHostState& state) {
  return with_window_text_context(state.text_context, [&] { return build_frame_in_context(state); });
}

std::optional<vesk_ui::FocusCandidates> UiHost::focusable_nodes(UiHostState& state) {
  if (!state.frame.has_layout) build_frame(state);
  if (!state.frame.has_layout || !state.root_element) return std::nullopt;
  return vesk_ui::collect_focusables(state.frame.last_roots);
}

}  // namespace vesk_app
