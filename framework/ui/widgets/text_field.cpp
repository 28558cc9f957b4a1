/*
 * Implements a text input whose whole state is one record held by the widget in a leaf element.
 * Measuring and painting both start from the shown text, which is the value or, while that is
 * empty, the placeholder. Focus is part of the record, so the tree walkers at the end change it by
 * copying the record and giving the element a new kind. Styles come from a registry looked up by
 * theme, and lookups by name walk the tree in pre-order.
 */
#include "framework/ui/widgets/text_field.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "framework/base/hash.h"
#include "framework/text/quoted_text.h"
#include "framework/ui/element/builder_caches.h"
#include "framework/ui/element/style_builders.h"
#include "framework/ui/layout/leaf_measures.h"
#include "framework/ui/measure/secure_text.h"
#include "framework/ui/measure/text_measure.h"
#include "framework/ui/paint/paint_op.h"
#include "framework/ui/paint/widget_paint_context.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/theme/role_style.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {
namespace {

constexpr std::string_view kRegistryName = "text_field";
// Width measured per icon. Painting draws icons 16 to 24 wide, so one never exceeds its slot; the
// gap of 6 after a leading icon comes out of the 16 spare units that measuring adds.
constexpr float kIconSlot = 24.0f;
constexpr std::size_t kMaxPaintedLines = 8;
// The most bullets a description shows of a password field, as the semantic tree does.
constexpr std::size_t kMaskedDescriptionLimit = 64;

// Drawn once per process: the debug text's digest must not let a reader test a guess of the value.
struct DigestKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};
// The static local is initialised once, even with several threads calling, so equal values give
// equal digests within a process; digests from two runs can't be compared.
const DigestKey& digest_key() {
  static const DigestKey key = [] {
    std::random_device entropy;
    const auto draw = [&entropy] { return (static_cast<std::uint64_t>(entropy()) << 32) | entropy(); };
    DigestKey drawn;
    drawn.k0 = draw();
    drawn.k1 = draw();
    return drawn;
  }();
  return key;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", stored as C3 A9,
// counts as one. Nothing is validated.
std::size_t scalar_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

void write_field_flag(LayoutHasher& hasher, bool flag) {
  const std::byte byte{static_cast<unsigned char>(flag ? 1 : 0)};
  hasher.write(std::span(&byte, 1));
}

// A string closed by 0xFF, a byte no UTF-8 text holds, so adjacent strings never run together.
void write_field_text(LayoutHasher& hasher, std::string_view text) {
  hasher.write(text);
  const std::byte end{0xFF};
  hasher.write(std::span(&end, 1));
}

Srgba srgba(const std::array<float, 4>& c) { return {c[0], c[1], c[2], c[3]}; }

// Indexed by the numeric value of InputType, so the order must follow that enum and a new
// enumerator needs its name here. Entry 0 doubles as the fallback when no type is set.
constexpr std::array<std::string_view, 9> kInputTypeNames{"text",   "email", "password", "search", "number",
                                                           "url",    "tel",   "date",     "hidden"};

std::string_view input_type_name(const Style& style) {
  const auto& input = style.input();
  if (!input) return kInputTypeNames[0];
  const std::optional<InputType> type = input->type();
  return type ? kInputTypeNames[static_cast<std::size_t>(*type)] : kInputTypeNames[0];
}

Style build_text_field_style() {
  // The element is only a carrier: apply_kit_role takes and returns a whole element, so the style
  // travels in it and is moved out at the end.
  Element field(ElementKind{ElementKind::Spacer{}});
  Style style = Style::new_style_arc({});
  style.set_padding(Edges{14.0f, 12.0f, 14.0f, 12.0f});
  style.set_radius(12.0f);
  style.set_font_size(16.0f);
  style.set_border_width(1.0f);
  field.style = std::move(style);
  field = Element::apply_kit_role(std::move(field), theme::KitRole::Field);
  return std::move(field.style);
}

// Rebuilds the kind of every text input of the tree whose focused flag differs from `wanted`'s
// answer for it; fields that already agree keep their widget.
template <class Wanted>
void set_text_input_focus(Element& element, const Wanted& wanted) {
  if (const std::shared_ptr<CustomWidget> widget = Element::downcast_payload(element)) {
    if (const TextInputValue* record = widget->text_input_value()) {
      // Asked before the flags are compared, so `wanted` sees every text input, even one that
      // already agrees. mark_focused_text_input relies on this to report a match on a field that
      // is already focused.
      const bool focused = wanted(element);
      if (record->focused != focused) {
        // The widget may be shared with other holders of the element's payload, so a copy of the
        // record is changed and a new widget takes its place.
        TextInputValue changed = clone_element_value_record(*record);
        changed.focused = focused;
        element.kind = text_input_widget_kind(std::move(changed));
      }
    }
  }
  for (Element& child : element.children) set_text_input_focus(child, wanted);
}

}  // namespace

