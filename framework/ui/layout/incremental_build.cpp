#include "framework/ui/layout/incremental_build.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "framework/ui/layout/descriptor_map.h"
#include "framework/ui/layout/element_tree_hash.h"
#include "framework/ui/layout/geometry_projection.h"
#include "framework/ui/layout/item_queries.h"
#include "framework/ui/layout/laid_match.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_direction.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/layout_leaf.h"
#include "framework/ui/layout/layout_text.h"
#include "framework/ui/layout/leaf_measures.h"
#include "framework/ui/layout/layout_utilities.h"
#include "framework/ui/layout/node_measures.h"
#include "framework/ui/layout/restyle.h"
#include "framework/ui/layout/retained_pass.h"
#include "framework/ui/layout/spare_buffers.h"
#include "framework/ui/layout/surface_layout.h"

namespace vesk_ui {
namespace {

constexpr std::uint64_t kPassLimit = std::numeric_limits<std::uint64_t>::max();

// Differs when any value differs by bits or is a NaN: a remembered NaN always relays.
bool input_differs(const LayoutConstraint& remembered, const LayoutConstraint& given) {
  return !(remembered.min_width == given.min_width && remembered.max_width == given.max_width &&
           remembered.min_height == given.min_height && remembered.max_height == given.max_height);
}

// What a restyled node's content is laid out under: its remembered constraint without its
// margins, narrowed by its style, as the driver's prologue does.
LayoutConstraint restyle_content_constraint(const LayoutNode& node) {
  const Edges& m = node.style.margin();
  return constrain_by_style(node.style, inset_constraint(node.constraint, m[0] + m[2], m[1] + m[3]));
}

void reflow_text(LayoutNode& node, std::string_view text, std::uint32_t max_lines, float default_size) {
  const LayoutConstraint c = restyle_content_constraint(node);
  LayoutCache cache;
  TextBlockLines block = text_block_lines(cache, node.style, text, max_lines, default_size, c, node.style.padding());
  node.lines = std::move(block.lines);
  node.y1 = node.y0 + block.height;
}

// The node's looks and content brought up to date without laying it out again.
void restyle_node(LayoutNode& node, const Element& element) {
  resolve_style(node, element.style);
  node.kind = element.kind;
  std::visit(
      [&](const auto& payload) {
        using T = std::decay_t<decltype(payload)>;
        using K = ElementKind;
        if constexpr (std::is_same_v<T, K::Text>) {
          reflow_text(node, payload.value, payload.max_lines, kTextDefaultSize);
        } else if constexpr (std::is_same_v<T, K::Heading>) {
          reflow_text(node, payload.value, payload.max_lines, kHeadingDefaultSize);
        } else if constexpr (std::is_same_v<T, K::Button> || std::is_same_v<T, K::Link>) {
          node.lines = {payload.label};
        } else if constexpr (std::is_same_v<T, K::IconButton>) {
          node.lines = {payload.icon + ":" + payload.label};
        } else if constexpr (std::is_same_v<T, K::Leaf>) {
          if (payload.widget) node.lines = custom_widget_display_lines(*payload.widget, node.style);
        }
      },
      element.kind.value);
}

void mark_unchanged(NodeDescriptor& descriptor) {
  descriptor.change = NodeChange::Unchanged;
  descriptor.stored_handed_out = false;
  descriptor.retained.reset();
  for (NodeDescriptor& child : descriptor.children) mark_unchanged(child);
}

void set_root_changes(std::vector<NodeDescriptor>& roots, NodeChange change) {
  for (NodeDescriptor& root : roots) {
    root.change = change;
    root.changed_itself = true;
    root.settled_nodes = 0;
  }
}

const SharedText* descriptor_key(const NodeDescriptor& descriptor) { return &descriptor.element.name; }

void own_stored_node(NodeDescriptor& descriptor);

// Gives `holder` a copy of its node of its own and returns what it held. The copy is made before
// the holder lets go, so that one failing for memory leaves it holding its node: a descriptor left
// with none would lay out nothing, while its children still shared the node it had let go of.
LayoutNodeHolder own_copy(LayoutNodeHolder& holder) {
  LayoutNodeHolder copy;
  copy.emplace(*holder);
  return std::exchange(holder, std::move(copy));
}

// Points the children that shared a node of `before`, the descriptor's last node, at the nodes in
// the same places of its node now (equal copies of them); any other sharing child is made to own
// its node. No child then shares a node of a subtree that a later write to the descriptor's node
// could free.
void share_children_anew(NodeDescriptor& descriptor, const LayoutNode& before) {
  LayoutNode& now = *descriptor.cached_node;
  for (NodeDescriptor& child : descriptor.children) {
    if (!child.cached_node.shared()) continue;
    const LayoutNode* held = &*child.cached_node;
    const auto at = static_cast<std::size_t>(held - before.children.data());
    const bool in_before = std::less_equal<const LayoutNode*>{}(before.children.data(), held) &&
                           std::less<const LayoutNode*>{}(held, before.children.data() + before.children.size());
    if (in_before && at < now.children.size()) {
      const LayoutNodeHolder last = std::move(child.cached_node);
      child.cached_node.share(descriptor.cached_node, now.children[at]);
      share_children_anew(child, *last);
    } else {
      own_stored_node(child);
    }
  }
}

// A descriptor sharing a node of its parent's laid subtree given its own copy, its children moved
// along with it: done before that subtree may go or be written over where the node no longer
// stands for the descriptor.
void own_stored_node(NodeDescriptor& descriptor) {
  if (!descriptor.cached_node.shared()) return;
  const LayoutNodeHolder last = own_copy(descriptor.cached_node);
  share_children_anew(descriptor, *last);
}

// Roots handed out as the stored nodes themselves and still held by someone else: their
// descriptors take copies of their own before the build writes to a stored node, so that the held
// roots stay as they were handed out.
void own_roots_held_elsewhere(SurfaceLayoutState& state) {
  if (!state.laid.shares_store() || !state.laid.held_elsewhere()) return;
  for (NodeDescriptor& descriptor : state.descriptors) {
    if (!descriptor.cached_node || &*descriptor.cached_node != state.laid.data()) continue;
    const LayoutNodeHolder last = own_copy(descriptor.cached_node);
    share_children_anew(descriptor, *last);
  }
}

// Writes the child's stored node over `slot`, its place in the parent's stored node `parent`, and
// has the child share the slot from then on instead of holding a copy of its own. A child sharing
// the slot already is left as it is.
void store_in_parent_slot(const LayoutNodeHolder& parent, LayoutNode& slot, NodeDescriptor& child) {
  if (&slot == &*child.cached_node) return;
  slot = *child.cached_node;
  const LayoutNodeHolder last = std::move(child.cached_node);
  child.cached_node.share(parent, slot);
  share_children_anew(child, *last);
}

// Pairs each element whose whole subtree is unchanged since `previous` with the element that
// stood for its path there; returns whether the subtree is unchanged.
bool carry_unchanged(const NodeDescriptor& descriptor, const Element& element, const RetainedPass& previous,
                     std::unordered_map<const Element*, RetainedElement>& out) {
  bool unchanged = descriptor.change == NodeChange::Unchanged && descriptor.children.size() == element.children.size();
  const std::size_t count = std::min(descriptor.children.size(), element.children.size());
  for (std::size_t i = 0; i < count; ++i) {
    unchanged = carry_unchanged(descriptor.children[i], element.children[i], previous, out) && unchanged;
  }
  if (!unchanged) return false;
  if (const RetainedElement* found = previous.by_path.find(descriptor.path); found != nullptr && found->element) {
    out.emplace(&element, *found);
  }
  return true;
}

// `textless`: the caller knows the node's subtree holds no text node, so its baseline is its height,
// which `item_baseline` would only find by walking the whole subtree.
NodeDescriptor::Asked asked_of(const LayoutConstraint& constraint, const LayoutNode& node, bool textless = false) {
  return NodeDescriptor::Asked{constraint,
                               {node.x0 - node.origin_x, node.y0 - node.origin_y, node.x1 - node.origin_x,
                                node.y1 - node.origin_y},
                               textless ? node.height() : item_baseline(node),
                               is_collapsed(node)};
}

// Bit for bit, so a NaN anywhere never passes for the same answer.
bool same_answer(const NodeDescriptor::Asked& a, const NodeDescriptor::Asked& b) {
  const auto same = [](float x, float y) { return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y); };
  for (std::size_t i = 0; i < a.box.size(); ++i) {
    if (!same(a.box[i], b.box[i])) return false;
  }
  return same(a.baseline, b.baseline) && a.collapsed == b.collapsed;
}

// The children of one element below the subtree's root, with the descriptors that stand for them
// (child for child): a pass's cache keys name its elements by address, and each such address lies
// in exactly one of these arrays.
struct BelowRange {
  const Element* first = nullptr;
  std::size_t count = 0;
  NodeDescriptor* descriptors = nullptr;
  const Element* parent = nullptr;
  std::size_t flags_at = 0;  // where the range's slots start among the recording's `Answered`
};

// What the recording of a pass keeps per node below the subtree's root: the node its last entry
// read as and what was read of it (null: no entry met yet, so its list is still the last pass's),
// and whether the node's element subtree is made of boxes alone (see `boxes_only`). The answer is
// kept without its constraint, which each entry gives.
struct Answered {
  const LayoutNode* node = nullptr;
  std::array<float, 4> box{};
  float baseline = 0.0f;
  bool collapsed = false;
  bool boxes_only = false;
};

// Whether the element is a box the flex pass lays out as itself: its node takes its kind, and the
// node's children are laid from its own children, one node for each.
bool lays_out_as_box(const Element& element) {
  return std::holds_alternative<ElementKind::Box>(element.kind.value) ||
         std::holds_alternative<ElementKind::Flex>(element.kind.value);
}

// Also records in `paths` every descriptor path of the subtree, itself included, with the element
// that stands for it (which `to_element` made, child for child); a path met twice is poisoned, as it
// names no one element. One walk for both: a subtree laid out afresh no longer fits in the cache,
// and a second walk over its descriptors and elements would miss it again.
// Returns whether the element's subtree is boxes alone (`lays_out_as_box`), each child met by a
// descriptor, and marks each child's slot in `answered` with its own subtree's answer to that.
bool index_below(NodeDescriptor& descriptor, const Element& element, std::vector<BelowRange>& out,
                 std::size_t& total, RetainedPaths& paths, std::vector<Answered>& answered) {
  paths.record(descriptor.path, element);
  const std::size_t count = std::min(descriptor.children.size(), element.children.size());
  bool boxes = lays_out_as_box(element) && count == element.children.size();
  if (count == 0) return boxes;
  const std::size_t at = total;
  out.push_back(BelowRange{element.children.data(), count, descriptor.children.data(), &element, at});
  total += count;
  answered.resize(total);
  for (std::size_t i = 0; i < count; ++i) {
    const bool child_boxes =
        index_below(descriptor.children[i], element.children[i], out, total, paths, answered);
    answered[at + i].boxes_only = child_boxes;
    boxes = boxes && child_boxes;
  }
  return boxes;
}

// The range holding `element`, or null. `ranges` is ordered by address and no two overlap.
const BelowRange* range_holding(const std::vector<BelowRange>& ranges, const Element* element) {
  const std::less<const Element*> before;
  auto after = std::upper_bound(ranges.begin(), ranges.end(), element,
                                [&](const Element* e, const BelowRange& range) { return before(e, range.first); });
  if (after == ranges.begin()) return nullptr;
  const BelowRange& range = *(after - 1);
  return before(element, range.first + range.count) ? &range : nullptr;
}

// More constraints than any pass asks of one child: a list that grows past it is given up.
constexpr std::size_t kAskedLimit = 8;

// The descriptor learns that it was asked `constraint` and answered `answer`.
void merge_asked(NodeDescriptor& descriptor, const LayoutConstraint& constraint, const Answered& answer) {
  if (!descriptor.asked_known) return;
  const auto same_constraint = [&](const NodeDescriptor::Asked& kept) {
    const LayoutConstraint& a = kept.constraint;
    const LayoutConstraint& b = constraint;
    return std::bit_cast<std::uint32_t>(a.min_width) == std::bit_cast<std::uint32_t>(b.min_width) &&
           std::bit_cast<std::uint32_t>(a.max_width) == std::bit_cast<std::uint32_t>(b.max_width) &&
           std::bit_cast<std::uint32_t>(a.min_height) == std::bit_cast<std::uint32_t>(b.min_height) &&
           std::bit_cast<std::uint32_t>(a.max_height) == std::bit_cast<std::uint32_t>(b.max_height);
  };
  // A field at a time, from the answer's own fields: a record made first and copied in whole would
  // be read back before its stores have landed, once for every entry of the pass.
  const auto write = [&](NodeDescriptor::Asked& kept) {
    kept.constraint = constraint;
    kept.box = answer.box;
    kept.baseline = answer.baseline;
    kept.collapsed = answer.collapsed;
  };
  if (const auto found = std::find_if(descriptor.asked.begin(), descriptor.asked.end(), same_constraint);
      found != descriptor.asked.end()) {
    write(*found);
    return;
  }
  if (descriptor.asked.size() >= kAskedLimit) {
    descriptor.asked.clear();
    descriptor.asked_known = false;
    return;
  }
  write(descriptor.asked.append());
}

// Every descriptor below the subtree's root that the pass laid out learns the constraints it was
// asked under. Its list is replaced when the pass laid its parent out under every constraint the
// parent was asked; a parent served under some constraint from the earlier pass answered from
// what its children were asked there, so those entries stay beside the new ones. A descriptor
// served whole with an ancestor keeps its list. The root's list is its parent's to fill.
// The pass's paths are recorded in the same walk (`index_below`). `nodes` is the subtree's count.
void record_asked_and_paths(NodeDescriptor& descriptor, const Element& element, RetainedPass& pass,
                            std::size_t nodes) {
  const LayoutCache& cache = pass.cache;
  // Ordered arrays searched by address rather than hash maps of every node: the pass cache holds
  // several entries per node, and a map would allocate for each node besides.
  std::vector<BelowRange> ranges;
  std::size_t total = 0;
  // One slot per node below, filled as the cache's entries are met: most entries of a flex pass
  // read as a node another entry of the same element stored (its measure's, laid again under the
  // final constraint), and the answer depends on the node alone.
  std::vector<Answered> answered;
  answered.reserve(nodes);
  index_below(descriptor, element, ranges, total, pass.by_path, answered);
  std::sort(ranges.begin(), ranges.end(),
            [](const BelowRange& a, const BelowRange& b) { return std::less<const Element*>{}(a.first, b.first); });
  // The baseline is a node's first text line's, found by a walk of its whole subtree; the subtree
  // of a node laid out by its own pass from boxes alone holds no text, and its baseline is its
  // bottom edge, which needs no walk over nodes the rest of the recording never reads.
  const bool boxes_laid_as_boxes = !layout_pass_overridden(LayoutPass::Flex);
  // The cache keeps its entries in the order they were stored, and a pass stores a container's
  // children one after another: most entries lie in the range the one before did.
  const BelowRange* last = nullptr;
  cache.nodes.for_each([&](const LayoutCacheKey& key, const CachedNode& entry) {
    const LayoutNode& node = entry.node();
    const std::less<const Element*> before;
    const bool in_last = last != nullptr && !before(key.element, last->first) &&
                         before(key.element, last->first + last->count);
    const BelowRange* range = in_last ? last : range_holding(ranges, key.element);
    if (range == nullptr) return;
    last = range;
    const auto at = static_cast<std::size_t>(key.element - range->first);
    NodeDescriptor& below = range->descriptors[at];
    Answered& slot = answered[range->flags_at + at];
    if (slot.node == nullptr) {
      // Most passes serve nothing from an earlier one: no lookup then.
      if (cache.served.empty() || !cache.served.contains(range->parent)) {
        below.asked.clear();
        below.asked_known = true;
      }
    }
    if (slot.node != &node) {
      const NodeDescriptor::Asked read = asked_of(key.constraint, node, boxes_laid_as_boxes && slot.boxes_only);
      // Field by field, for the same reason `merge_asked` writes so: it reads them next.
      slot.node = &node;
      slot.box = read.box;
      slot.baseline = read.baseline;
      slot.collapsed = read.collapsed;
    }
    merge_asked(below, key.constraint, slot);
  });
}

// Lays the subtree out again at (x, y). Parts unchanged since the subtree's last pass, met under
// the same constraint, are served from that pass; this pass is kept for the next.
// `nodes` is the subtree's count (`count_descriptor_nodes`), which the caller counts once for this and
// for its stats: a pass leaves the subtree's shape as it is.
LayoutNode relayout_subtree_at(NodeDescriptor& descriptor, const Element& element, LayoutConstraint constraint,
                               float x, float y, std::uint32_t nodes) {
  auto pass = std::make_shared<RetainedPass>();
  // A flex pass stores a child about four times (measured and laid, under each of its parent's
  // two asks) and lays each node out through its inputs about once: room for one and a half keeps
  // a large pass's index half the size room for two would make it, and one that needs more grows.
  pass->cache.nodes.reserve(std::size_t{4} * nodes);
  pass->cache.laid.reserve(std::size_t{3} * nodes / 2);
  // A tree built element by element gives most nodes a style of their own.
  pass->cache.style_reads.reserve(nodes);
  if (descriptor.retained) {
    pass->cache.previous = descriptor.retained.get();
    carry_unchanged(descriptor, element, *descriptor.retained, pass->cache.carried);
  }
  LayoutNode node = descriptor.may_hold_cover ? layout_root_in(pass->cache, element, constraint, x, y)
                                              : layout_root_without_covers_in(pass->cache, element, constraint, x, y);
  pass->by_path.reserve(nodes);
  record_asked_and_paths(descriptor, element, *pass, nodes);
  pass->cache.previous = nullptr;
  pass->cache.carried.clear();
  pass->cache.drop_kept_flows();
  descriptor.retained = std::move(pass);
  return node;
}

LayoutNode relayout_subtree(NodeDescriptor& descriptor, const Element& element, LayoutConstraint constraint,
                            std::uint32_t nodes) {
  return relayout_subtree_at(descriptor, element, constraint, descriptor.origin_x, descriptor.origin_y, nodes);
}

bool holds_cover(const NodeDescriptor& descriptor) {
  if (descriptor.element.style.box_style().position == PositionMode::Cover) return true;
  return std::any_of(descriptor.children.begin(), descriptor.children.end(), holds_cover);
}

// A flex container laid out again only for changes below it, whose stored node can take its
// children's new nodes in their places: the pass reads nothing of a child but its style and its
// answers (box, baseline, collapse), and lays it out at the origin and moves it into place.
bool keeps_own_layout(const NodeDescriptor& descriptor) {
  if (descriptor.changed_itself || !descriptor.cached_node || !descriptor.constraint) return false;
  const auto& kind = descriptor.element.kind.value;
  if (!std::holds_alternative<ElementKind::Box>(kind) && !std::holds_alternative<ElementKind::Flex>(kind)) {
    return false;
  }
  const Style& style = descriptor.element.style;
  if (style.wrap() || style.box_style().hidden) return false;
  // A right-to-left pass mirrors its children after placing them: a second move.
  if (style.direction() == kDirectionRtl || current_layout_direction() == kDirectionRtl) return false;
  return descriptor.cached_node->children.size() == descriptor.children.size();
}

// How a node laid out again answers the constraints its parent's last pass asked of it.
enum class Answers : std::uint8_t {
  AsBefore,
  Otherwise,  // laid out and compared: some answer differs
  Unknown,    // not found out; the parent is laid out again
};

// A node laid out under each constraint its parent asked, with the pass that did it: when its
// answers hold, its own layout is that pass's answer to its constraint, and what the pass asked
// below it is what its children answer for.
struct MeasuredNode {
  std::unique_ptr<Element> element;  // the pass's keys hold its address
  std::shared_ptr<RetainedPass> pass;
};
using MeasuredNodes = std::unordered_map<const NodeDescriptor*, MeasuredNode>;
// Containers found to keep their own layout, their children's answers all as before.
using KeptLayouts = std::unordered_set<const NodeDescriptor*>;

struct AnswerCheck {
  KeptLayouts kept;
  MeasuredNodes measured;
};

// Lays the node out under each constraint its parent asked and compares the answers.
Answers measured_answers(const NodeDescriptor& node, AnswerCheck& check) {
  if (holds_cover(node)) return Answers::Unknown;
  MeasuredNode laid{std::make_unique<Element>(node.to_element()), std::make_shared<RetainedPass>()};
  for (const NodeDescriptor::Asked& asked : node.asked) {
    const LayoutNode answer = layout_root_in(laid.pass->cache, *laid.element, asked.constraint, 0.0f, 0.0f);
    if (!same_answer(asked_of(asked.constraint, answer), asked)) return Answers::Otherwise;
  }
  check.measured.insert_or_assign(&node, std::move(laid));
  return Answers::AsBefore;
}

// A container that keeps its own layout answers as before when each of its children laid out
// again does (it joins `kept`); when one answers otherwise, the container itself is laid out and
// compared, once: above a container whose answer changed too, nothing more is tried.
Answers answers_of(const NodeDescriptor& node, AnswerCheck& check) {
  if (!node.asked_known || node.asked.empty() || !node.constraint) return Answers::Unknown;
  if (node.element.style.box_style().position == PositionMode::Cover) return Answers::Unknown;
  if (!keeps_own_layout(node)) return measured_answers(node, check);
  bool below_changed = false;
  for (const NodeDescriptor& child : node.children) {
    if (child.change != NodeChange::Relayout) continue;
    const Answers below = answers_of(child, check);
    if (below == Answers::Unknown) return Answers::Unknown;
    below_changed = below_changed || below == Answers::Otherwise;
  }
  if (!below_changed) {
    check.kept.insert(&node);
    return Answers::AsBefore;
  }
  return measured_answers(node, check) == Answers::AsBefore ? Answers::AsBefore : Answers::Unknown;
}

// `nodes`, when not 0, is the subtree's `count_descriptor_nodes`, already counted by the caller.
// `source`, when given, is the element tree the subtree was projected from, which stands for it
// child for child (`NodeDescriptor::source_as_is`): laid out in place of a tree made from the
// descriptors.
bool update_subtree(NodeDescriptor& descriptor, LayoutPassStats& stats, std::uint32_t nodes = 0,
                    const Element* source = nullptr);

// The node in the container's stored node that the child's holder shares, or null when it holds a
// node of its own or one elsewhere.
LayoutNode* shared_slot(NodeDescriptor& container, const NodeDescriptor& child) {
  if (!child.cached_node.shared()) return nullptr;
  std::vector<LayoutNode>& laid = container.cached_node->children;
  const LayoutNode* held = &*child.cached_node;
  if (!std::less_equal<const LayoutNode*>{}(laid.data(), held) ||
      !std::less<const LayoutNode*>{}(held, laid.data() + laid.size())) {
    return nullptr;
  }
  return laid.data() + (held - laid.data());
}

// The container keeps its layout; each child laid out again is brought up to date the same way
// or laid out alone where the container's pass put it, and the container's stored node takes the
// new nodes of the children that changed.
void relay_below(NodeDescriptor& descriptor, AnswerCheck& check, LayoutPassStats& stats) {
  descriptor.change = NodeChange::Unchanged;
  descriptor.stored_handed_out = false;
  descriptor.retained.reset();
  stats.reused = saturating_add(stats.reused, 1);
  // The children brought up to date, each with the node of the container's it shared before: the
  // container keeps its layout only while its own fields and its children's names are as the last
  // build left them, so that node is the one the match by keys below would find for it again.
  struct Touched {
    std::size_t index = 0;
    LayoutNode* slot = nullptr;
  };
  std::vector<Touched> touched;
  bool slots_known = true;
  const auto note_touched = [&](std::size_t index, LayoutNode* slot) {
    touched.push_back(Touched{index, slot});
    slots_known = slots_known && slot != nullptr;
  };
  for (std::size_t i = 0; i < descriptor.children.size(); ++i) {
    NodeDescriptor& child = descriptor.children[i];
    if (child.change != NodeChange::Relayout) {
      if (update_subtree(child, stats)) {
        sync_cached_children(child);
        note_touched(i, shared_slot(descriptor, child));
      }
      continue;
    }
    if (check.kept.contains(&child)) {
      relay_below(child, check, stats);
      note_touched(i, shared_slot(descriptor, child));
      continue;
    }
    LayoutNode* const slot = shared_slot(descriptor, child);
    // Laid out at the origin and moved into place, as the container's pass does with a child.
    std::shared_ptr<const RetainedPass> retained;
    LayoutNode node;
    const std::uint32_t nodes = count_descriptor_nodes(child);
    if (const auto found = check.measured.find(&child); found != check.measured.end()) {
      MeasuredNode& laid = found->second;
      node = layout_root_in(laid.pass->cache, *laid.element, *child.constraint, 0.0f, 0.0f);
      record_asked_and_paths(child, *laid.element, *laid.pass, nodes);
      laid.pass->cache.drop_kept_flows();
      retained = std::move(laid.pass);
    } else {
      const Element element = child.to_element();
      node = relayout_subtree_at(child, element, *child.constraint, 0.0f, 0.0f, nodes);
      retained = std::move(child.retained);
    }
    node.offset_subtree(child.origin_x, child.origin_y);
    store_layout(child, std::move(node));
    child.retained = std::move(retained);
    stats.relaid = saturating_add(stats.relaid, nodes);
    note_touched(i, slot);
  }
  const auto take_slot = [&](NodeDescriptor& child, LayoutNode& slot) {
    if (!child.cached_node) return;
    store_in_parent_slot(descriptor.cached_node, slot, child);
    child.stored_handed_out = false;
  };
  // Most frames touch few of many children: the match walks every child and laid node.
  if (slots_known) {
    for (const Touched& at : touched) take_slot(descriptor.children[at.index], *at.slot);
    return;
  }
  std::vector<bool> is_touched(descriptor.children.size(), false);
  for (const Touched& at : touched) is_touched[at.index] = true;
  std::size_t index = 0;
  for_each_laid_match(std::span<NodeDescriptor>(descriptor.children),
                      std::span<LayoutNode>(descriptor.cached_node->children), descriptor_key,
                      [&](NodeDescriptor& child, LayoutNode* match) {
                        const std::size_t at = index++;
                        if (match && is_touched[at]) take_slot(child, *match);
                      });
}

// A container laid out again only for changes below it keeps its layout when each child laid out
// again answers as before.
bool relay_children_alone(NodeDescriptor& descriptor, LayoutPassStats& stats) {
  if (!keeps_own_layout(descriptor)) return false;
  AnswerCheck check;
  for (const NodeDescriptor& child : descriptor.children) {
    if (child.change == NodeChange::Relayout && answers_of(child, check) != Answers::AsBefore) return false;
  }
  relay_below(descriptor, check, stats);
  return true;
}

}  // namespace

