#pragma once
// The style property schema: one table gives each of the 96 property ids its field name, its
// getter, its payload type, its default, its payload kind and its signature key. The computed
// style's fields, the entry payloads, the getters, the defaults and the write-back rule are all
// generated from it, so the default of property N and field N of the default computed style are
// the same value by construction.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/text/font_family.h"
#include "framework/ui/style/boxed.h"
#include "framework/ui/style/color_value.h"
#include "framework/ui/style/effect.h"
#include "framework/ui/style/element_motion.h"
#include "framework/ui/style/enums.h"
#include "framework/ui/style/motion.h"
#include "framework/ui/style/property_records.h"
#include "framework/ui/style/records.h"

namespace vesk_ui::theme {
struct Theme;
}

namespace vesk_ui {

class EntryRef;
using PropertyId = std::uint8_t;
inline constexpr std::size_t kPropertyCount = 96;

// A node's own theme: shared, never looked into by the style layer.
using ThemeHandle = std::shared_ptr<const theme::Theme>;
using EffectList = std::vector<Effect>;
using Words = std::vector<std::uint32_t>;  // 32-bit values, floats by their bit patterns
using WordPairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Attribute = std::pair<std::string, std::string>;
using AttributeList = std::vector<Attribute>;
using OptionalText = std::optional<std::string>;
using OptionalFloat = std::optional<float>;

// What an entry's payload is, and so what counts as its empty value.
enum class PayloadKind : std::uint8_t {
  Byte,           // flags, small enumerations, one-byte identifiers
  Int16,
  Int32,          // i32 and u32
  Float,
  OptionalFloat,
  FourFloats,
  Text,
  OptionalText,
  List,
  Color,
  Boxed,          // a record, held in the entry or behind a pointer
  SharedTheme,
};

// P: a property with a getter of that name; H: a property that only the computed style and the
// writers of other parts reach (no getter here).
// (id, field, getter, type, default, kind, signature key)
#define VESK_UI_STYLE_SCHEMA(P, H)                                                         \
  P(0, padding, padding, Edges, {}, FourFloats, "p")                                       \
  P(1, margin, margin, Edges, {}, FourFloats, "m")                                         \
  P(2, stack_align, stack_align, std::uint8_t, 255, Byte, "")                              \
  P(3, inset, inset, Edges, {}, FourFloats, "")                                            \
  P(4, width, width, OptionalFloat, {}, OptionalFloat, "w")                                \
  P(5, height, height, OptionalFloat, {}, OptionalFloat, "h")                              \
  P(6, min_height, min_height, OptionalFloat, {}, OptionalFloat, "mh")                     \
  P(7, max_height, max_height, OptionalFloat, {}, OptionalFloat, "maxh")                   \
  P(8, max_width, max_width, OptionalFloat, {}, OptionalFloat, "mw")                       \
  P(9, flex, flex, float, 0.0f, Float, "flex")                                             \
  P(10, gap, gap, float, 0.0f, Float, "gap")                                               \
  P(11, background, background, ColorValue, {}, Color, "")                                \
  P(12, gradient, gradient, Boxed<BackgroundFill>, {}, Boxed, "")                          \
  P(13, fg, fg, ColorValue, {}, Color, "")                                                 \
  H(14, placeholder_color, placeholder_color, ColorValue, {}, Color, "")                   \
  H(15, caret_color, caret_color, ColorValue, {}, Color, "")                               \
  H(16, selection_color, selection_color, ColorValue, {}, Color, "")                       \
  P(17, border_color, border_color, ColorValue, {}, Color, "")                             \
  P(18, border_width, border_width, float, 0.0f, Float, "")                                \
  P(19, radius, radius, float, 0.0f, Float, "")                                            \
  P(20, font_size, font_size, float, 0.0f, Float, "fs")                                    \
  P(21, font_weight, weight, std::uint16_t, 0, Int16, "weight")                            \
  P(22, italic, italic, bool, false, Byte, "italic")                                       \
  P(23, font_family, family, std::string, {}, Text, "family")                              \
  P(24, font_stack, font_stack, std::optional<FontFamilyList>, {}, Boxed, "font-stack")    \
  P(25, tracking, tracking, std::int32_t, 0, Int32, "tracking")                            \
  P(26, leading, leading, std::uint32_t, 0, Int32, "leading")                              \
  P(27, text_motion, prop_27, Boxed<GlyphMotion>, {}, Boxed, "")                           \
  P(28, text_paint, text_paint, Boxed<TextMaterial>, {}, Boxed, "")                        \
  P(29, tabular_figures, tabular_figures, bool, false, Byte, "")                           \
  P(30, elevation, prop_30, float, 0.0f, Float, "")                                        \
  P(31, lip, lip, std::optional<Lip>, {}, Boxed, "")                                       \
  P(32, backdrop_blur, backdrop_blur, float, 0.0f, Float, "")                              \
  P(33, backdrop_override, backdrop_override, OptionalFloat, {}, OptionalFloat,            \
    "backdrop_override")                                                                   \
  P(34, blur, blur, float, 0.0f, Float, "")                                                \
  P(35, tilt_shift, tilt_shift, std::optional<TiltShift>, {}, Boxed, "")                   \
  H(36, prop_36, prop_36, BytePair, {}, Int16, "")                                         \
  P(37, image_slice, image_slice, Edges, {}, FourFloats, "")                               \
  P(38, image_fill, image_fill, ImageFill, ImageFill::Stretch, Byte, "")                   \
  P(39, blend, blend, BlendMode, BlendMode::Normal, Byte, "")                              \
  P(40, post_bypass, post_bypass, bool, false, Byte, "")                                   \
  P(41, effects, effects, EffectList, {}, List, "")                                        \
  P(42, image_tint, image_tint, ImageTint, {}, FourFloats, "")                             \
  P(43, wrap, wrap, bool, false, Byte, "wrap")                                             \
  P(44, grid_template, prop_44, Boxed<GridTemplate>, {}, Boxed, "")                        \
  P(45, grid_placement, grid_placement, Boxed<GridPlacement>, {}, Boxed, "")               \
  P(46, direction, prop_46, std::uint8_t, 2, Byte, "")                                     \
  H(47, table_column_widths, table_column_widths, Words, {}, List, "")                     \
  P(48, table_columns, table_columns, WordPairs, {}, List, "")                             \
  H(49, prop_49, prop_49, std::uint16_t, 0, Int16, "")                                     \
  P(50, aspect_ratio, prop_50, float, 0.0f, Float, "")                                     \
  P(51, anchor, anchor, EdgePin, {}, Boxed, "")                                            \
  P(52, anchor_target, prop_52, Boxed<Anchor>, {}, Boxed, "")                              \
  P(53, z_index, z_index, std::int16_t, 0, Int16, "")                                      \
  P(54, label_below, label_below, bool, false, Byte, "lb")                                 \
  P(55, clip, clip, bool, false, Byte, "")                                                 \
  P(56, scroll_fill, prop_56, bool, false, Byte, "")                                       \
  P(57, surface, surface, OptionalText, {}, OptionalText, "surface")                       \
  P(58, surface_role, surface_role, std::optional<RoleId>, {}, OptionalText, "surface-role") \
  P(59, theme_role, theme_role, std::optional<RoleId>, {}, OptionalText, "")               \
  P(60, text, text_properties, TextProperties, {}, Boxed, "tp")                            \
  P(61, box_style, prop_61, BoxStyle, {}, Boxed, "bx")                                     \
  H(62, prop_62, prop_62, OptionalText, {}, OptionalText, "")                              \
  P(63, prop_63, prop_63, OptionalText, {}, OptionalText, "")                              \
  P(64, opacity, opacity, OptionalFloat, {}, OptionalFloat, "")                            \
  P(65, label, label, OptionalText, {}, OptionalText, "")                                  \
  P(66, live, live, OptionalText, {}, OptionalText, "")                                    \
  P(67, described_by, prop_67, OptionalText, {}, OptionalText, "")                         \
  P(68, expanded, prop_68, std::uint8_t, 2, Byte, "")                                      \
  P(69, a11y_hidden, prop_69, std::uint8_t, 2, Byte, "")                                   \
  P(70, role, role, std::uint8_t, 255, Byte, "")                                           \
  P(71, prop_71, prop_71, std::uint8_t, 2, Byte, "")                                       \
  P(72, dialog, dialog, std::optional<DialogPresentation>, {}, Byte, "dialog")             \
  P(73, overlay, overlay, bool, false, Byte, "overlay")                                    \
  P(74, dialog_command, dialog_command, std::optional<DialogCommand>, {}, Boxed,           \
    "dialog_command")                                                                      \
  P(75, labelled_by, prop_75, OptionalText, {}, OptionalText, "")                          \
  P(76, invalid, prop_76, std::uint8_t, 2, Byte, "")                                       \
  P(77, prop_77, prop_77, std::uint8_t, 2, Byte, "")                                       \
  P(78, inert, prop_78, bool, false, Byte, "")                                             \
  P(79, basis_percent, prop_79, OptionalFloat, {}, OptionalFloat, "")                      \
  H(80, prop_80, prop_80, std::uint8_t, 2, Byte, "")                                       \
  P(81, attributes, attributes, AttributeList, {}, List, "")                               \
  P(82, input, input, Boxed<InputSpec>, {}, Boxed, "input_type")                           \
  H(83, prop_83, prop_83, OptionalText, {}, OptionalText, "")                              \
  H(84, prop_84, prop_84, OptionalText, {}, OptionalText, "")                              \
  P(85, states, states, Boxed<UiInteractionStyle>, {}, Boxed, "states")                    \
  P(86, transition, transition, Boxed<TransitionSpec>, {}, Boxed, "transition")            \
  P(87, focus, focus, FocusSpec, {}, Boxed, "focus")                                       \
  P(88, semantics, a11y_state, A11yState, {}, Boxed, "semantics")                          \
  P(89, transform, transform, Transform2d, {}, Boxed, "")                                  \
  P(90, motion, motion, ElementMotionBox, {}, Boxed, "")                                   \
  P(91, motion_ghost, prop_91, bool, false, Byte, "")                                      \
  P(92, reveal, prop_92, OptionalFloat, {}, OptionalFloat, "")                             \
  P(93, screen_transition, prop_93, Boxed<ScreenTransition>, {}, Boxed, "")                \
  P(94, interactive, interactive, bool, false, Byte, "")                                   \
  P(95, theme, theme, ThemeHandle, {}, SharedTheme, "theme")

// The dense form of a style: one field per property id, in id order, and nothing else. Its default
// record is the table of property defaults.
struct ComputedStyle {
#define VESK_UI_FIELD(id, field, getter, type, init, kind, key) type field = init;
  VESK_UI_STYLE_SCHEMA(VESK_UI_FIELD, VESK_UI_FIELD)
#undef VESK_UI_FIELD

