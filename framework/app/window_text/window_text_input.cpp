/*
 * Turns key and pointer events into edits of the bound field, changes to the document selection or
 * moves of the UI focus. Keys go to the field while bound_name is set, and otherwise to the
 * document shortcuts and then the focus. A primary press clears the document selection, then binds
 * a field or anchors a new selection, and raises the matching drag flag that pointer moves read
 * and a release clears. The composing flag and the last commit keep text that the input method
 * already delivered from being typed twice.
 */
#include "framework/app/window_text/window_text_input.h"

#include <algorithm>
#include <cctype>
#include <variant>

#include "framework/app/product_root/ui_host.h"
#include "framework/ui/focus/focus_notify.h"
#include "framework/ui/focus/focus_state.h"
#include "framework/ui/input/tree_utilities.h"
#include "framework/ui/layout/reader_selection.h"
#include "framework/ui/text_editor/edit_protocol.h"
#include "framework/ui/widgets/text_field.h"

namespace vesk_app {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // the bytes of non-ASCII UTF-8 text would be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Other results, such as a moved caret, give false, so the tree is not rewritten and the on-input
// handler does not run for them.
bool text_changed(const vesk_ui::EditCommandResult& result) {
  const auto* reported = std::get_if<vesk_ui::edit_command::Reported>(&result);
  return reported != nullptr && std::holds_alternative<vesk_ui::edit_reports::TextState>(reported->report);
}

// Select-all and copy over the document, for a character key with Control or Meta and no field
// bound; false for any other character.
bool document_shortcut(WindowDocumentState& document, const std::string& text) {
  // Lowered so that the shortcuts also work when Shift or Caps Lock makes the key text a capital.
  const std::string key = lowered(text);
  if (key == "a") {
    // Offsets count bytes of the joined text: the runs "ab" and "cd" join to "ab\ncd", so the
    // focus becomes 5. Without a selection the key still counts as handled and does not go on to
    // move the focus.
    if (document.selection) {
      document.selection->anchor = 0;
      document.selection->focus = document_selection_joined(*document.selection).size();
    }
    return true;
  }
  if (key == "c") {
    // Without a selection the copy buffer keeps its earlier content.
    if (document.selection) document.copy_buffer = document_selection_text(*document.selection);
    return true;
  }
  return false;
}

void key_into_field(TextFieldWindow& window, const vesk_ui::EditorKey& key, vesk_ui::KeyModifiers modifiers) {
  WindowTextField& field = window.field;
  const bool enter = std::holds_alternative<vesk_ui::editor_key::Enter>(key);
  const std::string* text = vesk_ui::editor_key_text(key);
  // Characters held with Control or Meta are commands, so the composition and echo tests for typed
  // text below do not apply to them.
  const bool plain_character = text != nullptr && !modifiers.control && !modifiers.meta;
  if (enter) {
    if (field.composing) return;
    // The Enter that confirmed an input-method candidate.
    if (field.last_commit_text) {
      // Clearing the commit makes this work once: after a commit the first Enter is swallowed, and
      // a second one reaches the editor or submits the field.
      field.last_commit_text.reset();
      return;
    }
  }
  // During a composition the input method supplies the text, so the raw character is dropped.
  if (plain_character && field.composing) return;
  if (plain_character && field.last_commit_text && !field.last_commit_text->empty() &&
      key_echoes_commit(*text, *field.last_commit_text)) {
    // One echo is dropped per commit. After the commit "hello" a key "h" is ignored, and the next
    // "h" is typed normally.
    field.last_commit_text.reset();
    return;
  }
  const vesk_ui::EditCommandResult result =
      vesk_ui::key_to_edit_command(field.editor, key, modifiers, window.document.copy_buffer);
  if (!std::holds_alternative<vesk_ui::edit_command::NotHandled>(result)) {
    if (text != nullptr) field.last_key_text = *text;
    // Once the editor has handled a key, the commit is out of date and must not swallow a later
    // one.
    field.last_commit_text.reset();
    if (text_changed(result)) sync_field_from_editor(window);
    return;
  }
  // Enter submits a single-line field.
  if (enter) submit_text_field(window, *field.bound_name);
}

}  // namespace

void move_focus_by_key(TextFieldWindow& window, const vesk_ui::EditorKey& key, vesk_ui::KeyModifiers modifiers) {
  UiHostState& host = window.root.ui_host;
  const std::optional<vesk_ui::FocusCandidates> candidates = UiHost::focusable_nodes(host);
  if (!candidates || !host.root_element) return;
  vesk_ui::FocusState& focus = host.interaction.surface.focus;
  // Copied before the move, because focus_move works on this same state and the notification needs
  // both the old and the new name.
  const std::optional<std::string> before = focus.focused;
  const std::optional<std::string> landed = vesk_ui::focus_move(focus, candidates->entries, key, modifiers,
                                                                host.layout_direction == kDirectionRightToLeft);
  if (!landed) return;
  vesk_ui::notify_focus_change(*host.root_element, before, landed);
  vesk_ui::notify_focus_visible(*host.root_element, landed, focus.focus_visible);
  UiHost::focus_text_input(host, *landed);
  // Unbinding alone is enough here; end_text_editing would also work on the UI focus that has just
  // been moved.
  if (!bind_text_field(window, *landed)) unbind_text_field(window.field);
}

// The anchor and focus offsets refer to this string, so the newline between two runs counts as one
// position.
std::string document_selection_joined(const DocumentSelection& selection) {
  std::string joined;
  for (std::size_t i = 0; i < selection.runs.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += selection.runs[i].text;
  }
  return joined;
}