namespace {

// `store_layout` once the descriptor's stored node is the one to keep. Where the parent's children
// line up with its laid ones, as the bottom-up sync requires before it copies anything, each child
// shares its node in the parent's instead of copying it: every write to a child's node then reaches
// the parent's as the sync would have carried it there. Elsewhere the child keeps a copy.
void store_placed_layout(NodeDescriptor& descriptor) {
  LayoutNode& stored = *descriptor.cached_node;
  descriptor.retained.reset();
  descriptor.stored_handed_out = false;
  descriptor.constraint = stored.constraint;
  descriptor.origin_x = stored.origin_x;
  descriptor.origin_y = stored.origin_y;
  descriptor.change = NodeChange::Unchanged;
  const bool share = stored.children.size() == descriptor.children.size();
  for_each_laid_match(std::span<NodeDescriptor>(descriptor.children), std::span<LayoutNode>(stored.children),
                      descriptor_key, [&](NodeDescriptor& child, LayoutNode* match) {
                        if (match && share) {
                          child.cached_node.share(descriptor.cached_node, *match);
                          store_placed_layout(child);
                        } else if (match) {
                          store_layout(child, *match);
                        } else {
                          own_stored_node(child);
                          mark_unchanged(child);
                        }
                      });
}

}  // namespace

