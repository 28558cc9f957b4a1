#include "framework/ui/layout/layout_driver.h"

#include <array>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>

#include "framework/base/fatal.h"
#include "framework/ui/layout/container_node.h"
#include "framework/ui/layout/flex_pass.h"
#include "framework/ui/layout/font_resolution.h"
#include "framework/ui/layout/grid_layout.h"
#include "framework/ui/layout/layout_direction.h"
#include "framework/ui/layout/layout_inline.h"
#include "framework/ui/layout/layout_leaf.h"
#include "framework/ui/layout/layout_text.h"
#include "framework/ui/layout/node_measures.h"
#include "framework/ui/layout/retained_pass.h"
#include "framework/ui/layout/stack_pass.h"
#include "framework/ui/layout/surface_state.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {
namespace {

using K = ElementKind;

template <class T, class... Kinds>
inline constexpr bool is_one_of = (std::is_same_v<T, Kinds> || ...);

// How the per-element layout serves one kind: through the container routine, or straight into a
// pass with its parameters.
struct Route {
  bool container = false;
  LayoutPass pass = LayoutPass::Leaf;
  ContainerParams params;
};

// The flex parameters of the semantic containers, for a style that wraps as `wrap` says.
ContainerParams semantic_params(bool wrap) {
  return ContainerParams{ContainerParams::Flex{Justify::Start, AlignItems::Stretch, Axis::Vertical, wrap}};
}

// How the per-element layout serves a kind with this payload.
template <class T>
Route route_for(const T& payload, bool wrap) {
  if constexpr (std::is_same_v<T, K::Flex>) {
    return {false, LayoutPass::Flex,
            ContainerParams{ContainerParams::Flex{payload.main, payload.cross, payload.axis, wrap}}};
  } else if constexpr (is_one_of<T, K::Box, K::ListItem, K::Select, K::Switch>) {
    return {false, LayoutPass::Flex, semantic_params(wrap)};
  } else if constexpr (std::is_same_v<T, K::Stack>) {
    return {false, LayoutPass::Stack, semantic_params(wrap)};
  } else if constexpr (std::is_same_v<T, K::Grid>) {
    return {false, LayoutPass::Grid, semantic_params(wrap)};
  } else if constexpr (is_one_of<T, K::Section, K::TableHead, K::TableBody, K::Header, K::Main, K::Footer,
                                 K::Nav, K::Article, K::List, K::DefinitionList, K::Label, K::FieldLabel,
                                 K::Fieldset, K::Legend, K::NoScript, K::Summary, K::Form, K::BlockQuote,
                                 K::OrderedList>) {
    return {true, LayoutPass::Flex, semantic_params(wrap)};
  } else if constexpr (std::is_same_v<T, K::Text>) {
    return {false, LayoutPass::Text,
            ContainerParams{ContainerParams::Text{payload.max_lines, std::string_view(payload.value)}}};
  } else if constexpr (is_one_of<T, K::Paragraph, K::Inline, K::CodeBlock>) {
    return {false, LayoutPass::Inline, semantic_params(wrap)};
  } else {
    return {false, LayoutPass::Leaf, semantic_params(wrap)};
  }
}

// The style is read only for its `wrap`, which a caller may have read already. The two kinds most
// trees are made of are told apart before the general visit, an indirect call.
Route route_of(const ElementKind& kind, bool wrap) {
  if (const auto* flex = std::get_if<K::Flex>(&kind.value)) return route_for(*flex, wrap);
  if (const auto* box = std::get_if<K::Box>(&kind.value)) return route_for(*box, wrap);
  return std::visit([&](const auto& payload) { return route_for(payload, wrap); }, kind.value);
}

LayoutNode default_pass(LayoutPass pass, const PassRequest& request) {
  switch (pass) {
    case LayoutPass::Flex: return layout_flex(request);
    case LayoutPass::Stack: return layout_stack(request);
    case LayoutPass::Text: return layout_text_node(request);
    case LayoutPass::Inline: return layout_inline(request);
    case LayoutPass::Leaf: return layout_leaf(request);
    case LayoutPass::Grid: return layout_grid(request);
  }
  vesk::fatal("layout pass out of range");
}

thread_local std::array<LayoutPassFunction, kLayoutPassCount> pass_overrides;
// One bit per pass, set while its override holds a function. The overrides are functions, so
// every read of them goes through the call that sets the thread's copy up; a pass asks at every
// call, and plain bits with a constant start are read in place.
constinit thread_local std::uint8_t overridden_passes = 0;
static_assert(kLayoutPassCount <= 8);

bool is_overridden(LayoutPass pass) { return ((overridden_passes >> static_cast<unsigned>(pass)) & 1u) != 0; }

void note_override(LayoutPass pass) {
  const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(pass));
  if (pass_overrides[static_cast<std::size_t>(pass)]) {
    overridden_passes = static_cast<std::uint8_t>(overridden_passes | bit);
  } else {
    overridden_passes = static_cast<std::uint8_t>(overridden_passes & ~bit);
  }
}

