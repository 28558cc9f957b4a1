/*
 * Keeps one native editor bound to one text input of the element tree. Binding copies the tree's
 * value into a fresh editor and sets the remembered input, the UI focus and the bound name to the
 * same name. From then on text is edited in the editor and goes back through set_field_text, which
 * writes the tree first and then runs the on-input handler. The sync works the other way: it takes
 * the UI focus as the truth and rebinds or unbinds the field to match.
 */
#include "framework/app/window_text/window_text_field.h"

#include <algorithm>
#include <cmath>

#include "framework/app/product_root/ui_host.h"
#include "framework/ui/focus/focus_notify.h"
#include "framework/ui/widgets/text_field.h"

namespace vesk_app {
namespace {

// Children are visited even when the node's own edge is NaN, so a container without a position
// does not hide what it holds. A node ending at 300 with a child ending at 340 gives 340.
void widest_right(const vesk_ui::LayoutNode& node, float& right) {
  if (!std::isnan(node.x1)) right = std::max(right, node.x1);
  for (const vesk_ui::LayoutNode& child : node.children) widest_right(child, right);
}

}  // namespace

// A failed write returns before the handler and the maps are touched, so neither hears of a text
// the tree did not take.
bool set_field_text(TextFieldWindow& window, std::string_view name, const std::string& text) {
  UiHostState& host = window.root.ui_host;
  if (!host.root_element) return false;
  if (!UiHost::write_field_text(*host.root_element, name, text)) return false;
  // The element may have been rebuilt around the new value; its handlers are shared and stay.
  // The write found a text input first under that name: the same one the lookup finds.
  const vesk_ui::Element* element = text_input_element(window.queries(), name);
  // Two tests, because the handler slot may be unset or may hold an empty function, and calling an
  // empty std::function throws.
  if (element != nullptr && element->handlers().input && *element->handlers().input) (*element->handlers().input)(text);
  // The maps are keyed by name, so a text written under an empty name is not recorded. A later
  // write under the same name replaces the earlier text.
  if (!name.empty()) {
    host.field_texts.insert_or_assign(std::string(name), text);
    host.written_field_names.emplace(name);
  }
  return true;
}

vesk_ui::EditorConfig editor_config_for(const vesk_ui::Element& element) {
  vesk_ui::EditorConfig config;
  const std::uint8_t flags = text_input_flags(element);
  config.multiline = (flags & kTextInputMultiline) != 0;
  config.secure = (flags & kTextInputSecure) != 0;
  // Without an input record, or with kNone as its length, max_graphemes keeps the config's
  // default.
  if (const auto& input = element.style.input(); input && input->max_length != vesk_ui::InputSpec::kNone) {
    config.max_graphemes = input->max_length;
  }
  return config;
}

// When this returns none the previous binding is still in place; callers that must not keep it
// unbind the field themselves.
std::optional<std::string> bind_text_field(TextFieldWindow& window, std::string_view name) {
  if (name.empty() || !window.root.ui_host.root_element) return std::nullopt;
  ui_host_ensure_built(window.root);
  UiHostState& host = window.root.ui_host;
  // Tested again because the build just above may change what is mounted.
  if (!host.root_element) return std::nullopt;
  const vesk_ui::Element* element = text_input_element(window.queries(), name);
  if (element == nullptr) return std::nullopt;
  // The editor and the signature are prepared before any shared state changes. The editor is new
  // even when the same name is bound again, so the earlier selection is not carried over.
  const std::string value = vesk_ui::text_input_value_by_id(*host.root_element, name);
  vesk_ui::TextEditor editor = vesk_ui::text_editor_new(value, editor_config_for(*element));
  editor.target = std::string(name);
  FieldSignature signature = field_signature(*element);

  UiHost::focus_text_input(host, name);
  // Remembered too, so that the frame's text-input sync keeps the field on this input.
  host.focused_text_input_key = std::string(name);
  vesk_ui::FocusState& focus = host.interaction.surface.focus;
  focus.focused = std::string(name);
  focus.focus_visible = false;

  // A bound field and a document selection exclude each other: binding drops the selection and
  // stops its drag.
  window.document.selection.reset();
  window.document.selection_active = false;
  WindowTextField& field = window.field;
  field.editor = std::move(editor);
  field.last_commit_text.reset();
  field.last_key_text.reset();
  field.signature = std::move(signature);
  field.bound_name = std::string(name);
  field.ime_enabled = true;
  return field.bound_name;
}

// Touches the field alone. The UI focus and the host's remembered input stay as they are;
// end_text_editing is the one that clears those too.
void unbind_text_field(WindowTextField& field) {
  field.bound_name.reset();
  field.pointer_in_field = false;
  // The empty editor has no composition: a flag left set would swallow every key typed later.
  field.composing = false;
  field.last_commit_text.reset();
  field.last_key_text.reset();
  field.signature = {};
  field.editor = vesk_ui::text_editor_new("", {});
}

void end_text_editing(TextFieldWindow& window) {
  // Done before the root test, so the field is released even when nothing is mounted.
  unbind_text_field(window.field);
  ui_host_ensure_built(window.root);
  UiHostState& host = window.root.ui_host;
  if (!host.root_element) return;
  vesk_ui::clear_text_input_focus(*host.root_element);
  host.focused_text_input_key.reset();
  vesk_ui::FocusState& focus = host.interaction.surface.focus;
  // A focus resting on another kind of element, such as a button, is kept.
  if (focus.focused && vesk_ui::find_text_input_by_id(*host.root_element, *focus.focused)) {
    focus.focused.reset();
    focus.focus_visible = false;
  }
}

void sync_field_from_editor(TextFieldWindow& window) {
  if (!window.field.bound_name) return;
  // A copy, because set_field_text takes the name as a view and runs the on-input handler, and the
  // view must not depend on bound_name staying set meanwhile.
  const std::string name = *window.field.bound_name;
  set_field_text(window, name, vesk_ui::editor_text(window.field.editor));
}

void submit_text_field(TextFieldWindow& window, std::string_view name) {
  const UiHostState& host = window.root.ui_host;
  // The value comes from the tree, not from the editor, so editor text that has not been synced
  // yet is not part of the submit.
  const std::string value = host.root_element ? vesk_ui::text_input_value_by_id(*host.root_element, name) : "";
  set_field_text(window, name, value);
  end_text_editing(window);
}

// None means no field is bound; a bound field without text gives a snapshot whose text is empty.
std::optional<FieldSnapshot> field_snapshot(const WindowTextField& field) {
  if (!field.bound_name) return std::nullopt;
  return FieldSnapshot{*field.bound_name, vesk_ui::editor_text(field.editor)};
}

bool write_field_snapshot(TextFieldWindow& window, const std::optional<FieldSnapshot>& snapshot) {
  return snapshot && set_field_text(window, snapshot->name, snapshot->text);
}

// The span views the host's frame, so it must not be kept across a new layout. A layout that
// already exists is returned as it is.
std::span<const vesk_ui::LayoutNode> ensure_document_layout(TextFieldWindow& window) {
  UiHostState& host = window.root.ui_host;
  if (!host.root_element) return {};
  if (!host.frame.has_layout) (void)document_layout(window.queries());
  return host.frame.last_roots;
}

void apply_text_input_sync(TextFieldWindow& window, const TextInputSync& decision) {
  switch (decision.action) {
    case TextInputSync::Action::Nothing:
      return;
    case TextInputSync::Action::Rebind:
      // If the input cannot be bound, the field is released rather than left on its old name.
      if (!bind_text_field(window, decision.name)) unbind_text_field(window.field);
      return;
    case TextInputSync::Action::Unbind:
      unbind_text_field(window.field);
      return;
  }
}

void sync_text_input(TextFieldWindow& window) {
  // An input event may come before the first frame: the decision needs the laid-out inputs.
  const std::span<const vesk_ui::LayoutNode> roots = ensure_document_layout(window);
  UiHostState& host = window.root.ui_host;
  // The dispatch moves the UI focus; the remembered text input (which the frame's sync and the
  // input method's allowed flag read) follows it here.
  const std::optional<std::string>& focused = host.interaction.surface.focus.focused;
  // The remembered key must be settled before the decision below, which takes it as its input.
  if (focused && text_input_element(window.queries(), *focused) != nullptr) {
    host.focused_text_input_key = *focused;
  } else {
    host.focused_text_input_key.reset();
  }
  const vesk_ui::Element* root_element = host.root_element ? &*host.root_element : nullptr;
  apply_text_input_sync(window,
                        text_input_sync_decision(host.focused_text_input_key, roots, root_element, window.field));
}

float document_content_right(std::span<const vesk_ui::LayoutNode> roots) {
  // Starting from 0 means that a document lying wholly left of the origin also gives 0.
  float right = 0.0F;
  for (const vesk_ui::LayoutNode& root : roots) widest_right(root, right);
  return right;
}

}  // namespace vesk_app
