#pragma once
// The editing engine of one text field while it has focus: the text, the selection, the field's
// rules, the undo history and the bookkeeping of an input-method composition. Every command
// leaves anchor and cursor inside the text and on character boundaries, and reports whether it
// changed the text and whether it changed the selection; a command that does not apply (a
// read-only field, nothing to undo, an empty range) changes nothing and reports so.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "framework/ui/text_editor/edit_history.h"
#include "framework/ui/text_editor/editor_config.h"
#include "framework/ui/text_editor/gap_buffer.h"

namespace vesk_ui {

struct TextRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

enum class Granularity : std::uint8_t { Character = 0, Word = 1, LineBoundary = 2, Line = 3, Document = 4 };
enum class Direction : std::uint8_t { Backward, Forward };

struct EditChange {
  bool text_changed = false;
  bool selection_changed = false;
  friend bool operator==(const EditChange&, const EditChange&) = default;
};

struct TextEditor {
  std::optional<TextRange> composition;  // the input method's marked text
  std::optional<std::size_t> goal_column;  // in clusters, kept by vertical moves
  EditorConfig config;
  GapBuffer buffer;
  std::deque<EditGroup> undo;  // oldest first
  std::deque<EditGroup> redo;  // most recent last
  Selection pre_composition_selection;
  std::optional<std::string> pre_composition_text;  // the selected text the composition replaced
  std::size_t anchor = 0;
  std::size_t cursor = 0;
  std::uint64_t revision = 0;  // grows with every change of text or selection
  bool coalesce = false;       // the next recorded edit may merge into the last group
  bool right_to_left = false;
  bool ctrl_conventions = false;
  std::optional<std::string> target;  // the key of the edited text input

  Selection selection() const { return {anchor, cursor}; }
};

// Empty history, no composition, revision 0; the text is sanitised and the caret is at its end.
TextEditor text_editor_new(std::string_view text, EditorConfig config);

std::string editor_text(const TextEditor& editor);
std::string selected_text(const TextEditor& editor);

// The host's replacement of the whole text: sanitised, caret at the end, composition and both
// histories dropped. It applies to read-only fields too.
void set_text(TextEditor& editor, std::string_view text);

// The host's report of the field's whole committed text, as a text-input session sends it: an open
// composition is withdrawn without a trace (its marked text never reached the history), then the
// difference to `text` is recorded as one change that undo takes back, where set_text would drop
// the history. The caret lands after the changed part.
EditChange replace_text_recorded(TextEditor& editor, std::string_view text);

// The editing commands below (insert_text, delete_text, cut_selection, paste_text) commit an open
// composition first and keep the selection, as undo and redo commit it: an edit under a composition
// would leave its range stale.
// Replaces the selection by `text`, through the mask when the field has one.
EditChange insert_text(TextEditor& editor, std::string_view text, EditKind kind);
EditChange delete_text(TextEditor& editor, Direction direction, Granularity granularity);
bool move_cursor(TextEditor& editor, Direction direction, Granularity granularity, bool extend);
// Both ends are clamped to the text and moved to the start of their grapheme cluster.
bool set_selection(TextEditor& editor, std::size_t anchor, std::size_t cursor);
bool select_all(TextEditor& editor);

// Writes the selected text to `clipboard`; false (and the clipboard untouched) for a secure field
// or an empty selection.
bool copy_selection(const TextEditor& editor, std::string& clipboard);
EditChange cut_selection(TextEditor& editor, std::string& clipboard);
EditChange paste_text(TextEditor& editor, std::string_view text);
// Inserts `text` over the selection as a change of its own (kind Other) that merges with neither
// the edit before nor the one after: what a paste and a commit without composition do.
EditChange insert_unmerged(TextEditor& editor, std::string_view text);

// A composition in progress is committed first. True when the text changed.
bool undo(TextEditor& editor);
bool redo(TextEditor& editor);

// The primitive under every recorded change: records it, collapses the selection after the new
// text; true when the selection moved.
bool replace_range_and_record(TextEditor& editor, std::size_t start, std::size_t end, std::string_view text,
                              EditKind kind);
// Changes the buffer and the history, merging into the last group where `kind` allows.
void record_edit(TextEditor& editor, std::size_t start, std::size_t end, std::string_view text, EditKind kind,
                 Selection before);

std::string sanitize_text(const TextEditor& editor, std::string_view text);

// The target of a move from `from`; a `Line` move also gives the column it kept.
struct MoveTarget {
  std::size_t position = 0;
  std::optional<std::size_t> goal_column;
};
MoveTarget move_target(const TextEditor& editor, std::size_t from, Direction direction, Granularity granularity);

// Input-method composition: the marked text lives in the text but not in the history until it is
// committed, which records one change from the text it replaced to the committed text.
EditChange set_marked_text(TextEditor& editor, std::string_view text, std::optional<TextRange> selected);
EditChange commit_text(TextEditor& editor, std::string_view text);
EditChange cancel_composition(TextEditor& editor);
void commit_marked_text(TextEditor& editor);
// Puts back what an open composition replaced, with the selection from before it, and records
// nothing.
void withdraw_composition(TextEditor& editor);

}  // namespace vesk_ui
