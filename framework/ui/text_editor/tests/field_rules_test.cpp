// The field's rules on typed and pasted text: the length limit, line breaks, filters, the input
// mask, secure copy and read-only fields.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/text_editor/tests/editor_test_support.h"
#include "framework/ui/text_editor/text_editor.h"

namespace vesk_ui {
namespace {

using editor_testing::type;

EditorConfig with_limit(std::size_t max) {
  EditorConfig config;
  config.max_graphemes = max;
  return config;
}

// The filter is taken by value and moved into the configuration, so a shared predicate inside it
// lives as long as the configuration does.
EditorConfig with_filter(CharFilter filter, bool multiline) {
  EditorConfig config;
  config.char_filter = std::move(filter);
  config.multiline = multiline;
  return config;
}

// Describes three digits in parentheses. The tests depend on literals being filled in when a digit
// needs them: typing "1" into the empty field gives "(1".
EditorConfig phone_mask() {
  EditorConfig config;
  config.mask = std::vector<MaskSlot>{mask_slot::Literal{U'('}, mask_slot::DigitSlot{}, mask_slot::DigitSlot{},
                                      mask_slot::DigitSlot{}, mask_slot::Literal{U')'}};
  return config;
}

// Each row builds a field with its own configuration, applies one input and checks the text and
// caret, so the rules are tested apart from each other.
TEST(FieldRulesTest, TypedAndPastedTextFollowsTheFieldRules) {
  enum class Action { Type, Paste };
  struct Case {
    const char* name;
    EditorConfig config;
    std::string text;
    // Without a value the caret stays where the new editor puts it, at the end of the text.
    std::optional<Selection> selection;
    // Type sends the input one cluster at a time, so each cluster is accepted or refused alone;
    // Paste hands over the whole string in one call.
    Action action;
    std::string input;
    std::string expected;
    // A byte offset, not a character count: one U+FFFD between "a" and "b" puts the caret at 5.
    std::optional<std::size_t> caret;
  };
  EditorConfig multiline;
  multiline.multiline = true;
  // The limit is applied after the selection is removed: "abcde" without "bc" has three clusters,
  // so "x" and "y" fit and "z" does not. It counts clusters, not bytes, so the accented "e" and
  // the toned thumb fill a limit of two while taking 11 bytes. Filters judge single characters and
  // not the whole value, which is why "-3.5e2" becomes "-3.52". A digit typed into a mask pushes
  // later digits along: 3 after "(1" in "(12" gives "(132".
  const Case cases[] = {
      {"the limit takes what fits", with_limit(5), "abcd", {}, Action::Type, "xyz", "abcdx", 5},
      {"a full field takes nothing", with_limit(5), "abcde", {}, Action::Type, "xyz", "abcde", 5},
      {"a selection makes room", with_limit(5), "abcde", Selection{1, 3}, Action::Type, "xyz", "axyde", 3},
      {"the limit counts clusters", with_limit(2), "", {}, Action::Paste, "e\u0301\U0001F44D\U0001F3FDz",
       "e\u0301\U0001F44D\U0001F3FD", 11},
      {"single line: line breaks become spaces", {}, "", {}, Action::Paste, "a\r\nb\nc", "a b c", 5},
      {"multiline: every line break becomes a newline", multiline, "", {}, Action::Paste, "a\r\nb\rc\n",
       "a\nb\nc\n", 6},
      {"digits drop the rest", with_filter(char_filter::Digits{}, false), "", {}, Action::Paste, "12a3", "123", 3},
      {"multiline digits keep newlines", with_filter(char_filter::Digits{}, true), "", {}, Action::Paste,
       "1\r\n2x\n3", "1\n2\n3", 5},
      {"decimal keeps sign and point", with_filter(char_filter::Decimal{}, false), "", {}, Action::Paste,
       "-3.5e2", "-3.52", 5},
      {"alphanumeric keeps letters and numbers of any script", with_filter(char_filter::Alphanumeric{}, false), "",
       {}, Action::Paste, "a-\u00E9_\u0663\u00BD!", "a\u00E9\u0663\u00BD", 7},
      {"bytes that are not UTF-8 become U+FFFD", {}, "", {}, Action::Paste, "a\xFF" "b", "a\uFFFD" "b", 5},
      {"mask: a first digit", phone_mask(), "", {}, Action::Type, "1", "(1", 2},
      {"mask: a second digit", phone_mask(), "(1", {}, Action::Type, "2", "(12", 3},
      {"mask: a digit typed mid-way", phone_mask(), "(12", Selection{2, 2}, Action::Type, "3", "(132", 3},
      {"mask: a letter changes nothing", phone_mask(), "(12", {}, Action::Type, "a", "(12", 3},
      {"mask: a letter in the empty text", phone_mask(), "", {}, Action::Type, "a", "", 0},
      {"mask: extra digits are dropped and the closing literal waits", phone_mask(), "", {}, Action::Paste,
       "12345", "(123", 4},
  };
  for (const auto& c : cases) {
    TextEditor editor = text_editor_new(c.text, c.config);
    // Has to come after the editor is built and before the input, since both the limit and the
    // mask depend on what is selected or where the caret is.
    if (c.selection) set_selection(editor, c.selection->anchor, c.selection->cursor);
    // The two paths must stay separate. Pasting "\r\n" as one string is what shows that the pair
    // becomes a single space or newline and not two.
    if (c.action == Action::Type) {
      type(editor, c.input);
    } else {
      paste_text(editor, c.input);
    }
    EXPECT_EQ(editor_text(editor), c.expected) << c.name;
    if (c.caret) {
      EXPECT_EQ(editor.selection(), (Selection{*c.caret, *c.caret})) << c.name;
    }
  }
}

// Kept out of the table above: g++ 12 warns of an uninitialised shared count when a table of
// configurations holds the shared predicate.
TEST(FieldRulesTest, ACustomFilterAsksItsPredicate) {
  // The filter holds a shared pointer to a constant function, so copies of the configuration share
  // one predicate.
  const auto only_vowels = std::make_shared<const std::function<bool(char32_t)>>(
      [](char32_t c) { return c == U'a' || c == U'e' || c == U'\u00E9'; });
  TextEditor vowels = text_editor_new("", with_filter(char_filter::Custom{only_vowels}, false));
  // The predicate gets whole code points, so the two-byte "é" is asked about once and kept, while
  // "b" and "d" are dropped.
  paste_text(vowels, "bead\u00E9");
  EXPECT_EQ(editor_text(vowels), "ea\u00E9");

  // A custom filter without a predicate accepts nothing. It also applies to the initial text, so
  // "x" is already gone before the paste.
  TextEditor without_predicate = text_editor_new("x", with_filter(char_filter::Custom{}, false));
  EXPECT_EQ(editor_text(without_predicate), "");
  EXPECT_EQ(paste_text(without_predicate, "abc"), (EditChange{}));
  EXPECT_EQ(editor_text(without_predicate), "");
}

// A mask lays out the whole text again on each insertion, yet the history should hold only the
// part that differs, so that undo restores the text and the caret exactly.
TEST(FieldRulesTest, MaskedInsertionRecordsTheSmallestChange) {
  TextEditor editor = text_editor_new("(12", phone_mask());
  // Puts the caret after "(1", so the new digit has to push the "2" along.
  set_selection(editor, 2, 2);
  const EditChange change = insert_text(editor, "3", EditKind::Typing);
  EXPECT_EQ(change, (EditChange{true, true}));
  ASSERT_EQ(editor.undo.size(), 1u);
  // Going from "(12" to "(132" is recorded as "3" inserted at byte 2 with nothing removed, not as
  // a replacement of the whole text.
  const EditRecord& record = editor.undo.back().records.back();
  EXPECT_EQ(record.start, 2u);
  EXPECT_EQ(record.removed, "");
  EXPECT_EQ(record.inserted, "3");
  EXPECT_EQ(record.after, (Selection{3, 3}));
  // Undo also brings back the caret from before the insertion, byte 2, and leaves the undo list
  // empty. The check after the rejected letter relies on that emptiness.
  ASSERT_TRUE(undo(editor));
  EXPECT_EQ(editor_text(editor), "(12");
  EXPECT_EQ(editor.selection(), (Selection{2, 2}));
  // A rejected letter only moves nothing and records nothing.
  EXPECT_EQ(insert_text(editor, "a", EditKind::Typing), (EditChange{false, false}));
  EXPECT_TRUE(editor.undo.empty());
}

// A secure field must not let its text reach the clipboard, while an ordinary field with the same
// calls must.
TEST(FieldRulesTest, SecureFieldsKeepTheClipboard) {
  EditorConfig secure;
  secure.secure = true;
  TextEditor editor = text_editor_new("secret", secure);
  select_all(editor);
  std::string clipboard = "before";
  EXPECT_FALSE(copy_selection(editor, clipboard));
  // Cut has to refuse as a whole. If it only skipped the copy and still deleted, the text would be
  // lost with nothing on the clipboard.
  EXPECT_EQ(cut_selection(editor, clipboard), (EditChange{}));
  EXPECT_EQ(clipboard, "before");
  EXPECT_EQ(editor_text(editor), "secret");

  TextEditor plain = text_editor_new("open", {});
  set_selection(plain, 1, 3);
  // Copying keeps the selection, so the cut below works on the same bytes 1 to 3 and leaves "on".
  EXPECT_TRUE(copy_selection(plain, clipboard));
  EXPECT_EQ(clipboard, "pe");
  EXPECT_EQ(cut_selection(plain, clipboard), (EditChange{true, true}));
  EXPECT_EQ(editor_text(plain), "on");
}

// Every editing call must leave text, selection, history, revision and clipboard as they were;
// these are checked together after all the calls.
TEST(FieldRulesTest, ReadOnlyFieldsIgnoreEveryEditingCommand) {
  EditorConfig read_only;
  read_only.read_only = true;
  TextEditor editor = text_editor_new("fixed text", read_only);
  // History from before the field became read-only shows that undo and redo leave it alone.
  editor.undo.push_back(EditGroup{{EditRecord{"", "text", 6, {6, 6}, {10, 10}}}, EditKind::Typing});
  // Both records fit the current text: "text" stands at bytes 6 to 10, and "!" could be added at
  // 10. Undo and redo therefore have something they could apply, and their refusal comes from the
  // read-only setting and not from an empty list.
  editor.redo.push_back(EditGroup{{EditRecord{"", "!", 10, {10, 10}, {11, 11}}}, EditKind::Typing});
  // A selection is set so that delete, cut and insertion would each have something to remove if
  // they ran.
  set_selection(editor, 0, 5);
  // Taken after set_selection, which may change the revision itself.
  const std::uint64_t revision = editor.revision;
  std::string clipboard = "clip";
  EXPECT_EQ(insert_text(editor, "x", EditKind::Typing), (EditChange{}));
  EXPECT_EQ(delete_text(editor, Direction::Backward, Granularity::Character), (EditChange{}));
  EXPECT_EQ(cut_selection(editor, clipboard), (EditChange{}));
  EXPECT_EQ(paste_text(editor, "pasted"), (EditChange{}));
  EXPECT_FALSE(undo(editor));
  EXPECT_FALSE(redo(editor));
  EXPECT_EQ(set_marked_text(editor, "ni", std::nullopt), (EditChange{}));
  EXPECT_EQ(editor_text(editor), "fixed text");
  EXPECT_EQ(editor.selection(), (Selection{0, 5}));
  EXPECT_EQ(editor.undo.size(), 1u);
  EXPECT_EQ(editor.redo.size(), 1u);
  EXPECT_EQ(editor.revision, revision);
  EXPECT_EQ(clipboard, "clip");

  // Copy, moves, selection and the host's set_text still work.
  EXPECT_TRUE(copy_selection(editor, clipboard));
  EXPECT_EQ(clipboard, "fixed");
  EXPECT_TRUE(move_cursor(editor, Direction::Forward, Granularity::Document, false));
  EXPECT_TRUE(select_all(editor));
  // The host may replace the text of a read-only field. This puts the caret at the end and clears
  // the undo history, whose offsets belonged to the old text.
  set_text(editor, "new");
  EXPECT_EQ(editor_text(editor), "new");
  EXPECT_EQ(editor.selection(), (Selection{3, 3}));
  EXPECT_TRUE(editor.undo.empty());
}

}  // namespace
}  // namespace vesk_ui
