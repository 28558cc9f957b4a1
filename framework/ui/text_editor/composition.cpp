// Input-method composition. The marked text sits in the buffer while the user composes, but the
// history learns of it only once: at the commit, as one change from the text the composition
// replaced to the committed text, or at a cancel, as the removal of that replaced text.
#include <algorithm>

#include "framework/base/utf8.h"
#include "framework/ui/text_editor/text_editor.h"

namespace vesk_ui {
namespace {

// `offset` clamped to `text` and moved back to a character boundary in it.
std::size_t char_boundary_in(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  while (offset > 0 && offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) --offset;
  return offset;
}

// Removes the marked text, leaves the caret where it began, and records the removal of the text
// that the composition had replaced, so that one undo brings it back.
void end_composition_without_commit(TextEditor& editor) {
  const TextRange marked = *editor.composition;
  gap_buffer_replace(editor.buffer, marked.start, marked.end, "");
  editor.anchor = editor.cursor = marked.start;
  ++editor.revision;
  if (editor.pre_composition_text && !editor.pre_composition_text->empty()) {
    EditRecord record{*editor.pre_composition_text, "", marked.start, editor.pre_composition_selection,
                      {marked.start, marked.start}};
    push_undo_group(editor.undo, EditGroup{{std::move(record)}, EditKind::Other});
  }
  editor.composition.reset();
  editor.pre_composition_text.reset();
  editor.coalesce = false;
}

}  // namespace

EditChange set_marked_text(TextEditor& editor, std::string_view raw_text, std::optional<TextRange> selected) {
  if (editor.config.read_only) return {};
  const std::string text = vesk::utf8_lossy(raw_text);
  if (!editor.composition) {
    if (text.empty()) return {};
    editor.pre_composition_selection = editor.selection();
    editor.pre_composition_text = selected_text(editor);
  } else if (text.empty()) {
    // An input method empties its marked text when the user deletes all of it. The text that the
    // composition replaced is gone from the buffer then, so the history must say so, as a cancel
    // does; otherwise undo would replay its records over offsets that no longer hold.
    editor.redo.clear();
    end_composition_without_commit(editor);
    return {true, true};
  }
  const TextRange range = editor.composition
                              ? *editor.composition
                              : TextRange{editor.selection().start(), editor.selection().end()};
  gap_buffer_replace(editor.buffer, range.start, range.end, text);
  ++editor.revision;
  editor.redo.clear();
  editor.coalesce = false;
  editor.composition = TextRange{range.start, range.start + text.size()};
  if (selected) {
    editor.anchor = range.start + char_boundary_in(text, selected->start);
    editor.cursor = range.start + char_boundary_in(text, selected->end);
  } else {
    editor.anchor = editor.cursor = range.start + text.size();
  }
  editor.goal_column.reset();
  return {true, true};
}

EditChange commit_text(TextEditor& editor, std::string_view text) {
  if (!editor.composition) return insert_unmerged(editor, text);
  // Put back what the composition replaced and select it, so that the insertion records one
  // change from it to the committed text.
  const TextRange marked = *editor.composition;
  const std::string restored = editor.pre_composition_text.value_or("");
  gap_buffer_replace(editor.buffer, marked.start, marked.end, restored);
  editor.anchor = marked.start;
  editor.cursor = marked.start + restored.size();
  ++editor.revision;
  editor.composition.reset();
  editor.pre_composition_text.reset();
  editor.coalesce = false;
  const EditChange inserted = insert_text(editor, text, EditKind::Other);
  if (inserted.text_changed && !editor.undo.empty()) {
    editor.undo.back().records.back().before = editor.pre_composition_selection;
  }
  editor.coalesce = false;
  if (!inserted.text_changed && !restored.empty()) {
    const bool moved =
        replace_range_and_record(editor, marked.start, marked.start + restored.size(), "", EditKind::Other);
    editor.coalesce = false;
    return {true, moved};
  }
  return {true, true};
}

EditChange cancel_composition(TextEditor& editor) {
  if (!editor.composition) return {};
  end_composition_without_commit(editor);
  return {true, true};
}

void commit_marked_text(TextEditor& editor) {
  if (!editor.composition) return;
  const std::string marked = gap_buffer_slice(editor.buffer, editor.composition->start, editor.composition->end);
  commit_text(editor, marked);
}

void withdraw_composition(TextEditor& editor) {
  if (!editor.composition) return;
  const TextRange marked = *editor.composition;
  gap_buffer_replace(editor.buffer, marked.start, marked.end, editor.pre_composition_text.value_or(""));
  editor.anchor = editor.pre_composition_selection.anchor;
  editor.cursor = editor.pre_composition_selection.cursor;
  ++editor.revision;
  editor.composition.reset();
  editor.pre_composition_text.reset();
  editor.coalesce = false;
  editor.goal_column.reset();
}

}  // namespace vesk_ui
