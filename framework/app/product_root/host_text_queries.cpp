#include "framework/app/product_root/host_text_queries.h"

#include <algorithm>
#include <cmath>

#include "framework/app/product_root/window_text_context.h"
#include "framework/ui/layout/tree_queries.h"
#include "framework/ui/measure/secure_text.h"
#include "framework/ui/measure/text_measure.h"
#include "framework/ui/style/text_input_identity.h"
#include "framework/ui/text_editor/edit_protocol.h"
#include "framework/ui/widgets/text_field.h"
#include "framework/text/unicode/grapheme.h"

namespace vesk_app {
namespace {

const vesk_ui::TextInputValue* text_input_record(const vesk_ui::Element& element) {
  const std::shared_ptr<vesk_ui::CustomWidget> widget = vesk_ui::Element::downcast_payload(element);
  return widget ? widget->text_input_value() : nullptr;
}

const vesk_ui::Element* find_text_input(const vesk_ui::Element& tree, std::string_view name) {
  const auto found = vesk_ui::find_text_input_by_id(tree, name);
  return found ? found->element : nullptr;
}

const vesk_ui::LayoutNode* find_text_input_node(std::span<const vesk_ui::LayoutNode> roots, std::string_view name) {
  for (const vesk_ui::LayoutNode& root : roots) {
    const vesk_ui::LayoutNode* node = vesk_ui::find_layout_node_by_key(root, name);
    if (node != nullptr && is_text_input_node(*node)) return node;
  }
  return nullptr;
}

std::array<float, 4> as_array(const std::array<float, 4>& color) { return color; }

// The byte offset where grapheme number `n` of `text` starts; the text's length when it has n or
// fewer graphemes.
std::size_t grapheme_start(std::string_view text, std::size_t n) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < n && offset < text.size(); ++i) offset = vesk_text::next_grapheme_boundary(text, offset);
  return offset;
}

}  // namespace

bool is_text_input_node(const vesk_ui::LayoutNode& node) {
  const auto* leaf = std::get_if<vesk_ui::ElementKind::Leaf>(&node.kind.value);
  return leaf != nullptr && leaf->widget && leaf->widget->type_id() == vesk_ui::widget_type_id<vesk_ui::TextInput>();
}

std::optional<DocumentHit> hit_test_document(const HostTextWindow& window, std::span<const vesk_ui::LayoutNode> roots,
                                             float x, float y) {
  return with_window_text_context(window.root.ui_host.text_context, [&]() -> std::optional<DocumentHit> {
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
      if (std::optional<DocumentHit> hit = vesk_ui::reader_selection_hit_test(*root, kDocumentSelectMode, x, y)) {
        return hit;
      }
    }
    return std::nullopt;
  });
}

std::optional<TextFieldGeometry> text_field_geometry(const HostTextWindow& window, std::string_view name) {
  const vesk_ui::LayoutNode* node = find_text_input_node(window.root.ui_host.frame.last_roots, name);
  if (node == nullptr) return std::nullopt;
  const vesk_ui::ThemeHandle theme = node->style.theme() ? node->style.theme() : vesk_ui::theme::theme_or_default();
  const std::array<std::array<float, 4>, 4> colors = node->style.input_colors(*theme);
  const vesk_ui::Edges& padding = node->style.padding();  // left, top, right, bottom
  const auto* leaf = std::get_if<vesk_ui::ElementKind::Leaf>(&node->kind.value);
  const vesk_ui::TextInputValue* record = leaf->widget->text_input_value();
  const std::size_t icon_length = record != nullptr ? record->leading_icon.size() : 0;
  TextFieldGeometry geometry;
  geometry.caret_color = as_array(colors[2]);
  geometry.selection_color = as_array(colors[3]);
  geometry.origin_x = node->x0 + padding[0] + vesk_ui::text_field_affix_extent(*node, icon_length);
  geometry.origin_y = node->y0 + padding[1];
  geometry.line_height = std::fmax(node->height() - padding[1] - padding[3], kMinimumLineHeight);
  geometry.font_size = node->style.font_size_or_default(16.0F);
  return geometry;
}

