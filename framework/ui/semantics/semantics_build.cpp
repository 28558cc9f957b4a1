/*
 * Turns laid-out trees into a flat list of semantic nodes, or stops at the first error.
 * build_surface_semantics walks each root with build_semantics_node, which hands clip and
 * transform down by value and shares one SemanticsBuild (used IDs, finished nodes, focused ID)
 * across the whole walk. A node is appended after its children and names them by ID, so the list
 * is in post-order. Bounds and clips are scaled and checked only once the walk is done. The
 * finders at the end search the finished list or the layout tree and change neither.
 */
#include "framework/ui/semantics/semantics_build.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "framework/base/white_space.h"
#include "framework/ui/element/element.h"
#include "framework/ui/input/key_routing.h"
#include "framework/ui/layout/layout_utilities.h"
#include "framework/ui/layout/leaf_measures.h"
#include "framework/ui/layout/node_transform.h"
#include "framework/ui/style/text_input_identity.h"
#include "framework/ui/text_editor/edit_protocol.h"

namespace vesk_ui {
namespace {

// The semantic tree shows at most this many bullets of a password field, and as many grapheme ends.
constexpr std::size_t kMaskLimit = 64;

using Actions = std::set<std::uint8_t>;

// The set keeps one entry per code in ascending order, so several rules may add the same action
// and the final list still holds it once.
void add(Actions& actions, std::initializer_list<SemanticAction> list) {
  for (SemanticAction action : list) actions.insert(static_cast<std::uint8_t>(action));
}

std::unexpected<SemanticsError> fail(SemanticsErrorKind kind, std::string id = {}, std::string second = {}) {
  return std::unexpected(SemanticsError{kind, std::move(id), std::move(second)});
}

// The axis-aligned box around the four mapped corners of the node's rectangle.
SemanticRect transformed_bounds(const vesk_math::Affine2d& m, float x0, float y0, float x1, float y1) {
  const std::array<vesk_math::Vec2, 4> corners{m.apply({x0, y0}), m.apply({x1, y0}), m.apply({x0, y1}),
                                               m.apply({x1, y1})};
  // All four corners count, because a rotation can make any of them the extreme one. A quarter
  // turn that maps (x, y) to (-y, x) takes a 10 by 4 rectangle at the origin to the box -4, 0, 0,
  // 10.
  SemanticRect box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const vesk_math::Vec2& p : corners) {
    box[0] = std::fmin(box[0], p.x);
    box[1] = std::fmin(box[1], p.y);
    box[2] = std::fmax(box[2], p.x);
    box[3] = std::fmax(box[3], p.y);
  }
  return box;
}

// The node's bounds inside the inherited clip: never a negative extent, so a box wholly outside
// collapses onto the inherited clip's edge.
SemanticRect intersect_clip(const SemanticRect& bounds, const SemanticRect& inherited) {
  // The inner fmax keeps x1 from falling below x0. Against an inherited span of 20 to 30, bounds
  // of 0 to 10 give 20 to 20, bounds of 40 to 50 give 40 to 40, and bounds of 25 to 50 give 25 to
  // 30.
  const float x0 = std::fmax(bounds[0], inherited[0]);
  const float y0 = std::fmax(bounds[1], inherited[1]);
  const float x1 = x0 + std::fmax(std::fmin(bounds[2], inherited[2]) - x0, 0.0f);
  const float y1 = y0 + std::fmax(std::fmin(bounds[3], inherited[3]) - y0, 0.0f);
  return {x0, y0, x1, y1};
}

// An absent setting and an unknown word share the code 255. White space around the word is ignored
// but case is not: " polite " gives 1, "Polite" gives 255.
std::uint8_t live_code(const OptionalText& live) {
  if (!live) return 255;
  const std::string_view word = vesk::trim_white_space(*live);
  if (word == "off") return 0;
  if (word == "polite") return 1;
  if (word == "assertive") return 2;
  return 255;
}

// The `none` code has to differ from the code of every enumerator of E, or an unset value would
// read as a set one.
template <class E>
std::uint8_t code_or(const std::optional<E>& value, std::uint8_t none) {
  return value ? static_cast<std::uint8_t>(*value) : none;
}

bool non_blank(const OptionalText& text) { return text && !vesk::trim_white_space(*text).empty(); }

// The label a kind carries in itself (a text's value, a button's label, an image's alt text).
std::optional<std::string> kind_label(const ElementKind& kind) {
  // Kinds outside these lists give nullopt, which sole_icon takes as no content of their own and
  // the node builder as no label.
  return std::visit(
      [](const auto& k) -> std::optional<std::string> {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, ElementKind::Text> || std::is_same_v<K, ElementKind::Heading> ||
                      std::is_same_v<K, ElementKind::TableHeader> || std::is_same_v<K, ElementKind::TableCell> ||
                      std::is_same_v<K, ElementKind::DefinitionTerm> ||
                      std::is_same_v<K, ElementKind::DefinitionData>) {
          return k.value;
        } else if constexpr (std::is_same_v<K, ElementKind::Button> || std::is_same_v<K, ElementKind::Link> ||
                             std::is_same_v<K, ElementKind::IconButton> || std::is_same_v<K, ElementKind::Option>) {
          return k.label;
        } else if constexpr (std::is_same_v<K, ElementKind::Slot>) {
          return k.id;
        } else if constexpr (std::is_same_v<K, ElementKind::Image>) {
          return k.alt;
        } else {
          return std::nullopt;
        }
      },
      kind.value);
}

