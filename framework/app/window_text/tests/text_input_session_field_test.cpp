/*
 * Checks how input method events and text session messages change the text field bound in a
 * window. The tests are mostly tables: each row gets a fresh TextWindowRig, acts on it, and then
 * looks at the bound field, its editor and the value stored in the element. The rig's document has
 * the text inputs "field", which starts as "abc", and "second". Two kinds of offset meet here: the
 * editor counts UTF-8 bytes, while session messages count UTF-16 units, so several rows use
 * characters for which the two differ.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/app/window_text/tests/text_window_rig.h"
#include "framework/app/window_text/text_input_session_field.h"
#include "framework/app/window_text/window_text_input.h"

namespace vesk_app {
namespace {

using testing::TextWindowRig;

// Pairs both ends so that one comparison checks them and a failure prints them together.
std::pair<std::uint32_t, std::uint32_t> selection_of(const text_message::Update& update) {
  return {update.selection_start, update.selection_end};
}

// Each row prepares a rig, sends one event, compares the whole outcome (handled or not, the
// follow-up and its field name, or the error) and then checks the state left behind.
TEST(TextInputSessionField, InputMethodEvents) {
  struct Case {
    const char* what;
    std::function<void(TextWindowRig&)> before;
    ImeEvent event;
    std::expected<ImeFieldOutcome, std::string_view> outcome;
    std::function<void(TextWindowRig&)> check;
  };
  const auto nothing = [](TextWindowRig&) {};
  // Binding puts the caret after "abc", at byte 3, which the offsets in the rows below build on.
  const auto bound = [](TextWindowRig& rig) { ASSERT_TRUE(bind_text_field(rig.window, "field")); };
  const Case cases[] = {
      {"Enabled with no focused input binds the document's first text input", nothing, ImeEnabled{},
       ImeFieldOutcome{true, ImeFollowUp::Nothing, {}},
       [](TextWindowRig& rig) {
         EXPECT_EQ(rig.field.bound_name, "field");
         EXPECT_TRUE(rig.field.ime_enabled);
       }},
      {"Enabled binds the focused text input when there is one",
       [](TextWindowRig& rig) { rig.root.ui_host.interaction.surface.focus.focused = "second"; }, ImeEnabled{},
       ImeFieldOutcome{true, ImeFollowUp::Nothing, {}},
       [](TextWindowRig& rig) { EXPECT_EQ(rig.field.bound_name, "second"); }},
      {"Preedit with the input method on and no field bound has nowhere to go",
       [](TextWindowRig& rig) { rig.field.ime_enabled = true; }, ImePreedit{"ni", std::nullopt},
       std::unexpected(kImeWithoutField), nothing},
      {"Commit with the input method on and no field bound has nowhere to go",
       [](TextWindowRig& rig) { rig.field.ime_enabled = true; }, ImeCommit{"x"}, std::unexpected(kImeWithoutField),
       nothing},
      {"Preedit with the input method off and no field bound is not handled", nothing,
       ImePreedit{"ni", std::nullopt}, ImeFieldOutcome{}, nothing},
      {"Preedit opens a composition with its cursor range put in order", bound,
       ImePreedit{"nihao", std::pair<std::size_t, std::size_t>{4, 2}},
       ImeFieldOutcome{true, ImeFollowUp::Update, {}},
       [](TextWindowRig& rig) {
         // The text "nihao" goes in at byte 3, so the composition covers 3 to 8. Its cursor range
         // 4, 2 is put in order as 2, 4 and moved by the same 3 bytes, which gives the selection 5
         // to 7.
         EXPECT_TRUE(rig.field.composing);
         EXPECT_EQ(rig.field.editor.composition, (vesk_ui::TextRange{3, 8}));
         EXPECT_EQ(rig.field.editor.selection(), (vesk_ui::Selection{5, 7}));
         EXPECT_EQ(rig.value("field"), "abcnihao");
       }},
      {"an empty Commit with no composition is not handled and the dedupe texts stay",
       [&](TextWindowRig& rig) {
         // Both texts are filled beforehand, so the check can tell an event that was ignored from
         // one that cleared them.
         bound(rig);
         rig.field.last_key_text = "k";
         rig.field.last_commit_text = "c";
       },
       ImeCommit{""}, ImeFieldOutcome{},
       [](TextWindowRig& rig) {
         EXPECT_EQ(rig.field.last_key_text, "k");
         EXPECT_EQ(rig.field.last_commit_text, "c");
       }},
      {"a Commit repeating the key just typed clears both dedupe texts and inserts nothing",
       [&](TextWindowRig& rig) {
         // The key text is set directly and no key is typed, so "abc" staying as it is proves that
         // the commit itself inserted nothing.
         bound(rig);
         rig.field.last_key_text = "x";
         rig.field.last_commit_text = "c";
       },
       ImeCommit{"x"}, ImeFieldOutcome{true, ImeFollowUp::Nothing, {}},
       [](TextWindowRig& rig) {
         EXPECT_EQ(rig.editor_text(), "abc");
         EXPECT_FALSE(rig.field.last_key_text);
         EXPECT_FALSE(rig.field.last_commit_text);
       }},
      {"a Commit replaces the composition and is remembered for the echo of its key",
       [&](TextWindowRig& rig) {
         // The key text "n" differs from the committed character, so this commit is no repeat of
         // the key and has to be inserted. The open composition "ni" must go, or the value would
         // end in both.
         bound(rig);
         ASSERT_TRUE(ime_event_into_field(rig.window, ImePreedit{"ni", std::nullopt}));
         rig.field.last_key_text = "n";
       },
       ImeCommit{"你"}, ImeFieldOutcome{true, ImeFollowUp::Update, {}},
       [](TextWindowRig& rig) {
         EXPECT_FALSE(rig.field.composing);
         EXPECT_EQ(rig.value("field"), "abc你");
         // The commit is kept while the key text is cleared, so the two are not left set together.
         EXPECT_EQ(rig.field.last_commit_text, "你");
         EXPECT_FALSE(rig.field.last_key_text);
       }},
      {"Disabled with a bound field asks for the End of its session", bound, ImeDisabled{},
       ImeFieldOutcome{true, ImeFollowUp::End, "field"},
       [](TextWindowRig& rig) { EXPECT_FALSE(rig.field.ime_enabled); }},
      {"Disabled with no field bound is not handled", nothing, ImeDisabled{}, ImeFieldOutcome{}, nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each row keeps the dedupe texts, the binding and the input method flag of one
    // row out of the next.
    TextWindowRig rig;
    (void)rig.rect("field");
    c.before(rig);
    EXPECT_EQ(ime_event_into_field(rig.window, c.event), c.outcome);
    c.check(rig);
  }
}

// The text takes 8 bytes: "a" 1, "é" 2, the emoji 4 and "b" 1. In UTF-16 it takes 1 + 1 + 2 + 1 =
// 5 units, which is why the caret at the end is reported as 5.
TEST(TextInputSessionField, UpdateDescribesTheFieldInWholeCharacters) {
  TextWindowRig rig("a\u00E9\U0001F600b");
  ASSERT_TRUE(bind_text_field(rig.window, "field"));
  EXPECT_EQ(text_field_update(rig.window), (text_message::Update{"field", "a\u00E9\U0001F600b", 5, 5}));
  // Inside "é" and inside the emoji: the start goes back to its character, the end on past its own.
  rig.field.editor.anchor = 2;
  // Byte 2 lies inside "é" (bytes 1 to 3) and byte 4 inside the emoji (bytes 3 to 7). Widened to
  // whole characters the range is bytes 1 to 7, or units 1 to 4.
  rig.field.editor.cursor = 4;
  EXPECT_EQ(selection_of(*text_field_update(rig.window)), (std::pair<std::uint32_t, std::uint32_t>{1, 4}));
  // The same range selected backwards must read the same, since the update reports a start and an
  // end and not an anchor and a cursor.
  rig.field.editor.anchor = 4;
  rig.field.editor.cursor = 2;
  EXPECT_EQ(selection_of(*text_field_update(rig.window)), (std::pair<std::uint32_t, std::uint32_t>{1, 4}));
  // Puts the caret on a character boundary after "a", so the two letters of the composition take
  // units 1 to 3.
  vesk_ui::set_selection(rig.field.editor, 1, 1);
  ASSERT_TRUE(ime_event_into_field(rig.window, ImePreedit{"ni", std::nullopt}));
  const text_message::Update composed = *text_field_update(rig.window);
  EXPECT_TRUE(composed.composing);
  EXPECT_EQ(composed.composing_start, 1U);
  EXPECT_EQ(composed.composing_end, 3U);
  end_text_editing(rig.window);
  // With no field bound there is nothing to describe, and the result is empty.
  EXPECT_FALSE(text_field_update(rig.window));
}

// Each row applies session messages through the session functions, then checks the binding, the
// editor and the element's value. The editor and the element are checked separately because a
// message has to reach both.
TEST(TextInputSessionField, MessagesAppliedToTheField) {
  struct Case {
    const char* what;
    std::function<void(TextWindowRig&)> act;
    std::function<void(TextWindowRig&)> check;
  };
  const Case cases[] = {
      {"Focus binds the named input",
       [](TextWindowRig& rig) { session_focus(rig.window, "second"); },
       [](TextWindowRig& rig) { EXPECT_EQ(rig.field.bound_name, "second"); }},
      {"an Update whose third and fourth letters compose keeps the other four as text",
       [](TextWindowRig& rig) {
         // After the name and text come the selection 2, 2, the composing flag and the composing
         // range 2 to 4, which is "cd".
         session_update(rig.window, {"field", "abcdef", 2, 2, true, 2, 4});
       },
       [](TextWindowRig& rig) {
         const vesk_ui::TextEditor& editor = rig.field.editor;
         EXPECT_EQ(rig.field.bound_name, "field");
         ASSERT_EQ(editor.composition, (vesk_ui::TextRange{2, 4}));
         std::string rest = rig.editor_text();
         // Cuts the two composing letters out of the editor's text, leaving the text around the
         // composition.
         rest.erase(2, 2);
         EXPECT_EQ(rest, "abef");
         EXPECT_EQ(editor.selection(), (vesk_ui::Selection{2, 2}));
         EXPECT_TRUE(rig.field.composing);
         EXPECT_EQ(rig.value("field"), "abcdef");
       }},
      {"an Update without a composition sets the text and the selection",
       [](TextWindowRig& rig) { session_update(rig.window, {"field", "h\u00E9llo", 1, 2}); },
       [](TextWindowRig& rig) {
         // The message selects units 1 to 2, the "é". That letter takes two bytes, so the editor's
         // selection is 1 to 3.
         EXPECT_EQ(rig.field.editor.selection(), (vesk_ui::Selection{1, 3}));
         EXPECT_FALSE(rig.field.composing);
         EXPECT_EQ(rig.value("field"), "h\u00E9llo");
       }},
      {"a Commit binds and inserts",
       [](TextWindowRig& rig) { session_commit(rig.window, "field", "d"); },
       [](TextWindowRig& rig) { EXPECT_EQ(rig.value("field"), "abcd"); }},
      {"a Commit the editor refuses is written into the element as it is",
       [](TextWindowRig& rig) {
         ASSERT_TRUE(bind_text_field(rig.window, "field"));
         // A read-only editor takes no insertion, so the value becomes "raw" and not "abcraw".
         rig.field.editor.config.read_only = true;
         session_commit(rig.window, "field", "raw");
       },
       [](TextWindowRig& rig) { EXPECT_EQ(rig.value("field"), "raw"); }},
      {"an Update or a Commit naming no text input leaves the bound field alone",
       [](TextWindowRig& rig) {
         // "field" is bound first, so the row can show that messages for "doc" neither rebind nor
         // change it, and that nothing is handed on as submitted.
         session_focus(rig.window, "field");
         session_update(rig.window, {"doc", "zzz", 0, 0});
         session_commit(rig.window, "doc", "x");
       },
       [](TextWindowRig& rig) {
         EXPECT_EQ(rig.field.bound_name, "field");
         EXPECT_EQ(rig.editor_text(), "abc");
         EXPECT_EQ(rig.value("field"), "abc");
         EXPECT_TRUE(rig.handed->empty());
       }},
      {"SetSelection moves the bound field's selection",
       [](TextWindowRig& rig) {
         // The selection message carries no field name, so it needs a field that is already bound.
         ASSERT_TRUE(bind_text_field(rig.window, "field"));
         session_set_selection(rig.window, 1, 2);
       },
       [](TextWindowRig& rig) { EXPECT_EQ(rig.field.editor.selection(), (vesk_ui::Selection{1, 2})); }},
      {"DeleteSurrounding 10 before and 2 after at the start deletes the two characters after the caret",
       [](TextWindowRig& rig) {
         // The caret is at 0, so the 10 before it find nothing to delete and the 2 after it remove
         // "ab".
         session_update(rig.window, {"field", "abcdef", 0, 0});
         session_delete_surrounding(rig.window, "field", 10, 2);
       },
       [](TextWindowRig& rig) {
         EXPECT_EQ(rig.editor_text(), "cdef");
         EXPECT_EQ(rig.value("field"), "cdef");
       }},
      {"DeleteSurrounding does nothing during a composition or for another field",
       [](TextWindowRig& rig) {
         // The first deletion names the bound field but meets the open composition; the second
         // names a field that is not bound. Either one taking effect would shorten "abcdef".
         session_update(rig.window, {"field", "abcdef", 0, 0, true, 0, 1});
         session_delete_surrounding(rig.window, "field", 0, 2);
         session_delete_surrounding(rig.window, "second", 0, 2);
       },
       [](TextWindowRig& rig) { EXPECT_EQ(rig.editor_text(), "abcdef"); }},
      {"Action 3 moves the focus on as Tab does",
       [](TextWindowRig& rig) {
         session_focus(rig.window, "field");
         session_action(rig.window, "field", 3);
       },
       [](TextWindowRig& rig) { EXPECT_EQ(rig.field.bound_name, "second"); }},
      {"Action 5 submits and ends editing",
       [](TextWindowRig& rig) {
         session_focus(rig.window, "field");
         session_action(rig.window, "field", 5);
       },
       [](TextWindowRig& rig) {
         // Submitting hands over the field's text, and the binding is gone afterwards.
         EXPECT_FALSE(rig.field.bound_name);
         EXPECT_EQ(*rig.handed, std::vector<std::string>{"abc"});
       }},
      {"Action 0 does nothing",
       [](TextWindowRig& rig) {
         session_focus(rig.window, "field");
         session_action(rig.window, "field", 0);
       },
       [](TextWindowRig& rig) { EXPECT_EQ(rig.field.bound_name, "field"); }},
      {"End ends editing",
       [](TextWindowRig& rig) {
         session_focus(rig.window, "field");
         session_end(rig.window);
       },
       [](TextWindowRig& rig) { EXPECT_FALSE(rig.field.bound_name); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextWindowRig rig;
    (void)rig.rect("field");
    c.act(rig);
    c.check(rig);
  }
}

// Updates carry the whole text; applied as edits of the committed text, the field's history
// survives them, and Command-Z takes back what the input method wrote.
TEST(TextInputSessionField, UndoTakesBackWhatInputMethodUpdatesWrote) {
  // The fourth flag is Command; the redo further down sets the first flag as well.
  constexpr vesk_ui::KeyModifiers command{false, false, false, true};
  struct Case {
    const char* what;
    std::vector<text_message::Update> updates;
    std::string written;
  };
  // The first row grows a composition from "n" to "ni" and then sends the text without one, which
  // commits it. The second row changes "c" to "d" with no composition at all.
  const Case cases[] = {
      {"a composition committed by an update",
       {{"field", "abcn", 4, 4, true, 3, 4}, {"field", "abcni", 5, 5, true, 3, 5}, {"field", "abc\u4F60", 4, 4}},
       "abc\u4F60"},
      {"an update that replaces a letter", {{"field", "abd", 3, 3}}, "abd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextWindowRig rig;
    ASSERT_TRUE(bind_text_field(rig.window, "field"));
    for (const text_message::Update& update : c.updates) session_update(rig.window, update);
    EXPECT_EQ(rig.editor_text(), c.written);
    EXPECT_FALSE(rig.field.composing);
    // A single undo must return to "abc", even in the row with three updates, so the steps of a
    // composition may not stay in the history as separate edits.
    text_field_key_down(rig.window, "z", command);
    EXPECT_EQ(rig.editor_text(), "abc");
    EXPECT_EQ(rig.value("field"), "abc");
    // Redo brings back the committed text and not one of the composition's intermediate states.
    text_field_key_down(rig.window, "z", {true, false, false, true});
    EXPECT_EQ(rig.editor_text(), c.written);
  }
}

}  // namespace
}  // namespace vesk_app