void store_layout(NodeDescriptor& descriptor, const LayoutNode& node) {
  // Copied straight into its place. A copy that fails for memory leaves the descriptor as it was.
  descriptor.cached_node.emplace(node);
  store_placed_layout(descriptor);
}

void store_layout(NodeDescriptor& descriptor, LayoutNode&& node) {
  descriptor.cached_node = std::move(node);
  store_placed_layout(descriptor);
}

bool update_descriptor_tree(NodeDescriptor& descriptor, LayoutPassStats& stats) {
  return update_subtree(descriptor, stats);
}

namespace {

bool update_subtree(NodeDescriptor& descriptor, LayoutPassStats& stats, std::uint32_t known_nodes,
                    const Element* source) {
  switch (descriptor.change) {
    case NodeChange::Unchanged: {
      if (descriptor.settled_nodes != 0) {
        stats.reused = saturating_add(stats.reused, descriptor.settled_nodes);
        return false;
      }
      stats.reused = saturating_add(stats.reused, 1);
      bool touched = false;
      for (NodeDescriptor& child : descriptor.children) touched = update_subtree(child, stats) || touched;
      // A part laid out or restyled on its own leaves the last pass from here out of date.
      if (touched) descriptor.retained.reset();
      return touched;
    }
    case NodeChange::Restyle: {
      if (descriptor.cached_node) restyle_node(*descriptor.cached_node, descriptor.element);
      descriptor.change = NodeChange::Unchanged;
      descriptor.stored_handed_out = false;
      descriptor.retained.reset();
      stats.restyled = saturating_add(stats.restyled, 1);
      stats.reused = saturating_add(stats.reused, 1);
      for (NodeDescriptor& child : descriptor.children) update_subtree(child, stats);
      return true;
    }
    case NodeChange::Relayout: {
      if (relay_children_alone(descriptor, stats)) return true;
      // A tree built afresh is otherwise copied whole from its descriptors, laid out, and freed,
      // long after the copy left the cache.
      std::optional<Element> made;
      const Element& element = source != nullptr ? *source : made.emplace(descriptor.to_element());
      const LayoutConstraint constraint = descriptor.constraint.value_or(LayoutConstraint{0.0f, 0.0f, 0.0f, 0.0f});
      const std::uint32_t nodes = known_nodes != 0 ? known_nodes : count_descriptor_nodes(descriptor);
      LayoutNode node = relayout_subtree(descriptor, element, constraint, nodes);
      std::shared_ptr<const RetainedPass> kept = std::move(descriptor.retained);
      store_layout(descriptor, std::move(node));
      descriptor.retained = std::move(kept);
      stats.relaid = saturating_add(stats.relaid, nodes);
      return true;
    }
  }
  return false;
}

}  // namespace

