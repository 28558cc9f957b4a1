// The grid pass: column counts, track sizing, the three placement phases, the placement written
// back into a child's style, vertical alignment in the cell and right-to-left mirroring.
#include "framework/ui/layout/grid_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/layout/grid_placement.h"
#include "framework/ui/layout/grid_tracks.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_direction.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/tests/sized_leaf.h"
#include "framework/ui/tests/special_floats.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;

using vesk_ui_test_floats::kInf;

// The sizes default to zero, so a leaf made with {} adds nothing to its tracks, and the flexible
// column test below sees only what the track sizes give.
struct Natural {
  float width = 0.0f;
  float height = 0.0f;
};

// Children are spacers of a natural size that take whatever the constraint leaves of it, the way a
// leaf does; the map gives each child's natural size by its name.
class SizedLeaves {
 public:
  // The override's lambda holds this, so the object must stay where it is and outlive any layout
  // run that reaches its leaves.
  SizedLeaves() : install_(LayoutPass::Leaf, [this](const PassRequest& request) { return lay_out(request); }) {}

  // The name is the key to the size, so two leaves of one name in a test would share the size
  // given last. Without a placement the style is left untouched, which the write-back test relies
  // on to tell "none asked for" from an explicit default.
  Element leaf(const std::string& name, Natural natural, std::optional<GridPlacement> placement = std::nullopt) {
    natural_[name] = natural;
    Element element = Element::new_element(ElementKind{ElementKind::Spacer{}}, name);
    if (placement) element.style.set_grid_placement(placement);
    return element;
  }

 private:
  LayoutNode lay_out(const PassRequest& request) {
    // operator[] answers an unregistered name with a new 0 x 0 entry instead of failing, so a
    // mistyped name shows up as a wrong rectangle. The name itself is dereferenced unchecked and
    // must be set.
    const Natural natural = natural_[*request.element.name];
    return vesk_ui::testing::sized_leaf_node(request, natural.width, natural.height);
  }

  // Declared before install_ so that it is destroyed after it: the lambda that reads the map is
  // owned by the later member, which goes first.
  std::map<std::string, Natural> natural_;
  ScopedLayoutPassOverride install_;
};

// Passing nullopt leaves the style without any template, which differs from passing an empty
// GridTemplate and is how the default single column is reached.
Element grid_of(std::optional<GridTemplate> grid, std::vector<Element> children) {
  Element element = Element::new_element(ElementKind{ElementKind::Grid{}}, "grid");
  if (grid) element.style.set_grid_template(Boxed<GridTemplate>(*grid));
  return Element::append_children(std::move(element), std::move(children));
}

// A new cache for each call keeps one case from seeing sizes measured by another. The grid is laid
// out at (0, 0), so expected rectangles can be read as offsets from its own corner. Constraints
// are written as minimum width, maximum width, minimum height, maximum height.
LayoutNode lay_out_grid(const Element& grid, LayoutConstraint constraint) {
  LayoutCache cache;
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  return layout_dispatch(grid, grid.style, theme, cache, constraint, 0.0f, 0.0f);
}

GridColumns tracks_of(std::vector<GridTrack> tracks) {
  GridColumns columns;
  columns.value = GridColumns::Tracks{GridTracks(tracks.begin(), tracks.end())};
  return columns;
}

GridTemplate with_columns(std::vector<GridTrack> tracks) {
  GridTemplate grid;
  grid.columns = tracks_of(std::move(tracks));
  return grid;
}

// Lines count from 1, a negative one counts back from the end, and 0 leaves that axis to automatic
// placement. With 100-wide columns lines(2, 0) therefore fixes x at 100 and lets the row be
// searched for. The row span is 1 throughout.
GridPlacement lines(std::int16_t column_start, std::int16_t row_start, std::uint16_t column_span = 1) {
  return GridPlacement{std::nullopt, column_start, column_span, row_start, 1};
}

// Both start lines are 0, so the name alone decides the cell and the span follows from the area's
// extent.
GridPlacement area(std::string name) { return GridPlacement{std::move(name), 0, 1, 0, 1}; }

