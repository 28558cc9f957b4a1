#pragma once
// The edit protocol between the focused text input's editor and the host's text-input handling:
// keys become editing commands under the macOS or the Control-key conventions, and every change
// is answered with what the host tells the platform's text-input client. The platform counts in
// UTF-16 units, so offsets cross this boundary as unsigned 32-bit UTF-16 offsets (saturating);
// inside, positions stay byte offsets.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/ui/text_editor/editor_key.h"
#include "framework/ui/text_editor/text_editor.h"

namespace vesk_ui {

inline constexpr std::uint32_t kMaxUtf16Offset = 4294967295u;

struct Utf16Range {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool operator==(const Utf16Range&) const = default;
};

namespace edit_reports {
// The text changed: the whole state, the selection ordered (its direction is not reported).
struct TextState {
  std::string target;
  std::string text;
  Utf16Range selection;
  std::optional<Utf16Range> composition;
  bool operator==(const TextState&) const = default;
};
// Only the selection changed.
struct SelectionState {
  std::string target;
  Utf16Range selection;
  bool operator==(const SelectionState&) const = default;
};
}  // namespace edit_reports
using EditReport = std::variant<edit_reports::TextState, edit_reports::SelectionState>;

// What a key did: left to the host, handled with nothing to report, or handled with a report.
namespace edit_command {
struct NotHandled {
  bool operator==(const NotHandled&) const = default;
};
struct Handled {
  bool operator==(const Handled&) const = default;
};
struct Reported {
  EditReport report;
  bool operator==(const Reported&) const = default;
};
}  // namespace edit_command
using EditCommandResult = std::variant<edit_command::NotHandled, edit_command::Handled, edit_command::Reported>;

// Runs the command the key chooses on the editor. `clipboard` is read by paste and written by
// copy and cut. An editor without a target key handles nothing; during a composition only Escape
// (which cancels it) is handled, the input method owns every other key.
EditCommandResult key_to_edit_command(TextEditor& editor, const EditorKey& key, KeyModifiers modifiers,
                                      std::string& clipboard);

// TextState when the text changed, else SelectionState when the selection did, else nothing.
// Every report operation gives nothing for an editor without a target key.
std::optional<EditReport> edit_report(const TextEditor& editor, bool text_changed, bool selection_changed);
std::optional<EditReport> state_report(const TextEditor& editor);
std::optional<EditReport> selection_report(const TextEditor& editor);
// Commits `text` (over the composition when there is one) and always answers with a report:
// the full state when the commit changed nothing.
std::optional<EditReport> commit_text_report(TextEditor& editor, std::string_view text);
// A pointer press at byte `position`: the caret goes there, extending from the anchor when asked.
std::optional<EditReport> place_caret(TextEditor& editor, std::size_t position, bool extend);

// The platform's selection, in UTF-16 units. Unlike set_selection the ends are not moved to
// grapheme starts: the platform may place them anywhere between characters.
void set_selection_utf16(TextEditor& editor, std::uint32_t anchor, std::uint32_t cursor);

// The UTF-16 units before byte `position` (moved back to a character start, clamped to the text).
std::uint32_t utf16_offset(const TextEditor& editor, std::size_t position);
// The byte position of UTF-16 offset `offset`; an offset inside a surrogate pair gives the start of
// its character, one past the text the text's length.
std::size_t byte_offset_from_utf16(const TextEditor& editor, std::uint32_t offset);
// The same over valid UTF-8 `text`.
std::size_t byte_offset_from_utf16(std::string_view text, std::uint32_t offset);

// The UTF-16 units of valid UTF-8 `text`, saturating.
std::uint32_t utf16_length(std::string_view text);

// The x offset of the caret at byte `position` of a single-line `text` at `font_size`: the advance
// of the text before it (0 at the start).
float caret_x_offset(std::string_view text, std::size_t position, float font_size);

// A field's text with whether it is shown masked, one "•" (three bytes) per grapheme cluster.
struct MaskedTextView {
  std::string_view text;
  bool masked = false;
};
// Byte `position` of the real text as a byte position of the displayed text.
std::size_t masked_offset(const MaskedTextView& view, std::size_t position);
// For a masked view: 0, then the UTF-16 end of each of the first 64 clusters, the last entry being
// the UTF-16 length of the whole text. Nothing for an unmasked view.
std::optional<std::vector<std::uint32_t>> secure_text_utf16_boundaries(const MaskedTextView& view);

}  // namespace vesk_ui
