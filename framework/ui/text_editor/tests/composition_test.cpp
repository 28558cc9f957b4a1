// Input-method composition: the marked text stays out of the history until it is committed or
// cancelled, and undo and redo commit a composition first.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/ui/text_editor/tests/editor_test_support.h"
#include "framework/ui/text_editor/text_editor.h"

namespace vesk_ui {
namespace {

using editor_testing::type;

TEST(CompositionTest, ACommitRecordsOneChangeFromThePreCompositionText) {
  TextEditor editor = text_editor_new("hello world", {});
  set_selection(editor, 6, 11);
  EXPECT_EQ(set_marked_text(editor, "w", std::nullopt), (EditChange{true, true}));
  EXPECT_EQ(set_marked_text(editor, "wo", std::nullopt), (EditChange{true, true}));
  EXPECT_EQ(editor_text(editor), "hello wo");
  EXPECT_EQ(editor.composition, (TextRange{6, 8}));
  EXPECT_TRUE(editor.undo.empty());
  EXPECT_EQ(commit_text(editor, "\u4E16\u754C"), (EditChange{true, true}));
  EXPECT_EQ(editor_text(editor), "hello \u4E16\u754C");
  EXPECT_FALSE(editor.composition.has_value());
  ASSERT_EQ(editor.undo.size(), 1u);
  ASSERT_EQ(editor.undo.back().records.size(), 1u);
  const EditRecord& record = editor.undo.back().records.front();
  EXPECT_EQ(record.removed, "world");
  EXPECT_EQ(record.inserted, "\u4E16\u754C");
  EXPECT_EQ(record.start, 6u);
  EXPECT_EQ(record.before, (Selection{6, 11}));
  ASSERT_TRUE(undo(editor));
  EXPECT_EQ(editor_text(editor), "hello world");
  EXPECT_EQ(editor.selection(), (Selection{6, 11}));
}

TEST(CompositionTest, CancelRemovesTheMarkedTextAndUndoBringsBackTheSelection) {
  TextEditor editor = text_editor_new("hello world", {});
  set_selection(editor, 0, 5);
  set_marked_text(editor, "ni", std::nullopt);
  EXPECT_EQ(editor_text(editor), "ni world");
  EXPECT_EQ(cancel_composition(editor), (EditChange{true, true}));
  EXPECT_EQ(editor_text(editor), " world");
  EXPECT_EQ(editor.selection(), (Selection{0, 0}));
  EXPECT_EQ(cancel_composition(editor), (EditChange{false, false}));
  ASSERT_TRUE(undo(editor));
  EXPECT_EQ(editor_text(editor), "hello world");
  EXPECT_EQ(editor.selection(), (Selection{0, 5}));

  // Without replaced text a cancel leaves nothing to undo.
  TextEditor caret = text_editor_new("abc", {});
  set_marked_text(caret, "ni", std::nullopt);
  cancel_composition(caret);
  EXPECT_EQ(editor_text(caret), "abc");
  EXPECT_TRUE(caret.undo.empty());
}

TEST(CompositionTest, UndoDuringACompositionCommitsItFirst) {
  TextEditor editor = text_editor_new("", {});
  type(editor, "ab");
  set_marked_text(editor, "ni", std::nullopt);
  ASSERT_TRUE(undo(editor));  // takes back the committed "ni"
  EXPECT_FALSE(editor.composition.has_value());
  EXPECT_EQ(editor_text(editor), "ab");
  ASSERT_TRUE(redo(editor));
  EXPECT_EQ(editor_text(editor), "abni");
  ASSERT_TRUE(undo(editor));
  ASSERT_TRUE(undo(editor));
  EXPECT_EQ(editor_text(editor), "");
}

TEST(CompositionTest, EmptyMarkedText) {
  TextEditor editor = text_editor_new("abc", {});
  const std::uint64_t revision = editor.revision;
  EXPECT_EQ(set_marked_text(editor, "", std::nullopt), (EditChange{false, false}));
  EXPECT_EQ(editor.revision, revision);
  EXPECT_EQ(editor_text(editor), "abc");

  // Emptying the marked text of a composition that replaced a selection records that removal, so
  // undo still finds the text its records were made over.
  TextEditor replaced = text_editor_new("", {});
  type(replaced, "hello world");
  set_selection(replaced, 6, 11);
  set_marked_text(replaced, "n", std::nullopt);
  EXPECT_EQ(set_marked_text(replaced, "", std::nullopt), (EditChange{true, true}));
  EXPECT_FALSE(replaced.composition.has_value());
  EXPECT_EQ(editor_text(replaced), "hello ");
  ASSERT_TRUE(undo(replaced));
  EXPECT_EQ(editor_text(replaced), "hello world");
  EXPECT_EQ(replaced.selection(), (Selection{6, 11}));
  ASSERT_TRUE(undo(replaced));
  ASSERT_TRUE(undo(replaced));
  EXPECT_EQ(editor_text(replaced), "");
}

TEST(CompositionTest, TheSelectionInsideTheMarkedTextStaysOnCharacters) {
  TextEditor editor = text_editor_new("ab", {});
  set_selection(editor, 1, 1);
  // "中文" is two three-byte characters; 4 falls inside the second and 99 past the end.
  set_marked_text(editor, "\u4E2D\u6587", TextRange{4, 99});
  EXPECT_EQ(editor.selection(), (Selection{4, 7}));
  set_marked_text(editor, "\u4E2D", TextRange{0, 0});
  EXPECT_EQ(editor.selection(), (Selection{1, 1}));
  EXPECT_EQ(editor.composition, (TextRange{1, 4}));
}

TEST(CompositionTest, TheRevisionGrowsWithEveryChangeOfTextOrSelection) {
  TextEditor editor = text_editor_new("abc", {});
  std::uint64_t last = editor.revision;
  const auto changed = [&](const char* step) {
    EXPECT_GT(editor.revision, last) << step;
    last = editor.revision;
  };
  set_selection(editor, 0, 1);
  changed("selection");
  type(editor, "x");
  changed("typing");
  move_cursor(editor, Direction::Forward, Granularity::Character, false);
  changed("move");
  set_marked_text(editor, "n", std::nullopt);
  changed("marked text");
  set_marked_text(editor, "ni", std::nullopt);
  changed("marked text again");
  commit_text(editor, "\u4F60");
  changed("commit");
  undo(editor);
  changed("undo");
  redo(editor);
  changed("redo");
  delete_text(editor, Direction::Backward, Granularity::Character);
  changed("backspace");
  set_text(editor, "new");
  changed("set_text");
  set_selection(editor, 3, 3);
  EXPECT_EQ(editor.revision, last) << "an unchanged selection";
}

TEST(CompositionTest, EditingCommandsCommitAnOpenCompositionFirst) {
  struct Case {
    const char* what;
    std::function<EditChange(TextEditor&)> command;
    std::string text_after;
  };
  std::string clipboard;
  const Case cases[] = {
      {"insert_text", [](TextEditor& e) { return insert_text(e, "!", EditKind::Typing); }, "ab\u00E9!"},
      {"delete_text", [](TextEditor& e) { return delete_text(e, Direction::Backward, Granularity::Character); },
       "ab\u00E9"},
      {"paste_text", [](TextEditor& e) { return paste_text(e, "x"); }, "ab\u00E9x"},
      {"an empty paste_text", [](TextEditor& e) { return paste_text(e, ""); }, "ab\u00E9\u00E9"},
      {"cut_selection of the marked text's selection",
       [&clipboard](TextEditor& e) { return cut_selection(e, clipboard); }, "ab\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextEditor editor = text_editor_new("ab", {});
    // The input method selects the second character of its marked text; the commit keeps that
    // selection, so each command acts on it.
    set_marked_text(editor, "\u00E9\u00E9", TextRange{2, 4});
    EXPECT_TRUE(c.command(editor).text_changed);
    EXPECT_FALSE(editor.composition.has_value());
    EXPECT_EQ(editor_text(editor), c.text_after);
    if (std::string_view(c.what).starts_with("cut")) {
      EXPECT_EQ(clipboard, "\u00E9");
    }
    // The committed text is a change of its own: undoing everything gives the text back as it was.
    while (undo(editor)) {
    }
    EXPECT_EQ(editor_text(editor), "ab");
  }
}

// A paste while composing used to leave the composition's range behind, and the cancel after a
// replacement of all the text cut a character in two.
TEST(CompositionTest, ACancelAfterEditsWhileComposingKeepsCharactersWhole) {
  TextEditor editor = text_editor_new("", {});
  set_marked_text(editor, "\u00E9\u00E9", std::nullopt);
  paste_text(editor, "a");
  select_all(editor);
  insert_text(editor, "\U0001F468\u200D\U0001F469", EditKind::Typing);
  EXPECT_EQ(cancel_composition(editor), (EditChange{false, false}));
  EXPECT_EQ(editor_text(editor), "\U0001F468\u200D\U0001F469");
  ASSERT_TRUE(undo(editor));
  EXPECT_EQ(editor_text(editor), "\u00E9\u00E9a");
}

}  // namespace
}  // namespace vesk_ui
