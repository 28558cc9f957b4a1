#pragma once
// The identity the text input widget reports (`widget_type_id<TextInput>()`), named here so that
// code below the widgets can recognise its payload before the widget itself is built.
#include "framework/base/type_identity.h"

namespace vesk_ui {
class TextInput;
}

template <>
struct vesk::TypeName<vesk_ui::TextInput> : vesk::NamedAs<"vesk_ui::TextInput"> {};
