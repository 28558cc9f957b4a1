#pragma once
// The accessibility node list of a surface: after every layout each root laid-out node is turned
// into flat semantic nodes (descendants before their ancestors), which the host exports to the
// platform's accessibility tree. Also the small node queries the host runs over the same tree.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/math/affine2d.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/semantics/semantic_action.h"
#include "framework/ui/style/records.h"
#include "framework/ui/style/style_schema.h"

namespace vesk_ui {

// x0, y0, x1, y1.
using SemanticRect = std::array<float, 4>;

struct SemanticNode {
  std::string id;
  std::vector<std::uint8_t> actions;  // `SemanticAction` codes, ascending, each once
  std::vector<std::string> children;
  std::optional<std::string> label;
  std::optional<std::string> value;
  // For a password text input: 0, then the UTF-16 end of each of its first 64 grapheme clusters,
  // the last entry the UTF-16 length of the whole value.
  std::optional<std::vector<std::uint32_t>> grapheme_ends;
  std::optional<std::string> described_by;
  std::optional<std::string> labelled_by;
  std::optional<std::string> controls;
  std::optional<std::string> active_descendant;
  std::optional<RangeValue> range;
  SemanticRect bounds{};  // surface design units
  std::optional<SemanticRect> clip;
  std::uint8_t disabled = 0;
  std::uint8_t modal = 0;
  std::uint8_t invalid = 0;
  std::uint8_t busy = 0;
  std::uint8_t expanded = 2;     // 0 collapsed, 1 expanded, 2 not expandable
  std::uint8_t selected = 2;     // 0 false, 1 true, 2 none
  std::uint8_t orientation = 2;  // 0 vertical, 1 horizontal, 2 none
  std::uint8_t live = 255;       // 0 off, 1 polite, 2 assertive, 255 none
  std::uint8_t checked = 255;    // 0 false, 1 true, 2 mixed, 255 none
  std::uint8_t pressed = 255;
  std::uint8_t has_popup = 255;  // 0 menu, 1 listbox, 2 tree, 3 grid, 4 dialog, 255 none
  std::uint8_t role = 0;         // `SemanticRole`
  bool operator==(const SemanticNode&) const = default;
};

// What the host keeps per surface.
struct SemanticsSnapshot {
  std::string root;
  std::vector<SemanticNode> nodes;
  std::optional<std::string> focused;
  bool operator==(const SemanticsSnapshot&) const = default;
};

// The state shared by every node build of one surface.
struct SemanticsBuild {
  std::set<std::string> used_ids;
  std::vector<SemanticNode> nodes;
  std::optional<std::string> focused;
};

enum class SemanticsErrorKind : std::uint8_t { MissingId, DuplicateId, MultipleFocused, InvalidBounds, InvalidClip };

// A failed surface build: the kind with the ID it names (and, for two focused nodes, the second).
struct SemanticsError {
  SemanticsErrorKind kind = SemanticsErrorKind::MissingId;
  std::string id;
  std::string second_id;
  bool operator==(const SemanticsError&) const = default;
};
// "semantic node IDs must be non-empty", "duplicate semantic node ID: {}", "multiple focused
// semantic nodes: {}, {}", "invalid design bounds on {}", "invalid design clip on {}".
std::string to_string(const SemanticsError& error);

// Property 78, bit 0 of property 69 or property 91: the node and its subtree are left out of the
// semantic tree.
bool left_out_of_semantics(const Style& style);

// Builds `node` and its subtree under the inherited clip and transform (each a copy, so nothing a
// child does reaches its siblings). Gives the node's ID, or none when property 69, 78 or 91
// leaves the subtree out. Nodes are appended in post-order; an error stops the build at once and
// what was appended before it stays.
std::expected<std::optional<std::string>, SemanticsError> build_semantics_node(SemanticsBuild& build,
                                                                                 const LayoutNode& node,
                                                                                 std::optional<SemanticRect> clip,
                                                                                 vesk_math::Affine2d transform);

inline constexpr std::string_view kSurfaceSemanticRoot = "vesk:surface-semantic-root";

// The surface's snapshot: each root built with no clip and the identity transform; several roots
// are gathered under "vesk:surface-semantic-root" (a GenericContainer over the union of their
// bounds). Every bounds and clip is then scaled by `scale` and must be a well-formed rectangle.
// No root left in gives an empty snapshot.
std::expected<SemanticsSnapshot, SemanticsError> build_surface_semantics(std::span<const LayoutNode> roots,
                                                                        float scale);

// The first node of `nodes` whose ID has exactly the bytes of `id`, or null.
const SemanticNode* find_by_name(std::span<const SemanticNode> nodes, std::string_view id);

// ---- Queries over a laid-out tree: depth first, node before its children, the first match. ----

// A node with the theme in force there: the nearest theme override (property 95) on its path,
// else the theme the search was given.
struct FoundLayoutNode {
  const LayoutNode* node = nullptr;
  ThemeHandle theme;
};
// The first node keyed `key` holding a text input widget.
std::optional<FoundLayoutNode> find_text_input(const LayoutNode& node, std::string_view key, ThemeHandle theme);
// The first node keyed `key`.
std::optional<FoundLayoutNode> find_node(const LayoutNode& node, std::string_view key, ThemeHandle theme);

struct ScrollMetrics {
  std::string key;
  float viewport_height = 1.0f;
  float content_height = 1.0f;
  float offset = 0.0f;
  bool operator==(const ScrollMetrics&) const = default;
};
// Of the first Scroll node: its height (at least 1), the larger of that and the offset (floored at
// 0) plus the reach of its lowest child below its top, and its offset.
std::optional<ScrollMetrics> first_scroll_metrics(const LayoutNode& node);

struct SlotRect {
  std::string name;
  SemanticRect rect{};
  bool operator==(const SlotRect&) const = default;
};
// Appends every Slot node's name and rectangle.
void collect_slots(const LayoutNode& node, std::vector<SlotRect>& out);

}  // namespace vesk_ui
