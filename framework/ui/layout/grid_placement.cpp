/*
 * Turns a grid's template and the placements its children ask for into row and column positions.
 * The column count comes first, because `grid_items` resolves spans against it and the placement
 * phases subtract those spans from it in unsigned arithmetic. `place_grid_items` then runs its
 * phases over one shared `OccupancyGrid`, which gains rows as items mark them, so what an earlier
 * item took decides where a later one can go. `resolved_grid_placement` finally turns a placed
 * item back into a style value.
 */
#include "framework/ui/layout/grid_placement.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "framework/base/fatal.h"

namespace vesk_ui {
namespace {

// A column count past this cannot be converted from the double it is computed in without undefined
// behaviour (a finite width near the float maximum); it is far beyond any count a surface shows.
constexpr double kMaxComputedColumns = 16777216.0;

// Rounds down to a multiple of 1/64, so 10.99 becomes 703/64 = 10.984375.
double on_64th_grid(double v) { return std::floor(v * 64.0) / 64.0; }

std::size_t resolved_column_line(std::int16_t line, std::size_t columns) {
  if (line > 0) return static_cast<std::size_t>(line - 1);
  const long long from_end = static_cast<long long>(columns) + 1 + line;
  return static_cast<std::size_t>(std::max(from_end, 0LL));
}

// Negative lines count back from the rows that exist at the time of the call, so the result
// depends on which items were marked before. On a grid with no rows yet, line -1 gives row 0.
std::size_t resolved_row_line(std::int16_t line, const OccupancyGrid& grid) {
  if (line > 0) return static_cast<std::size_t>(line - 1);
  const long long from_end = static_cast<long long>(grid.rows.size()) + 1 + line;
  return static_cast<std::size_t>(std::max(from_end, 0LL));
}

// The item's spans must be final before this call, since they decide which cells are marked.
void place(GridItem& item, OccupancyGrid& grid, std::size_t row, std::size_t column) {
  item.row = row;
  item.column = column;
  item.placed = true;
  mark_grid_cells(grid, row, column, item.row_span, item.column_span);
}

// The first area with the name wins; no name and an unknown name both give null, and the caller
// then falls back to the item's lines.
const GridArea* area_named(const std::vector<GridArea>& areas, const std::optional<std::string>& name) {
  if (!name) return nullptr;
  for (const GridArea& area : areas) {
    if (area.name == *name) return &area;
  }
  return nullptr;
}

// Phase 1: named areas and items with both lines, marked without looking for overlaps.
void place_fixed(std::vector<GridItem>& items, const std::vector<GridArea>& areas, OccupancyGrid& grid) {
  const std::size_t columns = grid.columns;
  for (GridItem& item : items) {
    if (const GridArea* area = area_named(areas, item.requested.area)) {
      // An area may be written wider than the grid. With 2 columns, an area at column 3 spanning 2
      // is moved to column 1 and cut to span 1. Clamping the column first keeps the subtraction
      // below at 1 or more.
      const std::size_t column = std::min(area->column, columns - 1);
      item.column_span = std::min(columns - column, area->column_span);
      item.row_span = area->row_span;
      item.by_area = true;
      place(item, grid, area->row, column);
    } else if (item.requested.row_start != 0 && item.requested.column_start != 0) {
      const std::size_t row = resolved_row_line(item.requested.row_start, grid);
      const std::size_t column =
          std::min(columns - item.column_span, resolved_column_line(item.requested.column_start, columns));
      place(item, grid, row, column);
    }
  }
}

// Phase 2: items with only a row line take the first free run in that row, else column 0.
void place_row_fixed(std::vector<GridItem>& items, OccupancyGrid& grid) {
  for (GridItem& item : items) {
    if (item.placed || !item.has_placement || item.requested.row_start == 0) continue;
    const std::size_t row = resolved_row_line(item.requested.row_start, grid);
    // Stays 0 when the row has no free run, and the item then overlaps whatever is already there.
    std::size_t column = 0;
    for (std::size_t c = 0; c + item.column_span <= grid.columns; ++c) {
      if (grid_span_fits(grid, row, c, item.row_span, item.column_span)) {
        column = c;
        break;
      }
    }
    place(item, grid, row, column);
  }
}

// Phase 3: a row-major cursor that never moves back, so holes left behind it stay empty.
void place_automatic(std::vector<GridItem>& items, OccupancyGrid& grid) {
  // The cursor is shared by all the items of this phase. In 3 columns, spans 2, 2 and 1 land at
  // row 0 column 0, row 1 column 0 and row 1 column 2; the hole at row 0 column 2 is not
  // revisited.
  const std::size_t columns = grid.columns;
  std::size_t cursor_row = 0;
  std::size_t cursor_column = 0;
  for (GridItem& item : items) {
    if (item.placed) continue;
    const bool fixed_column = item.requested.column_start != 0;
    const std::size_t span = item.column_span;
    const std::size_t fixed_at =
        fixed_column ? std::min(columns - span, resolved_column_line(item.requested.column_start, columns)) : 0;
    // Ends for every item, because rows below the last marked one count as free and a span never
    // exceeds the column count.
    while (!item.placed) {
      const std::size_t candidate = fixed_column ? fixed_at : cursor_column;
      // The fixed column already lies behind the cursor in this row, so the item must go to a
      // later row. Resetting the cursor to 0 means this branch cannot be taken twice in a row.
      if (candidate < cursor_column) {
        ++cursor_row;
        cursor_column = 0;
        continue;
      }
      // Kept only when the item is placed; the failing branches below overwrite it. It may equal
      // `columns`, in which case the next automatic item wraps to a new row.
      cursor_column = candidate + span;
      if (candidate + span <= columns && grid_span_fits(grid, cursor_row, candidate, item.row_span, span)) {
        place(item, grid, cursor_row, candidate);
      } else if (fixed_column || candidate + span + 1 > columns) {
        // A fixed column has a single candidate per row, and a free item has none left once
        // starting one column further right would overrun the grid.
        ++cursor_row;
        cursor_column = 0;
      } else {
        cursor_column = candidate + 1;
      }
    }
  }
}

}  // namespace

const GridTemplate& default_grid_template() {
  static const GridTemplate the_default{};
  return the_default;
}

// n columns need n minimum widths and n - 1 gaps, so adding one gap to the width allows a plain
// division. Width 320, minimum 100 and gap 10 give 330 / 110 = 3, while width 319 gives 2. The
// minimum counts as at least 1, which keeps the divisor positive.
std::size_t grid_column_count(const GridColumns& columns, float content_width, float column_gap) {
  if (const auto* tracks = std::get_if<GridColumns::Tracks>(&columns.value)) {
    return std::max<std::size_t>(tracks->tracks.size(), 1);
  }
  const auto& fill = std::get<GridColumns::AutoFill>(columns.value);
  const double gap = on_64th_grid(std::fmax(static_cast<double>(column_gap), 0.0));
  const double count = std::floor((on_64th_grid(content_width) + gap) /
                                  (on_64th_grid(std::fmax(static_cast<double>(fill.min_width), 1.0)) + gap));
  // The count stays 1 when less than one column fits, or when the division gives infinity or NaN.
  // A `max_count` of 0 sets no cap.
  std::size_t n = 1;
  if (std::isfinite(count) && count > 1.0) n = static_cast<std::size_t>(std::fmin(count, kMaxComputedColumns));
  if (fill.max_count != 0) n = std::min<std::size_t>(n, fill.max_count);
  return n;
}

std::vector<GridTrack> grid_column_tracks(const GridColumns& columns, std::size_t count) {
  const GridTrack share{GridTrack::kFr, 1.0f, 0.0f};
  std::vector<GridTrack> tracks(count, share);
  if (const auto* list = std::get_if<GridColumns::Tracks>(&columns.value)) {
    for (std::size_t i = 0; i < count && i < list->tracks.size(); ++i) {
      if (list->tracks[i]) tracks[i] = *list->tracks[i];
    }
  }
  return tracks;
}

// Rows "a a b" and "a a c" give a at (0, 0) spanning 2 by 2, b at (0, 2) and c at (1, 2). Rows may
// differ in length.
std::vector<GridArea> grid_areas(const std::vector<std::string>& areas) {
  std::vector<std::vector<std::string>> cells;
  cells.reserve(areas.size());
  for (const std::string& row : areas) {
    std::istringstream words(row);
    std::vector<std::string>& names = cells.emplace_back();
    // The extraction erases `name` before filling it, so the moved-from string can be reused.
    for (std::string name; words >> name;) names.push_back(std::move(name));
  }
  const auto name_at = [&](std::size_t r, std::size_t c) -> const std::string* {
    return r < cells.size() && c < cells[r].size() ? &cells[r][c] : nullptr;
  };
  std::vector<GridArea> found;
  for (std::size_t r = 0; r < cells.size(); ++r) {
    for (std::size_t c = 0; c < cells[r].size(); ++c) {
      const std::string& name = cells[r][c];
      // A name is measured once, from its first cell in reading order; later cells with that name
      // add nothing.
      if (name == "." ||
          std::any_of(found.begin(), found.end(), [&](const GridArea& a) { return a.name == name; })) {
        continue;
      }
      // The extent is read only along the area's first row and down its first column; the cells
      // inside are not compared.
      GridArea area{name, r, c, 1, 1};
      while (const std::string* next = name_at(r, c + area.column_span)) {
        if (*next != name) break;
        ++area.column_span;
      }
      while (const std::string* next = name_at(r + area.row_span, c)) {
        if (*next != name) break;
        ++area.row_span;
      }
      found.push_back(std::move(area));
    }
  }
  return found;
}

bool grid_span_fits(const OccupancyGrid& grid, std::size_t row, std::size_t column, std::size_t row_span,
                    std::size_t column_span) {
  // Tested before the loops, as it also keeps the column index within each row.
  if (column + column_span > grid.columns) return false;
  const std::size_t end = std::min(row + row_span, grid.rows.size());
  for (std::size_t r = row; r < end; ++r) {
    for (std::size_t c = column; c < column + column_span; ++c) {
      if (grid.rows[r][c] != 0) return false;
    }
  }
  return true;
}

// Each new row gets `grid.columns` cells, so that count must not change once rows exist. Marking
// an occupied cell again changes nothing.
void mark_grid_cells(OccupancyGrid& grid, std::size_t row, std::size_t column, std::size_t row_span,
                     std::size_t column_span) {
  while (grid.rows.size() < row + row_span) grid.rows.emplace_back(grid.columns, std::uint8_t{0});
  const std::size_t end = std::min(column + column_span, grid.columns);
  for (std::size_t r = row; r < row + row_span; ++r) {
    for (std::size_t c = column; c < end; ++c) grid.rows[r][c] = 1;
  }
}

std::vector<GridItem> grid_items(const std::vector<std::optional<GridPlacement>>& placements,
                                 const GridColumns& column_kind, std::size_t columns) {
  const bool auto_fill = std::holds_alternative<GridColumns::AutoFill>(column_kind.value);
  std::vector<GridItem> items;
  items.reserve(placements.size());
  for (const std::optional<GridPlacement>& placement : placements) {
    GridItem& item = items.emplace_back();
    item.has_placement = placement.has_value();
    if (placement) item.requested = *placement;
    const std::uint16_t asked = item.requested.column_span;
    // In an AutoFill grid any span above 1 means the full width. With 4 columns, an asked span of
    // 2 gives 4 under AutoFill but 2 under a track list, where 6 is cut to 4 and 0 is raised to 1.
    if (asked == kGridAllColumns || (auto_fill && asked > 1)) {
      item.column_span = columns;
    } else {
      item.column_span = std::min<std::size_t>(columns, std::max<std::size_t>(asked, 1));
    }
    item.row_span = std::max<std::size_t>(item.requested.row_span, 1);
  }
  return items;
}

// The automatic phase must run last: it searches for free cells and has to see everything the
// phases before it have marked.
void place_grid_items(std::vector<GridItem>& items, const std::vector<GridArea>& areas, OccupancyGrid& grid) {
  place_fixed(items, areas, grid);
  place_row_fixed(items, grid);
  place_automatic(items, grid);
  for (const GridItem& item : items) {
    if (!item.placed) vesk::fatal("every item placed");
  }
}

std::optional<GridPlacement> without_automatic(std::optional<GridPlacement> placement) {
  if (placement && *placement == GridPlacement{}) return std::nullopt;
  return placement;
}

std::optional<GridPlacement> resolved_grid_placement(const GridItem& item, std::size_t columns) {
  GridPlacement written = item.requested;
  // An area sets the item's spans itself, so the request is written back untouched. Otherwise a
  // request for 6 in a grid of 4 becomes `kGridAllColumns`, while a request for 1 in a one-column
  // grid stays 1.
  if (!item.by_area) {
    written.column_span = item.column_span == columns && item.requested.column_span > 1
                              ? kGridAllColumns
                              : static_cast<std::uint16_t>(std::min<std::size_t>(item.column_span, kGridAllColumns));
  }
  return without_automatic(std::move(written));
}

}  // namespace vesk_ui