// The second value is the size, the factor or, for a kMinMax track, the maximum. The third is the
// minimum that kMinMax and kMinFr tracks use, so these three helpers leave it at 0.
constexpr GridTrack fixed_track(float size) { return GridTrack{GridTrack::kFixed, size, 0.0f}; }
constexpr GridTrack fr(float factor) { return GridTrack{GridTrack::kFr, factor, 0.0f}; }
constexpr GridTrack automatic() { return GridTrack{GridTrack::kAuto, 0.0f, 0.0f}; }

// Holds the four edges, not a width and height. Equality is exact, so the cases use numbers whose
// sums and shares come out exactly in float.
struct ItemRect {
  float x0, y0, x1, y1;
  bool operator==(const ItemRect&) const = default;
};
ItemRect rect_of(const LayoutNode& node) { return {node.x0, node.y0, node.x1, node.y1}; }
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ItemRect; without it a failed comparison would print raw bytes.
void PrintTo(const ItemRect& r, std::ostream* os) {
  *os << "(" << r.x0 << ", " << r.y0 << ")-(" << r.x1 << ", " << r.y1 << ")";
}

TEST(GridColumnCount, TrackListsCountTheirEntriesAndAutoFillFitsMinimumWidthsWithGaps) {
  struct Case {
    GridColumns columns;
    float content_width;
    float gap;
    std::size_t expected;
  };
  // Made whole, never by assigning over the default track list: g++ 12 at -O2 under
  // ThreadSanitizer warns falsely of an uninitialised copy of that default.
  const auto fill = [](float min_width, std::uint16_t max_count) {
    return GridColumns{GridColumns::AutoFill{min_width, max_count}};
  };
  // One gap is added to the width before dividing because n columns have only n - 1 gaps between
  // them. The result is rounded down but never below 1: a width of 50 gives (50 + 10) / (100 + 10)
  // = 0.54 and still one column. A max_count of 0 sets no cap. A track list ignores the width, and
  // an empty list still makes one column.
  const Case cases[] = {
      {fill(100.0f, 0), 330.0f, 10.0f, 3},  // (330 + 10) / (100 + 10) = 3.09
      {fill(100.0f, 2), 330.0f, 10.0f, 2},
      {fill(100.0f, 0), 50.0f, 10.0f, 1},
      {fill(100.0f, 0), 0.0f, 0.0f, 1},  // an unbounded width counts as 0
      // A minimum below 1 counts as 1, so a wide measure makes a column per point.
      {fill(0.5f, 0), 1000000.0f, 0.0f, 1000000},
      // Far past anything the count can be converted from.
      {fill(1.0f, 0), std::numeric_limits<float>::max(), 0.0f, 16777216},
      {tracks_of({}), 500.0f, 0.0f, 1},
      {tracks_of({fixed_track(10), fixed_track(10), fixed_track(10)}), 5.0f, 0.0f, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid_column_count(c.columns, c.content_width, c.gap), c.expected) << c.content_width;
  }
}

TEST(GridTracks, WiderContributionsGrowOnlyTheContentTracksLeftAfterNarrowerOnes) {
  // The two-track item comes first but is applied after the one-track item.
  const std::vector<float> sizes =
      size_grid_tracks({automatic(), automatic()}, {{0, 2, 100.0f, 100.0f}, {0, 1, 30.0f, 30.0f}}, false, 0.0f, kInf);
  // The one-track item first raises track 0 to 30. The pair then needs 100, is 70 short, and adds
  // 35 to each track, giving 65 and 35. Taken in list order the result would be 50 and 50, since
  // 30 already fits in 50. In the next check 110 less the fixed 20 and the gap of 10 leaves 80 for
  // the automatic track.
  EXPECT_EQ(sizes, (std::vector<float>{65.0f, 35.0f}));
  // Only the content-sized tracks of the span take the growth; the gap counts as covered.
  EXPECT_EQ(size_grid_tracks({fixed_track(20), automatic()}, {{0, 2, 110.0f, 110.0f}}, false, 10.0f, kInf),
            (std::vector<float>{20.0f, 80.0f}));
  // Definite: free space grows a MinMax track to its maximum, leftover goes to Auto tracks.
  EXPECT_EQ(size_grid_tracks({GridTrack{GridTrack::kMinMax, 50.0f, 10.0f}, automatic()}, {}, true, 0.0f, 100.0f),
            (std::vector<float>{50.0f, 50.0f}));
  // A flexible track whose minimum exceeds its share is frozen there; the others share the rest.
  EXPECT_EQ(size_grid_tracks({GridTrack{GridTrack::kMinFr, 1.0f, 300.0f}, fr(1.0f)}, {}, true, 0.0f, 400.0f),
            (std::vector<float>{300.0f, 100.0f}));
}

