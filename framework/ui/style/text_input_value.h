#pragma once
// The value record of the text input widget, in the order its debug text names the fields. Layout
// and paint never change a record in place: a password field is measured and drawn from a copy
// whose value is the mask.
#include <string>

#include "framework/ui/style/record_shape.h"

namespace vesk_ui {

struct TextInputValue {
  VESK_UI_NAMED(TextInput);
  std::string value;
  std::string placeholder;  // shown while the value is empty
  bool focused = false;
  bool multiline = false;
  std::string leading_icon;  // icon names; empty for none
  std::string trailing_icon;
  template <class F>
  void fields(F& f) const {
    f("value", value);
    f("placeholder", placeholder);
    f("focused", focused);
    f("multiline", multiline);
    f("leading_icon", leading_icon);
    f("trailing_icon", trailing_icon);
  }
  bool operator==(const TextInputValue&) const = default;
};

// A copy of the record: the four texts and the two flags.
inline TextInputValue clone_element_value_record(const TextInputValue& record) { return record; }

}  // namespace vesk_ui
