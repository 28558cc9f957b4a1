#pragma once
// The undo and redo history of one editor: changes grouped as a user expects to undo them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vesk_ui {

// The two ends of a selection: the anchor stays put when the selection is extended, the cursor
// moves. The selected range is [min, max).
struct Selection {
  std::size_t anchor = 0;
  std::size_t cursor = 0;

  std::size_t start() const { return anchor < cursor ? anchor : cursor; }
  std::size_t end() const { return anchor < cursor ? cursor : anchor; }
  bool empty() const { return anchor == cursor; }
  friend bool operator==(const Selection&, const Selection&) = default;
};

// One change: `removed` gave way to `inserted`, both starting at `start`.
struct EditRecord {
  std::string removed;
  std::string inserted;
  std::size_t start = 0;
  Selection before;
  Selection after;
  friend bool operator==(const EditRecord&, const EditRecord&) = default;
};

enum class EditKind : std::uint8_t { Typing = 0, Backspace = 1, DeleteForward = 2, Other = 3 };

// Undo and redo take whole groups; records apply in order.
struct EditGroup {
  std::vector<EditRecord> records;
  EditKind kind = EditKind::Other;
};

// The undo list holds at most this many groups; the oldest gives way.
inline constexpr std::size_t max_undo_groups = 512;
// A group takes more changes only while its records' removed and inserted bytes add up to at most
// this many.
inline constexpr std::size_t max_group_bytes = 256;

// Appends `group`, dropping the oldest group when the list is full.
void push_undo_group(std::deque<EditGroup>& undo, EditGroup group);

// Merges `record` into the last group when `kind` continues it (the rules of each kind below);
// false when a new group is needed.
bool merge_into_last_group(std::deque<EditGroup>& undo, const EditRecord& record, EditKind kind);

}  // namespace vesk_ui