  // The shared default record: built once per process, the fallback of every typed read.
  static const ComputedStyle& shared_default();
  // The record of defaults (a new one each call).
  static ComputedStyle make_default() { return ComputedStyle{}; }
  // A bulk edit folds a style's entries into a record (every value cloned, nothing checked or
  // normalised), assigns fields and unfolds it into a new list: one new entry per field that
  // differs from its default by the write-back rule, ascending by id, the values moved. The old
  // list is only read, so other holders keep their style.
  static ComputedStyle from_style(std::span<const EntryRef> entries);
  static std::vector<EntryRef> to_style(ComputedStyle&& record);
};

// Field N of the computed style, its type and its schema facts.
template <PropertyId Id>
struct PropertyField;

#define VESK_UI_FIELD_OF(id, field, getter, type_, init, kind_, key_)        \
  template <>                                                               \
  struct PropertyField<id> {                                                \
    using type = type_;                                                     \
    static constexpr auto member = &ComputedStyle::field;                   \
    static constexpr std::string_view name = #field;                        \
    static constexpr PayloadKind kind = PayloadKind::kind_;                 \
    static constexpr std::string_view key = key_;                           \
  };
VESK_UI_STYLE_SCHEMA(VESK_UI_FIELD_OF, VESK_UI_FIELD_OF)
#undef VESK_UI_FIELD_OF

template <PropertyId Id>
using PayloadOf = typename PropertyField<Id>::type;

// The schema facts of one id, for code that walks every id.
struct PropertyInfo {
  std::string_view name;
  PayloadKind kind;
  std::string_view key;  // empty: no signature key of its own
  bool has_getter;
};
const PropertyInfo& property_info(PropertyId id);

}  // namespace vesk_ui