void sync_cached_children(NodeDescriptor& descriptor) {
  for (NodeDescriptor& child : descriptor.children) sync_cached_children(child);
  if (!descriptor.cached_node || descriptor.children.empty()) return;
  LayoutNode& node = *descriptor.cached_node;
  if (node.children.size() != descriptor.children.size()) return;
  descriptor.stored_handed_out = false;
  for_each_laid_match(std::span<NodeDescriptor>(descriptor.children), std::span<LayoutNode>(node.children),
                      descriptor_key, [&](NodeDescriptor& child, LayoutNode* match) {
                        if (match && child.cached_node) {
                          store_in_parent_slot(descriptor.cached_node, *match, child);
                          child.stored_handed_out = false;
                        }
                      });
}

namespace {

// The sync of the rule, run only down the paths where something was restyled or laid
// out: elsewhere the parent's cached children already are copies of the children's nodes.
void sync_touched(NodeDescriptor& descriptor, bool touched) {
  if (touched) sync_cached_children(descriptor);
}

void append_tree_shape(const NodeDescriptor& descriptor, std::vector<std::uint32_t>& shape) {
  shape.push_back(static_cast<std::uint32_t>(descriptor.children.size()));
  for (const NodeDescriptor& child : descriptor.children) append_tree_shape(child, shape);
}

}  // namespace

