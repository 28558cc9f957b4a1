#include "framework/ui/layout/reader_selection.h"

#include <algorithm>
#include <cmath>

#include "framework/text/unicode/grapheme.h"
#include "framework/ui/layout/text_line_placement.h"
#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {
namespace {

bool selectable_kind(const ElementKind& kind) {
  return std::holds_alternative<ElementKind::Text>(kind.value) ||
         std::holds_alternative<ElementKind::Heading>(kind.value) ||
         std::holds_alternative<ElementKind::TableHeader>(kind.value) ||
         std::holds_alternative<ElementKind::TableCell>(kind.value);
}

// The node's lines as runs with their grapheme stops, measured as the paint pass draws them:
// the run's font at the node's size, plus what tracking adds over each prefix.
ReaderSelection node_runs(const LayoutNode& node) {
  const float fs = node.style.font_size_or_default(16.0f);
  const vesk_text::FontRequest request = node.style.font_request(fs);
  const std::int32_t tracking = node.style.tracking();
  ReaderSelection selection;
  selection.key = node.key;
  for (const TextLine& line : place_text_lines(node)) {
    if (!selection.runs.empty()) selection.text += '\n';
    ReaderRun run;
    run.start = selection.text.size();
    run.text = std::string(line.text);
    run.rect = {line.x0, line.y0, line.x1, line.y1};
    run.stops.emplace_back(0, 0.0F);
    for (std::size_t at = 0; at < line.text.size();) {
      at = vesk_text::next_grapheme_boundary(line.text, at);
      const std::string_view prefix = line.text.substr(0, at);
      run.stops.emplace_back(at, measure_text_run(prefix, request).width + tracking_extent(prefix, tracking, fs));
    }
    selection.text += line.text;
    selection.runs.push_back(std::move(run));
  }
  return selection;
}

}  // namespace

std::optional<ReaderSelection> reader_selection_hit_test(const LayoutNode& node, TextSelect mode, float x, float y) {
  if (x < node.x0 || y < node.y0 || x > node.x1 || y > node.y1) return std::nullopt;
  const TextSelect own = node.style.text_properties().select.value_or(mode);
  for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
    if (std::optional<ReaderSelection> hit = reader_selection_hit_test(*child, own, x, y)) return hit;
  }
  if (own == TextSelect::None || !selectable_kind(node.kind)) return std::nullopt;
  ReaderSelection selection = node_runs(node);
  if (selection.runs.empty()) return std::nullopt;
  if (own == TextSelect::All) {
    selection.anchor = 0;
    selection.focus = selection.text.size();
    selection.select_all = true;
  } else {
    selection.anchor = selection.focus = reader_offset_at_point(selection.runs, x, y);
  }
  return selection;
}

std::string_view ReaderSelection::selected_text() const {
  // Offsets this code produces lie on boundaries of the text; clamping keeps a stale pair inside it.
  const std::size_t from = std::min<std::uint64_t>(std::min(anchor, focus), text.size());
  const std::size_t to = std::min<std::uint64_t>(std::max(anchor, focus), text.size());
  return std::string_view(text).substr(from, to - from);
}

std::uint64_t reader_offset_at_point(std::span<const ReaderRun> runs, float x, float y) {
  if (runs.empty()) return 0;
  const ReaderRun* nearest = &runs.front();
  float nearest_distance = INFINITY;
  for (const ReaderRun& run : runs) {
    const float distance = std::max(y - run.rect[3], 0.0F) + std::max(run.rect[1] - y, 0.0F);
    if (distance < nearest_distance) {
      nearest_distance = distance;
      nearest = &run;
    }
  }
  if (nearest->stops.empty()) return nearest->start;
  const float dx = x - nearest->rect[0];
  const auto* best = &nearest->stops.front();
  float best_gap = INFINITY;
  for (const auto& stop : nearest->stops) {
    const float gap = std::abs(stop.second - dx);
    if (gap < best_gap) {
      best_gap = gap;
      best = &stop;
    }
  }
  return best->first + nearest->start;
}

}  // namespace vesk_ui