void TextInput::description(std::string& out) const {
  out += "TextInput { value: ";
  // The hash is padded to 16 hex digits: "abc" is written as "3 characters #" and those digits.
  out += fmt::format("{} characters #{:016x}", scalar_count(value_.value),
                     vesk::siphash13(digest_key().k0, digest_key().k1,
                                     std::as_bytes(std::span(value_.value.data(), value_.value.size()))));
  out += ", placeholder: ";
  vesk_text::append_quoted(out, value_.placeholder);
  out += value_.focused ? ", focused: true" : ", focused: false";
  out += value_.multiline ? ", multiline: true" : ", multiline: false";
  out += ", leading_icon: ";
  vesk_text::append_quoted(out, value_.leading_icon);
  out += ", trailing_icon: ";
  vesk_text::append_quoted(out, value_.trailing_icon);
  out += " }";
}

WidgetExtent TextInput::measure(const WidgetMeasureContext& context) const {
  const Style& style = context.style;
  const Edges& p = style.padding();  // left, top, right, bottom
  const float fs = style.font_size_or_default(16.0f);
  const WidgetExtent text = context.measure_text(shown(), fs);
  const float icons = (value_.leading_icon.empty() ? 0.0f : kIconSlot) + (value_.trailing_icon.empty() ? 0.0f : kIconSlot);
  const LayoutConstraint& c = context.constraint;
  float width = 0.0f;
  if (const OptionalFloat& set = style.width()) {
    width = *set;
  } else {
    width = text.width + p[0] + p[2] + icons + 16.0f;
    // The inner fmax keeps the upper bound from falling below 120. With padding 14 and no icons, a
    // text 50 wide gives 50 + 28 + 16 = 94, raised to 120; one 300 wide gives 344, cut to 200 when
    // max_width is 200. If max_width is 80 this yields 120 and the return cuts it to 80.
    width = std::fmin(std::fmax(width, 120.0f), std::fmax(c.max_width, 120.0f));
  }
  float height = 0.0f;
  if (const OptionalFloat& set = style.height()) {
    height = *set;
  } else {
    height = p[1] + p[3] + (value_.multiline ? 3.0f * text.height : text.height);
  }
  // The lower bound wins over the upper one, as the constraint's own normalising keeps them.
  return {std::fmax(c.min_width, std::fmin(width, c.max_width)), std::fmax(c.min_height, std::fmin(height, c.max_height))};
}

std::vector<std::string> TextInput::display_lines() const { return {shown()}; }

