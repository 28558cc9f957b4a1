/*
 * Lays out a grid container: children are placed in cells first, then columns are sized, then
 * rows, and last each child is laid out again inside its final cell. The order matters, since row
 * heights come from measuring children at their final column widths. A child goes through the
 * layout driver two times, or three when its style sets no width, with the request's cache handed
 * along each time. The ordered children, their placements, the grid items and the cell widths are
 * parallel lists joined by index, so none may be reordered alone.
 */
#include "framework/ui/layout/grid_layout.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "framework/ui/layout/grid_placement.h"
#include "framework/ui/layout/grid_tracks.h"
#include "framework/ui/layout/node_measures.h"

namespace vesk_ui {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Edges run left, top, right, bottom: 0 and 2 add up across, 1 and 3 down.
float horizontal(const Edges& e) { return e[0] + e[2]; }
float vertical(const Edges& e) { return e[1] + e[3]; }

// Uses the same function as an item's own area, so a child spanning all the tracks and the
// container's content agree on the extent.
float sum_with_gaps(const std::vector<float>& sizes, float gap) { return span_extent(sizes, 0, sizes.size(), gap); }

LayoutNode lay_out_child(const PassRequest& request, const Element& child, const Style& style,
                         LayoutConstraint constraint) {
  // Every child is laid out at the origin; the measuring passes read only its size, and the last
  // pass moves the result into its cell.
  return layout_dispatch(child, style, request.theme, request.cache, constraint, 0.0f, 0.0f);
}

// Lays the child out with `border_box` bounding its border box. The driver takes the child's margins
// off the maxima it is given (and only caps the minima by them), so the margins go back onto the
// maxima here; handing it the border box as it is would take them off twice.
LayoutNode lay_out_child_border_box(const PassRequest& request, const Element& child, const Style& style,
                                    LayoutConstraint border_box) {
  const Edges& margin = style.margin();
  // With side margins of 10 and 10, a box held to exactly 80 goes in with a maximum of 100 and a
  // minimum of 80, and the driver brings the maximum back to 80. An infinite maximum stays
  // infinite.
  border_box.max_width += horizontal(margin);
  border_box.max_height += vertical(margin);
  return lay_out_child(request, child, style, border_box);
}

}  // namespace