namespace {

// A build of a tree equal in every value to the last one, under the same constraint and scope,
// projects and matches it to the same descriptors, finds every node unchanged and keeps every
// stored node: the descriptors are kept as they are. Anchored roots are placed again by every
// build, and a forced relayout or a descriptor still to update takes the whole build.
bool keeps_last_build(SurfaceLayoutState& state, std::optional<std::uint64_t> value,
                      const LayoutConstraint& constraint, std::uint32_t& nodes) {
  if (!value || !state.kept_root || state.force_relayout || state.descriptors.empty()) return false;
  const SurfaceLayoutState::KeptRoot& kept = *state.kept_root;
  if (kept.value != *value || !kept.constraint.same_bits(constraint) || kept.scope != state.scope) return false;
  for (const NodeDescriptor& descriptor : state.descriptors) {
    if (descriptor.element.style.is_anchored() || !descriptor.constraint || descriptor.origin_x != 0.0f ||
        descriptor.origin_y != 0.0f || input_differs(*descriptor.constraint, constraint)) {
      return false;
    }
  }
  nodes = 0;
  for (NodeDescriptor& descriptor : state.descriptors) {
    if (!settled_unchanged(descriptor, nodes)) return false;
  }
  return true;
}

// Which shape the build's descriptors have: the last build's, kept with its descriptors or found
// again by a build of them, or one to compare with it.
enum class BuildShape : std::uint8_t { Kept, Same, Compared };

// The shape of a build's descriptors (the root count, then each node's child count in pre-order)
// with each root's node count read off it.
struct TreeShape {
  std::vector<std::uint32_t> shape;
  std::vector<std::uint32_t> root_nodes;