// An icon's name is the file it is drawn from ("lucide/circle-alert"): a reader would speak a path.
// What it depicts is its last segment, read as words ("circle alert").
std::string icon_meaning(std::string_view name) {
  // A name without a slash is used whole, and only the last slash counts: "a/b/arrow_left" becomes
  // "arrow left".
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string words(name);
  std::ranges::replace(words, '-', ' ');
  std::ranges::replace(words, '_', ' ');
  return words;
}

// An icon that carries no label of its own is decoration beside the text it illustrates.
bool is_decorative_icon(const LayoutNode& node) {
  return std::holds_alternative<ElementKind::Icon>(node.kind.value) && !non_blank(node.style.label());
}

// The icon that is the whole content of a subtree: exactly one icon and no text or labelled node
// beside it (nodes left out of the tree do not count).
const LayoutNode* sole_icon(const LayoutNode& node) {
  const LayoutNode* found = nullptr;
  bool other_content = false;
  // The lambda takes itself as `self` so that it can recurse. The icon test comes before the label
  // test, so an icon with a label still counts as the icon and not as other content. The walk
  // starts at the children, so a label on the outer node plays no part.
  const auto visit = [&](const auto& self, const LayoutNode& at) -> void {
    if (other_content || left_out_of_semantics(at.style)) return;
    if (std::holds_alternative<ElementKind::Icon>(at.kind.value)) {
      if (found != nullptr) other_content = true;
      found = &at;
      return;
    }
    if (non_blank(at.style.label()) || non_blank(kind_label(at.kind))) {
      other_content = true;
      return;
    }
    for (const LayoutNode& child : at.children) self(self, child);
  };
  for (const LayoutNode& child : node.children) visit(visit, child);
  return other_content ? nullptr : found;
}

bool is_text_input_widget(const CustomWidget& widget) { return widget.type_id() == widget_type_id<TextInput>(); }

template <class Kind>
bool holds(const LayoutNode& node) {
  return std::holds_alternative<Kind>(node.kind.value);
}

}  // namespace

std::string to_string(const SemanticsError& error) {
  switch (error.kind) {
    case SemanticsErrorKind::MissingId:
      return "semantic node IDs must be non-empty";
    case SemanticsErrorKind::DuplicateId:
      return fmt::format("duplicate semantic node ID: {}", error.id);
    case SemanticsErrorKind::MultipleFocused:
      return fmt::format("multiple focused semantic nodes: {}, {}", error.id, error.second_id);
    case SemanticsErrorKind::InvalidBounds:
      return fmt::format("invalid design bounds on {}", error.id);
    case SemanticsErrorKind::InvalidClip:
      return fmt::format("invalid design clip on {}", error.id);
  }
  return {};
}

// Only the lowest bit of a11y_hidden is looked at. The node builder and sole_icon both ask here,
// so an icon button is not named after an icon that readers cannot reach for one of these reasons.
bool left_out_of_semantics(const Style& style) {
  return style.inert() || (style.a11y_hidden() & 1U) != 0 || style.motion_ghost();
}

