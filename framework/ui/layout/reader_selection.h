#pragma once
// Selecting the text of a laid-out document the way a reader does: the lines of the text node under
// the pointer with the x offset of each grapheme boundary, so that dragging moves the selection's
// focus from boundary to boundary and copying takes the text between anchor and focus.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/style/enums.h"

namespace vesk_ui {

// One line of the selected node.
struct ReaderRun {
  std::string text;
  // (byte offset in the line, x offset from the line's left edge) at every grapheme boundary; the
  // first is (0, 0).
  std::vector<std::pair<std::uint64_t, float>> stops;
  // x0, y0, x1, y1.
  std::array<float, 4> rect{};
  // Where the line starts in the joined text.
  std::uint64_t start = 0;
};

struct ReaderSelection {
  // Every line of the node, joined with one newline between lines.
  std::string text;
  std::vector<ReaderRun> runs;
  SharedText key;
  std::uint64_t anchor = 0;
  std::uint64_t focus = 0;
  bool select_all = false;

  // The joined text between the smaller and the larger of anchor and focus.
  std::string_view selected_text() const;
};

// The selectable text node under (x, y) in `node`'s subtree, edges counting as inside and later
// siblings on top. A node's select mode is its text properties' `select`, else the one it inherits
// (`mode` for `node`); only Text, Heading, TableHeader and TableCell nodes with lines and a mode
// other than None are hit. Mode All selects the whole text; mode Text puts anchor and focus at the
// grapheme boundary nearest the point. Lines are placed as the paint pass places them.
std::optional<ReaderSelection> reader_selection_hit_test(const LayoutNode& node, TextSelect mode, float x, float y);

// The byte offset in the joined text nearest to (x, y): the line whose band is nearest to y (the
// first on a tie), then its stop nearest to x (the first on a tie); 0 without lines.
std::uint64_t reader_offset_at_point(std::span<const ReaderRun> runs, float x, float y);

}  // namespace vesk_ui