LayoutNode run_pass(LayoutPass pass, const PassRequest& request) {
  // A copy, so an override that installs another one while it runs stays alive.
  if (is_overridden(pass)) {
    const LayoutPassFunction call = pass_overrides[static_cast<std::size_t>(pass)];
    return call(request);
  }
  return default_pass(pass, request);
}

// Prologue step 3: the margins come off the maximums, and the minimums follow them down.
LayoutConstraint without_margins(const LayoutConstraint& c, const Edges& m) {
  return inset_constraint(c, m[0] + m[2], m[1] + m[3]);
}

// The style's own direction, else the one the enclosing pass set.
std::uint8_t direction_in_force(std::uint8_t own) { return own == kDirectionInherit ? current_layout_direction() : own; }

// The style's own theme (null when it sets none), else the inherited one, else the current one
// (held in `fallback`): a reference, so a pass does not count the theme up and down for every node.
const ThemeHandle& theme_in_force(const ThemeHandle* own, const ThemeHandle& inherited, ThemeHandle& fallback) {
  if (own != nullptr && *own) return *own;
  if (inherited) return inherited;
  fallback = theme::current_theme();
  return fallback;
}

// Driver step 6 for a style the pass built itself: it takes the resolved width (written only when
// the bits differ) and grid placement (unless both are absent).
void copy_placement_values(const Style& resolved, Style& target) {
  target.update_width(resolved.width());
  const auto& placement = resolved.grid_placement();
  target.update_grid_placement(placement ? std::optional<GridPlacement>(*placement) : std::nullopt);
}

// The prologue every kind shares once the element is known to show: how it is served, the
// constraint as received (ordered) and as its pass reads it (margins off, narrowed by the style).
struct ElementPrologue {
  Route route;
  LayoutConstraint received;
  LayoutConstraint inner;
};

void constrain_prologue(ElementPrologue& prologue, const StyleBounds& bounds, const Edges& margin,
                        LayoutConstraint constraint) {
  prologue.received = ordered_constraint(constraint);
  prologue.inner = constrain_by_bounds(bounds, without_margins(prologue.received, margin));
}

ElementPrologue prologue_for(Route route, const Style& style, LayoutConstraint constraint) {
  ElementPrologue prologue{std::move(route), {}, {}};
  constrain_prologue(prologue, style_bounds(style), style.margin(), constraint);
  return prologue;
}

// The kind's pass; a container's node takes the element's kind.
LayoutNode run_prologue(const Element& element, const Style& style, const ThemeHandle& theme, LayoutCache& cache,
                        const ElementPrologue& prologue, float x, float y) {
  const ContainerParams& params = prologue.route.params;
  const PassRequest request{element,        style,           theme, cache, prologue.received,
                            prologue.inner, style.margin(), style.padding(), x, y, params};
  if (!prologue.route.container) return run_pass(prologue.route.pass, request);
  LayoutNode node = run_pass(params.is_text() ? LayoutPass::Text : LayoutPass::Flex, request);
  node.kind = element.kind;
  return node;
}

}  // namespace