// There are three outcomes: an error, which ends the whole walk; an empty optional for a node left
// out; or the node's ID, which the parent adds to its children. Since clip and transform are
// copies, what a node does to them reaches its subtree but not its siblings.
std::expected<std::optional<std::string>, SemanticsError> build_semantics_node(SemanticsBuild& build,
                                                                                 const LayoutNode& node,
                                                                                 std::optional<SemanticRect> clip,
                                                                                 vesk_math::Affine2d transform) {
  const Style& style = node.style;
  // 1. The ID test comes before everything, so a blank key fails even in a left-out subtree.
  const std::string id(node.key ? *node.key : std::string());
  // A node without a key is treated like one with a blank key. Trimming serves this test only: the
  // ID is kept as written, so "a" and " a " are two different IDs.
  if (vesk::trim_white_space(id).empty()) return fail(SemanticsErrorKind::MissingId);
  // 2. Left out with its subtree; its IDs stay free.
  if (left_out_of_semantics(style) || is_decorative_icon(node)) return std::optional<std::string>();
  // 3.
  if (!build.used_ids.insert(id).second) return fail(SemanticsErrorKind::DuplicateId, id);
  // 4. An anchored overlay hangs outside its parent's clip and transform.
  if (style.is_anchored()) {
    // Only what came from above is dropped. The overlay's own transform and clip are applied in
    // the next steps and still reach its children.
    clip.reset();
    transform = vesk_math::Affine2d::identity();
  }
  // 5.
  transform = vesk_math::compose_transforms(transform, node_transform_matrix(style.transform(), node.x0, node.y0, node.x1, node.y1));
  SemanticNode out;
  out.id = id;
  out.bounds = transformed_bounds(transform, node.x0, node.y0, node.x1, node.y1);
  // 6.
  if (holds<ElementKind::Scroll>(node) || style.clip()) clip = clip ? intersect_clip(out.bounds, *clip) : out.bounds;
  // A clipping node carries its own box, cut by the inherited clip, and its children inherit the
  // same rectangle. Other nodes pass on what they were given, which may be no clip at all.
  out.clip = clip;
  // 7.
  for (const LayoutNode& child : node.children) {
    // The recursion appends to build.nodes, which may reallocate, so this node stays in the local
    // `out` until the end. Its ID is already in used_ids here, so a descendant with the same key
    // fails as a duplicate.
    std::expected<std::optional<std::string>, SemanticsError> built = build_semantics_node(build, child, clip, transform);
    if (!built) return std::unexpected(std::move(built.error()));
    if (*built) out.children.push_back(std::move(**built));
  }

  // 8. A password field is described from a masked copy: its real value never reaches the node.
  Actions actions;
  const auto* leaf = std::get_if<ElementKind::Leaf>(&node.kind.value);
  const CustomWidget* widget = leaf != nullptr ? leaf->widget.get() : nullptr;
  std::optional<WidgetDescription> described;
  if (widget != nullptr) {
    // `masked` owns the copy that `shown` refers to and must live as long as it. When it is null
    // the widget describes itself directly. Name, value, items, actions and focus are all read
    // through `shown`.
    const std::shared_ptr<const CustomWidget> masked = masked_password_copy(*widget, style, kMaskLimit);
    const CustomWidget& shown = masked ? *masked : *widget;
    described.emplace();
    shown.describe(*described);
    for (SemanticAction action : shown.accessibility_actions()) actions.insert(static_cast<std::uint8_t>(action));
    for (const WidgetItem& item : described->items) {
      // Items share one ID space with the layout nodes, so an item named like a layout node met
      // earlier is a duplicate. They come after the layout children in the child list and use this
      // node's transform and clip.
      if (!build.used_ids.insert(item.id).second) return fail(SemanticsErrorKind::DuplicateId, item.id);
      SemanticNode part;
      part.id = item.id;
      part.bounds = transformed_bounds(transform, item.x0, item.y0, item.x1, item.y1);
      part.label = item.label;
      part.role = static_cast<std::uint8_t>(SemanticRole::Image);
      part.clip = clip;
      out.children.push_back(item.id);
      build.nodes.push_back(std::move(part));
    }
    if (shown.is_focused()) {
      // The node met first is named first. Children are walked before this test, so a focused
      // descendant is reported ahead of its focused ancestor.
      if (build.focused) return fail(SemanticsErrorKind::MultipleFocused, *build.focused, id);
      build.focused = id;
    }
  }

  // 9.
  if (non_blank(style.label())) {
    // A label set in the style wins unless it is blank. A widget's name comes next, whatever it
    // holds; the kind's own label is asked for only when there is no widget.
    out.label = *style.label();
  } else if (described) {
    out.label = described->name;
  } else {
    out.label = kind_label(node.kind);
  }
  // A control drawn as nothing but an icon is named by the icon's label, else by what it shows.
  if (!non_blank(out.label) && is_activatable_role(Element::effective_role_for_semantics(node.kind, style))) {
    // An unlabelled icon gets no semantic node of its own, so its name has to be fetched from the
    // layout tree. A blank button holding only "lucide/circle-alert" becomes "circle alert"; with
    // a non-blank text beside the icon, the label stays as it was.
    if (const LayoutNode* icon = sole_icon(node)) {
      out.label = non_blank(icon->style.label()) ? *icon->style.label()
                                                 : icon_meaning(std::get<ElementKind::Icon>(icon->kind.value).name);
    }
  }
  // 10.
  if (const auto* select = std::get_if<ElementKind::Select>(&node.kind.value)) {
    out.value = select->value;
  } else if (const auto* option = std::get_if<ElementKind::Option>(&node.kind.value)) {
    out.value = option->value;
  } else if (const auto* toggle = std::get_if<ElementKind::Switch>(&node.kind.value)) {
    // The switch position is given as text here and as a code in step 14. A checked state in the
    // style overrides the code there but not this text.
    out.value = toggle->on ? "true" : "false";
  } else if (described) {
    out.value = described->value;
  }
  // 11. From the real value: the offsets let the platform move through the bullets cluster by cluster.
  if (widget != nullptr && is_text_input_widget(*widget) && is_password_input(style)) {
    if (const TextInputValue* record = widget->text_input_value()) {
      out.grapheme_ends = secure_text_utf16_boundaries(MaskedTextView{record->value, true});
    }
  }
  // 12.
  out.described_by = style.described_by();
  out.labelled_by = style.labelled_by();
  const A11yState& state = style.semantics();
  out.controls = state.controls;
  out.active_descendant = state.active_descendant;
  out.range = state.value;
  // Three states in one byte: 1 for selected, 0 for not selected and 2 when the style says
  // nothing, so an explicit false stays distinct from an unset value.
  out.selected = state.selected ? (*state.selected ? 1 : 0) : 2;
  out.orientation = code_or(state.orientation, 2);
  out.pressed = code_or(state.pressed, 255);
  out.has_popup = code_or(state.has_popup, 255);
  // 13.
  out.live = live_code(style.live());
  // 14.
  if (state.checked) {
    // The style's state outranks the widget's, and a switch's own position is the last resort.
    // When none applies, `checked` keeps the value it was made with.
    out.checked = static_cast<std::uint8_t>(*state.checked);
  } else if (described && described->checked) {
    out.checked = static_cast<std::uint8_t>(*described->checked);
  } else if (const auto* toggle = std::get_if<ElementKind::Switch>(&node.kind.value)) {
    out.checked = toggle->on ? 1 : 0;
  }
  // 15.
  out.expanded = style.expanded();
  const bool disabled = style_is_disabled(style);
  out.disabled = disabled ? 1 : 0;
  out.modal = style.prop_71() == 1 ? 1 : 0;
  out.invalid = (style.invalid() & 1U) != 0 ? 1 : 0;
  out.busy = (style.prop_77() & 1U) != 0 ? 1 : 0;
  out.role = Element::effective_role_for_semantics(node.kind, style);
  // 16.
  using A = SemanticAction;
  if (holds<ElementKind::Button>(node) || holds<ElementKind::IconButton>(node) || holds<ElementKind::Link>(node) ||
      holds<ElementKind::Option>(node) || holds<ElementKind::Switch>(node)) {
    add(actions, {A::Focus, A::Click});
  } else if (holds<ElementKind::Select>(node)) {
    add(actions, {A::Focus, A::Click, A::Expand, A::Collapse});
  } else if (holds<ElementKind::Scroll>(node)) {
    add(actions, {A::ScrollUp, A::ScrollDown, A::ScrollLeft, A::ScrollRight});
  }
  // Values of `expanded` other than 0 and 1 add neither action. A Select already has both from its
  // kind, whatever its state.
  if (out.expanded == 1) add(actions, {A::Collapse});
  if (out.expanded == 0) add(actions, {A::Expand});
  const auto role = static_cast<SemanticRole>(out.role);
  // Rules by role add to those by kind, so a plain node styled with an activatable role can be
  // focused and clicked like a button.
  if (is_activatable_role(out.role)) add(actions, {A::Focus, A::Click});
  if (role == SemanticRole::Slider || role == SemanticRole::SpinButton) add(actions, {A::Focus, A::Increment, A::Decrement});
  if (role == SemanticRole::Dialog || role == SemanticRole::AlertDialog) add(actions, {A::Dismiss});
  if (disabled) {
    // This has to follow all the additions above, the widget's own actions included, or a later
    // rule would put the two back. Other actions are left as they are.
    actions.erase(static_cast<std::uint8_t>(A::Focus));
    actions.erase(static_cast<std::uint8_t>(A::Click));
  }
  out.actions.assign(actions.begin(), actions.end());
  // 17.
  build.nodes.push_back(std::move(out));
  // `id` is a separate string from out.id, so it is still intact after `out` has been moved into
  // the list.
  return std::optional<std::string>(id);
}

