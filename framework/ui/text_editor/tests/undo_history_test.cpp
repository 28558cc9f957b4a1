// Undo grouping: what typed sequences give as groups, the byte and group limits, and what undo and
// redo restore.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/ui/text_editor/tests/editor_test_support.h"
#include "framework/ui/text_editor/text_editor.h"

namespace vesk_ui {
namespace {

using editor_testing::press_backspace;
using editor_testing::type;

// Selections are left out of the comparison, so a case can match here even if `before` or `after`
// is wrong; the undo and redo test below covers those.
struct GroupShape {
  EditKind kind;
  std::string removed;
  std::string inserted;
  std::size_t start;
  friend bool operator==(const GroupShape&, const GroupShape&) = default;
};

std::ostream& operator<<(std::ostream& out, const GroupShape& g) {
  // `kind` is cast to a number to be printable; gtest uses this operator when an expectation on
  // the groups fails.
  return out << "{kind " << static_cast<int>(g.kind) << ", removed \"" << g.removed << "\", inserted \"" << g.inserted
             << "\", start " << g.start << "}";
}

// Each group as one record's worth: the tests below make groups of one record.
std::vector<GroupShape> shapes(const TextEditor& editor) {
  std::vector<GroupShape> out;
  for (const EditGroup& group : editor.undo) {
    // A group with more records is reported but does not stop the loop, and only its first record
    // goes into the result.
    EXPECT_EQ(group.records.size(), 1u);
    const EditRecord& r = group.records.front();
    out.push_back({group.kind, r.removed, r.inserted, r.start});
  }
  return out;
}

TEST(UndoHistoryTest, TypedSequencesGiveTheirGroups) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(TextEditor&)> actions;
    std::vector<GroupShape> groups;
  };
  // The group still takes a character at 256 bytes and is closed at 257, so 300 bytes split into
  // 257 and 43.
  const std::string many(300, 'q');
  const Case cases[] = {
      {"a word ends its group after the space", "", [](TextEditor& e) { type(e, "hello world"); },
       {{EditKind::Typing, "", "hello ", 0}, {EditKind::Typing, "", "world", 6}}},
      {"spaces keep joining a group that ends in a space", "", [](TextEditor& e) { type(e, "a  b"); },
       {{EditKind::Typing, "", "a  ", 0}, {EditKind::Typing, "", "b", 3}}},
      {"an arrow move ends the group", "",
       [](TextEditor& e) {
         type(e, "a");
         // The move clears `coalesce`, so "b" opens a group of its own, at offset 0 where the
         // caret now stands.
         move_cursor(e, Direction::Backward, Granularity::Character, false);
         type(e, "b");
       },
       {{EditKind::Typing, "", "a", 0}, {EditKind::Typing, "", "b", 0}}},
      {"a group takes characters until it first exceeds 256 bytes", "", [&](TextEditor& e) { type(e, many); },
       {{EditKind::Typing, "", std::string(257, 'q'), 0}, {EditKind::Typing, "", std::string(43, 'q'), 257}}},
      {"backspaces join into one removal", "abcdef", [](TextEditor& e) { press_backspace(e, 5); },
       {{EditKind::Backspace, "bcdef", "", 1}}},
      {"forward deletes join at one offset", "abcdef",
       [](TextEditor& e) {
         set_selection(e, 1, 1);
         // The caret stays at 1 while b, c and d are pulled up to it, so the joined record keeps
         // start 1 and its removed text grows at the end.
         for (int i = 0; i < 3; ++i) delete_text(e, Direction::Forward, Granularity::Character);
       },
       {{EditKind::DeleteForward, "bcd", "", 1}}},
      {"a deleted selection is Other and never merges", "abcdef",
       [](TextEditor& e) {
         set_selection(e, 1, 3);
         // With a selection, delete_text ignores direction and granularity and records kind Other,
         // which leaves `coalesce` false.
         press_backspace(e, 1);
         set_selection(e, 0, 1);
         press_backspace(e, 1);
         press_backspace(e, 0);
       },
       {{EditKind::Other, "bc", "", 1}, {EditKind::Other, "a", "", 0}}},
      {"typing after a selection deletion starts a new group", "abcdef",
       [](TextEditor& e) {
         set_selection(e, 1, 3);
         press_backspace(e, 1);
         // The first character cannot join the Other group; it opens a Typing group, which turns
         // `coalesce` on for the second.
         type(e, "xy");
       },
       {{EditKind::Other, "bc", "", 1}, {EditKind::Typing, "", "xy", 1}}},
      {"typing and backspace never share a group", "",
       [](TextEditor& e) {
         type(e, "ab");
         // `coalesce` is still true here, so the split depends on merge_into_last_group refusing a
         // record of another kind.
         press_backspace(e, 1);
         type(e, "c");
       },
       {{EditKind::Typing, "", "ab", 0}, {EditKind::Backspace, "b", "", 1}, {EditKind::Typing, "", "c", 1}}},
  };
  for (const auto& c : cases) {
    TextEditor editor = text_editor_new(c.text, {});
    c.actions(editor);
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch.
    EXPECT_EQ(shapes(editor), c.groups) << c.name;
  }
}

