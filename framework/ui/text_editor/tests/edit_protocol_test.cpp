// The key map and the edit protocol: key names from the window system, keys to commands under
// both conventions, the reports sent to the platform's text-input client, and UTF-16 offsets.
#include "framework/ui/text_editor/edit_protocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/ui/measure/text_measure.h"

namespace vesk_ui {
namespace {

using vesk_input::ModifierKey;

// The table mixes accepted and refused names, so one loop checks both. Matching is case-sensitive:
// "Escape" is a named key, while "escape" is neither a known name nor a single character and gives
// no key.
TEST(KeyNames, EveryRuleInOneTable) {
  struct Case {
    const char* name;
    // nullopt means the name must be refused, which differs from a key that maps to nothing later
    // on.
    std::optional<EditorKey> key;
  };
  // Function numbers run from 1 to 24, so "F0", "F25" and "F256" are refused, while a plus sign or
  // leading zeros still parse: "F+7" and "F007" both give 7. A bare "F" has no number and stays a
  // typed letter. Other names must be one printable cluster: "e" with a combining accent passes as
  // a whole, while "ab", control characters, a byte that is not UTF-8 and the empty name do not.
  // Side-neutral modifier names resolve to one side, such as "Control" to the left key and
  // "AltGraph" to the right Alt.
  const std::vector<Case> cases{
      {"Esc", editor_key::Escape{}},
      {"Escape", editor_key::Escape{}},
      {"escape", std::nullopt},
      {"Left", editor_key::ArrowLeft{}},
      {"Return", editor_key::Enter{}},
      {"Apps", editor_key::ContextMenu{}},
      {"F1", editor_key::Function{1}},
      {"F24", editor_key::Function{24}},
      {"F0", std::nullopt},
      {"F25", std::nullopt},
      {"F+7", editor_key::Function{7}},
      {"F007", editor_key::Function{7}},
      {"F256", std::nullopt},
      {"F", editor_key::Character{"F"}},
      {"Space", editor_key::Character{" "}},
      {"Spacebar", editor_key::Character{" "}},
      {" ", editor_key::Character{" "}},
      {"e\u0301", editor_key::Character{"e\u0301"}},
      {"ab", std::nullopt},
      {"\a", std::nullopt},
      {"\u0085", std::nullopt},
      {"\xff", std::nullopt},
      {"", std::nullopt},
      {"\U0001F600", editor_key::Character{"\U0001F600"}},
      {"ShiftRight", editor_key::Modifier{ModifierKey::ShiftRight}},
      {"Fn", editor_key::Modifier{ModifierKey::Fn}},
      {"Control", editor_key::Modifier{ModifierKey::ControlLeft}},
      {"AltGraph", editor_key::Modifier{ModifierKey::AltRight}},
      {"Super", editor_key::Modifier{ModifierKey::MetaLeft}},
      {"Meta", editor_key::Modifier{ModifierKey::MetaLeft}},
  };
  for (const Case& c : cases) {
    // Every row fails through the same expectation, so the trace is what tells which name broke.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_key_name(c.name), c.key);
  }
}

TEST(KeyNames, InputKeysOfEditorKeys) {
  using vesk_input::InputKey;
  using vesk_input::NamedKey;
  EXPECT_EQ(editor_key_to_input_key(editor_key::ArrowLeft{}), InputKey(NamedKey::Left));
  EXPECT_EQ(editor_key_to_input_key(editor_key::ArrowDown{}), InputKey(NamedKey::Down));
  EXPECT_EQ(editor_key_to_input_key(editor_key::ContextMenu{}), InputKey(NamedKey::ContextMenu));
  EXPECT_EQ(editor_key_to_input_key(editor_key::Function{13}), InputKey(NamedKey::F13));
  // The lower-case character maps to the named letter key, so the case of the typed text does not
  // matter to the input key.
  EXPECT_EQ(editor_key_to_input_key(editor_key::Character{"q"}), InputKey(NamedKey::Q));
  EXPECT_EQ(editor_key_to_input_key(editor_key::Character{" "}), InputKey(NamedKey::Space));
  EXPECT_EQ(editor_key_to_input_key(editor_key::Modifier{ModifierKey::MetaRight}), InputKey(ModifierKey::MetaRight));
  // A character without a named key gives no input key instead of a nearby one; "é" must not
  // become E.
  EXPECT_EQ(editor_key_to_input_key(editor_key::Character{"\u00e9"}), std::nullopt);
}

// Builds an editor with a target, which the command and report functions need. The caret starts at
// the end of the text, and tests rely on this when they type without placing it first.
TextEditor editor_on(std::string_view text, bool ctrl_conventions, bool multiline = false) {
  EditorConfig config;
  config.multiline = multiline;
  TextEditor editor = text_editor_new(text, config);
  // Set on the finished editor because the convention is a field of the editor, not of its
  // configuration. False selects the conventions that the case table calls "mac".
  editor.ctrl_conventions = ctrl_conventions;
  // Without a target, key_to_edit_command answers NotHandled and inserts nothing, so every case
  // that expects an edit depends on this line. The same name comes back as the first member of
  // each report.
  editor.target = "field";
  return editor;
}

// The modifiers are filled by position in the order shift, control, alt, meta. Reordering the
// struct's members would silently change what all these constants mean.
constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{true, false, false, false};
constexpr KeyModifiers kControl{false, true, false, false};
constexpr KeyModifiers kControlShift{true, true, false, false};
constexpr KeyModifiers kAlt{false, false, true, false};
constexpr KeyModifiers kMeta{false, false, false, true};
constexpr KeyModifiers kMetaShift{true, false, false, true};

// Handled and Reported both count as handled here. The case table checks text and selection
// itself, so it needs to know only whether the key was consumed.
bool handled(const EditCommandResult& result) { return !std::holds_alternative<edit_command::NotHandled>(result); }

// Each case starts from "one two\nthree" with the caret after "two" (byte 7) and one undoable edit
// behind it: "X" typed at the end and then the caret moved back.
TEST(KeyToEditCommand, BothConventions) {
  struct Case {
    const char* what;
    bool ctrl;
    EditorKey key;
    KeyModifiers modifiers;
    bool multiline;  // a single-line field turns the line break into a space
    // A key can be handled and still change nothing, as with redo on an empty redo history, so
    // this is stated apart from the expected text.
    bool handled;
    std::string text;
    // The anchor comes first and the cursor second, both in bytes. {7, 0} is therefore a backward
    // selection from byte 7 to the line start, not an ordered range.
    Selection selection;
  };
  const std::string start = "one two\nthree";
  // Offsets count bytes in a 13-byte text. Alt+left goes from 7 to the start of "two" at 4; typing
  // the two-byte "å" moves the caret from 7 to 9; control+delete at 7 removes only the newline.
  // The capital "A" in the control+a row shows that shortcuts ignore letter case. Rows that are
  // not handled must leave both the text and the caret at 7 alone; in the single-line row the
  // space was already there before Enter.
  const std::vector<Case> cases{
      {"mac meta+shift+left selects to the line start", false, editor_key::ArrowLeft{}, kMetaShift, true, true, start, {7, 0}},
      {"mac alt+left moves a word", false, editor_key::ArrowLeft{}, kAlt, true, true, start, {4, 4}},
      {"mac left moves a character", false, editor_key::ArrowLeft{}, kNone, true, true, start, {6, 6}},
      {"mac control+a moves to the line start", false, editor_key::Character{"a"}, kControl, true, true, start, {0, 0}},
      {"mac control+e moves to the line end", false, editor_key::Character{"e"}, kControl, true, true, start, {7, 7}},
      {"mac control+h deletes backward", false, editor_key::Character{"h"}, kControl, true, true, "one tw\nthree", {6, 6}},
      {"mac control+z is not handled", false, editor_key::Character{"z"}, kControl, true, false, start, {7, 7}},
      {"mac meta+z undoes", false, editor_key::Character{"z"}, kMeta, true, true, "one two\nthre", {12, 12}},
      {"mac meta+y is not handled", false, editor_key::Character{"y"}, kMeta, true, false, start, {7, 7}},
      {"mac meta+a selects all", false, editor_key::Character{"a"}, kMeta, true, true, start, {0, 13}},
      {"mac meta+up goes to the start", false, editor_key::ArrowUp{}, kMeta, true, true, start, {0, 0}},
      {"mac home goes to the start", false, editor_key::Home{}, kNone, true, true, start, {0, 0}},
      {"mac alt+backspace deletes a word", false, editor_key::Backspace{}, kAlt, true, true, "one \nthree", {4, 4}},
      {"mac option character is typed", false, editor_key::Character{"\u00e5"}, kAlt, true, true,
       "one two\u00e5\nthree", {9, 9}},
      {"ctrl control+left moves a word", true, editor_key::ArrowLeft{}, kControl, true, true, start, {4, 4}},
      {"ctrl alt+left moves a character", true, editor_key::ArrowLeft{}, kAlt, true, true, start, {6, 6}},
      {"ctrl home goes to the line start", true, editor_key::Home{}, kNone, true, true, start, {0, 0}},
      {"ctrl control+end goes to the end", true, editor_key::End{}, kControl, true, true, start, {13, 13}},
      {"ctrl control+delete at a line end joins the lines", true, editor_key::Delete{}, kControl, true, true, "one twothree", {7, 7}},
      {"ctrl control+a selects all", true, editor_key::Character{"A"}, kControl, true, true, start, {0, 13}},
      {"ctrl control+y redoes nothing but is handled", true, editor_key::Character{"y"}, kControl, true, true, start, {7, 7}},
      {"ctrl control+shift+y is not handled", true, editor_key::Character{"y"}, kControlShift, true, false, start, {7, 7}},
      {"ctrl control+e is not handled", true, editor_key::Character{"e"}, kControl, true, false, start, {7, 7}},
      {"ctrl meta+a is not handled", true, editor_key::Character{"a"}, kMeta, true, false, start, {7, 7}},
      {"typing inserts", true, editor_key::Character{"!"}, kShift, true, true, "one two!\nthree", {8, 8}},
      {"enter in a single-line field", false, editor_key::Enter{}, kNone, false, false, "one two three", {7, 7}},
      {"enter in a multiline field", false, editor_key::Enter{}, kNone, true, true, "one two\n\nthree", {8, 8}},
      {"meta+enter in a multiline field", false, editor_key::Enter{}, kMeta, true, false, start, {7, 7}},
      {"tab", false, editor_key::Tab{}, kNone, true, false, start, {7, 7}},
      {"a function key", false, editor_key::Function{5}, kNone, true, false, start, {7, 7}},
      {"a modifier key", false, editor_key::Modifier{ModifierKey::ShiftLeft}, kShift, true, false, start, {7, 7}},
  };
  // Each case gets its own editor and clipboard, so no undo history or copied text passes from one
  // row to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextEditor editor = editor_on("one two\nthre", c.ctrl, c.multiline);
    // The text is built without its last letter so that this "e" becomes the one edit in the
    // history. Undoing it gives "one two\nthre" with the caret at 12, which the meta+z row
    // expects.
    insert_text(editor, "e", EditKind::Typing);
    // Must follow the insertion, which leaves the caret at 13. Byte 7 is the end of the first
    // line, so moves to the line end stay put while moves to the line start and word moves are
    // visible.
    set_selection(editor, 7, 7);
    std::string clipboard;
    // The key is applied while this expectation is evaluated, so the text and selection checks
    // below have to come after it.
    EXPECT_EQ(handled(key_to_edit_command(editor, c.key, c.modifiers, clipboard)), c.handled);
    EXPECT_EQ(editor_text(editor), c.text);
    EXPECT_EQ(editor.selection(), c.selection);
  }
}

// One editor runs through the whole sequence, and each step starts from the text, selection and
// clipboard that the previous step left.
TEST(KeyToEditCommand, RedoClipboardAndDirection) {
  TextEditor editor = editor_on("ab", false);
  std::string clipboard;
  // A plain character is inserted at the caret behind "ab", which gives undo and redo an edit to
  // work on.
  key_to_edit_command(editor, editor_key::Character{"c"}, kNone, clipboard);
  key_to_edit_command(editor, editor_key::Character{"z"}, kMeta, clipboard);
  EXPECT_EQ(editor_text(editor), "ab");
  // Shift turns the letter into a capital: meta+shift+"Z" still redoes.
  key_to_edit_command(editor, editor_key::Character{"Z"}, kMetaShift, clipboard);
  EXPECT_EQ(editor_text(editor), "abc");

  // Copy and cut act on the selection, so everything is selected first. Copying keeps the
  // selection, which lets the cut below remove the same three letters.
  key_to_edit_command(editor, editor_key::Character{"a"}, kMeta, clipboard);
  // Copying changes neither text nor selection, so the result is Handled and not Reported: there
  // is no new state to send.
  EXPECT_TRUE(std::holds_alternative<edit_command::Handled>(
      key_to_edit_command(editor, editor_key::Character{"c"}, kMeta, clipboard)));
  EXPECT_EQ(clipboard, "abc");
  key_to_edit_command(editor, editor_key::Character{"x"}, kMeta, clipboard);
  EXPECT_EQ(editor_text(editor), "");
  // The clipboard still holds "abc" from the cut. Replacing it proves that the paste reads the
  // string passed in.
  clipboard = "pasted";
  key_to_edit_command(editor, editor_key::Character{"v"}, kMeta, clipboard);
  EXPECT_EQ(editor_text(editor), "pasted");

  // In right-to-left text the arrows swap their logical direction: from the end at 6, the right
  // arrow steps back to 5 and the left arrow returns to 6.
  editor.right_to_left = true;
  key_to_edit_command(editor, editor_key::ArrowRight{}, kNone, clipboard);
  EXPECT_EQ(editor.cursor, 5u);
  key_to_edit_command(editor, editor_key::ArrowLeft{}, kNone, clipboard);
  EXPECT_EQ(editor.cursor, 6u);
}

// Three situations in which a key does not edit the text as usual: a read-only field, text still
// being composed, and an editor without a target.
TEST(KeyToEditCommand, ReadOnlyCompositionAndNoTarget) {
  EditorConfig read_only;
  read_only.read_only = true;
  TextEditor locked = text_editor_new("abc", read_only);
  locked.target = "field";
  std::string clipboard = "x";
  // A read-only field still consumes typing and Backspace. The text stays the same, but the answer
  // is Handled, so the caller does not see the key as unused.
  EXPECT_EQ(key_to_edit_command(locked, editor_key::Character{"q"}, kNone, clipboard),
            EditCommandResult(edit_command::Handled{}));
  EXPECT_EQ(key_to_edit_command(locked, editor_key::Backspace{}, kNone, clipboard),
            EditCommandResult(edit_command::Handled{}));
  EXPECT_EQ(editor_text(locked), "abc");

  TextEditor composing = editor_on("ab", false);
  set_marked_text(composing, "\u3042", std::nullopt);
  // While marked text exists, an arrow key is left unhandled and the caret does not move under the
  // composition. Escape is different: it cancels the composition.
  EXPECT_EQ(key_to_edit_command(composing, editor_key::ArrowLeft{}, kNone, clipboard),
            EditCommandResult(edit_command::NotHandled{}));
  const EditCommandResult cancelled = key_to_edit_command(composing, editor_key::Escape{}, kNone, clipboard);
  // Cancelling drops the marked character, so the report shows "ab" with the caret back at 2 and
  // no marked range.
  EXPECT_EQ(cancelled, EditCommandResult(edit_command::Reported{
                           edit_reports::TextState{"field", "ab", {2, 2}, std::nullopt}}));

  TextEditor untargeted = text_editor_new("abc", {});
  // With no target there is no field to report for, so the key is refused before it can insert
  // anything, and the report functions below give no value, even when both flags of edit_report
  // are true.
  EXPECT_EQ(key_to_edit_command(untargeted, editor_key::Character{"q"}, kNone, clipboard),
            EditCommandResult(edit_command::NotHandled{}));
  EXPECT_EQ(editor_text(untargeted), "abc");
  EXPECT_EQ(edit_report(untargeted, true, true), std::nullopt);
  EXPECT_EQ(state_report(untargeted), std::nullopt);
  EXPECT_EQ(selection_report(untargeted), std::nullopt);
  EXPECT_EQ(place_caret(untargeted, 1, false), std::nullopt);
  EXPECT_EQ(commit_text_report(untargeted, "z"), std::nullopt);
}

TEST(EditReports, TextStateSelectionStateAndCommit) {
  // The emoji takes four bytes but two UTF-16 units, so a report that used byte offsets by mistake
  // would show different numbers.
  TextEditor editor = editor_on("\U0001F600ab", false);
  std::string clipboard;
  // A text change reports the whole state, its selection ordered.
  set_selection(editor, 5, 4);
  // The selection from 5 back to 4 covers "a", which "x" replaces. The caret then stands at byte
  // 5, reported as unit 3: two for the emoji and one for "x".
  EXPECT_EQ(key_to_edit_command(editor, editor_key::Character{"x"}, kNone, clipboard),
            EditCommandResult(edit_command::Reported{edit_reports::TextState{"field", "\U0001F600xb", {3, 3}, {}}}));
  // A backward selection is reported ordered; a move is a selection-only change.
  EXPECT_EQ(key_to_edit_command(editor, editor_key::ArrowLeft{}, kShift, clipboard),
            EditCommandResult(edit_command::Reported{edit_reports::SelectionState{"field", {2, 3}}}));
  // Extending keeps the anchor at unit 3 and moves only the cursor to 0. Repeating the same call
  // changes nothing, so it must give no report.
  EXPECT_EQ(place_caret(editor, 0, true), (EditReport{edit_reports::SelectionState{"field", {0, 3}}}));
  EXPECT_EQ(place_caret(editor, 0, true), std::nullopt);

  // Marked text replaces the selection, here everything before "b". The marked range is reported
  // in units, 0 to 1, although the character takes three bytes.
  set_marked_text(editor, "\u304b", std::nullopt);
  EXPECT_EQ(state_report(editor), (EditReport{edit_reports::TextState{"field", "\u304bb", {1, 1}, Utf16Range{0, 1}}}));
  // Committing swaps the marked text for the final text and ends the composition, so the marked
  // range is gone from the report.
  EXPECT_EQ(commit_text_report(editor, "\u6f22"), (EditReport{edit_reports::TextState{"field", "\u6f22b", {1, 1}, {}}}));
  // Committing nothing changes nothing and still answers with the state.
  EXPECT_EQ(commit_text_report(editor, ""), (EditReport{edit_reports::TextState{"field", "\u6f22b", {1, 1}, {}}}));
}

TEST(Utf16Offsets, ConversionsAndSelection) {
  TextEditor emoji = editor_on("\U0001F600", false);
  EXPECT_EQ(utf16_offset(emoji, 4), 2u);
  EXPECT_EQ(utf16_offset(emoji, 2), 0u);  // inside the character: its start
  // Unit 1 lies between the two halves of the surrogate pair. No byte offset matches it, so the
  // result goes back to the character's start.
  EXPECT_EQ(byte_offset_from_utf16(emoji, 1), 0u);
  EXPECT_EQ(byte_offset_from_utf16(emoji, 2), 4u);
  // Offsets past the end are clamped in both directions instead of being refused.
  EXPECT_EQ(byte_offset_from_utf16(emoji, 99), 4u);
  EXPECT_EQ(utf16_offset(emoji, 99), 2u);

  // Across the gap: the edit leaves the gap in the middle of the text.
  TextEditor split = editor_on("a\u00e9\U0001F600z", false);
  // Byte 3 follows "a" and the two-byte "é". Inserting there splits the storage between "é" and
  // the emoji, so the conversions have to add up both halves.
  set_selection(split, 3, 3);
  insert_text(split, "\u4e16", EditKind::Typing);
  ASSERT_EQ(editor_text(split), "a\u00e9\u4e16\U0001F600z");
  // Byte 6 follows three characters of one unit each, giving 3. Byte 10 adds the emoji's two
  // units, giving 5, and byte 8 lies inside the emoji and falls back to 3.
  EXPECT_EQ(utf16_offset(split, 6), 3u);
  EXPECT_EQ(utf16_offset(split, 10), 5u);
  EXPECT_EQ(utf16_offset(split, 8), 3u);
  EXPECT_EQ(byte_offset_from_utf16(split, 4), 6u);
  EXPECT_EQ(byte_offset_from_utf16(split, 5), 10u);

  // "e" and a combining accent: the UTF-16 selection may stop between them, set_selection may not.
  TextEditor accent = editor_on("e\u0301x", false);
  // The revision is kept to show that a selection change counts once and that setting the same
  // selection again does not count.
  const std::uint64_t revision = accent.revision;
  set_selection_utf16(accent, 1, 1);
  EXPECT_EQ(accent.selection(), (Selection{1, 1}));
  EXPECT_EQ(accent.revision, revision + 1);
  set_selection_utf16(accent, 1, 1);
  EXPECT_EQ(accent.revision, revision + 1);
  // set_selection works on whole clusters, so byte 1, between the letter and its accent, snaps
  // back to 0.
  set_selection(accent, 1, 1);
  EXPECT_EQ(accent.selection(), (Selection{0, 0}));
}

TEST(Utf16Offsets, LongTextsCountedEightBytesAtATime) {
  // 10 bytes and 5 units per piece; 700 pieces run past one block of 255 words.
  std::string text;
  // The lengths 1, 2, 3 and 4 are mixed and a piece is not a multiple of eight bytes, so
  // characters fall across word edges at changing positions. A block of 255 words covers 2040
  // bytes; this text has 7000.
  for (int i = 0; i < 700; ++i) text += "a\u00e9\u4e16\U0001F600";
  EXPECT_EQ(utf16_length(text), 3500u);
  // 409 whole pieces take 4090 bytes and 2045 units. The remaining three bytes are "a" and "é",
  // two more units, so the cut ends on a character and the length is no multiple of eight.
  EXPECT_EQ(utf16_length(std::string_view(text).substr(0, 4093)), 2047u);
  const TextEditor editor = text_editor_new(text, {});
  EXPECT_EQ(utf16_offset(editor, text.size()), 3500u);
  EXPECT_EQ(utf16_offset(editor, 4095), 2047u);  // inside the CJK character of piece 409: its start
  // The reverse of the line above: unit 2048 is the end of that CJK character, which starts at
  // byte 4093 and takes three bytes.
  EXPECT_EQ(byte_offset_from_utf16(editor, 2048), 4096u);
}

TEST(Utf16Offsets, CaretAndMaskedText) {
  const std::string text = "a\u00e9b";
  EXPECT_EQ(caret_x_offset(text, 0, 16), 0.0f);
  // Byte 2 is inside "é", so the caret is drawn at the character's start, where byte 1 puts it.
  EXPECT_EQ(caret_x_offset(text, 2, 16), caret_x_offset(text, 1, 16));
  EXPECT_EQ(caret_x_offset(text, 3, 16), measure_text_layout("a\u00e9", 16).width);
  // An offset past the end gives the full width of the text.
  EXPECT_EQ(caret_x_offset(text, 99, 16), measure_text_layout(text, 16).width);

  // Offsets in a masked text count three bytes for each cluster shown, so three letters give 9.
  // Text that is not secure keeps its own offset.
  EXPECT_EQ(masked_offset({"abc", true}, 3), 9u);
  EXPECT_EQ(masked_offset({"abc", false}, 3), 3u);
  // The thumb and its skin tone are eight bytes but one cluster, so they count as one masked
  // character. Byte 4, between the two code points, belongs to the cluster's start and gives 0.
  EXPECT_EQ(masked_offset({"\U0001F44D\U0001F3FD", true}, 8), 3u);
  EXPECT_EQ(masked_offset({"\U0001F44D\U0001F3FD", true}, 4), 0u);

  EXPECT_EQ(secure_text_utf16_boundaries({"ab", false}), std::nullopt);
  // Even an empty secure text has one boundary, the place where the caret stands.
  EXPECT_EQ(secure_text_utf16_boundaries({"", true}), (std::vector<std::uint32_t>{0}));
  // The boundaries are in units of the real text: "a" ends at 1, the emoji at 3 and "b" at 4.
  EXPECT_EQ(secure_text_utf16_boundaries({"a\U0001F600b", true}), (std::vector<std::uint32_t>{0, 1, 3, 4}));
  // One emoji and 69 letters make 70 clusters and 71 units, enough to pass the limit on the number
  // of boundaries.
  std::string long_text = "\U0001F600";
  for (int i = 1; i < 70; ++i) long_text += "x";
  const auto boundaries = secure_text_utf16_boundaries({long_text, true});
  ASSERT_TRUE(boundaries.has_value());
  // The list stops growing at 65 entries. The first 64 follow the clusters, so entry 63 is unit
  // 64, and the last jumps straight to the end at 71 so that the list still spans the whole text.
  ASSERT_EQ(boundaries->size(), 65u);
  EXPECT_EQ((*boundaries)[1], 2u);
  EXPECT_EQ((*boundaries)[63], 64u);
  EXPECT_EQ(boundaries->back(), 71u);
}

}  // namespace
}  // namespace vesk_ui