std::expected<SemanticsSnapshot, SemanticsError> build_surface_semantics(std::span<const LayoutNode> roots,
                                                                        float scale) {
  SemanticsBuild build;
  std::vector<std::string> root_ids;
  for (const LayoutNode& root : roots) {
    std::expected<std::optional<std::string>, SemanticsError> built =
        build_semantics_node(build, root, std::nullopt, vesk_math::Affine2d::identity());
    if (!built) return std::unexpected(std::move(built.error()));
    if (*built) root_ids.push_back(std::move(**built));
  }
  SemanticsSnapshot snapshot;
  // With no root left in the tree, snapshot.root keeps its initial value. A single root is used as
  // it is; two or more are put under an added container, so that a reader has one place to start.
  if (root_ids.size() == 1) {
    snapshot.root = root_ids.front();
  } else if (root_ids.size() > 1) {
    SemanticNode root;
    root.id = std::string(kSurfaceSemanticRoot);
    // The added root claims its ID like any other node, so a layout node whose key is that same
    // string makes the build fail.
    if (!build.used_ids.insert(root.id).second) return fail(SemanticsErrorKind::DuplicateId, root.id);
    root.role = static_cast<std::uint8_t>(SemanticRole::GenericContainer);
    bool first = true;
    for (const std::string& child : root_ids) {
      // The search cannot miss: a root ID is returned only after its node was appended, and IDs
      // are unique. That is why the result is used without a test against end().
      const auto node = std::ranges::find(build.nodes, child, &SemanticNode::id);
      const SemanticRect& b = node->bounds;
      // The union starts from the first child's box, so the default bounds do not stretch it.
      // Children spanning 10 to 20 and 30 to 50 give 10 to 50.
      root.bounds = first ? b
                          : SemanticRect{std::fmin(root.bounds[0], b[0]), std::fmin(root.bounds[1], b[1]),
                                         std::fmax(root.bounds[2], b[2]), std::fmax(root.bounds[3], b[3])};
      first = false;
    }
    root.children = std::move(root_ids);
    snapshot.root = root.id;
    build.nodes.push_back(std::move(root));
  }
  // The added root is in the list by now, so its union, taken before scaling, is scaled once with
  // the rest: 10 to 50 at scale 2 becomes 20 to 100. The test comes after scaling and so judges
  // the values that are handed out. The first node in list order that fails it is the one
  // reported.
  for (SemanticNode& node : build.nodes) {
    for (float& v : node.bounds) v *= scale;
    if (!rect_is_well_formed(node.bounds[0], node.bounds[1], node.bounds[2], node.bounds[3])) {
      return fail(SemanticsErrorKind::InvalidBounds, node.id);
    }
    if (node.clip) {
      for (float& v : *node.clip) v *= scale;
      const SemanticRect& c = *node.clip;
      if (!rect_is_well_formed(c[0], c[1], c[2], c[3])) return fail(SemanticsErrorKind::InvalidClip, node.id);
    }
  }
  snapshot.nodes = std::move(build.nodes);
  snapshot.focused = std::move(build.focused);
  return snapshot;
}