TEST(GridTracks, OffsetsAndExtentsAddTheGapsBetweenTracks) {
  const std::vector<float> sizes{10.0f, 20.0f, 30.0f};
  // Each offset is the previous one plus its track and one gap: 10 + 5 = 15, then 15 + 20 + 5 =
  // 40.
  EXPECT_EQ(track_offsets(sizes, 5.0f), (std::vector<float>{0.0f, 15.0f, 40.0f}));
  // Three tracks have two inner gaps, so 60 + 2 * 5 = 70; no gap is added after the last one.
  EXPECT_EQ(span_extent(sizes, 0, 3, 5.0f), 70.0f);
  EXPECT_EQ(span_extent(sizes, 1, 5, 5.0f), 55.0f);  // stops at the last track
  // A span that starts past the last track has no extent at all, not a negative one from a missing
  // gap.
  EXPECT_EQ(span_extent(sizes, 3, 1, 5.0f), 0.0f);
}

// Column widths and positions of children placed one per column of the first row.
TEST(GridLayout, FlexibleColumnsShareTheDefiniteWidthAndCollapseWhenItIsUnbounded) {
  struct Case {
    std::vector<GridTrack> columns;
    float max_width;
    std::vector<ItemRect> expected;
  };
  // With factors 1 and 3 one share is 400 / 4 = 100. Factors that add up to less than 1 are not
  // scaled up: 0.25 of 400 is 100 for each column, and the remaining 200 stays empty. An unbounded
  // width has no free space to share, so the columns fall back to their content, which is 0 wide
  // here.
  const Case cases[] = {
      {{fr(1.0f), fr(3.0f)}, 400.0f, {{0, 0, 100, 0}, {100, 0, 400, 0}}},
      {{fr(0.25f), fr(0.25f)}, 400.0f, {{0, 0, 100, 0}, {100, 0, 200, 0}}},  // half of the free space
      {{fr(1.0f), fr(3.0f)}, kInf, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    // Made anew inside the loop, so the sizes and the override of one case are gone before the
    // next begins.
    SizedLeaves leaves;
    std::vector<Element> children;
    children.push_back(leaves.leaf("first", {}));
    children.push_back(leaves.leaf("second", {}));
    const LayoutNode node =
        lay_out_grid(grid_of(with_columns(c.columns), std::move(children)), {0, c.max_width, 0, kInf});
    ASSERT_EQ(node.children.size(), 2u);
    EXPECT_EQ(rect_of(node.children[0]), c.expected[0]) << c.max_width;
    EXPECT_EQ(rect_of(node.children[1]), c.expected[1]) << c.max_width;
  }
}

TEST(GridLayout, WithoutATemplateChildrenStackInAutoRowsAcrossOneColumn) {
  SizedLeaves leaves;
  std::vector<Element> children;
  children.push_back(leaves.leaf("a", {10, 20}));
  children.push_back(leaves.leaf("b", {10, 30}));
  children.push_back(leaves.leaf("c", {10, 10}));
  // The single column takes the full 300 although the children are naturally 10 wide. Each
  // automatic row takes its child's height, so the tops are the running sums 0, 20 and 50, and the
  // grid ends at 60.
  const LayoutNode node = lay_out_grid(grid_of(std::nullopt, std::move(children)), {0, 300, 0, kInf});
  ASSERT_EQ(node.children.size(), 3u);
  EXPECT_EQ(rect_of(node.children[0]), (ItemRect{0, 0, 300, 20}));
  EXPECT_EQ(rect_of(node.children[1]), (ItemRect{0, 20, 300, 50}));
  EXPECT_EQ(rect_of(node.children[2]), (ItemRect{0, 50, 300, 60}));
  EXPECT_EQ(rect_of(node), (ItemRect{0, 0, 300, 60}));
}

TEST(GridLayout, AutoRowsShareATightHeight) {
  SizedLeaves leaves;
  GridTemplate grid;
  grid.rows = {automatic(), automatic()};
  std::vector<Element> children;
  children.push_back(leaves.leaf("a", {10, 50}));
  children.push_back(leaves.leaf("b", {10, 50}));
  // Minimum and maximum height are both 300, which makes the height definite. The rows need 50
  // each, and the 200 left over is split evenly, so both become 150.
  const LayoutNode node = lay_out_grid(grid_of(grid, std::move(children)), {0, 100, 300, 300});
  ASSERT_EQ(node.children.size(), 2u);
  EXPECT_EQ(rect_of(node.children[0]), (ItemRect{0, 0, 100, 150}));
  EXPECT_EQ(rect_of(node.children[1]), (ItemRect{0, 150, 100, 300}));
}

TEST(GridLayout, EmptyGridHasNoGapsBetweenTracksItDoesNotHave) {
  GridTemplate grid;
  grid.row_gap = 10.0f;
  Element element = grid_of(grid, {});
  element.style.set_padding({0, 5, 0, 5});
  // The height of 10 is the top and bottom padding alone. Counting gaps as rows less one would
  // give -1 for a grid with no rows and take the row gap of 10 back off. The width still fills the
  // 100 offered.
  EXPECT_EQ(rect_of(lay_out_grid(element, {0, 100, 0, kInf})), (ItemRect{0, 0, 100, 10}));
}

// Three Fixed 100 columns; natural heights 10, so every row is 10 high.
TEST(GridPlacement, AreasLinesAndTheSparseCursorPutItemsInTheirCells) {
  struct Case {
    const char* what;
    std::vector<std::string> areas;
    std::vector<std::optional<GridPlacement>> placements;
    // One rectangle per child in the order the children were declared, not in the order in which
    // the placement phases settle them.
    std::vector<ItemRect> expected;
  };
  // Area "b" covers both rows, hence its height of 20. In the waiting case the first item holds
  // column 2 of row 1, so the second drops to row 2. In the hole case the three-column item does
  // not fit beside the first, moves to row 2, and the last child goes on to row 3 without
  // returning to the two free cells of row 1. For the row line, column 1 is taken, so the first
  // free run of two starts at x 100.
  const Case cases[] = {
      {"named areas",
       {"a a b", "c c b"},
       {area("a"), area("b"), area("c")},
       {{0, 0, 200, 10}, {200, 0, 300, 20}, {0, 10, 200, 20}}},
      {"an unknown area falls back to the lines", {"a a b"}, {GridPlacement{"z", 2, 1, 1, 1}}, {{100, 0, 200, 10}}},
      {"a negative column line counts from the end", {}, {lines(-1, 1)}, {{200, 0, 300, 10}}},
      {"a column line alone waits for the cursor's row where its cells are free",
       {},
       {lines(2, 1), lines(2, 0)},
       {{100, 0, 200, 10}, {100, 10, 200, 20}}},
      {"a hole left before the cursor stays empty",
       {},
       {std::nullopt, lines(0, 0, 3), std::nullopt},
       {{0, 0, 100, 10}, {0, 10, 300, 20}, {0, 20, 100, 30}}},
      {"a row line alone takes the first free run of its row",
       {},
       {lines(1, 1), lines(0, 1, 2)},
       {{0, 0, 100, 10}, {100, 0, 300, 10}}},
      {"a row without a free run sends a row-fixed item to column 0, over what is there",
       {},
       {lines(1, 1, 3), lines(0, 1)},
       {{0, 0, 300, 10}, {0, 0, 100, 10}}},
      {"a span of all columns", {}, {lines(0, 0, kGridAllColumns)}, {{0, 0, 300, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SizedLeaves leaves;
    GridTemplate grid = with_columns({fixed_track(100), fixed_track(100), fixed_track(100)});
    grid.areas = c.areas;
    std::vector<Element> children;
    for (std::size_t i = 0; i < c.placements.size(); ++i) {
      // The index makes each name unique, which the size map needs. A natural width of 5 is far
      // below the track size, so the widths seen come from the cells.
      children.push_back(leaves.leaf("item" + std::to_string(i), {5, 10}, c.placements[i]));
    }
    const LayoutNode node = lay_out_grid(grid_of(grid, std::move(children)), {0, 300, 0, kInf});
    ASSERT_EQ(node.children.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(rect_of(node.children[i]), c.expected[i]) << i;
  }
}

// Whether two styles still share one entry list shows if layout made a copy, so these checks pin
// down both the value written back and the cases where nothing may be written.
TEST(GridPlacement, TheResolvedPlacementIsWrittenIntoACopyOnlyWhenItDiffers) {
  SizedLeaves leaves;
  std::vector<Element> children;
  children.push_back(leaves.leaf("plain", {5, 10}));
  children.push_back(leaves.leaf("wide", {5, 10}, lines(0, 0, 5)));
  children.push_back(leaves.leaf("all", {5, 10}, lines(0, 0, kGridAllColumns)));
  children.push_back(leaves.leaf("explicit default", {5, 10}, GridPlacement{}));
  const Element grid = grid_of(with_columns({fixed_track(100), fixed_track(100), fixed_track(100)}), std::move(children));
  const LayoutNode node = lay_out_grid(grid, {0, 300, 0, kInf});
  ASSERT_EQ(node.children.size(), 4u);

  EXPECT_TRUE(node.children[0].style.shares_list_with(grid.children[0].style));
  EXPECT_FALSE(node.children[0].style.grid_placement());

  // A request for 5 columns in a grid of 3 covers them all, so the node's style gets
  // kGridAllColumns, and writing it there forces a copy. The item also lands in row 2, because
  // "plain" already holds the first cell of row 1.
  EXPECT_FALSE(node.children[1].style.shares_list_with(grid.children[1].style));
  ASSERT_TRUE(node.children[1].style.grid_placement());
  EXPECT_EQ(node.children[1].style.grid_placement()->column_span, kGridAllColumns);
  EXPECT_EQ(grid.children[1].style.grid_placement()->column_span, 5);  // the element keeps its request
  EXPECT_EQ(rect_of(node.children[1]), (ItemRect{0, 10, 300, 20}));

  // The request already equals the resolved value, so there is nothing to write and the list stays
  // shared.
  EXPECT_TRUE(node.children[2].style.shares_list_with(grid.children[2].style));
  EXPECT_EQ(node.children[2].style.grid_placement()->column_span, kGridAllColumns);
  // An automatic placement reads as none on both sides.
  EXPECT_TRUE(node.children[3].style.shares_list_with(grid.children[3].style));
}

TEST(GridPlacement, AutoFillColumnsGiveAnySpanAboveOneAllColumns) {
  SizedLeaves leaves;
  GridTemplate grid;
  grid.columns.value = GridColumns::AutoFill{100.0f, 0};
  std::vector<Element> children;
  children.push_back(leaves.leaf("pair", {5, 10}, lines(0, 0, 2)));
  // 300 / 100 gives three columns, and the request for two is widened to all three. Under a fixed
  // track list a span of 2 stays 2, as the row line case above shows, so the widening belongs to
  // auto-fill.
  const LayoutNode node = lay_out_grid(grid_of(grid, std::move(children)), {0, 300, 0, kInf});
  ASSERT_EQ(node.children.size(), 1u);
  EXPECT_EQ(rect_of(node.children[0]), (ItemRect{0, 0, 300, 10}));
  EXPECT_EQ(node.children[0].style.grid_placement()->column_span, kGridAllColumns);
}

TEST(GridLayout, ChildrenAlignVerticallyInTheirCell) {
  struct Case {
    std::optional<AlignItems> align_self;
    std::optional<AlignItems> align_items;
    ItemRect expected;
  };
  // The cell is 100 high and the child 40: centring leaves (100 - 40) / 2 = 30 above it, and End
  // puts its top at 60. Only the vertical axis is aligned; the child fills the 50-wide column in
  // each case, not its natural 20.
  const Case cases[] = {
      {AlignItems::Center, std::nullopt, {0, 30, 50, 70}},
      {std::nullopt, AlignItems::End, {0, 60, 50, 100}},
      {AlignItems::Start, AlignItems::End, {0, 0, 50, 40}},  // the child's own alignment wins
      {std::nullopt, std::nullopt, {0, 0, 50, 100}},         // stretched
  };
  for (const Case& c : cases) {
    SizedLeaves leaves;
    GridTemplate grid = with_columns({fixed_track(50)});
    grid.rows = {fixed_track(100)};
    grid.align_items = c.align_items;
    Element child = leaves.leaf("child", {20, 40});
    BoxStyle box;
    box.align_self = c.align_self;
    // The box is stored even when align_self is empty, so the fallback to the grid's align_items
    // is tested with the entry present and only the field unset.
    child.style.put<61>(box);
    std::vector<Element> children;
    children.push_back(std::move(child));
    const LayoutNode node = lay_out_grid(grid_of(grid, std::move(children)), {0, 50, 0, kInf});
    ASSERT_EQ(node.children.size(), 1u);
    EXPECT_EQ(rect_of(node.children[0]), c.expected);
  }
}

TEST(GridLayout, MarginsAndPaddingPlaceTheBorderBoxInsideTheCell) {
  SizedLeaves leaves;
  GridTemplate grid = with_columns({fixed_track(100), fixed_track(100)});
  grid.column_gap = 10.0f;
  std::vector<Element> children;
  children.push_back(leaves.leaf("a", {5, 10}));
  Element second = leaves.leaf("b", {5, 10});
  // Sides are given as left, top, right, bottom. The margins count towards the track: "b" asks for
  // 2 + 10 + 3 = 15, which sets the row height and stretches "a" from 10 to 15 as well.
  second.style.set_margin({4, 2, 6, 3});
  children.push_back(std::move(second));
  Element element = grid_of(grid, std::move(children));
  element.style.set_padding({7, 8, 0, 0});
  const LayoutNode node = lay_out_grid(element, {0, kInf, 0, kInf});
  ASSERT_EQ(node.children.size(), 2u);
  EXPECT_EQ(rect_of(node.children[0]), (ItemRect{7, 8, 107, 23}));
  // The border box fills the cell less the margins, each taken off once: the cell of "b" spans
  // x 117 to 217 and y 8 to 23.
  EXPECT_EQ(rect_of(node.children[1]), (ItemRect{121, 10, 211, 20}));
  // The width is unbounded, so the grid is as wide as its content: 7 of padding, two tracks of 100
  // and the gap of 10 make 217.
  EXPECT_EQ(rect_of(node), (ItemRect{0, 0, 217, 23}));

  // A box with margin 10 in a 100 x 50 cell is 80 x 30.
  GridTemplate cell = with_columns({fixed_track(100)});
  cell.rows = GridTracks{fixed_track(50)};
  std::vector<Element> boxed;
  Element box = leaves.leaf("box", {5, 5});
  box.style.set_margin({10, 10, 10, 10});
  boxed.push_back(std::move(box));
  const LayoutNode single = lay_out_grid(grid_of(cell, std::move(boxed)), {0, kInf, 0, kInf});
  ASSERT_EQ(single.children.size(), 1u);
  // If the margins came off twice, once from the cell and again from the child, the box would
  // shrink to 60 x 10.
  EXPECT_EQ(rect_of(single.children[0]), (ItemRect{10, 10, 90, 40}));
}

TEST(GridLayout, RightToLeftMirrorsThePlacedChildren) {
  SizedLeaves leaves;
  std::vector<Element> children;
  children.push_back(leaves.leaf("a", {5, 10}));
  children.push_back(leaves.leaf("b", {5, 10}));
  Element element = grid_of(with_columns({fixed_track(100), fixed_track(100)}), std::move(children));
  element.style.update_direction(kDirectionRtl);
  // The two columns use only 200 of the 300, which shows what the mirroring is measured against:
  // the first child goes from 0..100 to 200..300. Mirrored within the tracks alone it would end up
  // at 100..200.
  const LayoutNode node = lay_out_grid(element, {0, 300, 0, kInf});
  ASSERT_EQ(node.children.size(), 2u);
  EXPECT_EQ(rect_of(node.children[0]), (ItemRect{200, 0, 300, 10}));
  EXPECT_EQ(rect_of(node.children[1]), (ItemRect{100, 0, 200, 10}));
}

}  // namespace
