#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "framework/ui/style/style.h"
#include "framework/ui/style/style_schema.h"

namespace vesk_ui {

namespace {
// The table lists every id once, in order: field N of the record is property N.
constexpr std::array<int, kPropertyCount> kSchemaIds{
#define VESK_UI_ID(id, field, getter, type, init, kind, key) id,
    VESK_UI_STYLE_SCHEMA(VESK_UI_ID, VESK_UI_ID)
#undef VESK_UI_ID
};
constexpr bool ids_in_order() {
  for (std::size_t i = 0; i < kSchemaIds.size(); ++i) {
    if (kSchemaIds[i] != static_cast<int>(i)) return false;
  }
  return true;
}
static_assert(ids_in_order());
static_assert(std::variant_size_v<StyleProperty::Payload> == kPropertyCount);
}  // namespace

const ComputedStyle& ComputedStyle::shared_default() {
  static const ComputedStyle defaults;
  return defaults;
}

const PropertyInfo& property_info(PropertyId id) {
  static constexpr std::array<PropertyInfo, kPropertyCount> kInfo{{
#define VESK_UI_INFO(id, field, getter, type, init, kind, key) {#field, PayloadKind::kind, key, true},
#define VESK_UI_INFO_HIDDEN(id, field, getter, type, init, kind, key) {#field, PayloadKind::kind, key, false},
      VESK_UI_STYLE_SCHEMA(VESK_UI_INFO, VESK_UI_INFO_HIDDEN)
#undef VESK_UI_INFO
#undef VESK_UI_INFO_HIDDEN
  }};
  return kInfo[id < kPropertyCount ? id : 0];
}

namespace {

// ---- The write-back rule, by the field's type ----

bool differs(float value) { return std::bit_cast<std::uint32_t>(value) != 0; }
bool differs(const Edges& value) {
  for (const float v : value) {
    if (differs(v)) return true;
  }
  return false;
}
// A NaN component compares unequal to 1.0 and so is written.
bool differs(const ImageTint& value) {
  const Srgba& c = value.color;
  return !(c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f);
}
// Bit for bit, so a rotation of -0.0 is written.
bool differs(const Transform2d& value) {
  static const Transform2d identity;
  return std::memcmp(&value, &identity, sizeof(Transform2d)) != 0;
}
bool differs(const BytePair& value) { return value.first != 255; }
bool differs(const EdgePin& value) { return value.present(); }
bool differs(const ColorValue& value) { return value.is_set(); }
bool differs(const ThemeHandle& value) { return value != nullptr; }
bool differs(const ElementMotionBox& value) { return value.has_value(); }
bool differs(const std::string& value) { return !value.empty(); }
template <class T>
bool differs(const std::vector<T>& value) {
  return !value.empty();
}
template <class T>
bool differs(const std::optional<T>& value) {
  return value.has_value();
}
template <class T>
bool differs(const Boxed<T>& value) {
  return value.has_value();
}
// Records that have a default: by the record's equality.
bool differs(const TextProperties& value) { return !(value == TextProperties{}); }
bool differs(const BoxStyle& value) { return !(value == BoxStyle{}); }
bool differs(const FocusSpec& value) { return !(value == FocusSpec{}); }
bool differs(const A11yState& value) { return !(value == A11yState{}); }

template <PropertyId Id>
bool is_written_back(const PayloadOf<Id>& value) {
  using T = PayloadOf<Id>;
  if constexpr (std::is_same_v<T, float>) {
    return differs(value);
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    // Flags, integers, enumerations and one-byte values with an unset code: written unless they
    // hold the default (0, false, Stretch, Normal, or the unset code).
    return value != ComputedStyle::shared_default().*PropertyField<Id>::member;
  } else {
    return differs(value);
  }
}

template <std::size_t... I>
void fold_entry(ComputedStyle& record, const StyleProperty& property, std::index_sequence<I...>) {
  // One direct dispatch on the id: the alternative that matches it assigns its field.
  (void)((property.id() == I
              ? (record.*PropertyField<static_cast<PropertyId>(I)>::member =
                     property.get<static_cast<PropertyId>(I)>(),
                 true)
              : false) ||
         ...);
}

template <std::size_t... I>
void unfold(ComputedStyle& record, std::vector<EntryRef>& out, std::index_sequence<I...>) {
  (
      [&] {
        constexpr auto kId = static_cast<PropertyId>(I);
        auto& field = record.*PropertyField<kId>::member;
        if (is_written_back<kId>(field)) out.push_back(EntryRef::make(StyleProperty::make<kId>(std::move(field))));
      }(),
      ...);
}

}  // namespace

ComputedStyle ComputedStyle::from_style(std::span<const EntryRef> entries) {
  ComputedStyle record;
  for (const EntryRef& entry : entries) fold_entry(record, *entry, std::make_index_sequence<kPropertyCount>{});
  return record;
}

std::vector<EntryRef> ComputedStyle::to_style(ComputedStyle&& record) {
  std::vector<EntryRef> out;
  unfold(record, out, std::make_index_sequence<kPropertyCount>{});
  return out;
}

}  // namespace vesk_ui