TEST(UndoHistoryTest, UndoAndRedoRestoreTextAndCaret) {
  TextEditor words = text_editor_new("", {});
  type(words, "hello world");
  ASSERT_TRUE(undo(words));
  EXPECT_EQ(editor_text(words), "hello ");
  // The caret returns to where the undone group began: "world" was typed from offset 6. Redo then
  // uses the selection after its last character, 11.
  EXPECT_EQ(words.selection(), (Selection{6, 6}));
  ASSERT_TRUE(redo(words));
  EXPECT_EQ(editor_text(words), "hello world");
  EXPECT_EQ(words.selection(), (Selection{11, 11}));

  TextEditor deleted = text_editor_new("abcdef", {});
  press_backspace(deleted, 5);
  EXPECT_EQ(editor_text(deleted), "a");
  ASSERT_TRUE(undo(deleted));
  EXPECT_EQ(editor_text(deleted), "abcdef");
  EXPECT_EQ(deleted.selection(), (Selection{6, 6}));
  // The five backspaces formed the only group, so the single undo above has already emptied the
  // history.
  EXPECT_FALSE(undo(deleted));
  EXPECT_EQ(editor_text(deleted), "abcdef");

  // A new edit after an undo empties the redo list.
  type(deleted, "g");
  ASSERT_TRUE(undo(deleted));
  EXPECT_EQ(deleted.redo.size(), 1u);
  // The undo put the caret back at 6, so "h" takes the place of "g" there.
  type(deleted, "h");
  EXPECT_TRUE(deleted.redo.empty());
  EXPECT_FALSE(redo(deleted));
  EXPECT_EQ(editor_text(deleted), "abcdefh");
}

TEST(UndoHistoryTest, KeepsAtMost512GroupsDroppingTheOldest) {
  TextEditor editor = text_editor_new("", {});
  for (int i = 0; i < 513; ++i) {
    // Kind Other keeps `coalesce` false, so 513 insertions make 513 groups; Typing would join them
    // into far fewer.
    insert_text(editor, "x", EditKind::Other);
  }
  ASSERT_EQ(editor.undo.size(), 512u);
  EXPECT_EQ(editor.undo.front().records.front().start, 1u);  // the group that wrote offset 0 is gone
  for (int i = 0; i < 512; ++i) ASSERT_TRUE(undo(editor));
  EXPECT_TRUE(editor.undo.empty());
  // The 512 undos take back one "x" each; the first stays because its group was dropped.
  EXPECT_EQ(editor_text(editor), "x");
  EXPECT_FALSE(undo(editor));
}

}  // namespace
}  // namespace vesk_ui
