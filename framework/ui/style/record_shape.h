#pragma once
// Shorthands for the described records of the style vocabulary (text_form.h): the name a record is
// written under and whether its fields are named, unnamed or absent.
#include <string_view>

#include "framework/base/type_identity.h"
#include "framework/ui/style/text_form.h"

#define VESK_UI_NAMED(Name)                              \
  static constexpr std::string_view kName = #Name;      \
  static constexpr ::vesk_ui::RecordShape kShape = ::vesk_ui::RecordShape::Named

#define VESK_UI_UNNAMED(Name)                            \
  static constexpr std::string_view kName = #Name;      \
  static constexpr ::vesk_ui::RecordShape kShape = ::vesk_ui::RecordShape::Unnamed

// A variant without fields: written as its name, equal to every other value of its type.
#define VESK_UI_UNIT(Name)                                                      \
  struct Name {                                                                 \
    static constexpr std::string_view kName = #Name;                            \
    static constexpr ::vesk_ui::RecordShape kShape = ::vesk_ui::RecordShape::Unit; \
    bool operator==(const Name&) const = default;                               \
  }

// A choice: a wrapper around one std::variant `value` of described alternatives. Its first
// alternative carries no member initialisers (a variant cannot default-construct a nested type
// that has them before the enclosing type is complete); the variant value-initialises it, so its
// members start at zero, the first variant of each enumeration.
#define VESK_UI_CHOICE static constexpr bool kChoice = true

namespace vesk_ui {

// A record or variant with one unnamed field, written Name(value): `Token(Standard)`,
// `DropShadow(Shadow { .. })`. The name is part of the type, so two alternatives that hold the same
// payload under different names stay distinct.
template <vesk::NameLiteral Name, class T>
struct OneField {
  static constexpr std::string_view kName{Name.text, sizeof(Name.text) - 1};
  static constexpr RecordShape kShape = RecordShape::Unnamed;
  T value{};
  template <class F>
  void fields(F& f) const {
    f("", value);
  }
  bool operator==(const OneField&) const = default;
};

}  // namespace vesk_ui