  // Notes the root whose entries were appended after the first `before`: its node count, one
  // entry per node.
  void close_root(std::size_t before) {
    const std::size_t nodes = shape.size() - before;
    constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();
    root_nodes.push_back(static_cast<std::uint32_t>(std::min(nodes, kMost)));
  }
};

// `shape`, when given, is the descriptors' shape, taken by the build already.
SurfaceLayout finish_build(SurfaceLayoutState& state, std::vector<NodeDescriptor> roots, LayoutPassStats stats,
                           BuildShape build_shape, std::optional<TreeShape> shape = std::nullopt);

// `count_nodes_and_dirty`, appending the subtree's shape (`append_tree_shape`) in the same walk.
std::uint32_t count_dirty_and_shape(const NodeDescriptor& descriptor, std::uint32_t& dirty,
                                    std::vector<std::uint32_t>& shape) {
  if (descriptor.settled_nodes != 0) {
    append_tree_shape(descriptor, shape);
    return descriptor.settled_nodes;
  }
  shape.push_back(static_cast<std::uint32_t>(descriptor.children.size()));
  if (descriptor.change == NodeChange::Relayout) dirty = saturating_add(dirty, 1);
  std::uint32_t total = 1;
  for (const NodeDescriptor& child : descriptor.children) {
    total = saturating_add(total, count_dirty_and_shape(child, dirty, shape));
  }
  return total;
}

// Makes the kept subtree equal in value to the given one, which takes what the kept subtree held in
// its place: where the two subtrees' values are equal nothing moves; where they differ with the
// same number of children, the elements' own fields are exchanged and the children are met pair by
// pair; otherwise the subtrees are exchanged whole. A frame that changed little moves only the
// changed paths, and the given tree, just built and walked, is the one left to free.
void take_changed_parts(Element& kept, std::span<const SubtreeEntry> kept_entries, std::size_t kept_at, Element& given,
                        std::span<const SubtreeEntry> given_entries, std::size_t given_at) {
  // Entries that do not describe the elements (which a collision of values could bring about) take
  // the plain way: exchanged whole.
  if (kept_at >= kept_entries.size() || given_at >= given_entries.size()) {
    std::swap(kept, given);
    return;
  }
  if (kept_entries[kept_at].value == given_entries[given_at].value &&
      kept_entries[kept_at].size == given_entries[given_at].size) {
    return;
  }
  if (kept.children.empty() || kept.children.size() != given.children.size()) {
    std::swap(kept, given);
    return;
  }
  // The own fields exchanged, each element keeping its children.
  std::swap(kept.children, given.children);
  std::swap(kept, given);
  std::size_t kept_child = kept_at + 1;
  std::size_t given_child = given_at + 1;
  for (std::size_t i = 0; i < kept.children.size(); ++i) {
    const std::size_t kept_size = kept_entries[kept_child].size;
    const std::size_t given_size = given_entries[given_child].size;
    take_changed_parts(kept.children[i], kept_entries, kept_child, given.children[i], given_entries, given_child);
    kept_child += kept_size;
    given_child += given_size;
  }
}

// Makes the kept root equal in value to `root`, which is freed here, while the walk that valued it
// has left it in the cache: only its changed paths move into the kept root (`take_changed_parts`).
// Then the kept root is what the build projects: its unchanged parts are the ones the last build's
// descriptors took their sources from, alive all along. False when there is no root to keep parts
// of (none kept, or the kept one is lent out and `root` is it): `root` is then projected and kept.
bool take_into_kept_root(SurfaceLayoutState& state, Element& root, std::vector<SubtreeEntry>& entries) {
  if (!state.kept_root || state.kept_root->lent || state.kept_root->entries.empty() || entries.empty()) return false;
  SurfaceLayoutState::KeptRoot& kept = *state.kept_root;
  take_changed_parts(kept.root, kept.entries, 0, root, entries, 0);
  // The kept root is now equal to the given one at every node: the given entries describe it. The
  // last build's come back in `entries`, their room for the next build's walk.
  kept.entries.swap(entries);
  free_element(std::move(root));
  return true;
}

// Keeps a root equal in value to the tree given for the next build (see `KeptRoot`): the kept root
// itself when the given one was taken into it, else `root`. `entries` are the given tree's, or,
// when it was taken into the kept root, the last build's, whose room the next build's walk takes.
void keep_root(SurfaceLayoutState& state, bool taken, Element& root, std::vector<SubtreeEntry>& entries,
               std::uint64_t value, const LayoutConstraint& constraint) {
  if (taken) {
    SurfaceLayoutState::KeptRoot& kept = *state.kept_root;
    kept.value = value;
    kept.constraint = constraint;
    kept.scope = state.scope;
    entries.clear();
    thread_spare<SubtreeEntry>() = std::move(entries);
    return;
  }
  state.kept_root = SurfaceLayoutState::KeptRoot{std::move(root), std::move(entries), value, constraint, state.scope, false};
}

}  // namespace

std::optional<Element> lend_kept_root(SurfaceLayoutState& state) {
  if (!state.kept_root || state.kept_root->lent) return std::nullopt;
  state.kept_root->lent = true;
  return std::move(state.kept_root->root);
}

