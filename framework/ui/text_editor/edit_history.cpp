/*
 * Bounds the undo list and folds small consecutive edits into the group on top of it. A caller
 * offers a change to merge_into_last_group first and, on false, wraps it in a group for
 * push_undo_group. Merging rewrites the group's last record in place, so its earlier `before`
 * selection survives while `after` follows the newest change.
 */
#include "framework/ui/text_editor/edit_history.h"

#include "framework/base/utf8.h"
#include "framework/base/white_space.h"

namespace vesk_ui {
namespace {

bool begins_with_white_space(std::string_view text) {
  std::size_t pos = 0;
  return !text.empty() && vesk::is_white_space(vesk::next_char(text, pos));
}

bool ends_with_white_space(std::string_view text) {
  if (text.empty()) return false;
  // Stepping back over UTF-8 continuation bytes finds the start of the last character, since white
  // space may take several bytes.
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return vesk::is_white_space(vesk::next_char(text, start));
}

std::size_t group_bytes(const EditGroup& group) {
  std::size_t bytes = 0;
  for (const EditRecord& record : group.records) bytes += record.removed.size() + record.inserted.size();
  return bytes;
}

}  // namespace

void push_undo_group(std::deque<EditGroup>& undo, EditGroup group) {
  if (undo.size() >= max_undo_groups) undo.pop_front();
  undo.push_back(std::move(group));
}

bool merge_into_last_group(std::deque<EditGroup>& undo, const EditRecord& record, EditKind kind) {
  if (kind == EditKind::Other || undo.empty()) return false;
  EditGroup& group = undo.back();
  // The size is tested before the new record is added, so a merge may carry a group past the
  // limit; the next one is then refused.
  if (group.kind != kind || group.records.empty() || group_bytes(group) > max_group_bytes) return false;
  EditRecord& last = group.records.back();
  switch (kind) {
    case EditKind::Typing:
      // Typing continues at the end of the last insertion; a word ends the group once white
      // space has been typed and something else follows, so undo takes a word at a time.
      if (!record.removed.empty() || record.start != last.start + last.inserted.size()) return false;
      if (ends_with_white_space(last.inserted) && !begins_with_white_space(record.inserted)) return false;
      last.inserted += record.inserted;
      break;
    case EditKind::Backspace:
      // Backspace runs leftward: after "c" is removed at 2, removing "b" at 1 fits because 1 + 1 =
      // 2, and the record becomes "bc" at 1.
      if (record.start + record.removed.size() != last.start) return false;
      last.removed.insert(0, record.removed);
      last.start = record.start;
      break;
    case EditKind::DeleteForward:
      // Forward deletion leaves the caret in place, so successive records share one start and
      // their removed text is appended.
      if (record.start != last.start) return false;
      last.removed += record.removed;
      break;
    case EditKind::Other:
      return false;
  }
  last.after = record.after;
  return true;
}

}  // namespace vesk_ui
