/*
 * Turns keys into edits on a TextEditor and turns the outcome of each edit into a report for the
 * host. key_to_edit_command picks a direction and granularity or a character command, runs the
 * edit, and passes its change flags through from_change to edit_report. Positions are byte offsets
 * until ordered_utf16 converts them for a report. The remaining entry points handle committed
 * text, caret placement and selections set by the platform, and do not go through the key path.
 */
#include "framework/ui/text_editor/edit_protocol.h"

#include <algorithm>
#include <utility>

namespace vesk_ui {
namespace {

using Result = EditCommandResult;

// A change without a report still counts as Handled, so a key that had no effect, such as a left
// arrow at the start of the text, is not passed on to the host.
Result from_change(const TextEditor& editor, EditChange change) {
  if (std::optional<EditReport> report = edit_report(editor, change.text_changed, change.selection_changed)) {
    return edit_command::Reported{std::move(*report)};
  }
  return edit_command::Handled{};
}

Result move(TextEditor& editor, Direction direction, Granularity granularity, bool extend) {
  return from_change(editor, {false, move_cursor(editor, direction, granularity, extend)});
}

Result erase(TextEditor& editor, Direction direction, Granularity granularity) {
  return from_change(editor, delete_text(editor, direction, granularity));
}

Result history_step(TextEditor& editor, bool forward) {
  const bool changed = forward ? redo(editor) : undo(editor);
  // One flag stands for both text and selection, so a successful undo or redo reports the whole
  // text state, and an empty history gives Handled.
  return from_change(editor, {changed, changed});
}

// Left/right moves and deletes: the line boundary with Command, a word with Option (macOS), a word
// with Control (Control-key conventions), else a character.
Granularity horizontal_granularity(const TextEditor& editor, KeyModifiers modifiers) {
  // Shift plays no part in the choice of granularity; callers read it separately as the wish to
  // extend the selection.
  if (editor.ctrl_conventions) return modifiers.control ? Granularity::Word : Granularity::Character;
  if (modifiers.meta) return Granularity::LineBoundary;
  if (modifiers.alt) return Granularity::Word;
  return Granularity::Character;
}

Granularity vertical_granularity(const TextEditor& editor, KeyModifiers modifiers) {
  if (editor.ctrl_conventions) return Granularity::Line;
  // Command is tested before Option, so holding both moves to the end of the document rather than
  // of the line.
  if (modifiers.meta) return Granularity::Document;
  if (modifiers.alt) return Granularity::LineBoundary;
  return Granularity::Line;
}

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Select all, clipboard and history under the primary modifier.
Result primary_command(TextEditor& editor, const std::string& text, KeyModifiers modifiers, std::string& clipboard) {
  // With Shift or Caps Lock the key may arrive as "Z". Lowering it lets one comparison serve both,
  // and the Shift flag alone then decides between undo and redo.
  const std::string lowered = ascii_lowered(text);
  if (lowered == "a") return from_change(editor, {false, select_all(editor)});
  if (lowered == "c") {
    copy_selection(editor, clipboard);
    // Copying changes neither text nor selection, so there is nothing to report, but the key still
    // counts as used.
    return edit_command::Handled{};
  }
  if (lowered == "v") return from_change(editor, paste_text(editor, clipboard));
  if (lowered == "x") return from_change(editor, cut_selection(editor, clipboard));
  if (lowered == "z") return history_step(editor, modifiers.shift);
  if (lowered == "y" && editor.ctrl_conventions && !modifiers.shift) return history_step(editor, true);
  return edit_command::NotHandled{};
}

// The Emacs-style Control bindings of macOS text fields.
Result emacs_command(TextEditor& editor, const std::string& text, bool extend) {
  if (text == "a") return move(editor, Direction::Backward, Granularity::LineBoundary, extend);
  if (text == "b") return move(editor, Direction::Backward, Granularity::Character, extend);
  if (text == "d") return erase(editor, Direction::Forward, Granularity::Character);
  if (text == "e") return move(editor, Direction::Forward, Granularity::LineBoundary, extend);
  if (text == "f") return move(editor, Direction::Forward, Granularity::Character, extend);
  if (text == "h") return erase(editor, Direction::Backward, Granularity::Character);
  return edit_command::NotHandled{};
}

Result character_command(TextEditor& editor, const std::string& text, KeyModifiers modifiers, bool primary,
                         std::string& clipboard) {
  // The order of these tests matters. The primary modifier without Alt is a command and never
  // reaches the insertion below, even when primary_command does not know the letter. Next come the
  // macOS Control bindings, and any other combination with Control or Command is refused, so that
  // a shortcut is not typed as text.
  if (primary && !modifiers.alt) return primary_command(editor, text, modifiers, clipboard);
  if (!editor.ctrl_conventions && modifiers.control && !modifiers.meta) {
    return emacs_command(editor, text, modifiers.shift);
  }
  if (modifiers.control || modifiers.meta) return edit_command::NotHandled{};
  // Option-typed characters on macOS (and AltGr ones elsewhere) are text.
  return from_change(editor, insert_text(editor, text, EditKind::Typing));
}

// The cursor may lie before the anchor when a selection was extended backward, while a report
// needs start <= end. Anchor 5 and cursor 2 are therefore converted as 2, then 5.
Utf16Range ordered_utf16(const TextEditor& editor, std::size_t a, std::size_t b) {
  return {utf16_offset(editor, std::min(a, b)), utf16_offset(editor, std::max(a, b))};
}

}  // namespace

EditCommandResult key_to_edit_command(TextEditor& editor, const EditorKey& key, KeyModifiers modifiers,
                                      std::string& clipboard) {
  if (!editor.target) return edit_command::NotHandled{};
  if (editor.composition) {
    // A composition is checked before any key is interpreted, so arrows, Backspace and Enter
    // cannot alter the text under the input method.
    if (!std::holds_alternative<editor_key::Escape>(key)) return edit_command::NotHandled{};
    return from_change(editor, cancel_composition(editor));
  }
  std::uint8_t code = editor_key_code(key);
  constexpr std::uint8_t kLeft = 0, kRight = 1;
  // In right-to-left text the left arrow moves forward. The swap must come before the direction is
  // derived from the code's parity, and it leaves Home, End and the deletion keys alone.
  if (editor.right_to_left && (code == kLeft || code == kRight)) code = code == kLeft ? kRight : kLeft;
  const bool primary = editor.ctrl_conventions ? modifiers.control : modifiers.meta;
  const bool extend = modifiers.shift;
  // Even codes go backward: left, up, home, page up, backspace.
  const Direction direction = code % 2 == 0 ? Direction::Backward : Direction::Forward;
  switch (code) {
    case 0:
    case 1:
      return move(editor, direction, horizontal_granularity(editor, modifiers), extend);
    case 2:
    case 3:
      return move(editor, direction, vertical_granularity(editor, modifiers), extend);
    case 4:
    case 5: {
      // Home and End go to the ends of the document under the macOS conventions. Under the
      // Control-key conventions they stop at the line boundary unless Control is held.
      const bool whole = !editor.ctrl_conventions || modifiers.control;
      return move(editor, direction, whole ? Granularity::Document : Granularity::LineBoundary, extend);
    }
    case 6:
    case 7:
      return move(editor, direction, Granularity::Document, extend);
    case 8:
    case 9:
      return erase(editor, direction, horizontal_granularity(editor, modifiers));
    case 10:
      // Enter without a line to break is left to the host, which may take it as a submit.
      if (!editor.config.multiline || primary) return edit_command::NotHandled{};
      // Only the primary modifier keeps Enter from breaking the line; with Shift or Alt it still
      // inserts one. The break is recorded as typing, so it follows the same undo grouping as
      // typed characters.
      return from_change(editor, insert_text(editor, "\n", EditKind::Typing));
    default:
      break;
  }
  if (const std::string* text = editor_key_text(key)) {
    return character_command(editor, *text, modifiers, primary, clipboard);
  }
  return edit_command::NotHandled{};
}

std::optional<EditReport> edit_report(const TextEditor& editor, bool text_changed, bool selection_changed) {
  // The text state already includes the selection, so it takes precedence when both changed.
  if (text_changed) return state_report(editor);
  if (selection_changed) return selection_report(editor);
  return std::nullopt;
}

std::optional<EditReport> state_report(const TextEditor& editor) {
  if (!editor.target) return std::nullopt;
  edit_reports::TextState state;
  state.target = *editor.target;
  state.text = editor_text(editor);
  state.selection = ordered_utf16(editor, editor.anchor, editor.cursor);
  if (editor.composition) state.composition = ordered_utf16(editor, editor.composition->start, editor.composition->end);
  return state;
}

std::optional<EditReport> selection_report(const TextEditor& editor) {
  if (!editor.target) return std::nullopt;
  return edit_reports::SelectionState{*editor.target, ordered_utf16(editor, editor.anchor, editor.cursor)};
}

// The commit runs even when the editor has no target; in that case the result is empty, because
// both report paths need a target.
std::optional<EditReport> commit_text_report(TextEditor& editor, std::string_view text) {
  const EditChange change = commit_text(editor, text);
  if (std::optional<EditReport> report = edit_report(editor, change.text_changed, change.selection_changed)) {
    return report;
  }
  // A commit that changed nothing still sends the state, which lets the platform's copy be brought
  // back in line with the editor's.
  return state_report(editor);
}

std::optional<EditReport> place_caret(TextEditor& editor, std::size_t position, bool extend) {
  // Passing the position as both ends collapses the selection to a caret; extending keeps the
  // current anchor and moves only the cursor.
  const bool moved = set_selection(editor, extend ? editor.anchor : position, position);
  return edit_report(editor, false, moved);
}

void set_selection_utf16(TextEditor& editor, std::uint32_t anchor, std::uint32_t cursor) {
  const Selection next{byte_offset_from_utf16(editor, anchor), byte_offset_from_utf16(editor, cursor)};
  // The goal column and the coalesce flag are reset before the equality test, so even an unchanged
  // selection from the platform clears them. The revision, by contrast, advances only when an end
  // really moved.
  editor.goal_column.reset();
  editor.coalesce = false;
  if (next == editor.selection()) return;
  editor.anchor = next.anchor;
  editor.cursor = next.cursor;
  ++editor.revision;
}

}  // namespace vesk_ui
