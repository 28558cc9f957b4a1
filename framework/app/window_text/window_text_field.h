#pragma once
// The window's native text field and its binding to one text input of the tree: writing a text
// into an element by name (with its on-input handler and the UI host's field maps), binding and
// unbinding, ending an edit, writing the editor back, and the text-input sync that keeps the field
// on the UI host's focused text input. Main thread only.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/app/product_root/host_text_queries.h"
#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/window_text_records.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/text_editor/editor_config.h"

namespace vesk_app {

// What the window's text handling works on: the product root with its UI host, the native text
// field, the document selection with the copy buffer, and the window's scale.
struct TextFieldWindow {
  ProductRoot& root;
  WindowTextField& field;
  WindowDocumentState& document;
  double scale = 1.0;

  HostTextWindow queries() const { return {root, field, scale}; }
};

// The field as the input-method code reads it: the bound name and the editor's text.
struct FieldSnapshot {
  std::string name;
  std::string text;
  bool operator==(const FieldSnapshot&) const = default;
};

// Writes `text` into the text input named `name` of the mounted tree, then calls its on-input
// handler and records the text in the UI host's field maps. False when nothing is mounted or the
// first element of that name is not a text input.
bool set_field_text(TextFieldWindow& window, std::string_view name, const std::string& text);

// The editing rules a field takes from its element: lines from the value record, secrets from a
// password input type, a length limit from the element's input record.
vesk_ui::EditorConfig editor_config_for(const vesk_ui::Element& element);

// Binds the field to the text input named `name` and gives it the UI focus; the bound name, or
// none when there is no such text input (an empty name, nothing mounted, another kind of element).
std::optional<std::string> bind_text_field(TextFieldWindow& window, std::string_view name);

// The field forgets its element: no name, no drag in it, no dedupe texts, an empty editor.
void unbind_text_field(WindowTextField& field);

// Unbinds the field and takes the UI focus off a focused text input.
void end_text_editing(TextFieldWindow& window);

// A bound field's editor text written into its element.
void sync_field_from_editor(TextFieldWindow& window);

// Submits the field named `name`: its value as the tree holds it (empty when there is none) is
// written back once more, then editing ends.
void submit_text_field(TextFieldWindow& window, std::string_view name);

std::optional<FieldSnapshot> field_snapshot(const WindowTextField& field);
bool write_field_snapshot(TextFieldWindow& window, const std::optional<FieldSnapshot>& snapshot);

// The document's laid-out roots, built when the window has none yet; empty without a root element.
std::span<const vesk_ui::LayoutNode> ensure_document_layout(TextFieldWindow& window);

// The text-input sync carried out: the field rebound to the UI host's focused text input, or
// unbound when there is none any more.
void sync_text_input(TextFieldWindow& window);
void apply_text_input_sync(TextFieldWindow& window, const TextInputSync& decision);

// The largest right edge of all laid-out nodes, children included; NaN edges are skipped, and 0
// when there is none.
float document_content_right(std::span<const vesk_ui::LayoutNode> roots);

}  // namespace vesk_app
