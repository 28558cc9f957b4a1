// The text forms of the style values whose shape is not a plain described record.
#include "framework/text/quoted_text.h"
#include "framework/ui/style/color_value.h"
#include "framework/ui/style/element_kind.h"
#include "framework/ui/style/records.h"

namespace vesk_ui {

void text_form(const RoleId& value, std::string& out) {
  out += "RoleId(";
  vesk_text::append_quoted(out, value.text());
  out.push_back(')');
}

void text_form(const ColorValue& value, std::string& out) {
  if (!value.is_set()) {
    out += "None";
    return;
  }
  out += "Some(";
  if (const auto* fixed = std::get_if<ColorValue::Fixed>(&value.value)) {
    text_form(*fixed, out);
  } else {
    // std::get throws on any other alternative, so a set colour must hold Fixed or Theme here.
    text_form(std::get<ColorValue::Theme>(value.value), out);
  }
  out.push_back(')');
}

void text_form(const InputSpec& value, std::string& out) { text_form(value.type(), out); }

void text_form(const ElementKind::Leaf& value, std::string& out) {
  out += "Leaf(";
  // A leaf without a widget prints as Leaf().
  if (value.widget) value.widget->description(out);
  out.push_back(')');
}

std::string_view ElementKind::name() const {
  // Each alternative must declare kName, or this visit does not compile.
  return std::visit([](const auto& kind) -> std::string_view { return std::decay_t<decltype(kind)>::kName; }, value);
}

// The same pointer, or two nulls, is equal at once; a single null is unequal. Type ids are checked
// before the descriptions because widgets of two types could print the same text. State that a
// description leaves out does not affect the result.
bool ElementKind::Leaf::operator==(const Leaf& other) const {
  if (widget == other.widget) return true;
  if (!widget || !other.widget) return false;
  if (widget->type_id() != other.widget->type_id()) return false;
  std::string mine;
  std::string theirs;
  widget->description(mine);
  other.widget->description(theirs);
  return mine == theirs;
}

}  // namespace vesk_ui