// Ops are appended in the order icons, text, caret.
void TextInput::paint(const WidgetPaintContext& context, float x0, float y0, float x1, float y1,
                      std::vector<PaintOp>& ops) const {
  const Style& style = context.node.style;
  const Edges& p = style.padding();  // left, top, right, bottom
  const float fs = style.font_size_or_default(16.0f);
  const std::array<std::array<float, 4>, 4> colors = style.input_colors(context.theme);
  const Srgba text_color = context.color(srgba(colors[0]));
  const Srgba placeholder_color = context.color(srgba(colors[1]));

  const float inner = (y1 - y0) - (p[1] + p[3]);
  // Icon size follows the inner height within 16 to 24 and is centred on the full box, not on the
  // padded area. A box 30 high with padding 12 has inner 6, so the icon is 16 and starts 7 below
  // y0.
  const float s = std::clamp(inner, 16.0f, 24.0f);
  const float icon_y = y0 + ((y1 - y0) - s) / 2.0f;
  if (!value_.leading_icon.empty()) ops.push_back(icon_paint_op(value_.leading_icon, text_color, x0 + p[0], icon_y, s).op);
  if (!value_.trailing_icon.empty()) {
    ops.push_back(icon_paint_op(value_.trailing_icon, text_color, x1 - p[2] - s, icon_y, s).op);
  }

  const float tx = x0 + p[0] + (value_.leading_icon.empty() ? 0.0f : s + 6.0f);
  const bool empty = value_.value.empty();
  const auto text_op = [&](std::string text, float y) {
    PaintOp::Text op;
    op.x = tx;
    op.y = y;
    op.size = fs;
    op.text = std::move(text);
    op.color = empty ? placeholder_color : text_color;
    op.family = style.family();
    ops.push_back(std::move(op));
  };

  float caret_width = 0.0f;
  if (!value_.multiline) {
    // With a box 48 high, padding 12 and font size 16, inner is 24 and the text's y is y0 + 12 +
    // 12 + 5.6 = y0 + 29.6.
    text_op(shown(), y0 + p[1] + inner / 2.0f + 0.35f * fs);
    // Skipped for an empty value, so the caret stands at the start of the placeholder instead of
    // after it.
    if (!empty) caret_width = measure_text_layout(value_.value, fs).width;
  } else {
    const std::string_view text = shown();
    std::size_t start = 0;
    for (std::size_t i = 0; i < kMaxPaintedLines; ++i) {
      const float y = y0 + p[1] + fs + 1.25f * fs * static_cast<float>(i);
      // The first line is drawn however small the box is. At font size 16 and padding 12 the lines
      // sit at 28, 48, 68 and 88; a box 80 high allows up to 76.8, so three are drawn.
      if (i > 0 && !(y <= y1 - 0.2f * fs)) break;
      // find gives npos on the last line, and min turns that into the text's end. A text ending in
      // a newline still gets one more, empty line.
      const std::size_t end = std::min(text.find('\n', start), text.size());
      text_op(std::string(text.substr(start, end - start)), y);
      if (end == text.size()) break;
      start = end + 1;
    }
    if (!empty) {
      const std::string_view all = value_.value;
      const std::size_t feed = all.rfind('\n');
      std::string_view last = feed == std::string_view::npos ? all : all.substr(feed + 1);
      if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
      caret_width = last.empty() ? 0.0f : measure_text_layout(last, fs).width;
    }
  }

  if (value_.focused) {
    Srgba caret = srgba(colors[2]);
    // The caret colour doesn't pass through context.color as the text colours do, so the alpha is
    // applied here.
    caret.a *= context.alpha;
    const float height = value_.multiline ? fs : std::fmax(inner, 12.0f);
    ops.push_back(PaintOp::FillRect{tx + caret_width + 2.0f, y0 + p[1], 2.0f, height, 1.0f, caret});
  }
}

std::optional<AccessibilityMarkup> TextInput::accessibility_description(const Style& style) const {
  // A password field never hands its value out: both forms carry the mask the semantic tree uses.
  const bool secure = is_password_input(style);
  const MaskedText masked = secure ? secure_text_mask(value_.value, kMaskedDescriptionLimit)
                                   : MaskedText(std::string_view(value_.value));
  AccessibilityMarkup markup;
  markup.role = "textbox";
  if (value_.multiline) {
    markup.element = "textarea";
    markup.text_content = std::string(masked.view());
  } else {
    markup.element = "input";
    markup.attributes.emplace_back("value", std::string(masked.view()));
    markup.attributes.emplace_back("type", std::string(input_type_name(style)));
  }
  if (!value_.placeholder.empty()) markup.attributes.emplace_back("placeholder", value_.placeholder);
  return markup;
}

