#pragma once
// Where the grid pass puts its items: the column count, named areas, the occupancy of cells and
// the three placement phases (areas and fully fixed items, row-fixed items, sparse auto-placement).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/style/property_records.h"

namespace vesk_ui {

// A span of this many columns asks for all of them.
inline constexpr std::uint16_t kGridAllColumns = 65535;

// The template of a grid whose style has none: one Fr 1.0 column, Auto rows.
const GridTemplate& default_grid_template();

// Columns for a content width `content_width` (0 when the grid's width is unbounded): the track
// list's length, or as many AutoFill columns of at least the minimum width as fit with their gaps.
std::size_t grid_column_count(const GridColumns& columns, float content_width, float column_gap);
// Column i of `count`: the list's entry when present, else Fr 1.0 (every AutoFill column is).
std::vector<GridTrack> grid_column_tracks(const GridColumns& columns, std::size_t count);

// A named area, zero-based.
struct GridArea {
  std::string name;
  std::size_t row = 0;
  std::size_t column = 0;
  std::size_t row_span = 1;
  std::size_t column_span = 1;
  bool operator==(const GridArea&) const = default;
};

// The areas of the template's area strings, in first-seen order; "." cells name none.
std::vector<GridArea> grid_areas(const std::vector<std::string>& areas);

struct GridItem {
  GridPlacement requested;   // the child's property 45, or automatic with spans 1
  bool has_placement = false;
  bool placed = false;
  bool by_area = false;      // placed through a named area
  std::size_t row = 0;
  std::size_t column = 0;
  std::size_t row_span = 1;
  std::size_t column_span = 1;
};

// Rows of cells, one byte per column (1 = occupied); rows appear as items mark them.
struct OccupancyGrid {
  std::vector<std::vector<std::uint8_t>> rows;
  std::size_t columns = 1;
};

// Whether the span fits in the columns and overlaps no occupied cell (rows not yet made are free).
bool grid_span_fits(const OccupancyGrid& grid, std::size_t row, std::size_t column, std::size_t row_span,
                    std::size_t column_span);
// Makes the rows the span needs and marks its cells occupied.
void mark_grid_cells(OccupancyGrid& grid, std::size_t row, std::size_t column, std::size_t row_span,
                     std::size_t column_span);

// One item per requested placement (absent: automatic, spans 1), spans resolved for `columns`.
std::vector<GridItem> grid_items(const std::vector<std::optional<GridPlacement>>& placements,
                                 const GridColumns& column_kind, std::size_t columns);
// Runs the three phases over the items in order and marks `grid`; every item ends placed.
void place_grid_items(std::vector<GridItem>& items, const std::vector<GridArea>& areas, OccupancyGrid& grid);

// What the item writes back into its child's style: the requested area and lines with the resolved
// column span (a full span asked as more than one column is written as all columns); absent when it
// equals the automatic placement.
std::optional<GridPlacement> resolved_grid_placement(const GridItem& item, std::size_t columns);
// The automatic placement (no area, lines 0, spans 1) counts as none.
std::optional<GridPlacement> without_automatic(std::optional<GridPlacement> placement);

}  // namespace vesk_ui
