#pragma once
// Small helpers for the editor tests: typing text one cluster at a time, as keys deliver it.
#include <string_view>

#include "framework/text/unicode/grapheme.h"
#include "framework/ui/text_editor/text_editor.h"

namespace vesk_ui::editor_testing {

inline void type(TextEditor& editor, std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t next = vesk_text::next_grapheme_boundary(text, pos);
    insert_text(editor, text.substr(pos, next - pos), EditKind::Typing);
    pos = next;
  }
}

inline void press_backspace(TextEditor& editor, int times) {
  for (int i = 0; i < times; ++i) delete_text(editor, Direction::Backward, Granularity::Character);
}

}  // namespace vesk_ui::editor_testing