ContainerParams ContainerParams::semantic(const Style& style) { return semantic_params(style.wrap()); }

LayoutPass layout_pass_of(const ElementKind& kind) { return route_of(kind, Style::shared_empty().wrap()).pass; }

bool layout_pass_overridden(LayoutPass pass) { return is_overridden(pass); }

ScopedLayoutPassOverride::ScopedLayoutPassOverride(LayoutPass pass, LayoutPassFunction replacement)
    : pass_(pass), previous_(std::exchange(pass_overrides[static_cast<std::size_t>(pass)], std::move(replacement))) {
  note_override(pass_);
}

ScopedLayoutPassOverride::~ScopedLayoutPassOverride() {
  pass_overrides[static_cast<std::size_t>(pass_)] = std::move(previous_);
  note_override(pass_);
}

LayoutNode layout_container(const Element& element, const Style& style, const ThemeHandle& theme, LayoutCache& cache,
                            LayoutConstraint constraint, const ContainerParams& params, float x, float y) {
  return run_prologue(element, style, theme, cache, prologue_for(Route{true, LayoutPass::Flex, params}, style, constraint),
                      x, y);
}

LayoutNode layout_element(const Element& element, const Style& style, const ThemeHandle& theme, LayoutCache& cache,
                          LayoutConstraint constraint, float x, float y) {
  if (element.layout_role == LayoutRole::Structural) vesk::fatal(kStructuralLayoutMessage);
  if (style.box_style().hidden) return empty_layout_node(element.kind, element.name, style, constraint, x, y);
  return run_prologue(element, style, theme, cache,
                      prologue_for(route_of(element.kind, style.wrap()), style, constraint), x, y);
}

namespace {

// Where one call's node comes from: an entry of the pass cache, either as a copy moved to where the
// call asks (`move` true: an entry laid out elsewhere) or as it is (laid out just now for this
// call), or, for a call that keeps its node for itself, the node laid out just now.
// Made through its constructors, not as an aggregate: the compiler would clear the whole record,
// an empty node's room included, for every call.
struct DriverDispatched {
  DriverDispatched(const CachedNode* stored_node, bool moved) : stored(stored_node), move(moved) {}
  explicit DriverDispatched(LayoutNode&& node) : own(std::move(node)) {}

  const CachedNode* stored = nullptr;
  bool move = false;
  std::optional<LayoutNode> own;
};

// The copy of a stored node at (x, y): the subtree moved along and the origin set to exactly (x, y).
LayoutNode driver_placed_copy(const CachedNode& stored, float x, float y) {
  LayoutNode node = stored.copy();
  node.offset_subtree(x - node.origin_x, y - node.origin_y);
  node.origin_x = x;
  node.origin_y = y;
  return node;
}

}  // namespace

const StyleReads& style_reads_of(LayoutCache& cache, const Style& style) {
  const void* identity = style.identity();
  const std::uint64_t hash = cache.style_reads.hash_of(identity);
  if (const StyleReads* kept = cache.style_reads.find_stored(identity, hash)) return *kept;
  // Made straight in its entry: the record is a few hundred bytes.
  const auto made = [&] {
    const StyleEntries entries = style_entries(style);
    const BoxStyle& box = *entries.box;
    const ThemeHandle& own_theme = *entries.theme;
    // Bounds only for a style laid out this way: one in `ch` would measure its font.
    const bool shown_unmeasured = !box.hidden && !box.max_width_ch.has_value();
    StyleReads reads{shown_unmeasured ? style_bounds(style, entries) : StyleBounds{},
                     *entries.margin,
                     *entries.padding,
                     own_theme ? &own_theme : nullptr,
                     *entries.direction,
                     *entries.wrap,
                     box.hidden,
                     box.max_width_ch.has_value(),
                     false,
                     false,
                     flex_item_entries(entries),
                     {}};
    const auto& own_stack = *entries.font_stack;
    const std::string& family = *entries.family;
    reads.theme_fonts =
        (!own_stack.has_value() || own_stack->families.empty()) && (family.empty() || family == "ui");
    reads.plain_surface = !entries.states->has_value() && entries.a11y_state->selected != true;
    return reads;
  };
  struct Made {
    const decltype(made)& make;
    operator StyleReads() const { return make(); }
  };
  return cache.style_reads.emplace_stored(StyleIdentityOf{style}, hash, Made{made});
}