LayoutNode layout_grid(const PassRequest& request) {
  const LayoutConstraint& c = request.constraint;
  const Edges& padding = request.padding;
  const GridTemplate& grid = request.style.prop_44() ? *request.style.prop_44() : default_grid_template();

  const bool width_bounded = std::isfinite(c.max_width);
  // Padding wider than the room leaves 0, not a negative width. An unbounded width also gives 0
  // here, which is why children are measured against `measure_width` instead, infinite in that
  // case.
  const float content_width = width_bounded ? std::fmax(c.max_width - horizontal(padding), 0.0f) : 0.0f;
  const float measure_width = width_bounded ? content_width : kInfinity;
  const float content_x = request.x + request.margin[0] + padding[0];
  const float content_y = request.y + request.margin[1] + padding[1];

  const std::size_t columns = grid_column_count(grid.columns, content_width, grid.column_gap);
  const std::vector<GridTrack> column_tracks = grid_column_tracks(grid.columns, columns);

  const std::vector<const Element*> children = order_children(request.element.children);
  std::vector<std::optional<GridPlacement>> placements;
  placements.reserve(children.size());
  for (const Element* child : children) {
    const auto& placement = child->style.grid_placement();
    // A child without a placement still takes an entry, which keeps the indexes in step with
    // `children`.
    placements.push_back(placement ? std::optional<GridPlacement>(*placement) : std::nullopt);
  }
  std::vector<GridItem> items = grid_items(placements, grid.columns, columns);
  OccupancyGrid occupancy{{}, columns};
  place_grid_items(items, grid_areas(grid.areas), occupancy);

  // Counted only after placement, because items may reach past the template: with 2 template rows,
  // an item at row 3 spanning 2 makes 5 rows. Rows past the template, and template entries left
  // empty, take `auto_row`.
  std::size_t row_count = grid.rows.size();
  for (const GridItem& item : items) row_count = std::max(row_count, item.row + item.row_span);
  std::vector<GridTrack> row_tracks(row_count, grid.auto_row);
  for (std::size_t i = 0; i < grid.rows.size(); ++i) {
    if (grid.rows[i]) row_tracks[i] = *grid.rows[i];
  }

  // Columns: each item asks for at least its set width and at most its natural width.
  std::vector<TrackContribution> column_asks;
  column_asks.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Style& style = children[i]->style;
    const float margins = horizontal(style.margin());
    // A set width of 80 with margins of 5 and 5 asks for 90 as both minimum and maximum. Without a
    // set width the minimum is the margins alone.
    const float min = style.width().value_or(0.0f) + margins;
    float max = min;
    if (!style.width()) {
      const LayoutNode measured =
          lay_out_child(request, *children[i], style, LayoutConstraint{0.0f, measure_width, 0.0f, kInfinity});
      // The measured width is the border box, so the margins are added back for the track to hold
      // them.
      max = std::fmax(measured.width() + margins, min);
    }
    column_asks.push_back({items[i].column, items[i].column_span, min, max});
  }
  const std::vector<float> column_sizes =
      size_grid_tracks(column_tracks, std::move(column_asks), width_bounded, grid.column_gap, content_width);
  const std::vector<float> column_starts = track_offsets(column_sizes, grid.column_gap);

  // The width each item is laid out at inside its columns.
  std::vector<float> cell_widths(items.size());
  std::vector<float> item_widths(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Style& style = children[i]->style;
    const float area_width = span_extent(column_sizes, items[i].column, items[i].column_span, grid.column_gap);
    cell_widths[i] = std::fmax(area_width - horizontal(style.margin()), 0.0f);
    // A set width is cut to the cell: 120 in a cell of 80 gives 80.
    item_widths[i] = style.width() ? std::fmin(*style.width(), cell_widths[i]) : cell_widths[i];
  }

  // Rows: each item's height at that width, as both its minimum and its maximum.
  std::vector<TrackContribution> row_asks;
  row_asks.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Style& style = children[i]->style;
    const LayoutNode measured = lay_out_child_border_box(
        request, *children[i], style, LayoutConstraint{item_widths[i], item_widths[i], 0.0f, kInfinity});
    const float height = measured.height() + vertical(style.margin());
    row_asks.push_back({items[i].row, items[i].row_span, height, height});
  }
  const float content_height = std::fmax(c.max_height - vertical(padding), 0.0f);
  // Rows count the height as given only when minimum and maximum nearly meet, while for columns
  // any finite width is enough. With an infinite maximum `content_height` is infinite too, and
  // this flag is false.
  const bool height_tight = std::isfinite(c.max_height) && c.max_height - c.min_height < kTightEpsilon;
  const std::vector<float> row_sizes =
      size_grid_tracks(row_tracks, std::move(row_asks), height_tight, grid.row_gap, content_height);
  const std::vector<float> row_starts = track_offsets(row_sizes, grid.row_gap);

  LayoutNode node = empty_layout_node(request.element.kind, request.element.name, request.style, request.received,
                                      request.x, request.y);
  node.children.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Element& child = *children[i];
    const GridItem& item = items[i];
    const Style& own = child.style;

    const std::optional<GridPlacement> written = resolved_grid_placement(item, columns);
    const auto& current = own.grid_placement();
    // Compared without its automatic parts, so the style is copied only when the resolved
    // placement really differs from the one it holds.
    const std::optional<GridPlacement> held =
        without_automatic(current ? std::optional<GridPlacement>(*current) : std::nullopt);
    std::optional<Style> placed_style;
    if (written != held) {
      placed_style = own;
      placed_style->update_grid_placement(written);
    }
    const Style& style = placed_style ? *placed_style : own;

    const Edges& margin = own.margin();
    const float area_height =
        std::fmax(span_extent(row_sizes, item.row, item.row_span, grid.row_gap) - vertical(margin), 0.0f);
    // The child's own alignment wins over the grid's; with neither set the child stretches.
    const std::optional<AlignItems> align = own.box_style().align_self ? own.box_style().align_self : grid.align_items;
    const bool stretch = !align || *align == AlignItems::Stretch;

    LayoutConstraint cell;
    if (own.width()) {
      cell.min_width = 0.0f;
      cell.max_width = std::fmin(*own.width(), cell_widths[i]);
    } else {
      cell.min_width = cell.max_width = cell_widths[i];
    }
    if (own.height()) {
      cell.min_height = 0.0f;
      // A set height is not cut to the area, so the child can be taller than its rows.
      cell.max_height = *own.height();
    } else {
      cell.min_height = stretch ? area_height : 0.0f;
      cell.max_height = area_height;
    }
    LayoutNode laid = lay_out_child_border_box(request, child, style, cell);
    // In an area of 100, a child 60 high leaves 40: End moves it down by 40, Center by 20. A child
    // taller than the area leaves 0 and starts at the top.
    const float free = std::fmax(area_height - laid.height(), 0.0f);
    float dy = 0.0f;
    if (align == AlignItems::End) dy = free;
    if (align == AlignItems::Center) dy = free * 0.5f;
    // The border box lands inside the cell by its margins.
    laid.offset_subtree(content_x + column_starts[item.column] + margin[0] - laid.x0,
                        content_y + row_starts[item.row] + dy + margin[1] - laid.y0);
    node.children.push_back(std::move(laid));
  }

  // A bounded width is filled whatever the columns add up to; the height instead follows the rows,
  // held within the constraint.
  const float width = width_bounded ? c.max_width
                                    : clamp_extent(horizontal(padding) + sum_with_gaps(column_sizes, grid.column_gap),
                                                   c.min_width, c.max_width);
  const float height =
      clamp_extent(vertical(padding) + sum_with_gaps(row_sizes, grid.row_gap), c.min_height, c.max_height);
  node.x0 = request.x + request.margin[0];
  node.y0 = request.y + request.margin[1];
  node.x1 = node.x0 + width;
  node.y1 = node.y0 + height;
  // Comes last, once the children are placed from the left and the node's own edges are known.
  mirror_children_rtl(node);
  return node;
}

}  // namespace vesk_ui