std::string document_selection_text(const DocumentSelection& selection) {
  const std::string joined = document_selection_joined(selection);
  // The ends are sorted because a drag may run backwards: anchor 5 and focus 2 over "hello" give
  // "llo". They are also clamped to the length, since substr throws when its start lies past the
  // end.
  const std::size_t low = std::min<std::size_t>(std::min(selection.anchor, selection.focus), joined.size());
  const std::size_t high = std::min<std::size_t>(std::max(selection.anchor, selection.focus), joined.size());
  return joined.substr(low, high - low);
}

bool key_echoes_commit(std::string_view key_text, std::string_view commit) {
  // A space matches whatever the commit was. For the commit "abc" the keys "a", "bc" and "abc"
  // match as well, while "b" does not.
  if (key_text == " " || key_text == commit) return true;
  return key_text.size() <= commit.size() && (commit.ends_with(key_text) || commit.starts_with(key_text));
}

void text_field_key_down(TextFieldWindow& window, std::string_view key_name, vesk_ui::KeyModifiers modifiers) {
  WindowTextField& field = window.field;
  const std::optional<vesk_ui::EditorKey> key = vesk_ui::parse_key_name(key_name);
  // Escape works in two stages: with an open composition it cancels that and writes the remaining
  // text to the element, and the field stays bound. Without one it ends editing.
  if (key && std::holds_alternative<vesk_ui::editor_key::Escape>(*key)) {
    window.document.selection.reset();
    window.document.selection_active = false;
    if (field.bound_name && field.composing) {
      vesk_ui::cancel_composition(field.editor);
      field.composing = false;
      write_field_snapshot(window, field_snapshot(field));
    } else if (field.bound_name) {
      end_text_editing(window);
    }
    return;
  }
  // A bare modifier stops here, so pressing Shift neither moves the focus nor uses up the last
  // commit.
  if (!key || std::holds_alternative<vesk_ui::editor_key::Modifier>(*key)) return;
  if (!field.bound_name) {
    const std::string* text = vesk_ui::editor_key_text(*key);
    if (text != nullptr && (modifiers.control || modifiers.meta) && document_shortcut(window.document, *text)) return;
    move_focus_by_key(window, *key, modifiers);
    return;
  }
  key_into_field(window, *key, modifiers);
}

void text_field_button_down(TextFieldWindow& window, float x, float y, std::uint8_t button) {
  if (button != kPrimaryButton) return;
  window.document.selection.reset();
  window.document.selection_active = false;
  if (ensure_document_layout(window).empty()) {
    end_text_editing(window);
    return;
  }
  const std::optional<std::string_view> hit = vesk_ui::hit_test_roots(window.root.ui_host.frame.last_roots, x, y);
  // Copied out of the view, because bind_text_field may build the tree while it still needs the
  // name.
  const std::string key = hit ? std::string(*hit) : std::string();
  // Binding comes last in the chain because it changes state; the two lookups before it must first
  // confirm a laid-out text input.
  if (hit && text_input_element(window.queries(), key) != nullptr &&
      layout_has_text_input(window.queries(), key) && bind_text_field(window, key)) {
    WindowTextField& field = window.field;
    if (!field.composing) {
      if (const std::optional<std::size_t> caret = caret_offset_at(window.queries(), key, x)) {
        // Anchor and caret start at the same offset, so a drag that follows extends from the
        // pressed position.
        vesk_ui::set_selection(field.editor, *caret, *caret);
      }
    }
    field.pointer_in_field = true;
    return;
  }
  // Reached when the press missed a text input or the binding failed. Editing ends before the
  // document is tested for a new anchor.
  end_text_editing(window);
  const std::optional<DocumentHit> anchored =
      hit_test_document(window.queries(), window.root.ui_host.frame.last_roots, x, y);
  if (anchored) {
    window.document.selection =
        DocumentSelection{std::string(vesk_ui::text_of(anchored->key)), anchored->runs, anchored->anchor,
                          anchored->focus, static_cast<std::uint8_t>(anchored->select_all ? 1 : 0)};
  }
  window.document.selection_active = window.document.selection.has_value();
}

void text_field_button_up(TextFieldWindow& window, std::uint8_t button) {
  if (button == kPrimaryButton) text_field_drag_cancelled(window);
}

// Just the drag flags are cleared; the document selection itself stays, so it can still be copied
// after the release.
void text_field_drag_cancelled(TextFieldWindow& window) {
  window.field.pointer_in_field = false;
  window.document.selection_active = false;
}

void text_field_pointer_moved(TextFieldWindow& window, float x, float y) {
  WindowDocumentState& document = window.document;
  // A selection made whole at the press has end_flag 1 and is not reshaped by moving the pointer.
  if (document.selection_active && document.selection && document.selection->end_flag == 0) {
    document.selection->focus = vesk_ui::reader_offset_at_point(document.selection->runs, x, y);
    return;
  }
  WindowTextField& field = window.field;
  if (!field.pointer_in_field || field.composing || !field.bound_name) return;
  if (const std::optional<std::size_t> caret = caret_offset_at(window.queries(), *field.bound_name, x)) {
    // The editor's anchor stays and the caret alone moves, so the drag can cross back over its
    // starting point.
    vesk_ui::set_selection(field.editor, field.editor.anchor, *caret);
  }
}

}  // namespace vesk_app