namespace {

// A call whose node depends on nothing but the constraint it records and its prologue: a shown,
// non-structural element of a kind the flex pass lays out, no override of that pass installed, and
// no width in `ch` (the only style bound that reads the font, which the pass resolves from the
// theme). The style given stands for the resolved one, which differs from it only in its fonts.
// Its prologue and its key are each made in place, copied nowhere on the way: a route written field
// by field and then copied whole is read back before its stores have landed, and a record made
// empty first is cleared whole.

// Whether the call may be one, before its kind is looked at.
bool driver_laid_candidate(const Element& element, const StyleReads& reads) {
  return element.layout_role != LayoutRole::Structural && !reads.hidden && !reads.sized_by_ch &&
         !is_overridden(LayoutPass::Flex);
}

// The prologue's constraints for a candidate whose kind (the route the prologue was made with) the
// flex pass lays out; false for any other kind.
bool driver_laid_prologue(ElementPrologue& prologue, const StyleReads& reads, LayoutConstraint constraint) {
  if (prologue.route.pass != LayoutPass::Flex || prologue.route.params.is_text()) return false;
  constrain_prologue(prologue, reads.bounds, reads.margin, constraint);
  return true;
}

// The key of such a call, from its prologue.
LaidInputKey driver_laid_key(const ElementPrologue& prologue, const Element& element, bool empty_line,
                             const StyleReads& reads, const Style& style, const ThemeHandle& theme, float x, float y,
                             bool rtl) {
  LayoutConstraint read = prologue.inner;
  if (empty_line) {
    // Its node is its size: every constraint that gives the same size lays it out alike.
    const auto [width, height] = empty_flex_line_size(reads.padding, read);
    read = LayoutConstraint{width, width, height, height};
  }
  return LaidInputKey{&element, style.identity(), theme.get(), read, x, y, rtl};
}

// Who a call's node is for: a caller that takes a copy of it, one that keeps it and never asks the
// cache for it again, or a measure, which reads it in place.
enum class DriverUse : std::uint8_t { Copied, Unstored, Measured };

// What the style's reads, and a measure, keep of a call answered through its laid inputs.
void note_laid_inputs(LaidMeasure* inputs, const LaidInputKey& key, const StyleReads& reads, const LayoutNode& laid,
                      bool empty_line) {
  // Both written from the key, field by field: a copy of the one just written would read its
  // stores back before they have landed.
  const auto write = [&](LaidMeasure& noted) {
    noted.laid = &laid;
    noted.element = key.element;
    noted.style = key.style;
    noted.theme = key.theme;
    noted.reads = &reads;
    noted.read = key.inner;
    noted.x = key.x;
    noted.y = key.y;
    noted.rtl = key.rtl;
    noted.empty_line = empty_line;
  };
  write(reads.last_laid);
  if (inputs != nullptr) write(*inputs);
}

// The entry of a call whose laid inputs are `earlier`'s, or null (and nothing stored) when they may
// not be. Every input `driver_dispatch` would key the laid node by is read again where it may have
// changed since `earlier` was noted: the style's reads, the element's kind and so its route, the
// theme and the direction are what that call found (the pass cache never replaces a style's reads,
// nor a laid node once its inputs are stored), so the constraint, narrowed by those reads, is left
// to compare. The earlier pass's answers are looked up before the laid inputs, so a pass that has
// one goes the whole way, as does a theme that falls back to the current one. `moved` is set for
// an entry the node cache held already, laid out for another call.
const CachedNode* laid_again_entry(const Element& element, const Style& style, const ThemeHandle& inherited_theme,
                                   LayoutCache& cache, LayoutConstraint constraint, float x, float y,
                                   const LaidMeasure& earlier, bool& moved) {
  if (earlier.laid == nullptr) return nullptr;
  const StyleReads& reads = *earlier.reads;
  const ThemeHandle& theme = reads.theme != nullptr && *reads.theme ? *reads.theme : inherited_theme;
  const bool candidate = earlier.element == &element && earlier.style == style.identity() &&
                         cache.previous == nullptr && theme && theme.get() == earlier.theme &&
                         same_float_bits(earlier.x, x) && same_float_bits(earlier.y, y) &&
                         !is_overridden(LayoutPass::Flex);
  if (!candidate) return nullptr;
  const std::uint8_t direction = direction_in_force(reads.direction);
  const bool rtl = direction == kDirectionRtl;
  const LayoutConstraint received = ordered_constraint(constraint);
  LayoutConstraint read = constrain_by_bounds(reads.bounds, without_margins(received, reads.margin));
  if (earlier.empty_line) {
    const auto [width, height] = empty_flex_line_size(reads.padding, read);
    read = LayoutConstraint{width, width, height, height};
  }
  if (rtl != earlier.rtl || !read.same_bits(earlier.read)) return nullptr;
  const LayoutCall call{&element, style, theme, constraint, rtl};
  const std::uint64_t key_hash = cache.nodes.hash_of(call);
  const NodeCache::Found found = cache.nodes.find_for_store(call, key_hash);
  moved = found.stored != nullptr;
  if (moved) return found.stored;
  return &cache.nodes.insert_laid_again_found(call, key_hash, found, *earlier.laid, received);
}

// A miss is laid out and, unless the node is unstored, kept in the cache by move: the caller copies
// it out only when it takes the node itself, and a measure reads the entry in place. A measure's
// call answered through its laid inputs notes them in `inputs` (null for any other use).
// `known` is the style's reads when the caller has them already.
DriverDispatched driver_dispatch(const Element& element, const Style& style, const ThemeHandle& inherited_theme,
                                 LayoutCache& cache, LayoutConstraint constraint, float x, float y, DriverUse use,
                                 LaidMeasure* inputs = nullptr, const StyleReads* known = nullptr) {
  const bool store = use != DriverUse::Unstored;
  const StyleReads& reads = known != nullptr ? *known : style_reads_of(cache, style);
  if (store && reads.last_laid.laid != nullptr) {
    bool moved = false;
    if (const CachedNode* entry =
            laid_again_entry(element, style, inherited_theme, cache, constraint, x, y, reads.last_laid, moved)) {
      if (inputs != nullptr) *inputs = reads.last_laid;
      return DriverDispatched(entry, moved);
    }
  }
  ThemeHandle current;
  const ThemeHandle& theme = theme_in_force(reads.theme, inherited_theme, current);
  const std::uint8_t direction = direction_in_force(reads.direction);
  const bool rtl = direction == kDirectionRtl;

  // Both lookups below are asked for first and made once the call's laid inputs are known: a
  // large pass's tables are far larger than the nearest caches.
  const LayoutCall key{&element, style, theme, constraint, rtl};
  const std::uint64_t key_hash = cache.nodes.hash_of(key);
  cache.nodes.prefetch(key_hash);
  // A flex pass called again with a constraint that narrows to one it was laid out under: that
  // node again, recording what this call received.
  // Not optionals: one would be cleared whole first, at every call.
  ElementPrologue prologue{route_of(element.kind, reads.wrap), {}, {}};
  const bool laid_kind = driver_laid_candidate(element, reads) && driver_laid_prologue(prologue, reads, constraint);
  const bool empty_line = laid_kind && is_empty_flex_line(element, prologue.route.params);
  LaidInputKey laid_key =
      laid_kind ? driver_laid_key(prologue, element, empty_line, reads, style, theme, x, y, rtl) : LaidInputKey{};
  std::uint64_t inputs_hash = 0;
  if (laid_kind) {
    inputs_hash = cache.laid.hash_of(laid_key);
    cache.laid.prefetch(inputs_hash);
  }

  if (const CachedNode* hit = cache.nodes.find_stored(key, key_hash)) return DriverDispatched(hit, true);
  if (cache.previous != nullptr && style.shares_list_with(element.style)) {
    if (const auto carried = cache.carried.find(&element); carried != cache.carried.end()) {
      const LayoutCall earlier{carried->second.element, carried->second.style, theme, constraint, rtl};
      const NodeCache& earlier_nodes = cache.previous->cache.nodes;
      if (const CachedNode* kept = earlier_nodes.find_stored(earlier, earlier_nodes.hash_of(earlier))) {
        const CachedNode& stored =
            cache.nodes.insert_stored(key, key_hash, driver_placed_copy(*kept, x, y));
        cache.served.insert(&element);
        return DriverDispatched(&stored, false);
      }
    }
  }

  // A miss is stored next under the same key: the probe that missed keeps the room it found.
  LaidInputCache::Found laid_found;
  if (laid_kind) {
    laid_found = cache.laid.find_for_store(laid_key, inputs_hash);
    if (const LayoutNode* const* laid = laid_found.stored) {
      const LayoutConstraint received = prologue.received;
      if (!store) {
        LayoutNode node = (*laid)->clone();
        node.constraint = received;
        return DriverDispatched(std::move(node));
      }
      // The entry refers to the node laid out, under its own constraint: a caller that copies the
      // node out is given that one, and a measure reads it in place.
      note_laid_inputs(inputs, laid_key, reads, **laid, empty_line);
      const CachedNode& stored = cache.nodes.insert_laid_again(key, key_hash, **laid, received);
      return DriverDispatched(&stored, false);
    }
  }

  // What `resolve_font_family` and `compute_node_surface_state` answer where the style's reads show
  // they have nothing to do: the style itself when the theme's font list, which is all it would
  // read, is empty; the neutral state. The resolution rewrites only the fonts, so the resolved
  // style has the states and the selection `style` has.
  // Held by reference where it is the style itself: a copy would count the list up and down.
  std::optional<Style> own_resolved;
  const Style& resolved = reads.theme_fonts && theme->font_families.empty()
                              ? style
                              : own_resolved.emplace(resolve_font_family(style, *theme));
  const auto made = [&] {
    LayoutNode node = [&] {
      if (empty_line) {
        // What the flex pass makes of it, without the prologue's run of the pass: its size is the
        // one its laid inputs were keyed by, and with no children it reads no direction.
        return childless_container_node(element, prologue.received, reads.margin, x, y, laid_key.inner.min_width,
                                        laid_key.inner.min_height);
      }
      const ScopedLayoutDirection inherited(direction);
      if (laid_kind) return run_prologue(element, resolved, theme, cache, prologue, x, y);
      return layout_element(element, resolved, theme, cache, constraint, x, y);
    }();
    if (!resolved.shares_list_with(style)) {
      if (node.style.shares_list_with(style)) {
        node.style = resolved;
      } else {
        copy_placement_values(resolved, node.style);
      }
    }
    if (rtl && node.style.direction() != kDirectionRtl) node.style.update_direction(kDirectionRtl);
    // A line with nothing in it is made with the neutral state already.
    if (!reads.plain_surface) {
      node.surface_state = compute_node_surface_state(resolved, *theme, false, false, false, false);
    } else if (!empty_line) {
      node.surface_state = NodeSurfaceState::neutral();
    }
    return node;
  };

  if (!store) return DriverDispatched(made());
  // A line with nothing in it lays nothing else out on the way, so its node is made straight in
  // the cache's room; any other node is made first, as its pass stores its children's nodes there.
  const CachedNode& stored = empty_line ? cache.nodes.insert_made(key, key_hash, made)
                                        : cache.nodes.insert_stored(key, key_hash, made());
  if (laid_kind) {
    note_laid_inputs(inputs, laid_key, reads, stored.node(), empty_line);
    cache.laid.emplace_found(std::move(laid_key), inputs_hash, laid_found, &stored.node());
  }
  return DriverDispatched(&stored, false);
}

LayoutNode driver_taken(DriverDispatched&& dispatched, float x, float y) {
  if (dispatched.own) return std::move(*dispatched.own);
  if (dispatched.move) return driver_placed_copy(*dispatched.stored, x, y);
  return dispatched.stored->copy();
}

// Whether a stored node reads as its copy moved to (x, y) would: at that origin already, and no
// corner a negative zero (moving by +0 turns it positive).
bool driver_reads_as_placed(const LayoutNode& node, float x, float y) {
  const auto negative_zero = [](float v) { return v == 0.0f && std::signbit(v); };
  return node.origin_x == x && node.origin_y == y && !std::signbit(node.origin_x) && !std::signbit(node.origin_y) &&
         !negative_zero(node.x0) && !negative_zero(node.y0) && !negative_zero(node.x1) && !negative_zero(node.y1);
}

}  // namespace

