#pragma once
// What a window's UI host keeps from one frame build to the next: the document scroll position and
// its limits, the change-detection hashes, the per-element surface states, the last laid-out roots
// and operation list, the frame report, and the inputs the build reads from the input dispatch.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/app/product_root/laid_tree_match.h"
#include "framework/app/product_root/surface_state_values.h"
#include "framework/paint/display_items.h"
#include "framework/ui/layout/element_scroll.h"
#include "framework/ui/layout/focus_candidates.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/layout/surface_layout.h"
#include "framework/ui/motion/layout_animator.h"
#include "framework/ui/paint/paint_op.h"
#include "framework/ui/theme/type_scale.h"

namespace vesk_app {

// The surface layout's counters in the order the frame combines them: restyled, relaid, reused
// and dirty nodes; the layout's own flag is whether every node was laid out again.
using LayoutCounters = std::array<std::uint32_t, 4>;

// The frame's four flag bytes.
struct FrameFlags {
  bool full_layout = false;
  bool structure_stable = false;
  bool nothing_relaid = false;
  bool content_only = false;
  bool operator==(const FrameFlags&) const = default;
};

// Kept in the UI host for diagnostics, one across builds.
struct FrameReport {
  std::vector<std::uint8_t> reasons;
  std::string label;
  LayoutCounters counters{};
  std::uint32_t display_items = 0;
  FrameFlags flags;
  // Set by whoever folds frames; the build only reads it.
  bool fold = false;
};

// The document scroll position and the largest offsets the last layout allowed, in points.
struct DocumentScroll {
  float offset_y = 0.0F;
  float offset_x = 0.0F;
  float max_y = 0.0F;
  float max_x = 0.0F;
  // Clamped to [0, max_y] after every layout; the toolkit's scrolling keeps it.
  float second_offset_y = 0.0F;
  bool operator==(const DocumentScroll&) const = default;
};

// One built frame: the laid-out roots, the paint operations (the focus ring included) and the
// display items that patch the previous build's operations into these.
struct UiFrame {
  std::vector<vesk_ui::LayoutNode> roots;
  std::vector<vesk_ui::PaintOp> ops;
  std::vector<vesk_paint::DisplayItem> display_items;
  LayoutCounters counters{};
  std::uint32_t display_item_count = 0;
  FrameFlags flags;
  float width = 0.0F;
  float height = 0.0F;
  std::array<std::uint8_t, 2> motion{};
};

// The document the host last handed to the surface layout, which keeps the tree last given: the
// value of the root element it was made from, the insets and document scroll offset it was wrapped
// with, and the whole value the layout kept it under.
struct HandedDocument {
  std::uint64_t root_value = 0;
  std::array<float, 4> insets{};
  bool scrolled = false;
  float offset_y = 0.0F;
  std::uint64_t kept_value = 0;
};

// The root as the host's last build left it: its whole value after the fluid type sizes were
// written for `width` under `type_scale` (the build's tree hash is the one kept beside).
struct WrittenRoot {
  std::uint64_t value = 0;
  float width = 0.0F;
  vesk_ui::theme::TypeScale type_scale;
};

struct UiFrameState {
  DocumentScroll scroll;
  bool document_scroll_disabled = false;
  // Where the user scrolled the tree's own scroll containers to, laid onto every layout.
  vesk_ui::ElementScrolls element_scrolls;
  std::uint64_t layout_revision = 0;
  // `element_tree_hash` of the root at the last build (0: none yet) and the hash of the frame size
  // and insets.
  std::uint64_t tree_hash = 0;
  std::uint64_t size_hash = 0;
  std::optional<WrittenRoot> written_root;
  SurfaceStateMap surface_states;
  std::optional<FrameReport> report;
  std::vector<vesk_ui::LayoutNode> last_roots;
  // Taken with `last_roots`: what its widgets answered, and whether any of its nodes keeps a surface
  // state or carries motion.
  LaidTreeAnswers last_answers;
  bool last_roots_stateful = true;
  bool last_roots_move = true;
  bool has_layout = false;
  std::vector<vesk_ui::PaintOp> cached_ops;
  bool structure_stable = false;
  std::uint32_t display_item_count = 0;
  // The focusable nodes of the last build.
  std::optional<vesk_ui::FocusCandidates> focusables;
  // The surface layout's retained records.
  vesk_ui::SurfaceLayoutState layout;
  std::optional<HandedDocument> handed;
  // Every layout pass of the last frame was given the kept document back instead of a new wrap.
  bool document_handed_back = false;
  // Per keyed node, where and how it was drawn, so layout motion runs across builds.
  vesk_ui::LayoutAnimator animator;
  // From the input dispatch: the pointer position while it is over the window, and what is pressed.
  std::optional<std::array<float, 2>> pointer;
  std::optional<std::string> pressed_key;
  std::set<std::string, std::less<>> pressed_keys;
  std::optional<std::string> key_pressed_name;
  // Seconds since the last frame, and the surface's two motion bytes.
  double time_step = 0.0;
  std::array<std::uint8_t, 2> motion{};
};

}  // namespace vesk_app
