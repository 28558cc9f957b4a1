/*
 * Exercises the text field functions directly on a TextWindowRig, without the routing above them.
 * The tests feed pointer, key, input method and focus changes into the window and then compare
 * three places that have to agree: the editor, the mounted element and the log of handed texts.
 * Most behaviour sits in one table whose rows pair an action with a check, and each row runs on a
 * fresh rig, so no state passes from one row to the next.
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

constexpr vesk_ui::KeyModifiers kNone{};
// The flags are filled by position: Meta is the fourth and Control the second.
constexpr vesk_ui::KeyModifiers kMeta{false, false, false, true};
constexpr vesk_ui::KeyModifiers kControl{false, true, false, false};

// Press and release at one point with no move between them, so no drag is left open for the steps
// that follow.
void click(TextWindowRig& rig, float x, float y) {
  text_field_button_down(rig.window, x, y, kPrimaryButton);
  text_field_button_up(rig.window, kPrimaryButton);
}

// ASSERT macros need a function that returns void. A failure here leaves only this helper, and the
// calling test carries on after it.
void bind_field(TextWindowRig& rig) { ASSERT_EQ(bind_text_field(rig.window, "field"), "field"); }

// The assertion is about the expected holding a value, that is, no error. An event that the field
// passes over without handling still satisfies it.
void ime(TextWindowRig& rig, ImeEvent event) { ASSERT_TRUE(ime_event_into_field(rig.window, event)); }

TEST(WindowTextField, SetFieldTextWritesTheElementTellsItsHandlerAndKeepsTheMaps) {
  struct Case {
    const char* what;
    std::string name;
    bool mounted;
    bool applied;
  };
  const Case cases[] = {
      {"a text input", "field", true, true},
      {"an element that is not a text input", "doc", true, false},
      {"no element of that name", "missing", true, false},
      {"nothing mounted", "field", false, false},
  };
  for (const Case& c : cases) {
    TextWindowRig rig;
    if (!c.mounted) UiHost::set_root_element(rig.root.ui_host, std::nullopt);
    EXPECT_EQ(set_field_text(rig.window, c.name, "xyz"), c.applied) << c.what;
    EXPECT_EQ(rig.handed->size(), c.applied ? 1U : 0U) << c.what;
    // Both maps are looked up for the refused rows too, because a refused write must not leave an
    // entry behind.
    EXPECT_EQ(rig.root.ui_host.field_texts.contains(c.name), c.applied) << c.what;
    EXPECT_EQ(rig.root.ui_host.written_field_names.contains(c.name), c.applied) << c.what;
    if (c.applied) {
      EXPECT_EQ(rig.value("field"), "xyz") << c.what;
      EXPECT_EQ(rig.handed->back(), "xyz") << c.what;
      EXPECT_TRUE(set_field_text(rig.window, c.name, "second"));
      EXPECT_EQ(rig.root.ui_host.field_texts.at(c.name), "second") << c.what << ": the latest text replaces";
    }
  }
}

TEST(WindowTextField, BindingFocusesTheInputAndEndingTakesTheFocusAway) {
  TextWindowRig rig;
  // A document selection and a remembered key are planted first, since binding has to clear both.
  rig.document.selection = DocumentSelection{"doc", {}, 0, 1, 0};
  rig.field.last_key_text = "k";
  bind_field(rig);
  // A reference to the live focus state, so the expectations after end_text_editing see the change
  // without fetching it again.
  const auto& focus = rig.root.ui_host.interaction.surface.focus;
  EXPECT_EQ(focus.focused, "field");
  EXPECT_FALSE(focus.focus_visible);
  EXPECT_EQ(rig.editor_text(), "abc");
  EXPECT_EQ(rig.field.editor.target, "field");
  EXPECT_TRUE(rig.field.ime_enabled);
  EXPECT_FALSE(rig.field.last_key_text);
  EXPECT_FALSE(rig.document.selection);
  EXPECT_TRUE(vesk_ui::find_text_input_by_id(*rig.root.ui_host.root_element, "field")->focused);
  EXPECT_TRUE(rig.handed->empty()) << "binding reads the element, it does not write it";
  sync_text_input(rig.window);
  EXPECT_EQ(rig.field.bound_name, "field") << "the sync keeps a field the host bound itself";

  // The first name belongs to an element that is not a text input, the second is empty. Both give
  // an empty result instead of a bound name.
  EXPECT_FALSE(bind_text_field(rig.window, "doc"));
  EXPECT_FALSE(bind_text_field(rig.window, ""));

  end_text_editing(rig.window);
  EXPECT_FALSE(rig.field.bound_name);
  EXPECT_EQ(rig.editor_text(), "");
  EXPECT_FALSE(focus.focused);
  EXPECT_FALSE(vesk_ui::find_text_input_by_id(*rig.root.ui_host.root_element, "field")->focused);
}

// Each case acts on a fresh window and then checks what the Parts of the window's text handling
// promise for it.
TEST(WindowTextField, KeysPressesAndDrags) {
  struct Case {
    const char* what;
    std::function<void(TextWindowRig&)> act;
    std::function<void(TextWindowRig&)> check;
  };
  const auto doc_y = [](TextWindowRig& rig) { return rig.middle_y("doc"); };
  const Case cases[] = {
      {"Meta+a with no field bound selects the whole document",
       [&](TextWindowRig& rig) {
         // The press lands just inside the line's left edge. Meta+a must then give a selection
         // from 0 to 12, the byte length of "Hello reader", wherever the click put the caret.
         click(rig, rig.rect("doc")[0] + 1.0F, doc_y(rig));
         text_field_key_down(rig.window, "a", kMeta);
       },
       [](TextWindowRig& rig) {
         ASSERT_TRUE(rig.document.selection);
         EXPECT_EQ(rig.document.selection->anchor, 0U);
         EXPECT_EQ(rig.document.selection->focus, std::string("Hello reader").size());
       }},
      {"Meta+a with a field bound selects all in the editor",
       [](TextWindowRig& rig) {
         bind_field(rig);
         text_field_key_down(rig.window, "a", kMeta);
       },
       [](TextWindowRig& rig) {
         EXPECT_EQ(rig.field.editor.selection(), (vesk_ui::Selection{0, 3}));
         EXPECT_FALSE(rig.document.selection);
       }},
      {"Control+c copies the selected document text",
       [&](TextWindowRig& rig) {
         const auto r = rig.rect("doc");
         text_field_button_down(rig.window, r[0], doc_y(rig), kPrimaryButton);
         // The pointer goes 50 past the right edge, so the copy holds the full line only if a
         // position beyond the text counts as its end.
         text_field_pointer_moved(rig.window, r[2] + 50.0F, doc_y(rig));
         text_field_button_up(rig.window, kPrimaryButton);
         text_field_key_down(rig.window, "C", kControl);
       },
       [](TextWindowRig& rig) { EXPECT_EQ(rig.document.copy_buffer, "Hello reader"); }},
      {"a press in a text input binds it with the caret under the pointer; a drag selects; release ends it",
       [](TextWindowRig& rig) {
         const auto r = rig.rect("field");
         // One pixel inside the right edge of the 200 wide box is well past the three letters, so
         // the caret lands at 3, the end of "abc".
         text_field_button_down(rig.window, r[2] - 1.0F, rig.middle_y("field"), kPrimaryButton);
         EXPECT_EQ(rig.field.bound_name, "field");
         EXPECT_EQ(rig.field.editor.selection(), (vesk_ui::Selection{3, 3}));
         EXPECT_TRUE(rig.field.pointer_in_field);
         text_field_pointer_moved(rig.window, r[0], rig.middle_y("field"));
         // The anchor stays at 3 while the focus follows the pointer to 0. The selection therefore
         // reads {3, 0}, in drag order and not in text order.
         EXPECT_EQ(rig.field.editor.selection(), (vesk_ui::Selection{3, 0}));
         text_field_button_up(rig.window, kPrimaryButton);
       },
       [](TextWindowRig& rig) {
         EXPECT_FALSE(rig.field.pointer_in_field);
         EXPECT_EQ(rig.field.bound_name, "field");
         EXPECT_TRUE(rig.handed->empty()) << "no write into the element";
         EXPECT_EQ(rig.value("field"), "abc");
       }},
      {"a press outside every text input ends editing and anchors a document selection",
       [&](TextWindowRig& rig) {
         // Bound beforehand, so that the press has an editing session to end.
         bind_field(rig);
         text_field_button_down(rig.window, rig.rect("doc")[0], doc_y(rig), kPrimaryButton);
       },
       [&](TextWindowRig& rig) {
         EXPECT_FALSE(rig.field.bound_name);
         ASSERT_TRUE(rig.document.selection);
         EXPECT_EQ(rig.document.selection->anchor_key, "doc");
         EXPECT_EQ(rig.document.selection->anchor, 0U);
         EXPECT_TRUE(rig.document.selection_active);
         // The check goes on acting because the button is still down: moving past the line's end
         // takes the focus to 12, and cancelling the drag clears the active flag.
         text_field_pointer_moved(rig.window, rig.rect("doc")[2] + 10.0F, doc_y(rig));
         EXPECT_EQ(rig.document.selection->focus, std::string("Hello reader").size());
         text_field_drag_cancelled(rig.window);
         EXPECT_FALSE(rig.document.selection_active);
       }},
      {"a key that repeats the input method's commit is not applied again",
       [](TextWindowRig& rig) {
         bind_field(rig);
         // The commit turns "abc" into "abcx" and is remembered. The key "x" that follows matches
         // it and is dropped, which also clears the memory, so the next "x" is typed and gives
         // "abcxx".
         ime(rig, ImeCommit{"x"});
         text_field_key_down(rig.window, "x", kNone);
       },
       [](TextWindowRig& rig) {
         EXPECT_EQ(rig.editor_text(), "abcx");
         EXPECT_FALSE(rig.field.last_commit_text);
         text_field_key_down(rig.window, "x", kNone);
         EXPECT_EQ(rig.editor_text(), "abcxx") << "only the first echo is swallowed";
       }},
      {"the Enter that confirms a commit is swallowed, a second one submits",
       [](TextWindowRig& rig) {
         bind_field(rig);
         ime(rig, ImeCommit{"x"});
         text_field_key_down(rig.window, "Enter", kNone);
         EXPECT_EQ(rig.field.bound_name, "field");
         text_field_key_down(rig.window, "Enter", kNone);
       },
       [](TextWindowRig& rig) {
         EXPECT_FALSE(rig.field.bound_name);
         // The value is "abc" plus the committed "x" and nothing else, so the swallowed Enter left
         // no trace in the text.
         EXPECT_EQ(rig.value("field"), "abcx");
       }},
      {"Enter in a single-line field writes the value back and ends editing",
       [](TextWindowRig& rig) {
         bind_field(rig);
         text_field_key_down(rig.window, "d", kNone);
         text_field_key_down(rig.window, "Enter", kNone);
       },
       [](TextWindowRig& rig) {
         // Typing "d" hands over the first "abcd". The submit on Enter hands over the second,
         // although the text has not changed since.
         EXPECT_EQ(*rig.handed, (std::vector<std::string>{"abcd", "abcd"}));
         EXPECT_FALSE(rig.field.bound_name);
         EXPECT_FALSE(rig.root.ui_host.interaction.surface.focus.focused);
       }},
      {"Escape cancels an open composition and keeps the field; a second Escape ends editing",
       [](TextWindowRig& rig) {
         bind_field(rig);
         ime(rig, ImePreedit{"ni", std::nullopt});
         // Composed text is written to the element while the composition is still open, so Escape
         // has to take "ni" out of the element as well as out of the editor.
         EXPECT_EQ(rig.value("field"), "abcni");
         text_field_key_down(rig.window, "Escape", kNone);
         EXPECT_FALSE(rig.field.composing);
         EXPECT_EQ(rig.field.bound_name, "field");
         EXPECT_EQ(rig.value("field"), "abc");
         text_field_key_down(rig.window, "Escape", kNone);
       },
       [](TextWindowRig& rig) { EXPECT_FALSE(rig.field.bound_name); }},
      {"a character typed during a composition is left to the input method",
       [](TextWindowRig& rig) {
         bind_field(rig);
         ime(rig, ImePreedit{"ni", std::nullopt});
         text_field_key_down(rig.window, "q", kNone);
       },
       [](TextWindowRig& rig) { EXPECT_EQ(rig.editor_text(), "abcni"); }},
      {"editing that ends during a composition leaves none behind for the next binding",
       [](TextWindowRig& rig) {
         bind_field(rig);
         ime(rig, ImePreedit{"ni", std::nullopt});
         // Ending keeps "ni" as ordinary text, so the next binding starts from "abcni". The "q" is
         // typed only if the composing flag was cleared; a stale one would leave the key to the
         // input method.
         session_end(rig.window);
         bind_field(rig);
         text_field_key_down(rig.window, "q", kNone);
       },
       [](TextWindowRig& rig) { EXPECT_EQ(rig.value("field"), "abcniq"); }},
      {"Tab with no field bound moves the focus to a text input and binds the field to it",
       [](TextWindowRig& rig) { text_field_key_down(rig.window, "Tab", kNone); },
       [](TextWindowRig& rig) {
         // The document line comes first in the tree but is no text input, so the focus lands on
         // "field".
         EXPECT_EQ(rig.root.ui_host.interaction.surface.focus.focused, "field");
         EXPECT_EQ(rig.field.bound_name, "field");
       }},
      {"the field follows a focus the UI host moved, and lets go when it goes",
       [](TextWindowRig& rig) {
         bind_field(rig);
         // The focus is changed behind the field's back, and only the sync call lets the field
         // notice. Moving to another input rebinds it; moving to "doc" releases it.
         rig.root.ui_host.interaction.surface.focus.focused = "second";
         sync_text_input(rig.window);
         EXPECT_EQ(rig.field.bound_name, "second");
         EXPECT_EQ(rig.root.ui_host.focused_text_input_key, "second");
         rig.root.ui_host.interaction.surface.focus.focused = "doc";
         sync_text_input(rig.window);
         EXPECT_FALSE(rig.root.ui_host.focused_text_input_key);
       },
       [](TextWindowRig& rig) { EXPECT_FALSE(rig.field.bound_name); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextWindowRig rig;
    c.act(rig);
    c.check(rig);
  }
}

TEST(WindowTextField, CommitEchoRules) {
  struct Case {
    const char* key;
    const char* commit;
    bool echo;
  };
  // The rows accept a space, the whole commit, its first character and its last one as echoes. An
  // unrelated key is no echo, and neither is a longer text that merely begins with the commit.
  const Case cases[] = {
      {" ", "你好", true}, {"你好", "你好", true}, {"好", "你好", true}, {"你", "你好", true},
      {"x", "你好", false}, {"你好吗", "你好", false},
  };
  for (const Case& c : cases) EXPECT_EQ(key_echoes_commit(c.key, c.commit), c.echo) << c.key << " / " << c.commit;
}

TEST(WindowTextField, DocumentContentRightIsTheWidestEdgeAtAnyDepth) {
  std::vector<vesk_ui::LayoutNode> roots(2);
  roots[0].x1 = 10.0F;
  roots[0].children.emplace_back().x1 = 30.0F;
  // A NaN edge must neither win nor spoil the maximum. The edges are 10, 30, NaN and 20, and the
  // answer 30 comes from a child that reaches further right than its parent. With no roots the
  // result is 0.
  roots[1].x1 = std::nanf("");
  roots[1].children.emplace_back().x1 = 20.0F;
  EXPECT_EQ(document_content_right(roots), 30.0F);
  EXPECT_EQ(document_content_right({}), 0.0F);
}

}  // namespace
}  // namespace vesk_app