LayoutNode layout_dispatch(const Element& element, const Style& style, const ThemeHandle& inherited_theme,
                           LayoutCache& cache, LayoutConstraint constraint, float x, float y) {
  return driver_taken(driver_dispatch(element, style, inherited_theme, cache, constraint, x, y, DriverUse::Copied), x, y);
}

LayoutNode layout_dispatch_unstored(const Element& element, const Style& style, const ThemeHandle& inherited_theme,
                                    LayoutCache& cache, LayoutConstraint constraint, float x, float y) {
  return driver_taken(driver_dispatch(element, style, inherited_theme, cache, constraint, x, y, DriverUse::Unstored), x, y);
}

StoredMeasure measure_dispatch(const Element& element, const Style& style, const ThemeHandle& inherited_theme,
                              LayoutCache& cache, LayoutConstraint constraint, float x, float y,
                              const StyleReads* reads) {
  // Filled in rather than made as an aggregate, which would clear the copy's whole room first.
  StoredMeasure measured;
  DriverDispatched dispatched = driver_dispatch(element, style, inherited_theme, cache, constraint, x, y,
                                                DriverUse::Measured, &measured.inputs, reads);
  // An entry laid again reads as its node under another constraint: the measure reads that node
  // and remembers the constraint its copy would record.
  const CachedNode& entry = *dispatched.stored;
  if (!dispatched.move || driver_reads_as_placed(entry.node(), x, y)) {
    measured.stored = &entry.node();
    if (!entry.holds_own_node()) measured.received = entry.constraint();
  } else {
    measured.copy.emplace(driver_placed_copy(entry, x, y));
  }
  return measured;
}

LayoutNode layout_dispatch_measured(const Element& element, const Style& style, const ThemeHandle& inherited_theme,
                                    LayoutCache& cache, LayoutConstraint constraint, float x, float y,
                                    const LaidMeasure& measured) {
  bool moved = false;
  if (const CachedNode* entry =
          laid_again_entry(element, style, inherited_theme, cache, constraint, x, y, measured, moved)) {
    return moved ? driver_placed_copy(*entry, x, y) : entry->copy();
  }
  return layout_dispatch(element, style, inherited_theme, cache, constraint, x, y);
}

}  // namespace vesk_ui