std::optional<std::size_t> caret_offset_at(const HostTextWindow& window, std::string_view name, float x) {
  const std::optional<TextFieldGeometry> geometry = text_field_geometry(window, name);
  if (!geometry) return std::nullopt;
  const std::string text = vesk_ui::editor_text(window.field.editor);
  const bool secure = (text_input_flags(window, name) & kTextInputSecure) != 0;
  const vesk_ui::MaskedText masked = secure ? vesk_ui::secure_text_mask(text) : vesk_ui::MaskedText(std::string_view(text));
  const std::string_view shown = masked.view();
  const std::size_t chosen = with_window_text_context(window.root.ui_host.text_context, [&] {
    const float d = x - geometry->origin_x;
    std::size_t best = 0;
    float best_distance = std::fabs(d);
    for (std::size_t at = 0; at < shown.size();) {
      at = vesk_text::next_grapheme_boundary(shown, at);
      const float distance = std::fabs(vesk_ui::caret_x_offset(shown, at, geometry->font_size) - d);
      // Strictly nearer only: a tie keeps the earlier offset.
      if (distance < best_distance) {
        best = at;
        best_distance = distance;
      }
    }
    return best;
  });
  if (!secure) return chosen;
  return grapheme_start(text, chosen / vesk_ui::kSecureBullet.size());
}

float text_x_offset(const vesk_text::FontStack& fonts, std::string_view text, std::size_t offset, float font_size,
                    bool secure) {
  return with_window_text_context(fonts, [&] {
    if (!secure) return vesk_ui::caret_x_offset(text, offset, font_size);
    const vesk_ui::MaskedText masked = vesk_ui::secure_text_mask(text);
    return vesk_ui::caret_x_offset(masked.view(), vesk_ui::masked_offset({text, true}, offset), font_size);
  });
}

std::string bound_field_value(const HostTextWindow& window) {
  const UiHostState& host = window.root.ui_host;
  if (window.field.bound_name && host.root_element) {
    std::string value = vesk_ui::text_input_value_by_id(*host.root_element, *window.field.bound_name);
    if (!value.empty()) return value;
  }
  return vesk_ui::editor_text(window.field.editor);
}

std::vector<vesk_ui::LayoutNode> document_layout(const HostTextWindow& window) {
  std::optional<UiFrame> frame = UiHost::build_frame(window.root.ui_host);
  if (!frame) return {};
  return std::move(frame->roots);
}

const vesk_ui::Element* text_input_element(const HostTextWindow& window, std::string_view name) {
  const UiHostState& host = window.root.ui_host;
  return host.root_element ? find_text_input(*host.root_element, name) : nullptr;
}

std::uint8_t text_input_flags(const vesk_ui::Element& element) {
  if (!vesk_ui::Element::downcast_payload(element)) return kNoTextInput;
  std::uint8_t flags = 0;
  const auto& input = element.style.input();
  if (input && input->type() == vesk_ui::InputType::Password) flags |= kTextInputSecure;
  const vesk_ui::TextInputValue* record = text_input_record(element);
  if (record != nullptr && record->multiline) flags |= kTextInputMultiline;
  return flags;
}

std::uint8_t text_input_flags(const HostTextWindow& window, std::string_view name) {
  const vesk_ui::Element* element = text_input_element(window, name);
  return element != nullptr ? text_input_flags(*element) : kNoTextInput;
}

FieldSignature field_signature(const vesk_ui::Element& element) {
  FieldSignature signature;
  signature.flags = text_input_flags(element);
  if (const auto& input = element.style.input(); input) signature.input = *input;
  return signature;
}

bool layout_has_text_input(const HostTextWindow& window, std::string_view name) {
  return find_text_input_node(window.root.ui_host.frame.last_roots, name) != nullptr;
}

TextInputSync text_input_sync_decision(const std::optional<std::string>& remembered_key,
                                       std::span<const vesk_ui::LayoutNode> roots, const vesk_ui::Element* root_element,
                                       const WindowTextField& field) {
  const vesk_ui::Element* element =
      remembered_key && root_element != nullptr ? find_text_input(*root_element, *remembered_key) : nullptr;
  if (element != nullptr && find_text_input_node(roots, *remembered_key) != nullptr) {
    const bool same = field.bound_name == *remembered_key && field.signature == field_signature(*element) &&
                      vesk_ui::editor_text(field.editor) == vesk_ui::text_input_value_by_id(*root_element, *remembered_key);
    if (same) return {};
    return {TextInputSync::Action::Rebind, *remembered_key};
  }
  if (field.bound_name) return {TextInputSync::Action::Unbind, {}};
  return {};
}

}  // namespace vesk_app
