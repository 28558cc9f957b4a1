#pragma once
// The UI host's frame build: the document scroll wrapper around the root and the clamping of its
// offsets, the focus ring the host draws, the change-detection hashes and the frame report.
// `UiHost::build_frame` (declared with the host state) runs the whole build; the pieces are here.
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/app/product_root/ui_host_state.h"
#include "framework/ui/element/element.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/paint/paint_op.h"
#include "framework/ui/theme/theme.h"

namespace vesk_app {

inline constexpr std::string_view kDocumentScrollName = "vesk_document_scroll";

// A Scroll element named `name` over `children` at the vertical offset, with the one shared empty
// style of the process.
vesk_ui::Element document_scroll_element(std::string_view name, std::vector<vesk_ui::Element> children,
                                         float offset_y);

struct DocumentScrollTarget {
  vesk_ui::ThemeHandle theme;
  vesk_ui::theme::DocumentScrollSettings settings;
};

// The root's own theme when it asks for document scrolling; none when the host disabled document
// scrolling, there is no root, or the root carries no theme or one without any scroll setting.
std::optional<DocumentScrollTarget> document_scroll_target(const UiHostState& state);

// The document laid out: the root in its safe area, wrapped in the document scroll node when
// there is a scroll target, at the logical size; the stored offsets are clamped to what the
// content allows, and the document is laid out once more when they had to move. Carries the paint
// operations and the display items against the host's last build.
std::optional<UiFrame> layout_document(UiHostState& state);

// The ring the host draws around a focused node: the theme's ring width w outside the node's
// border box by w + 1, its radius grown by the same, in the ring colour at alpha 0.9. None for a
// width of 0 or less.
std::optional<vesk_ui::PaintOp> focus_ring_op(const vesk_ui::LayoutNode& node, const vesk_ui::theme::Theme& theme);

// The largest right edge among the laid-out nodes and all their descendants, starting from
// `from`; NaN edges are left out.
float document_content_right(std::span<const vesk_ui::LayoutNode> roots, float from);

// SipHash-1-3 with zero keys over the bit patterns of the width and height, then the four insets
// (fourth, first, second, third as the host stores them).
std::uint64_t frame_size_hash(float width, float height, const std::array<float, 4>& insets);

}  // namespace vesk_app
