#include "framework/app/surface_frame/host_overlays.h"

#include <algorithm>

#include "framework/app/product_root/window_text_context.h"
#include "framework/ui/layout/line_range_rect.h"
#include "framework/ui/layout/tree_queries.h"

namespace vesk_app {
namespace {

bool same_runs(const std::vector<vesk_ui::ReaderRun>& a, const std::vector<vesk_ui::ReaderRun>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const vesk_ui::ReaderRun& x, const vesk_ui::ReaderRun& y) {
    // Floats compare exactly, so a run holding NaN never matches and the selection is dropped.
    return x.text == y.text && x.rect == y.rect && x.stops == y.stops && x.start == y.start;
  });
}

bool selection_still_holds(std::span<const vesk_ui::LayoutNode> roots, const DocumentSelection& selection) {
  for (const vesk_ui::LayoutNode& root : roots) {
    const vesk_ui::LayoutNode* anchor = vesk_ui::find_layout_node_by_key(root, selection.anchor_key);
    if (anchor == nullptr) continue;
    const float x = (anchor->x0 + anchor->x1) * 0.5F;
    const float y = (anchor->y0 + anchor->y1) * 0.5F;
    const std::optional<vesk_ui::ReaderSelection> hit =
        vesk_ui::reader_selection_hit_test(root, kDocumentSelectMode, x, y);
    if (hit && vesk_ui::text_of(hit->key) == selection.anchor_key && same_runs(hit->runs, selection.runs) &&
        static_cast<std::uint8_t>(hit->select_all ? 1 : 0) == selection.end_flag) {
      return true;
    }
  }
  return false;
}

// The run's highlight within [start, end) of the joined text, measured on the run's own stops.
std::optional<std::array<float, 4>> selection_run_rect(const vesk_ui::ReaderRun& run, std::uint64_t start,
                                                       std::uint64_t end) {
  const vesk_ui::LaidOutLine line{run.start, run.text.size(), run.rect[0], run.rect[1], run.rect[3], run.stops};
  return vesk_ui::line_range_rect(start, end, line);
}

vesk_ui::PaintOp fill_rect(float x, float y, float w, float h, float radius, vesk_math::Srgba colour) {
  return vesk_ui::PaintOp::FillRect{x, y, w, h, radius, colour};
}

vesk_math::Srgba srgba(const std::array<float, 4>& c) { return {c[0], c[1], c[2], c[3]}; }

}  // namespace

void append_document_selection(const ProductRoot& root, WindowDocumentState& document,
                               std::vector<vesk_ui::PaintOp>& ops) {
  if (!document.selection) return;
  const DocumentSelection& selection = *document.selection;
  const bool holds = with_window_text_context(root.ui_host.text_context, [&] {
    return selection_still_holds(root.ui_host.frame.last_roots, selection);
  });
  if (!holds) {
    document.selection.reset();
    document.selection_active = false;
    return;
  }
  const std::uint64_t start = std::min(selection.anchor, selection.focus);
  const std::uint64_t end = std::max(selection.anchor, selection.focus);
  for (const vesk_ui::ReaderRun& run : selection.runs) {
    if (const auto rect = selection_run_rect(run, start, end)) {
      const auto [x0, y0, x1, y1] = *rect;
      ops.push_back(fill_rect(x0, y0, x1 - x0, y1 - y0, 0.0F, kDocumentSelectionColour));
    }
  }
}

void append_text_field_overlays(const HostTextWindow& window, std::vector<vesk_ui::PaintOp>& ops) {
  if (!window.field.bound_name) return;
  const std::string& name = *window.field.bound_name;
  const std::optional<TextFieldGeometry> geometry = text_field_geometry(window, name);
  if (!geometry) return;
  const std::string text = bound_field_value(window);
  const std::uint8_t flags = text_input_flags(window, name);
  const bool secure = flags != kNoTextInput && (flags & kTextInputSecure) != 0;
  const vesk_text::FontStack& fonts = window.root.ui_host.text_context;
  const auto x = [&](std::size_t offset) { return text_x_offset(fonts, text, offset, geometry->font_size, secure); };
  const float ox = geometry->origin_x;
  const float oy = geometry->origin_y;
  const float lh = geometry->line_height;
  const vesk_ui::TextEditor& editor = window.field.editor;
  if (editor.composition && editor.composition->start < editor.composition->end) {
    const float from = ox + x(editor.composition->start);
    const float width = std::max(x(editor.composition->end) - x(editor.composition->start), kCompositionMinimumWidth);
    ops.push_back(vesk_ui::PaintOp::Line{from, oy + lh, from + width, oy + lh, kCompositionUnderlineWidth,
                                         kCompositionUnderlineColour, {}});
  }
  const std::size_t low = std::min(editor.anchor, editor.cursor);
  const std::size_t high = std::max(editor.anchor, editor.cursor);
  if (low < high) {
    ops.push_back(fill_rect(ox + x(low), oy, std::max(x(high) - x(low), kFieldSelectionMinimumWidth), lh, 0.0F,
                            srgba(geometry->selection_color)));
  }
  ops.push_back(fill_rect(ox + x(high) + kCaretGap, oy, kCaretWidth, lh, kCaretRadius, srgba(geometry->caret_color)));
}

}  // namespace vesk_app
