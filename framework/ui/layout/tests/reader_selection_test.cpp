// Reader selection: the text node under a point in a laid-out tree, the offset under a point over
// given runs, and the selected text.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/layout/reader_selection.h"
#include "framework/ui/layout/tests/text_input_double.h"
#include "framework/ui/layout/tests/tree_fixture_nodes.h"
#include "framework/ui/measure/text_measure.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

LayoutNode text_at(std::string key, float x0, float x1, std::vector<std::string> lines, std::vector<EntryRef> style = {}) {
  LayoutNode node = laid_node(ElementKind{ElementKind::Text{}}, std::move(key), x0, 0, x1, 100, {}, std::move(style));
  node.lines = std::move(lines);
  return node;
}
EntryRef select_mode(TextSelect mode) {
  TextProperties text;
  text.select = mode;
  return style_entry<60>(text);
}
std::string hit_key(const LayoutNode& root, TextSelect mode, float x, float y) {
  const std::optional<ReaderSelection> hit = reader_selection_hit_test(root, mode, x, y);
  return hit ? std::string(*hit->key) : "none";
}

TEST(ReaderSelectionHitTest, WhichNodeIsHit) {
  const LayoutNode overlapping = laid_node(box_kind(), "root", 0, 0, 200, 100,
                                           {text_at("first", 0, 100, {"ab"}), text_at("second", 100, 200, {"cd"})});
  const LayoutNode unselectable = laid_node(box_kind(), "root", 0, 0, 200, 100,
                                            {text_at("own", 0, 100, {"ab"}, {select_mode(TextSelect::Text)}),
                                             text_at("inherits", 100, 200, {"cd"})},
                                            {select_mode(TextSelect::None)});
  TextInputValue secret;
  secret.value = "hunter2";
  InputSpec password;
  password.input_type = static_cast<std::uint8_t>(InputType::Password);
  const LayoutNode field = laid_node(ElementKind{ElementKind::Leaf{std::make_shared<TextInputDouble>(secret)}}, "field",
                                     0, 0, 200, 100, {}, {style_entry<82>(Boxed<InputSpec>(password))});
  LayoutNode blank = text_at("blank", 0, 200, {});
  struct Row {
    const char* name;
    const LayoutNode& root;
    TextSelect mode;
    float x, y;
    std::string key;
  };
  const std::vector<Row> rows = {
      {"the shared edge hits the later sibling", overlapping, TextSelect::Text, 100, 50, "second"},
      {"the far corner counts as inside", overlapping, TextSelect::Text, 200, 100, "second"},
      {"outside every node", overlapping, TextSelect::Text, 201, 50, "none"},
      {"inherited None hides a node", overlapping, TextSelect::None, 50, 50, "none"},
      {"a descendant's own mode beats an ancestor's None", unselectable, TextSelect::Text, 50, 50, "own"},
      {"a descendant without its own mode inherits None", unselectable, TextSelect::Text, 150, 50, "none"},
      {"a custom widget, a password field among them", field, TextSelect::Text, 50, 50, "none"},
      {"a text node without lines", blank, TextSelect::Text, 50, 50, "none"},
  };
  for (const Row& row : rows) EXPECT_EQ(hit_key(row.root, row.mode, row.x, row.y), row.key) << row.name;
}

TEST(ReaderSelectionHitTest, RunsJoinTheLinesWithGraphemeStopsAndTracking) {
  // "e" and a combining acute accent are one grapheme of three bytes.
  const LayoutNode node = text_at("t", 10, 200, {"ab", "e\u0301d"}, {style_entry<25>(100), style_entry<0>(Edges{4, 6, 0, 0})});
  const std::optional<ReaderSelection> all = reader_selection_hit_test(node, TextSelect::All, 50, 50);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->text, "ab\ne\u0301d");
  EXPECT_TRUE(all->select_all);
  EXPECT_EQ(all->anchor, 0u);
  EXPECT_EQ(all->focus, all->text.size());
  ASSERT_EQ(all->runs.size(), 2u);
  EXPECT_EQ(all->runs[1].start, 3u);
  const vesk_text::FontRequest font = node.style.font_request(16.0f);
  const auto x_of = [&](std::string_view prefix) {
    return measure_text_run(prefix, font).width + tracking_extent(prefix, 100, 16.0f);
  };
  using Stops = std::vector<std::pair<std::uint64_t, float>>;
  EXPECT_EQ(all->runs[1].stops, (Stops{{0, 0.0F}, {3, x_of("e\u0301")}, {4, x_of("e\u0301d")}}));
  EXPECT_EQ(all->runs[0].rect[0], 14.0f);
  EXPECT_EQ(all->runs[0].rect[1], 6.0f);

  // Mode Text: below the last line lands in it, right of a line's end at that end.
  const ReaderRun& last = all->runs[1];
  struct Row {
    float x, y;
    std::uint64_t offset;
  };
  for (const Row& row : {Row{14.0f, 99.0f, 3}, Row{199.0f, 99.0f, 7}, Row{199.0f, 7.0f, 2}}) {
    const std::optional<ReaderSelection> at = reader_selection_hit_test(node, TextSelect::Text, row.x, row.y);
    ASSERT_TRUE(at);
    EXPECT_FALSE(at->select_all);
    EXPECT_EQ(at->anchor, row.offset) << row.x << "," << row.y;
    EXPECT_EQ(at->focus, row.offset);
  }
  EXPECT_LT(last.rect[3], 99.0f);
}

// "ab" on the first line and "cd" on the second, 10 units a character, 20 units a line.
std::vector<ReaderRun> two_lines() {
  return {
      ReaderRun{"ab", {{0, 0.0F}, {1, 10.0F}, {2, 20.0F}}, {0, 0, 20, 20}, 0},
      ReaderRun{"cd", {{0, 0.0F}, {1, 10.0F}, {2, 20.0F}}, {0, 20, 20, 40}, 3},
  };
}

TEST(ReaderOffsetAtPoint, NearestLineThenNearestStop) {
  const std::vector<ReaderRun> runs = two_lines();
  struct Row {
    float x, y;
    std::uint64_t offset;
  };
  const std::vector<Row> rows = {
      {0, 5, 0},      // the first line's start
      {12, 5, 1},     // nearest stop at 10
      {15, 5, 1},     // a tie between 10 and 20: the first
      {500, 5, 2},    // right of the line's end: that line's end
      {4, 30, 3},     // the second line's start, after "ab" and the newline
      {19, 900, 5},   // below the last line: within the last line
      {-50, -900, 0}, // above the first line
      {0, 20, 0},     // on the shared edge both are at distance 0: the first wins
  };
  for (const Row& row : rows) EXPECT_EQ(reader_offset_at_point(runs, row.x, row.y), row.offset) << row.x << "," << row.y;
  EXPECT_EQ(reader_offset_at_point({}, 1, 1), 0u);
  std::vector<ReaderRun> without_stops = runs;
  without_stops[1].stops.clear();
  EXPECT_EQ(reader_offset_at_point(without_stops, 15, 30), 3u);
}

TEST(ReaderSelectionText, BetweenTheSmallerAndTheLargerOffset) {
  ReaderSelection selection;
  selection.text = "ab\ncd";
  selection.runs = two_lines();
  selection.anchor = 4;
  selection.focus = 1;
  EXPECT_EQ(selection.selected_text(), "b\nc");
  selection.anchor = 0;
  selection.focus = 5;
  EXPECT_EQ(selection.selected_text(), "ab\ncd");
  selection.focus = 0;
  EXPECT_EQ(selection.selected_text(), "");
}

}  // namespace
