/*
 * Carries out the editing commands of one text field and keeps its undo history in step with the
 * text. Recorded edits end in record_edit, which changes the gap buffer and the history together;
 * undo and redo instead replay stored records on the buffer and move the group to the other list.
 * The `coalesce` flag links one edit to the next: typing and single deletions leave it on, while
 * cursor moves, cuts, pastes and history steps turn it off. Inserting, deleting, cutting and
 * pasting first settle an open composition and then start over, so that their offsets refer to the
 * settled text.
 */
#include "framework/ui/text_editor/text_editor.h"

#include <algorithm>
#include <utility>

#include "framework/base/utf8.h"
#include "framework/ui/text_editor/utf8_bytes.h"

namespace vesk_ui {
namespace {

// Stores `selection`, counting a revision when it differs; true when it did.
bool store_selection(TextEditor& editor, Selection selection) {
  if (selection == editor.selection()) return false;
  editor.anchor = selection.anchor;
  editor.cursor = selection.cursor;
  ++editor.revision;
  return true;
}

// The smallest replacement that turns `old_text` into `new_text`: the common prefix and then the
// common suffix (not overlapping it) stay, both ending on character boundaries.
struct Replacement {
  // `start` serves both texts because the prefix before it is common: old bytes from `start` to
  // `old_end` give way to new bytes from `start` to `new_end`.
  std::size_t start;
  std::size_t old_end;
  std::size_t new_end;
};
Replacement smallest_replacement(std::string_view old_text, std::string_view new_text) {
  const std::size_t shorter = std::min(old_text.size(), new_text.size());
  // A prefix that reaches `shorter` needs no step back: the shorter text ends there on a whole
  // character, so the longer one has a boundary there too.
  std::size_t prefix = 0;
  while (prefix < shorter && old_text[prefix] == new_text[prefix]) ++prefix;
  // Equal bytes up to `prefix` mean a character cut there is cut in both texts alike.
  while (prefix > 0 && prefix < shorter && is_utf8_continuation(new_text[prefix])) --prefix;
  // Different characters can share their last byte: é is C3 A9 and ĩ is C4 A9. The scan may
  // therefore stop after A9, and the trim that follows gives that byte back.
  std::size_t suffix = 0;
  // The bound keeps the suffix off the prefix. From "abcabc" to "abc" the prefix is 3, so no
  // suffix is taken and the result is {3, 6, 3}; a suffix of 3 would put `new_end` before `start`.
  while (suffix < shorter - prefix && old_text[old_text.size() - 1 - suffix] == new_text[new_text.size() - 1 - suffix]) {
    ++suffix;
  }
  while (suffix > 0 && is_utf8_continuation(old_text[old_text.size() - suffix])) --suffix;
  // From "start" to "smart" the prefix is 1 and the suffix 3, giving {1, 2, 2}: "t" is replaced by
  // "m".
  return {prefix, old_text.size() - suffix, new_text.size() - suffix};
}

// The caret after a masked insertion: after the output of the last inserted character that a
// slot accepted, counted over the raw prefix and text.
std::size_t masked_caret(const MaskedInput& masked, std::string_view prefix, std::string_view text) {
  // Without this the default below would send the caret to the end of the output, though nothing
  // stands before it.
  if (prefix.empty() && text.empty()) return 0;
  const std::size_t limit = vesk::char_count(prefix) + vesk::char_count(text);
  std::size_t caret = masked.output.size();
  for (const auto& accepted : masked.accepted) {
    // Indexes count characters of the whole candidate, so those from `limit` on belong to the
    // suffix. With a prefix of 2 and a text of 1, indexes 0 to 2 count, and the last accepted one
    // sets the caret.
    if (accepted.candidate_index < limit) caret = accepted.output_end;
  }
  return std::min(caret, masked.output.size());
}

EditChange insert_masked(TextEditor& editor, std::string_view text, EditKind kind) {
  const Selection before = editor.selection();
  const std::string old_text = editor_text(editor);
  const std::string_view prefix = std::string_view(old_text).substr(0, before.start());
  const std::string_view suffix = std::string_view(old_text).substr(before.end());
  std::string candidate;
  candidate.append(prefix).append(text).append(suffix);
  // The mask runs over the whole text, not just the insertion, because new characters can push the
  // later ones into other slots.
  const MaskedInput masked = apply_mask(*editor.config.mask, candidate);
  const std::size_t caret = masked_caret(masked, prefix, text);
  // When the mask leaves the text as it was, nothing is recorded and the redo list survives, but
  // the caret may still move.
  if (masked.output == old_text) return {false, store_selection(editor, {caret, caret})};

  const Replacement change = smallest_replacement(old_text, masked.output);
  record_edit(editor, change.start, change.old_end,
              std::string_view(masked.output).substr(change.start, change.new_end - change.start), kind, before);
  const bool moved = store_selection(editor, {caret, caret});
  // record_edit assumed a caret right after the replaced part; the masked caret can lie elsewhere,
  // and redo restores what is stored here.
  editor.undo.back().records.back().after = {caret, caret};
  editor.goal_column.reset();
  return {true, moved};
}

// The end of an undo or redo: the group's selection, and a fresh start for merging and columns.
void land_history_step(TextEditor& editor, Selection selection) {
  // Written directly rather than through store_selection, since the revision must grow for the
  // changed text even when the selection stays equal.
  editor.anchor = selection.anchor;
  editor.cursor = selection.cursor;
  // Otherwise the next typed character could merge into the older group that an undo leaves last.
  editor.coalesce = false;
  editor.goal_column.reset();
  ++editor.revision;
}

// Settles an open composition before a command that edits: its range would go stale under the
// edit, and the next composition call would cut the text there. The composition is committed (as
// undo and redo do) and the selection the user had is kept, snapped to the committed text.
EditChange commit_composition_before_edit(TextEditor& editor) {
  if (!editor.composition) return {};
  // Taken before the commit, which may move the caret.
  const Selection held = editor.selection();
  commit_marked_text(editor);
  // This also clears `coalesce`, so the edit that follows cannot merge into the committed
  // composition.
  set_selection(editor, held.anchor, held.cursor);
  return {true, true};
}

EditChange either(EditChange first, EditChange second) {
  return {first.text_changed || second.text_changed, first.selection_changed || second.selection_changed};
}

}  // namespace

TextEditor text_editor_new(std::string_view text, EditorConfig config) {
  TextEditor editor;
  // The config must be in place before sanitize_text, which reads its rules from the editor.
  editor.config = std::move(config);
  const std::string clean = sanitize_text(editor, text);
  editor.buffer = gap_buffer_from_text(clean);
  // Sanitising can change the length, so the caret comes from `clean`, not from `text`.
  editor.anchor = editor.cursor = clean.size();
  return editor;
}

std::string editor_text(const TextEditor& editor) { return gap_buffer_to_string(editor.buffer); }

std::string selected_text(const TextEditor& editor) {
  return gap_buffer_slice(editor.buffer, editor.selection().start(), editor.selection().end());
}

std::string sanitize_text(const TextEditor& editor, std::string_view text) {
  // Text reaches the editor from other programs (the clipboard, the input method); bytes that are
  // not UTF-8 become U+FFFD here rather than breaking the buffer.
  return sanitize_text(editor.config, vesk::utf8_lossy(text));
}

void set_text(TextEditor& editor, std::string_view text) {
  const std::string clean = sanitize_text(editor, text);
  editor.buffer = gap_buffer_from_text(clean);
  editor.anchor = editor.cursor = clean.size();
  editor.composition.reset();
  editor.pre_composition_text.reset();
  editor.goal_column.reset();
  // Records hold byte offsets into the old text and would be replayed in the wrong places.
  editor.undo.clear();
  editor.redo.clear();
  editor.coalesce = false;
  ++editor.revision;
}

EditChange replace_text_recorded(TextEditor& editor, std::string_view text) {
  // Taken before the composition is withdrawn, so the reported selection change spans both steps.
  const Selection before = editor.selection();
  const bool withdrew = editor.composition.has_value();
  withdraw_composition(editor);
  const std::string clean = sanitize_text(editor, text);
  const std::string old_text = editor_text(editor);
  // Withdrawing marked text counts as a text change even when the remaining text already matches.
  if (clean == old_text) return {withdrew, editor.selection() != before};
  // From "ab cd" to "ab xcd" only "x" is recorded, at offset 3, and the caret lands at 4.
  const Replacement change = smallest_replacement(old_text, clean);
  editor.coalesce = false;
  replace_range_and_record(editor, change.start, change.old_end,
                           std::string_view(clean).substr(change.start, change.new_end - change.start),
                           EditKind::Other);
  editor.coalesce = false;
  return {true, editor.selection() != before};
}

EditChange insert_text(TextEditor& editor, std::string_view text, EditKind kind) {
  if (editor.config.read_only) return {};
  if (editor.composition) {
    const EditChange committed = commit_composition_before_edit(editor);
    return either(committed, insert_text(editor, text, kind));
  }
  // Masked fields leave here, so the cluster limit below does not apply to them.
  if (editor.config.mask) return insert_masked(editor, vesk::utf8_lossy(text), kind);
  const Selection before = editor.selection();
  std::string clean = sanitize_text(editor, text);
  if (const auto max = editor.config.max_graphemes) {
    const std::size_t total = grapheme_count(editor.buffer, 0, gap_buffer_len(editor.buffer));
    const std::size_t selected = grapheme_count(editor.buffer, before.start(), before.end());
    // Selected clusters are about to be replaced and free their room: with a limit of 12, 11 in
    // the text and 2 selected, 9 are kept and 3 may come in.
    const std::size_t kept = total - selected;
    // The comparison guards the unsigned subtraction, which would wrap if the text already exceeds
    // the limit.
    clean.resize(*max > kept ? grapheme_prefix_end(clean, *max - kept) : 0);
  }
  // An empty insertion over a selection still goes on and deletes the selection.
  if (before.empty() && clean.empty()) return {};
  return {true, replace_range_and_record(editor, before.start(), before.end(), clean, kind)};
}

EditChange delete_text(TextEditor& editor, Direction direction, Granularity granularity) {
  if (editor.config.read_only) return {};
  if (editor.composition) {
    const EditChange committed = commit_composition_before_edit(editor);
    return either(committed, delete_text(editor, direction, granularity));
  }
  const Selection selection = editor.selection();
  std::size_t start = selection.start();
  std::size_t end = selection.end();
  EditKind kind = EditKind::Other;
  if (selection.empty()) {
    // The far end comes from the same function as a cursor move, so a deletion covers what that
    // move would cross.
    const std::size_t other = move_target(editor, editor.cursor, direction, granularity).position;
    start = std::min(editor.cursor, other);
    end = std::max(editor.cursor, other);
    kind = direction == Direction::Backward ? EditKind::Backspace : EditKind::DeleteForward;
  }
  // Stopping here keeps an empty group out of the history and the redo list intact.
  if (start == end) return {};
  return {true, replace_range_and_record(editor, start, end, "", kind)};
}

bool move_cursor(TextEditor& editor, Direction direction, Granularity granularity, bool extend) {
  // Cleared even if the cursor turns out not to move.
  editor.coalesce = false;
  Selection next = editor.selection();
  if (!extend && granularity == Granularity::Character && !next.empty()) {
    // A plain character move only collapses the selection: from 2..5, forward lands on 5 and
    // backward on 2.
    next.anchor = next.cursor = direction == Direction::Forward ? next.end() : next.start();
    editor.goal_column.reset();
  } else {
    const MoveTarget target = move_target(editor, editor.cursor, direction, granularity);
    editor.goal_column = target.goal_column;
    next.cursor = target.position;
    if (!extend) next.anchor = target.position;
  }
  return store_selection(editor, next);
}

bool set_selection(TextEditor& editor, std::size_t anchor, std::size_t cursor) {
  editor.goal_column.reset();
  editor.coalesce = false;
  return store_selection(editor, {snap_to_grapheme(editor.buffer, anchor), snap_to_grapheme(editor.buffer, cursor)});
}

bool select_all(TextEditor& editor) { return set_selection(editor, 0, gap_buffer_len(editor.buffer)); }

bool copy_selection(const TextEditor& editor, std::string& clipboard) {
  if (editor.config.secure || editor.selection().empty()) return false;
  clipboard = selected_text(editor);
  return true;
}

EditChange cut_selection(TextEditor& editor, std::string& clipboard) {
  if (editor.config.read_only) return {};
  if (editor.composition) {
    const EditChange committed = commit_composition_before_edit(editor);
    return either(committed, cut_selection(editor, clipboard));
  }
  // A secure field or an empty selection stops here, so nothing is removed that did not reach the
  // clipboard.
  if (!copy_selection(editor, clipboard)) return {};
  editor.coalesce = false;
  const bool moved = replace_range_and_record(editor, editor.selection().start(), editor.selection().end(), "",
                                              EditKind::Other);
  editor.coalesce = false;
  return {true, moved};
}

EditChange paste_text(TextEditor& editor, std::string_view text) {
  if (editor.config.read_only) return {};
  if (editor.composition) {
    const EditChange committed = commit_composition_before_edit(editor);
    return either(committed, paste_text(editor, text));
  }
  // insert_text would take an empty text as a deletion of the selection.
  if (text.empty()) return {};
  return insert_unmerged(editor, text);
}

EditChange insert_unmerged(TextEditor& editor, std::string_view text) {
  // The first reset keeps this insertion out of the previous group, the second keeps the next edit
  // out of this one.
  editor.coalesce = false;
  const EditChange change = insert_text(editor, text, EditKind::Other);
  editor.coalesce = false;
  return change;
}

bool undo(TextEditor& editor) {
  if (editor.config.read_only) return false;
  // Commits the marked text to the history first, so it can be what this undo takes back.
  commit_marked_text(editor);
  if (editor.undo.empty()) return false;
  EditGroup group = std::move(editor.undo.back());
  editor.undo.pop_back();
  // Newest first, because a record's offset is only valid in the text that record left behind.
  for (auto record = group.records.rbegin(); record != group.records.rend(); ++record) {
    gap_buffer_replace(editor.buffer, record->start, record->start + record->inserted.size(), record->removed);
  }
  land_history_step(editor, group.records.front().before);
  editor.redo.push_back(std::move(group));
  return true;
}

bool redo(TextEditor& editor) {
  if (editor.config.read_only) return false;
  // If this commit records an edit, record_edit empties the redo list and the call returns false.
  commit_marked_text(editor);
  if (editor.redo.empty()) return false;
  EditGroup group = std::move(editor.redo.back());
  editor.redo.pop_back();
  for (const EditRecord& record : group.records) {
    gap_buffer_replace(editor.buffer, record.start, record.start + record.removed.size(), record.inserted);
  }
  land_history_step(editor, group.records.back().after);
  // Pushed directly, since record_edit would clear the redo groups still waiting.
  editor.undo.push_back(std::move(group));
  return true;
}

bool replace_range_and_record(TextEditor& editor, std::size_t start, std::size_t end, std::string_view text,
                              EditKind kind) {
  const Selection before = editor.selection();
  record_edit(editor, start, end, text, kind, before);
  const std::size_t caret = start + text.size();
  editor.anchor = editor.cursor = caret;
  // The history cannot be empty here: record_edit has either merged into the last group or pushed
  // a new one.
  editor.undo.back().records.back().after = {caret, caret};
  editor.goal_column.reset();
  return editor.selection() != before;
}

void record_edit(TextEditor& editor, std::size_t start, std::size_t end, std::string_view text, EditKind kind,
                 Selection before) {
  // The removed text must be copied before the buffer changes below; undo has no other source for
  // it.
  EditRecord record{gap_buffer_slice(editor.buffer, start, end), std::string(text), start, before, {}};
  const std::size_t after = start + text.size();
  record.after = {after, after};
  gap_buffer_replace(editor.buffer, start, end, text);
  ++editor.revision;
  // The undone groups describe a text that this edit has just replaced.
  editor.redo.clear();
  // A successful merge leaves `coalesce` on, so a run of typing can keep growing one group.
  if (editor.coalesce && merge_into_last_group(editor.undo, record, kind)) return;
  push_undo_group(editor.undo, EditGroup{{std::move(record)}, kind});
  editor.coalesce = kind != EditKind::Other;
}

}  // namespace vesk_ui
