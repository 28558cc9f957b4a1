#pragma once
// The host's text queries, each inside the window's text context: the document hit test under a
// point, the caret offset of the bound field under a pointer x, a text field's geometry, the x of
// a byte offset, the bound field's value, and the element lookups the window text field relies on.
// Every query answers none (or false, or the empty text) when the window has no root element, no
// laid-out roots or no element of that name.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/window_text_records.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/ui/element/element.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/layout/reader_selection.h"

namespace vesk_app {

// What these queries read of a window: its product root (the UI host with its text context and
// last laid-out roots), its text field and its scale.
struct HostTextWindow {
  ProductRoot& root;
  WindowTextField& field;
  double scale = 1.0;
};

struct TextFieldGeometry {
  std::array<float, 4> caret_color{};
  std::array<float, 4> selection_color{};
  // The text's origin: the node's corner inside its left and top padding, past the leading icon.
  float origin_x = 0.0F;
  float origin_y = 0.0F;
  // The node's height inside its padding, at least 12.
  float line_height = 0.0F;
  float font_size = 16.0F;
  bool operator==(const TextFieldGeometry&) const = default;
};

inline constexpr float kMinimumLineHeight = 12.0F;

// The reader selection's hit under a point: the text node's key, its lines as runs, anchor and
// focus in their joined text, and whether the node selects as a whole (the end flag a document
// selection keeps).
using DocumentHit = vesk_ui::ReaderSelection;

// The select mode the document's roots hand down: text may be selected unless a node's own
// select mode says otherwise.
inline constexpr vesk_ui::TextSelect kDocumentSelectMode = vesk_ui::TextSelect::Text;

// The roots tested from the last (topmost) to the first with the reader selection's hit test
// inside the window's text context; the first root with a hit answers.
std::optional<DocumentHit> hit_test_document(const HostTextWindow& window, std::span<const vesk_ui::LayoutNode> roots,
                                             float x, float y);

// The caret offset in the bound editor's text under a pointer x: the grapheme boundary nearest to
// x - origin, the earlier on a tie; a secure field is measured on its bullets and the answer
// mapped back to the start of the same grapheme of the real text.
std::optional<std::size_t> caret_offset_at(const HostTextWindow& window, std::string_view name, float x);

// The geometry of the laid-out text input keyed `name`, in its own theme or the current one.
std::optional<TextFieldGeometry> text_field_geometry(const HostTextWindow& window, std::string_view name);

// `caret_x_offset` of the displayed text (the mask when secure) inside a text context of `fonts`.
float text_x_offset(const vesk_text::FontStack& fonts, std::string_view text, std::size_t offset, float font_size,
                    bool secure);


// The bound field's current text in the tree; the editor's own text when nothing is bound, there
// is no root, or the element has no text.
std::string bound_field_value(const HostTextWindow& window);

// The frame built (`UiHost::build_frame`) and only its roots kept; empty without a root element.
std::vector<vesk_ui::LayoutNode> document_layout(const HostTextWindow& window);

// The first text input named so in the window's element tree, depth first, children in order.
const vesk_ui::Element* text_input_element(const HostTextWindow& window, std::string_view name);
// Its flag byte (kTextInputSecure, kTextInputMultiline); kNoTextInput when there is none.
std::uint8_t text_input_flags(const HostTextWindow& window, std::string_view name);
std::uint8_t text_input_flags(const vesk_ui::Element& element);
// What a field binding to the element remembers of it.
FieldSignature field_signature(const vesk_ui::Element& element);
// Whether any laid-out root holds a text input keyed `name`.
bool layout_has_text_input(const HostTextWindow& window, std::string_view name);
bool is_text_input_node(const vesk_ui::LayoutNode& node);

// What the text-input sync does with the window text field after the UI host consumed an event.
struct TextInputSync {
  enum class Action : std::uint8_t { Nothing, Rebind, Unbind };
  Action action = Action::Nothing;
  // The text input to bind to, for a rebind.
  std::string name;
  bool operator==(const TextInputSync&) const = default;
};

// Rebind to the remembered focused text input when a laid-out root holds it, unless the field is
// already bound to that name with the same signature and text; unbind a bound field when there is
// no such input any more; otherwise nothing.
TextInputSync text_input_sync_decision(const std::optional<std::string>& remembered_key,
                                       std::span<const vesk_ui::LayoutNode> roots, const vesk_ui::Element* root_element,
                                       const WindowTextField& field);

}  // namespace vesk_app