void TextInput::describe(WidgetDescription& description) const {
  description.role = SemanticRole::TextField;
  // An empty placeholder leaves whatever name the description already had.
  if (!value_.placeholder.empty()) description.name = value_.placeholder;
  description.value = value_.value;
}

std::vector<SemanticAction> TextInput::accessibility_actions() const {
  // No Click: Enter and Space never activate a text field.
  return {SemanticAction::Focus, SemanticAction::SetValue, SemanticAction::ReplaceSelectedText,
          SemanticAction::SetTextSelection};
}

// The closing byte after each string keeps the two icons apart: "x" leading with none trailing
// hashes differently from the reverse.
void TextInput::layout_hash(LayoutHasher& hasher) const {
  write_field_text(hasher, "text_field");
  write_field_flag(hasher, value_.focused);
  write_field_flag(hasher, value_.multiline);
  write_field_text(hasher, value_.leading_icon);
  write_field_text(hasher, value_.trailing_icon);
}

bool TextInput::equals(const CustomWidget& other) const {
  // Checked first, so a different widget type that also carries a text record never compares
  // equal.
  if (other.type_id() != type_id()) return false;
  const TextInputValue* record = other.text_input_value();
  return record != nullptr && *record == value_;
}

std::shared_ptr<const CustomWidget> TextInput::with_text_input_value(TextInputValue value) const {
  return std::make_shared<TextInput>(std::move(value));
}

ElementKind text_input_widget_kind(TextInputValue value) {
  return ElementKind{ElementKind::Leaf{std::make_shared<TextInput>(std::move(value))}};
}

Element text_field(std::string_view key, std::string value, std::string label) {
  TextInputValue record;
  record.value = std::move(value);
  // Copied, not moved, because label is read again below.
  record.placeholder = label;
  Element element = Element::new_named(text_input_widget_kind(std::move(record)), key);
  element.style = text_field_style();
  if (!label.empty()) element = Element::label(std::move(element), std::move(label));
  return element;
}

Style text_field_style() {
  return builder_caches::registry_style(builder_caches::text_field_registry(), kRegistryName, theme::current_theme(),
                                        build_text_field_style, [](std::vector<builder_caches::StyleTemplate>& entries) {
                                          // At the limit the front entry is dropped, which keeps
                                          // the list bounded as themes change.
                                          if (entries.size() >= kTextFieldStyleLimit) entries.erase(entries.begin());
                                        });
}

std::size_t text_field_style_count() {
  Guarded<builder_caches::TextFieldRegistry>* cell = builder_caches::text_field_registry();
  return cell == nullptr ? 0 : cell->borrow()->entries.size();
}

void clear_text_input_focus(Element& tree) {
  set_text_input_focus(tree, [](const Element&) { return false; });
}

// `found` is only ever set to true, so the caller must start it at false. If several text inputs
// share the key, each of them becomes focused.
void mark_focused_text_input(Element& tree, std::string_view key, bool& found) {
  set_text_input_focus(tree, [&](const Element& element) {
    const bool match = element.name_text() == key;
    if (match) found = true;
    return match;
  });
}

std::optional<FoundTextInput> find_text_input_by_id(const Element& tree, std::string_view name) {
  if (tree.name_text() == name) {
    if (std::shared_ptr<CustomWidget> widget = Element::downcast_payload(tree)) {
      if (const TextInputValue* record = widget->text_input_value()) {
        // The value is a view into the widget's record, which the returned widget pointer keeps
        // alive. The element pointer is borrowed from the tree and lasts only as long as that
        // element stays in place.
        return FoundTextInput{&tree, widget, record->value, record->focused};
      }
    }
  }
  for (const Element& child : tree.children) {
    if (std::optional<FoundTextInput> found = find_text_input_by_id(child, name)) return found;
  }
  return std::nullopt;
}

std::string text_input_value_by_id(const Element& tree, std::string_view name) {
  const std::optional<FoundTextInput> found = find_text_input_by_id(tree, name);
  // Copied because `found` ends with this call. A missing field and an empty one give the same
  // result.
  return found ? std::string(found->value) : std::string();
}

}  // namespace vesk_ui