SurfaceLayout build_surface_layout(SurfaceLayoutState& state, Element root, LayoutConstraint constraint,
                                   std::uint64_t generation) {
  state.generation = generation;
  std::vector<SubtreeEntry> entries = std::move(thread_spare<SubtreeEntry>());
  entries.reserve(state.stats.nodes + 1);
  // Against a kept root the given tree is valued as `take_into_kept_root` will match it, so that the
  // parts it will not read are freed while the walk has them in the cache. A lent root is the given
  // tree itself, kept whole again.
  const bool matched = state.kept_root && !state.kept_root->lent && !state.kept_root->entries.empty();
  std::vector<ReleasedChildren> released = std::move(thread_spare<ReleasedChildren>());
  const std::optional<std::uint64_t> value =
      matched ? element_subtree_entries_releasing(root, state.kept_root->entries, entries, released)
              : element_subtree_entries(root, entries);
  // A tree holding a part no value stands for is projected whole: what was freed comes back as
  // copies of the kept parts it equals.
  if (!value && !released.empty()) {
    restore_released_children(released, state.kept_root->root, state.kept_root->entries);
  }
  released.clear();
  thread_spare<ReleasedChildren>() = std::move(released);
  if (std::uint32_t nodes = 0; keeps_last_build(state, value, constraint, nodes)) {
    LayoutPassStats stats;
    stats.generation = generation;
    stats.pass = state.pass == kPassLimit ? kPassLimit : state.pass + 1;
    stats.nodes = nodes;
    stats.reused = nodes;
    // The kept root stays, equal to the given one; the given tree, still in the cache from the
    // walk above, is the one freed. A lent root is the given one, kept again.
    if (state.kept_root->lent) {
      state.kept_root->root = std::move(root);
      state.kept_root->lent = false;
    } else {
      free_element(std::move(root));
    }
    thread_spare<SubtreeEntry>() = std::move(entries);
    return finish_build(state, std::move(state.descriptors), stats, BuildShape::Kept);
  }
  own_roots_held_elsewhere(state);
  // With the tree valued, the subtrees left pending that the last build's descriptors stand for are
  // never projected. The tree projected stays alive until it is kept: the pending nodes point into
  // it and its entries, and the identities in the descriptors' sources are taken from it.
  const bool taken = value && take_into_kept_root(state, root, entries);
  // The tree this build projects and its entries: once taken, both are the kept root's, `root` is
  // spent and `entries` holds the last build's.
  const Element& projected_from = taken ? state.kept_root->root : root;
  const std::vector<SubtreeEntry>& projected_entries = taken ? state.kept_root->entries : entries;
  std::vector<ProjectedNode> projected =
      value ? project_element_tree_kept(projected_from, state.scope.first, state.scope.second, projected_entries)
            : project_element_tree(projected_from, state.scope.first, state.scope.second);

  // The last build's roots by identity, in order: the shape the dependency graph was numbered from
  // starts with them.
  std::vector<std::pair<ScopeNumbers, std::string>> previous_roots;
  previous_roots.reserve(state.descriptors.size());
  // A first build has no shape to compare with, so its shape is one to take. With no descriptor to
  // carry over, every root is built afresh and takes its shape as it is built (`build_fresh`);
  // otherwise the roots are shaped by the walk that counts them.
  std::optional<TreeShape> shape;
  if (state.graph_shape.empty()) {
    shape.emplace();
    // Room for about as many nodes as the tree has elements (projection flattens some, adds none).
    shape->shape.reserve(projected_entries.size() + 1);
    shape->shape.push_back(static_cast<std::uint32_t>(projected.size()));
    shape->root_nodes.reserve(projected.size());
  }
  const bool shaped_as_built = shape && state.descriptors.empty();
  for (const NodeDescriptor& descriptor : state.descriptors) previous_roots.emplace_back(descriptor.scope, descriptor.path);
  NodeDescriptorMap previous;
  index_descriptors(std::move(state.descriptors), previous);
  state.descriptors.clear();

  // The tree projected, when its root is the one root projected and a node of its own: a root built
  // afresh from it, every node its source as it is, is laid out from it.
  const bool source_root = projected.size() == 1 && projects_in_place(projected_from);
  bool source_fresh = false;
  std::vector<NodeDescriptor> roots;
  roots.reserve(projected.size());
  for (ProjectedNode& node : projected) {
    std::optional<NodeDescriptor> carried;
    if (auto found = previous.find(descriptor_map_key(node.scope, node.path)); found != previous.end()) {
      carried = std::move(found->second);
      previous.erase(found);
    }
    source_fresh = !carried;
    // Only the anchor keys are read from the projection after this.
    const std::size_t shaped_before = shaped_as_built ? shape->shape.size() : 0;
    NodeDescriptor descriptor = shaped_as_built ? NodeDescriptor::build_fresh(std::move(node), shape->shape)
                                                : NodeDescriptor::build(std::move(carried), std::move(node));
    if (shaped_as_built) shape->close_root(shaped_before);
    if (!descriptor.constraint || descriptor.origin_x != 0.0f || descriptor.origin_y != 0.0f ||
        input_differs(*descriptor.constraint, constraint)) {
      descriptor.change = NodeChange::Relayout;
      descriptor.changed_itself = true;
      descriptor.settled_nodes = 0;
      descriptor.constraint = constraint;
      descriptor.origin_x = 0.0f;
      descriptor.origin_y = 0.0f;
    }
    roots.push_back(std::move(descriptor));
  }
  if (state.force_relayout) {
    state.force_relayout = false;
    set_root_changes(roots, NodeChange::Relayout);
  }

  LayoutPassStats stats;
  stats.generation = generation;
  stats.pass = state.pass == kPassLimit ? kPassLimit : state.pass + 1;
  // Each root's count, taken once: the walks below would otherwise count a tree built afresh again.
  // A shape still to take is taken in the same walk.
  std::vector<std::uint32_t> root_nodes;
  root_nodes.reserve(roots.size());
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const NodeDescriptor& descriptor = roots[i];
    if (shaped_as_built) {
      // Every node of a root built afresh is to be laid out (`Relayout`), its root included.
      root_nodes.push_back(shape->root_nodes[i]);
      stats.dirty = saturating_add(stats.dirty, root_nodes.back());
    } else if (shape) {
      const std::size_t before = shape->shape.size();
      root_nodes.push_back(count_dirty_and_shape(descriptor, stats.dirty, shape->shape));
      shape->close_root(before);
    } else {
      root_nodes.push_back(count_nodes_and_dirty(descriptor, stats.dirty));
    }
    stats.nodes = saturating_add(stats.nodes, root_nodes.back());
  }

  const ViewportRect viewport{0.0f, 0.0f, constraint.max_width, constraint.max_height};
  // Overlays are placed against the roots laid out before them: copies of those are needed only
  // when an anchored root is still to come.
  std::size_t anchored_left = 0;
  for (const NodeDescriptor& descriptor : roots) anchored_left += descriptor.element.style.is_anchored() ? 1 : 0;
  std::vector<LayoutNode> laid;
  laid.reserve(anchored_left == 0 ? 0 : roots.size());
  for (std::size_t i = 0; i < roots.size(); ++i) {
    NodeDescriptor& descriptor = roots[i];
    if (descriptor.element.style.is_anchored()) {
      --anchored_left;
      const Element element = descriptor.to_element();
      store_layout(descriptor, layout_anchored(element, laid, viewport));
      stats.relaid = saturating_add(stats.relaid, root_nodes[i]);
    } else {
      // A root laid out again, as a whole or by its children alone, has brought its stored node
      // up to date itself: its cached children already are copies of its children's nodes.
      const bool laid_whole = descriptor.change == NodeChange::Relayout;
      const bool from_source = source_root && source_fresh && descriptor.source_as_is;
      if (from_source) ++descriptor_build_counts().laid_from_source;
      const bool touched = update_subtree(descriptor, stats, root_nodes[i], from_source ? &projected_from : nullptr);
      sync_touched(descriptor, touched && !laid_whole);
    }
    if (anchored_left > 0 && descriptor.cached_node) laid.push_back(descriptor.cached_node->clone());
  }
  stats.full_relayout = stats.relaid == stats.nodes && stats.nodes != 0;

  state.anchor_keys.clear();
  state.anchor_keys.reserve(projected.size());
  for (const ProjectedNode& node : projected) state.anchor_keys.push_back(node.anchor_key);
  if (value) {
    keep_root(state, taken, root, entries, *value, constraint);
  } else {
    state.kept_root.reset();
  }
  bool same_shape = !state.graph_shape.empty() && roots.size() == previous_roots.size();
  for (std::size_t i = 0; same_shape && i < roots.size(); ++i) {
    same_shape = roots[i].same_shape && roots[i].scope == previous_roots[i].first &&
                 roots[i].path == previous_roots[i].second;
  }
  return finish_build(state, std::move(roots), stats, same_shape ? BuildShape::Same : BuildShape::Compared,
                      std::move(shape));
}

