/*
 * Turns input method events and named session messages into edits of the bound field's editor,
 * then writes the result to its element. An event's outcome names the message to send next, and
 * text_field_update describes the state after the edit. Both paths share WindowTextField:
 * bound_name tells which input the editor stands for, composing mirrors the editor's composition,
 * and the last key and commit texts keep one keystroke from being entered twice. Messages count in
 * UTF-16 units, the editor in bytes, so offsets are converted at this border.
 */
#include "framework/app/window_text/text_input_session_field.h"

#include <algorithm>
#include <variant>

#include "framework/app/product_root/ui_host.h"
#include "framework/app/window_text/window_text_input.h"
#include "framework/base/utf8.h"
#include "framework/ui/widgets/text_field.h"

namespace vesk_app {
namespace {

// UTF-8 continuation bytes have 10 as their top bits. In "你", bytes E4 BD A0, the last two match:
// 0xBD & 0xC0 is 0x80.
bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool bound_to(const WindowTextField& field, std::string_view name) { return field.bound_name && *field.bound_name == name; }

// The bind can be refused, so callers that go on to edit check bound_to again first.
void bind_unless_bound_to(TextFieldWindow& window, std::string_view name) {
  if (!bound_to(window.field, name)) bind_text_field(window, name);
}

// The first text input of the laid-out document, depth first.
const vesk_ui::LayoutNode* first_text_input_node(const vesk_ui::LayoutNode& node) {
  if (is_text_input_node(node)) return &node;
  for (const vesk_ui::LayoutNode& child : node.children) {
    if (const vesk_ui::LayoutNode* found = first_text_input_node(child)) return found;
  }
  return nullptr;
}

// A field that is already bound is kept. Otherwise the focused text input is tried, and if the
// focus is not on one, the first text input in the layout.
ImeFieldOutcome ime_enabled(TextFieldWindow& window) {
  WindowTextField& field = window.field;
  bool handled = field.bound_name.has_value();
  if (!handled) {
    const UiHostState& host = window.root.ui_host;
    // Copied, because binding writes the very focus this name comes from.
    const std::optional<std::string> focused = host.interaction.surface.focus.focused;
    if (focused && text_input_element(window.queries(), *focused) != nullptr) {
      handled = bind_text_field(window, *focused).has_value();
    } else {
      for (const vesk_ui::LayoutNode& root : ensure_document_layout(window)) {
        if (const vesk_ui::LayoutNode* node = first_text_input_node(root)) {
          handled = bind_text_field(window, vesk_ui::text_of(node->key)).has_value();
          break;
        }
      }
    }
  }
  // Set even when nothing could be bound. From then on a preedit or commit with no bound field is
  // reported as kImeWithoutField.
  field.ime_enabled = true;
  return {handled, ImeFollowUp::Nothing, {}};
}

ImeFieldOutcome ime_preedit(TextFieldWindow& window, const ImePreedit& preedit) {
  WindowTextField& field = window.field;
  std::optional<vesk_ui::TextRange> range;
  if (preedit.cursor) {
    // The two cursor ends may arrive in either order, and a range needs the smaller one first: (5,
    // 2) becomes {2, 5}.
    range = vesk_ui::TextRange{std::min(preedit.cursor->first, preedit.cursor->second),
                               std::max(preedit.cursor->first, preedit.cursor->second)};
  }
  vesk_ui::set_marked_text(field.editor, preedit.text, range);
  // Read back from the editor, so the flag cannot disagree with whether a composition is really
  // open.
  field.composing = field.editor.composition.has_value();
  const bool applied = write_field_snapshot(window, field_snapshot(field));
  return {true, applied ? ImeFollowUp::Update : ImeFollowUp::Nothing, {}};
}

ImeFieldOutcome ime_commit(TextFieldWindow& window, const ImeCommit& commit) {
  WindowTextField& field = window.field;
  // Skipped only outside a composition, because a commit that closes one must be applied even if
  // it equals the last key. Both memories are cleared, so the same commit arriving again is
  // entered.
  if (!commit.text.empty() && !field.composing && field.last_key_text == commit.text) {
    // The input method repeats a key that already typed this text.
    field.last_key_text.reset();
    field.last_commit_text.reset();
    return {true, ImeFollowUp::Nothing, {}};
  }
  const vesk_ui::EditChange change = vesk_ui::commit_text(field.editor, commit.text);
  field.composing = field.editor.composition.has_value();
  // The composing flag is refreshed before this exit, since a commit may close a composition
  // without changing the text.
  if (!change.text_changed) return {};
  if (!write_field_snapshot(window, field_snapshot(field))) return {};
  if (!commit.text.empty()) {
    // Remembered so that a key event repeating this commit can be recognised. Forgetting the last
    // key lets a second, identical commit through. An empty commit leaves both memories alone.
    field.last_commit_text = commit.text;
    field.last_key_text.reset();
  }
  return {true, ImeFollowUp::Update, {}};
}

}  // namespace

std::expected<ImeFieldOutcome, std::string_view> ime_event_into_field(TextFieldWindow& window,
                                                                      const ImeEvent& event) {
  WindowTextField& field = window.field;
  // Enabling and disabling are handled before the check for a bound field, because both are valid
  // without one.
  if (std::holds_alternative<ImeEnabled>(event)) return ime_enabled(window);
  if (std::holds_alternative<ImeDisabled>(event)) {
    field.ime_enabled = false;
    if (!field.bound_name) return ImeFieldOutcome{};
    // The field stays bound here; the outcome carries its name, and editing ends when the End
    // message is acted on.
    return ImeFieldOutcome{true, ImeFollowUp::End, *field.bound_name};
  }
  if (!field.bound_name) {
    if (field.ime_enabled) return std::unexpected(kImeWithoutField);
    return ImeFieldOutcome{};
  }
  if (const auto* preedit = std::get_if<ImePreedit>(&event)) return ime_preedit(window, *preedit);
  // The other three kinds of event have returned by now, so this one must be a commit. Another
  // kind added to the variant would make std::get throw.
  return ime_commit(window, std::get<ImeCommit>(event));
}

std::optional<text_message::Update> text_field_update(TextFieldWindow& window) {
  const WindowTextField& field = window.field;
  if (!field.bound_name) return std::nullopt;
  const vesk_ui::TextEditor& editor = field.editor;
  const std::string text = vesk_ui::editor_text(editor);
  const vesk_ui::Selection selection = editor.selection();
  // The end moves forward to the next character start, the start (in utf16_offset) back to its own.
  std::size_t end = std::min(selection.end(), text.size());
  while (end < text.size() && continuation_byte(text[end])) ++end;
  text_message::Update update;
  update.name = *field.bound_name;
  // The text comes from the element but the offsets come from the editor, so they match only after
  // the edit was written back. The preedit and commit paths ask for an Update only after such a
  // write.
  update.text = bound_field_value(window.queries());
  // With "abc你" and the caret at the end, byte 6 becomes unit 4.
  update.selection_start = vesk_ui::utf16_offset(editor, selection.start());
  update.selection_end = vesk_ui::utf16_offset(editor, end);
  if (editor.composition) {
    update.composing = true;
    update.composing_start = vesk_ui::utf16_offset(editor, editor.composition->start);
    update.composing_end = vesk_ui::utf16_offset(editor, editor.composition->end);
  }
  return update;
}

void session_focus(TextFieldWindow& window, std::string_view name) { bind_text_field(window, name); }

void session_update(TextFieldWindow& window, const text_message::Update& update) {
  bind_unless_bound_to(window, update.name);
  WindowTextField& field = window.field;
  // A name the field cannot bind to must not edit the field bound to another input.
  if (!bound_to(field, update.name)) return;
  vesk_ui::TextEditor& editor = field.editor;
  // The update is applied as an edit of the committed text, so that what the input method wrote
  // can be undone; the composed part goes back in as the composition. Offsets count UTF-16 units
  // of the text as the field holds it (cleaned as the field cleans every text), so that they fall
  // where the editor's text has them.
  const std::string text = vesk_ui::sanitize_text(editor, vesk::utf8_lossy(update.text));
  // An empty or reversed composing range counts as no composition, and the text is then applied as
  // plain text.
  if (update.composing && update.composing_start < update.composing_end) {
    const std::size_t start = vesk_ui::byte_offset_from_utf16(text, update.composing_start);
    const std::size_t end = std::max(start, vesk_ui::byte_offset_from_utf16(text, update.composing_end));
    const auto relative = [&](std::uint32_t units) {
      // The marked text's cursor is relative to its own start, and a selection outside the
      // composition is pulled to its nearest edge.
      return std::clamp(vesk_ui::byte_offset_from_utf16(text, units), start, end) - start;
    };
    // For "abcni" with composition 3 to 5 and caret 5, start is 3, end is 5 and the cursor is {2,
    // 2}. The recorded text is "abc", and "ni" goes back in as marked text.
    const vesk_ui::TextRange cursor{relative(update.selection_start), relative(update.selection_end)};
    vesk_ui::replace_text_recorded(editor, text.substr(0, start) + text.substr(end));
    // The marked text goes in at the caret, so the caret has to be placed where the composed part
    // was cut out.
    vesk_ui::set_selection(editor, start, start);
    vesk_ui::set_marked_text(editor, text.substr(start, end - start), cursor);
  } else {
    vesk_ui::replace_text_recorded(editor, text);
    vesk_ui::set_selection_utf16(editor, update.selection_start, update.selection_end);
  }
  field.composing = editor.composition.has_value();
  set_field_text(window, update.name, vesk_ui::editor_text(editor));
}

void session_commit(TextFieldWindow& window, std::string_view name, std::string_view text) {
  bind_unless_bound_to(window, name);
  WindowTextField& field = window.field;
  // A name the field cannot bind to must not edit the field bound to another input.
  if (!bound_to(field, name)) {
    set_field_text(window, name, std::string(text));
    return;
  }
  const vesk_ui::EditChange change = vesk_ui::commit_text(field.editor, text);
  field.composing = field.editor.composition.has_value();
  if (!change.text_changed) {
    set_field_text(window, name, std::string(text));
    return;
  }
  write_field_snapshot(window, field_snapshot(field));
}

// Carries no name, so it acts on whichever field is bound. Only the selection moves, so nothing is
// written to the element.
void session_set_selection(TextFieldWindow& window, std::uint32_t start, std::uint32_t end) {
  if (window.field.bound_name) vesk_ui::set_selection_utf16(window.field.editor, start, end);
}

// With "abcdef", a bare caret at 3, `before` 2 and `after` 1, units 1 to 4 go and "aef" is left.
// Nothing happens during a composition, in a read-only editor or for a field that is not bound.
void session_delete_surrounding(TextFieldWindow& window, std::string_view name, std::uint32_t before,
                                std::uint32_t after) {
  WindowTextField& field = window.field;
  vesk_ui::TextEditor& editor = field.editor;
  if (!bound_to(field, name) || editor.composition || editor.config.read_only) return;
  const vesk_ui::Selection selection = editor.selection();
  const std::uint32_t low = vesk_ui::utf16_offset(editor, selection.start());
  const std::uint32_t high = vesk_ui::utf16_offset(editor, selection.end());
  // Stops at the start of the text: low 1 with `before` 5 gives 0, where plain unsigned
  // subtraction would wrap to a huge offset.
  const std::uint32_t from = low > before ? low - before : 0;
  const std::uint32_t to = high > vesk_ui::kMaxUtf16Offset - after ? vesk_ui::kMaxUtf16Offset : high + after;
  const std::size_t start = vesk_ui::byte_offset_from_utf16(editor, from);
  const std::size_t end = vesk_ui::byte_offset_from_utf16(editor, to);
  // Nothing to remove, for example a caret at the end of the text with only `after` set. No edit
  // is recorded and the element is not written.
  if (start >= end) return;
  vesk_ui::replace_range_and_record(editor, start, end, "", vesk_ui::EditKind::Other);
  write_field_snapshot(window, field_snapshot(field));
}

void session_action(TextFieldWindow& window, std::string_view name, std::uint8_t action) {
  if (action == 0) return;
  // kSubmitActions has one bit per action, so action 3 tests bit 3. The bound on `action` is
  // checked first because shifting by more than the type's width is undefined.
  if (action < 8 && ((kSubmitActions >> action) & 1U) != 0) {
    submit_text_field(window, name);
    return;
  }
  // Every other nonzero action moves the focus on, just as an unmodified Tab key would.
  move_focus_by_key(window, vesk_ui::editor_key::Tab{}, {});
}

void session_end(TextFieldWindow& window) { end_text_editing(window); }

}  // namespace vesk_app
