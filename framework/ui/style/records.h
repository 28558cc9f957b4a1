#pragma once
// The value records that style properties carry. Each is a plain value: copied member by member,
// compared member by member (operator==, which is the one equality of change detection: floats as
// numbers, NaN unequal to itself, -0.0 equal to 0.0; absent unequal to any present value), and
// written into signatures through its text form. Records neither clamp nor normalise their fields.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "framework/text/font_family.h"
#include "framework/ui/style/enums.h"
#include "framework/ui/style/motion.h"
#include "framework/ui/style/record_shape.h"

namespace vesk_ui {

using vesk_text::FontFamily;
using vesk_text::FontFamilyList;
using vesk_text::GenericFamily;

struct TextProperties {
  VESK_UI_NAMED(TextProperties);
  std::optional<TextCase> text_case;
  bool tabular_figures = false;
  std::optional<TextWrap> wrap;
  std::optional<WhiteSpace> white_space;
  std::optional<OverflowWrap> overflow_wrap;
  std::optional<TextSelect> select;
  std::optional<TextAlign> align;
  template <class F>
  void fields(F& f) const {
    f("case", text_case);
    f("tabular_figures", tabular_figures);
    f("wrap", wrap);
    f("white_space", white_space);
    f("overflow_wrap", overflow_wrap);
    f("select", select);
    f("align", align);
  }
  bool operator==(const TextProperties&) const = default;
};

// One flag per edge.
struct Sides {
  VESK_UI_NAMED(Sides);
  bool top = false;
  bool right = false;
  bool bottom = false;
  bool left = false;
  template <class F>
  void fields(F& f) const {
    f("top", top);
    f("right", right);
    f("bottom", bottom);
    f("left", left);
  }
  bool operator==(const Sides&) const = default;
};

// The fraction of the free space before fitted image content; 0.5, 0.5 centres it.
struct ObjectPosition {
  VESK_UI_NAMED(ObjectPosition);
  float x = 0.0f;
  float y = 0.0f;
  template <class F>
  void fields(F& f) const {
    f("x", x);
    f("y", y);
  }
  bool operator==(const ObjectPosition&) const = default;
};

struct Scrollbar {
  VESK_UI_NAMED(Scrollbar);
  ScrollbarWidth width = ScrollbarWidth::Auto;
  std::optional<Srgba> thumb;
  std::optional<Srgba> track;
  template <class F>
  void fields(F& f) const {
    f("width", width);
    f("thumb", thumb);
    f("track", track);
  }
  bool operator==(const Scrollbar&) const = default;
};

struct BoxStyle {
  VESK_UI_NAMED(BoxStyle);
  std::optional<PointerEvents> pointer_events;
  std::optional<float> width_percent;
  std::optional<float> min_height_percent;
  std::optional<float> min_width;
  std::optional<float> max_width_ch;
  Sides margin_auto;
  std::optional<Sides> border_sides;
  std::optional<AlignItems> align_self;
  std::optional<PositionMode> position;
  bool isolate = false;
  std::optional<Overflow> overflow;
  std::optional<ObjectFit> object_fit;
  std::optional<ObjectPosition> object_position;
  std::optional<ListMarker> list_marker;
  bool hidden = false;
  std::int16_t order = 0;
  std::optional<Scrollbar> scrollbar;
  template <class F>
  void fields(F& f) const {
    f("pointer_events", pointer_events);
    f("width_percent", width_percent);
    f("min_height_percent", min_height_percent);
    f("min_width", min_width);
    f("max_width_ch", max_width_ch);
    f("margin_auto", margin_auto);
    f("border_sides", border_sides);
    f("align_self", align_self);
    f("position", position);
    f("isolate", isolate);
    f("overflow", overflow);
    f("object_fit", object_fit);
    f("object_position", object_position);
    f("list_marker", list_marker);
    f("hidden", hidden);
    f("order", order);
    f("scrollbar", scrollbar);
  }
  bool operator==(const BoxStyle&) const = default;
};

struct Outline {
  VESK_UI_NAMED(Outline);
  float width = 0.0f;
  Srgba color;
  float offset = 0.0f;
  template <class F>
  void fields(F& f) const {
    f("width", width);
    f("color", color);
    f("offset", offset);
  }
  bool operator==(const Outline&) const = default;
};

// One look of a node.
struct SurfaceState {
  VESK_UI_NAMED(SurfaceState);
  std::optional<Srgba> fill;
  std::optional<Srgba> fg;
  std::optional<Srgba> border_color;
  std::optional<Elevation> elevation;
  std::optional<std::array<float, 2>> translate;
  std::optional<float> scale;
  std::optional<Outline> outline;
  template <class F>
  void fields(F& f) const {
    f("fill", fill);
    f("fg", fg);
    f("border_color", border_color);
    f("elevation", elevation);
    f("translate", translate);
    f("scale", scale);
    f("outline", outline);
  }
  bool operator==(const SurfaceState&) const = default;
};

// The looks of a node per interaction state, and the timing of changes between them. State
// indices: 0 rest, 1 selected, 2 hover, 3 focus_visible, 4 active, 5 disabled.
struct SurfaceStates {
  VESK_UI_NAMED(SurfaceStates);
  std::optional<SurfaceState> selected;
  StateSource source;
  std::optional<SurfaceState> hover;
  std::optional<SurfaceState> focus_visible;
  std::optional<SurfaceState> active;
  std::optional<SurfaceState> disabled;
  DurationToken motion = DurationToken::Instant;
  EasingToken ease = EasingToken::Standard;
  std::optional<StateMotion> release;
  template <class F>
  void fields(F& f) const {
    f("selected", selected);
    f("source", source);
    f("hover", hover);
    f("focus_visible", focus_visible);
    f("active", active);
    f("disabled", disabled);
    f("motion", motion);
    f("ease", ease);
    f("release", release);
  }
  bool operator==(const SurfaceStates&) const = default;
};

// Whether a node reacts to hover, focus and press (property 85), and its looks.
struct UiInteractionStyle {
  VESK_UI_NAMED(UiInteractionStyle);
  bool hoverable = false;
  bool focusable = false;
  bool pressable = false;
  bool disabled = false;
  std::optional<SurfaceStates> look;
  template <class F>
  void fields(F& f) const {
    f("hoverable", hoverable);
    f("focusable", focusable);
    f("pressable", pressable);
    f("disabled", disabled);
    f("look", look);
  }
  // The flags are declared first, so they are compared first.
  bool operator==(const UiInteractionStyle&) const = default;
};

struct RovingFocus {
  VESK_UI_NAMED(RovingFocus);
  std::optional<Axis> orientation;
  bool wrap = false;
  template <class F>
  void fields(F& f) const {
    f("orientation", orientation);
    f("wrap", wrap);
  }
  bool operator==(const RovingFocus&) const = default;
};

struct FocusSpec {
  VESK_UI_NAMED(FocusSpec);
  std::optional<std::int32_t> tab_index;
  std::optional<FocusScope> scope;
  std::optional<RovingFocus> roving;
  bool autofocus = false;
  template <class F>
  void fields(F& f) const {
    f("tab_index", tab_index);
    f("scope", scope);
    f("roving", roving);
    f("autofocus", autofocus);
  }
  bool operator==(const FocusSpec&) const = default;
};

struct RangeValue {
  VESK_UI_NAMED(RangeValue);
  double now = 0.0;
  double min = 0.0;
  double max = 0.0;
  std::optional<std::string> text;
  template <class F>
  void fields(F& f) const {
    f("now", now);
    f("min", min);
    f("max", max);
    f("text", text);
  }
  bool operator==(const RangeValue&) const = default;
};

// Accessibility state exported with the node's semantics (property 88).
struct A11yState {
  VESK_UI_NAMED(A11yState);
  std::optional<CheckedState> checked;
  std::optional<CheckedState> pressed;
  std::optional<bool> selected;
  bool current = false;
  std::optional<RangeValue> value;
  std::optional<Axis> orientation;
  std::optional<std::string> controls;
  std::optional<std::string> active_descendant;
  std::optional<PopupKind> has_popup;
  bool multiselectable = false;
  bool required = false;
  bool readonly = false;
  std::optional<std::uint8_t> level;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> position;  // position in the set, set size
  std::optional<SortDirection> sort;
  template <class F>
  void fields(F& f) const {
    f("checked", checked);
    f("pressed", pressed);
    f("selected", selected);
    f("current", current);
    f("value", value);
    f("orientation", orientation);
    f("controls", controls);
    f("active_descendant", active_descendant);
    f("has_popup", has_popup);
    f("multiselectable", multiselectable);
    f("required", required);
    f("readonly", readonly);
    f("level", level);
    f("position", position);
    f("sort", sort);
  }
  bool operator==(const A11yState&) const = default;
};

struct DialogPresentation {
  VESK_UI_NAMED(DialogPresentation);
  bool open = false;
  bool light_dismiss = false;
  template <class F>
  void fields(F& f) const {
    f("open", open);
    f("light_dismiss", light_dismiss);
  }
  bool operator==(const DialogPresentation&) const = default;
};

// A command that a node issues to the dialog named `target`.
struct DialogCommand {
  VESK_UI_CHOICE;
  struct ShowModal {
    VESK_UI_NAMED(ShowModal);
    std::string target;
    template <class F>
    void fields(F& f) const { f("target", target); }
    bool operator==(const ShowModal&) const = default;
  };
  struct Close {
    VESK_UI_NAMED(Close);
    std::string target;
    template <class F>
    void fields(F& f) const { f("target", target); }
    bool operator==(const Close&) const = default;
  };
  std::variant<ShowModal, Close> value;
  bool operator==(const DialogCommand&) const = default;
};

// One shadow of a role style or a theme elevation list.
struct ShadowSpec {
  VESK_UI_NAMED(ShadowSpec);
  float dx = 0.0f;
  float dy = 0.0f;
  float blur = 0.0f;
  float spread = 0.0f;
  std::array<float, 4> color{};
  std::uint8_t inset = 0;  // 0 outer, 1 inset
  template <class F>
  void fields(F& f) const {
    f("dx", dx);
    f("dy", dy);
    f("blur", blur);
    f("spread", spread);
    f("color", color);
    f("inset", inset);
  }
  bool operator==(const ShadowSpec&) const = default;
};

// A lip under the node's box (property 31).
struct Lip {
  VESK_UI_NAMED(Lip);
  float offset = 0.0f;
  Srgba color;
  template <class F>
  void fields(F& f) const {
    f("offset", offset);
    f("color", color);
  }
  bool operator==(const Lip&) const = default;
};

// The tilt-shift paint operation of a node (property 35).
struct TiltShift {
  VESK_UI_NAMED(TiltShift);
  std::array<float, 2> centre{};  // a point on the focus line, x then y
  float angle_deg = 0.0f;
  float band = 0.0f;
  float falloff = 0.0f;
  float blur = 0.0f;
  template <class F>
  void fields(F& f) const {
    f("centre", centre);
    f("angle_deg", angle_deg);
    f("band", band);
    f("falloff", falloff);
    f("blur", blur);
  }
  bool operator==(const TiltShift&) const = default;
};

// The colour images are tinted with (property 42); white leaves them as they are.
struct ImageTint {
  VESK_UI_UNNAMED(ImageTint);
  Srgba color{1.0f, 1.0f, 1.0f, 1.0f};
  template <class F>
  void fields(F& f) const { f("", color); }
  bool operator==(const ImageTint&) const = default;
};

// The payload of the RadialRect element kind.
struct RadialRectSpec {
  VESK_UI_NAMED(RadialRectSpec);
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  float radius = 0.0f;
  float cx = 0.0f;
  float cy = 0.0f;
  float rx = 0.0f;
  float ry = 0.0f;
  float alpha = 0.0f;
  float inner = 0.0f;
  std::uint16_t slices = 0;  // 0: no angular variation
  Srgba color;
  template <class F>
  void fields(F& f) const {
    f("x", x);
    f("y", y);
    f("w", w);
    f("h", h);
    f("radius", radius);
    f("cx", cx);
    f("cy", cy);
    f("rx", rx);
    f("ry", ry);
    f("alpha", alpha);
    f("inner", inner);
    f("slices", slices);
    f("color", color);
  }
  bool operator==(const RadialRectSpec&) const = default;
};

// The input record (property 82): three optional texts, then four bytes: the required flag
// (0 or 1), two optional bytes (255 = none) and the input type code. The texts are, in order, the
// field's name, its autocomplete hint and its pattern; the two optional bytes its minimum and
// maximum length. Only the input type is read by the style layer; the rest is carried for the
// form code.
struct InputSpec {
  static constexpr std::uint8_t kNone = 255;
  std::optional<std::string> name;
  std::optional<std::string> autocomplete;
  std::optional<std::string> pattern;
  std::uint8_t required = 0;
  std::uint8_t min_length = kNone;
  std::uint8_t max_length = kNone;
  std::uint8_t input_type = 0;

  // The input type as an optional InputType: a code outside the enumeration reads as absent, so a
  // stray byte never names a type that does not exist.
  std::optional<InputType> type() const {
    if (input_type >= enum_count<InputType>()) return std::nullopt;
    return static_cast<InputType>(input_type);
  }
  bool operator==(const InputSpec&) const = default;
};

// What the signature writes under "input_type".
void text_form(const InputSpec& value, std::string& out);

}  // namespace vesk_ui
