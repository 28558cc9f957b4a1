#pragma once
// What a window keeps for text outside the element tree: the native text field the host binds to
// at most one text input of the tree at a time, and the reader's drag selection over the laid-out
// document with the window's own copy buffer. Records only: the editing that changes them belongs
// to the window's text handling.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/reader_selection.h"
#include "framework/ui/style/records.h"
#include "framework/ui/text_editor/text_editor.h"

namespace vesk_app {

// Bits of a text input's flag byte. The byte is kNoTextInput when there is no such element, so
// that value is never a combination of real bits.
inline constexpr std::uint8_t kTextInputSecure = 1;
inline constexpr std::uint8_t kNoTextInput = 2;
inline constexpr std::uint8_t kTextInputMultiline = 4;

// What the field remembers of the element it bound to, to notice the element changing under it.
struct FieldSignature {
  std::uint8_t flags = kNoTextInput;
  vesk_ui::InputSpec input;
  bool operator==(const FieldSignature&) const = default;
};

struct WindowTextField {
  vesk_ui::TextEditor editor = vesk_ui::text_editor_new("", {});
  // The bound text input's name; none while the field is unbound.
  std::optional<std::string> bound_name;
  // An input-method composition is open in the editor.
  bool composing = false;
  bool ime_enabled = false;
  // The last input-method commit applied, and the last character key applied: each lives only
  // until the event that echoes it.
  std::optional<std::string> last_commit_text;
  std::optional<std::string> last_key_text;
  // A primary press landed in the bound field and the button is still down.
  bool pointer_in_field = false;
  FieldSignature signature;
};

// A drag selection over the document text: the text node it was anchored in, that node's lines as
// its last hit test found them, anchor and focus as byte offsets into their joined text, and the
// end flag: set when the hit selected the node as a whole (select mode All), which a drag then
// does not extend.
struct DocumentSelection {
  std::string anchor_key;
  std::vector<vesk_ui::ReaderRun> runs;
  std::uint64_t anchor = 0;
  std::uint64_t focus = 0;
  std::uint8_t end_flag = 0;
};

struct WindowDocumentState {
  std::optional<DocumentSelection> selection;
  // A drag selection is being extended by pointer moves.
  bool selection_active = false;
  // The window's own clipboard for copy and paste inside its text field.
  std::string copy_buffer;
};

}  // namespace vesk_app