// The pointer leads into the caller's nodes and lasts only as long as they stay where they are. An
// unknown ID gives null.
const SemanticNode* find_by_name(std::span<const SemanticNode> nodes, std::string_view id) {
  const auto found = std::ranges::find(nodes, id, &SemanticNode::id);
  return found == nodes.end() ? nullptr : &*found;
}

namespace {

template <class Match>
std::optional<FoundLayoutNode> find_with_theme(const LayoutNode& node, const ThemeHandle& theme, const Match& match) {
  // A node's own theme counts for the node itself as well as for its subtree, so the result
  // carries the nearest theme at or above the match, or the caller's when none is set. A parent is
  // tested before its children and the first match ends the search.
  const ThemeHandle& here = node.style.theme() ? node.style.theme() : theme;
  if (match(node)) return FoundLayoutNode{&node, here};
  for (const LayoutNode& child : node.children) {
    if (std::optional<FoundLayoutNode> found = find_with_theme(child, here, match)) return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FoundLayoutNode> find_text_input(const LayoutNode& node, std::string_view key, ThemeHandle theme) {
  return find_with_theme(node, theme, [key](const LayoutNode& candidate) {
    const auto* leaf = std::get_if<ElementKind::Leaf>(&candidate.kind.value);
    // A node that has the key but is no text input with a value is passed over, and the search
    // continues beneath and after it.
    return text_of(candidate.key) == key && leaf != nullptr && leaf->widget && is_text_input_widget(*leaf->widget) &&
           leaf->widget->text_input_value() != nullptr;
  });
}

std::optional<FoundLayoutNode> find_node(const LayoutNode& node, std::string_view key, ThemeHandle theme) {
  // Keys are not checked for uniqueness here. A subtree left out of the semantics may repeat a key
  // used elsewhere, and the first one met, parents before children, is returned.
  return find_with_theme(node, theme, [key](const LayoutNode& candidate) { return text_of(candidate.key) == key; });
}

std::optional<ScrollMetrics> first_scroll_metrics(const LayoutNode& node) {
  if (const auto* scroll = std::get_if<ElementKind::Scroll>(&node.kind.value)) {
    const float height = node.height();
    float lowest = node.y0;
    for (const LayoutNode& child : node.children) lowest = std::fmax(lowest, child.y1);
    // The scroll offset is added back to the distance from the node's top to its lowest child
    // edge. With y0 at 100, an offset of 50 and the lowest edge at 650, the content is 50 + 550 =
    // 600. A negative offset counts as zero here but is returned unchanged, and the content
    // reported is never less than the height.
    const float content = std::fmax(scroll->offset_y, 0.0f) + (lowest - node.y0);
    return ScrollMetrics{std::string(text_of(node.key)), std::fmax(height, 1.0f), std::fmax(height, content),
                         scroll->offset_y};
  }
  // Reached only when this node is not a Scroll, so a Scroll nested in another is not looked at
  // once the outer one is found.
  for (const LayoutNode& child : node.children) {
    if (std::optional<ScrollMetrics> found = first_scroll_metrics(child)) return found;
  }
  return std::nullopt;
}

void collect_slots(const LayoutNode& node, std::vector<SlotRect>& out) {
  if (const auto* slot = std::get_if<ElementKind::Slot>(&node.kind.value)) {
    // Appends to what `out` already holds, a slot before the slots inside it. The rectangle is the
    // plain layout box, without the transforms, clips or scale that the semantic bounds take in.
    out.push_back(SlotRect{slot->id, {node.x0, node.y0, node.x1, node.y1}});
  }
  for (const LayoutNode& child : node.children) collect_slots(child, out);
}

}  // namespace vesk_ui