namespace {

// The node's own fields, not its children, made those of `from`, reusing what `to` holds.
void copy_own_fields(LayoutNode& to, LayoutNode& from) {
  // Both child lists are set aside so that the assignment of the whole node copies no child.
  // A copy that fails for memory leaves both with their children still (the own fields of `to`
  // partly copied).
  struct Aside {
    LayoutNode& to;
    LayoutNode& from;
    std::vector<LayoutNode> to_children;
    std::vector<LayoutNode> from_children;
    ~Aside() {
      from.children = std::move(from_children);
      to.children = std::move(to_children);
    }
  } aside{to, from, std::move(to.children), std::move(from.children)};
  to = from;
}

// Makes `held`, a copy of the stored node standing at `descriptor`'s place as the roots were last
// handed out, equal to `stored`, that node now: only the nodes written since are copied, found by
// their descriptors (`stored_handed_out`). A node whose children changed in number is copied whole.
void copy_over_changed(LayoutNode& held, LayoutNode& stored, NodeDescriptor& descriptor) {
  if (descriptor.stored_handed_out) return;
  if (held.children.size() != stored.children.size()) {
    held = stored;
    descriptor.stored_handed_out = true;
    return;
  }
  copy_own_fields(held, stored);
  std::vector<bool> copied(stored.children.size(), false);
  std::size_t copied_count = 0;
  for_each_laid_match(std::span<NodeDescriptor>(descriptor.children), std::span<LayoutNode>(stored.children),
                      descriptor_key, [&](NodeDescriptor& child, LayoutNode* match) {
                        if (!match) return;
                        const auto at = static_cast<std::size_t>(match - stored.children.data());
                        copy_over_changed(held.children[at], *match, child);
                        copied[at] = true;
                        ++copied_count;
                      });
  // Laid children no descriptor stands for have no mark to go by.
  if (copied_count != stored.children.size()) {
    for (std::size_t i = 0; i < stored.children.size(); ++i) {
      if (!copied[i]) held.children[i] = stored.children[i];
    }
  }
  descriptor.stored_handed_out = true;
}

// Makes the state's roots copies of the descriptors' stored nodes in order: over the roots handed
// out last where nobody else holds them, copying only what changed under the descriptors that were
// there last time; as new copies otherwise.
void copy_stored_roots(SurfaceLayoutState& state, std::span<NodeDescriptor* const> stored) {
  std::vector<LayoutNode>* held = state.laid.held_alone();
  if (!held) {
    std::vector<LayoutNode> copies;
    copies.reserve(stored.size());
    for (NodeDescriptor* descriptor : stored) copies.push_back(descriptor->cached_node->clone());
    state.laid = LaidRoots(std::move(copies));
    for (NodeDescriptor* descriptor : stored) descriptor->stored_handed_out = true;
  } else {
    held->resize(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      NodeDescriptor& descriptor = *stored[i];
      const bool same_place = i < state.laid_from.size() && state.laid_from[i].first == descriptor.scope &&
                              state.laid_from[i].second == descriptor.path;
      if (same_place) {
        copy_over_changed((*held)[i], *descriptor.cached_node, descriptor);
      } else {
        (*held)[i] = *descriptor.cached_node;
        descriptor.stored_handed_out = true;
      }
    }
  }
  // A root copied whole equals the stored node at every place, and each stored node below it equals
  // the copy of it at its place (a parent's stored children are copies of its children's nodes):
  // the marks of the descriptors below, which say their nodes were not written since an earlier
  // copy, hold for the new one as well.
  state.laid_from.resize(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) state.laid_from[i] = {stored[i]->scope, stored[i]->path};
}

SurfaceLayout hand_out_roots(SurfaceLayoutState& state, const LayoutPassStats& stats);

SurfaceLayout finish_build(SurfaceLayoutState& state, std::vector<NodeDescriptor> roots, LayoutPassStats stats,
                           BuildShape build_shape, std::optional<TreeShape> shape) {
  state.further.clear();
  state.further_count = 0;
  if (build_shape == BuildShape::Compared && !shape) {
    shape.emplace();
    shape->shape.reserve(stats.nodes + 1);
    shape->shape.push_back(static_cast<std::uint32_t>(roots.size()));
    shape->root_nodes.reserve(roots.size());
    for (const NodeDescriptor& descriptor : roots) {
      const std::size_t before = shape->shape.size();
      append_tree_shape(descriptor, shape->shape);
      shape->close_root(before);
    }
  }
  if (build_shape == BuildShape::Compared && shape->shape != state.graph_shape) {
    state.graph = LayoutDependencyGraph{};
    state.next_id = 1;
    for (std::size_t i = 0; i < roots.size(); ++i) {
      add_dependency_edges(state.graph, state.next_id, roots[i], shape->root_nodes[i]);
    }
    state.graph_shape = std::move(shape->shape);
  }

  state.pass = stats.pass;
  state.stats = stats;
  state.descriptors = std::move(roots);
  // A kept build leaves every descriptor, stored node and anchor key as the last build left them:
  // what that build handed out is what a copy of the stored nodes would be.
  if (build_shape == BuildShape::Kept && state.laid.holds_roots()) return SurfaceLayout{state.laid, stats};
  try {
    return hand_out_roots(state, stats);
  } catch (...) {
    // Roots left as the last build's, or copied over partway, are no copy of the stored nodes: the
    // next build, which may keep this one's descriptors, makes new ones.
    state.laid = LaidRoots();
    state.laid_from.clear();
    throw;
  }
}

// The roots of the descriptors' stored nodes, made and handed out (see finish_build).
SurfaceLayout hand_out_roots(SurfaceLayoutState& state, const LayoutPassStats& stats) {
  // Only descriptors with a stored node give a root. With no overlay to hang under another root,
  // the roots are those stored nodes in order, copied over the last build's where no one holds them.
  const std::size_t count = std::min(state.anchor_keys.size(), state.descriptors.size());
  if (std::none_of(state.anchor_keys.begin(), state.anchor_keys.begin() + static_cast<std::ptrdiff_t>(count),
                   [](const SharedText& key) { return key != nullptr; })) {
    std::vector<NodeDescriptor*> stored;
    stored.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (state.descriptors[i].cached_node) stored.push_back(&state.descriptors[i]);
    }
    // One root is handed out as the stored node itself, which its descriptors share.
    if (stored.size() == 1 && !stored.front()->cached_node.shared()) {
      NodeDescriptor& root = *stored.front();
      if (!state.laid.shares_store() || state.laid.data() != &*root.cached_node) {
        state.laid = LaidRoots::sharing_store(root.cached_node.home());
      }
      state.laid_from.assign(1, {root.scope, root.path});
      return SurfaceLayout{state.laid, stats};
    }
    copy_stored_roots(state, stored);
    return SurfaceLayout{state.laid, stats};
  }
  state.laid_from.clear();
  // An empty entry would end the attachment and cut off every later root.
  std::vector<LayoutSnapshot> snapshots;
  snapshots.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (auto snapshot = descriptor_layout_snapshot(state.descriptors[i], state.anchor_keys[i])) {
      snapshots.push_back(std::move(*snapshot));
    }
  }
  state.laid = LaidRoots(attach_anchored_nodes(std::move(snapshots)));
  return SurfaceLayout{state.laid, stats};
}

}  // namespace

}  // namespace vesk_ui
