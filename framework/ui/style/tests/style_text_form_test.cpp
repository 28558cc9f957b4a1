/*
 * Pins the exact text that text_form_of produces for style values, from single enums and colours
 * up to nested effects, element kinds and a whole box record. The first test builds a few values
 * that need setup, then lists pairs of produced and expected text and compares them in one loop.
 * The second test prints one record with nearly all fields at their defaults, so that the field
 * order and the text of unset fields are fixed too. The comparison is on whole strings, so a
 * renamed field, a changed order or a different separator fails a case.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/ui/style/color_value.h"
#include "framework/ui/style/effect.h"
#include "framework/ui/style/element_kind.h"
#include "framework/ui/style/motion.h"
#include "framework/ui/style/records.h"
#include "framework/ui/style/tests/test_widget.h"

namespace {

using namespace vesk_ui;

// The two effects cover both shapes of alternative: DropShadow wraps a record and prints it in
// round brackets, while Blur prints its own named field in braces. The order of the vector is the
// order of the text.
std::vector<Effect> shadow_then_blur() {
  return {Effect{Effect::DropShadow{Shadow{0.0f, 2.0f, 8.0f, Srgba{0, 0, 0, 0.25f}}}}, Effect{Effect::Blur{4.0f}}};
}

// Floats keep a decimal part even when whole, so a width of 2.0f reads 2.0, while integers such as
// a heading level of 2 read 2. Strings are quoted and escaped: the heading value holds a real tab
// character, and the expected text holds a backslash followed by t.
TEST(StyleTextForm, EveryValueWritesItsCanonicalText) {
  A11yState positioned;
  // A pair prints in round brackets, (2, 5), whereas the std::array set on the next record prints
  // in square ones, [0.0, 2.0].
  positioned.position = std::pair<std::uint32_t, std::uint32_t>{2, 5};
  SurfaceState moved;
  moved.translate = std::array<float, 2>{0.0f, 2.0f};
  // Used twice: printed directly as a StateMotion with named fields, and as the source of the
  // transition below, whose timing prints the same two values as an unnamed pair.
  const std::optional<StateMotion> release =
      StateMotion{MotionDuration{MotionDuration::Ms{200}}, EasingValue{EasingValue::Token{EasingToken::Standard}}};
  // Only duration and curve are set because transition_timing reports just these two. Passing
  // nullopt instead of a transition gives None.
  TransitionSpec transition;
  transition.duration = release->duration;
  transition.curve = release->curve;
  DecorationLayer radial;
  // The single gradient stop is a colour with its position, so it prints as a bracketed pair
  // inside the list of stops.
  radial.paint.value = DecorationPaint::Radial{{0.5f, 0.5f}, 10.0f, {{Srgba{1, 1, 1, 1}, 0.0f}}};
  // Four different insets make a swapped side show up in the expected text.
  radial.inset = {1, 2, 3, 4};
  radial.opacity = 1.0f;
  RadialRectSpec radial_spec;
  // slices is the one integer among the float fields of this record, so it prints as 3 and not
  // 3.0.
  radial_spec.slices = 3;
  InputSpec password;
  // The field holds a numeric code. Code 2 maps to Password and prints as Some(Password).
  password.input_type = 2;
  InputSpec unknown_type;
  // Code 9 maps to no input type, so the text is None rather than a number or a failure.
  unknown_type.input_type = 9;

  // Each value is turned into a string while the table is built, which lets values of unrelated
  // types share one row type.
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {text_form_of(Outline{2.0f, Srgba{0, 0, 0, 1}, 1.0f}),
       "Outline { width: 2.0, color: Srgba { r: 0.0, g: 0.0, b: 0.0, a: 1.0 }, offset: 1.0 }"},
      {text_form_of(ImageTint{}), "ImageTint(Srgba { r: 1.0, g: 1.0, b: 1.0, a: 1.0 })"},
      {text_form_of(ImageTint{Srgba{0.5f, 0.5f, 0.5f, 1.0f}}), "ImageTint(Srgba { r: 0.5, g: 0.5, b: 0.5, a: 1.0 })"},
      {text_form_of(TextAlign::Start), "Start"},
      {text_form_of(TextProperties{}),
       "TextProperties { case: None, tabular_figures: false, wrap: None, white_space: None, overflow_wrap: None, "
       "select: None, align: None }"},
      {text_form_of(Sides{true, false, true, false}), "Sides { top: true, right: false, bottom: true, left: false }"},
      {text_form_of(std::optional<DialogPresentation>{}), "None"},
      {text_form_of(std::optional<DialogPresentation>{DialogPresentation{true, true}}),
       "Some(DialogPresentation { open: true, light_dismiss: true })"},
      {text_form_of(DialogCommand{DialogCommand::Close{"settings"}}), "Close { target: \"settings\" }"},
      {text_form_of(release), "Some(StateMotion { duration: Ms(200), curve: Token(Standard) })"},
      {text_form_of(transition_timing(transition)), "Some((Ms(200), Token(Standard)))"},
      {text_form_of(transition_timing(std::nullopt)), "None"},
      {text_form_of(positioned.position), "Some((2, 5))"},
      {text_form_of(moved.translate), "Some([0.0, 2.0])"},
      {text_form_of(std::vector<Effect>{}), "[]"},
      {text_form_of(shadow_then_blur()),
       "[DropShadow(Shadow { dx: 0.0, dy: 2.0, blur: 8.0, color: Srgba { r: 0.0, g: 0.0, b: 0.0, a: 0.25 } }), "
       "Blur { radius: 4.0 }]"},
      {text_form_of(Effect{Effect::Decoration{radial}}),
       "Decoration(DecorationLayer { paint: Radial { center: [0.5, 0.5], radius: 10.0, stops: [(Srgba { r: 1.0, "
       "g: 1.0, b: 1.0, a: 1.0 }, 0.0)] }, inset: [1.0, 2.0, 3.0, 4.0], blend: Normal, above: false, opacity: 1.0 })"},
      {text_form_of(ElementKind{ElementKind::Flex{Axis::Horizontal, Justify::SpaceBetween, AlignItems::Center}}),
       "Flex { axis: Horizontal, main: SpaceBetween, cross: Center }"},
      {text_form_of(ElementKind{ElementKind::Box{}}), "Box"},
      {text_form_of(ElementKind{ElementKind::Heading{2, "Tab\there", 1}}),
       "Heading { level: 2, value: \"Tab\\there\", max_lines: 1 }"},
      {text_form_of(ElementKind{ElementKind::RadialRect{radial_spec}}),
       "RadialRect(RadialRectSpec { x: 0.0, y: 0.0, w: 0.0, h: 0.0, radius: 0.0, cx: 0.0, cy: 0.0, rx: 0.0, "
       "ry: 0.0, alpha: 0.0, inner: 0.0, slices: 3, color: Srgba { r: 0.0, g: 0.0, b: 0.0, a: 0.0 } })"},
      {text_form_of(ElementKind{ElementKind::Leaf{std::make_shared<style_tests::FirstWidget>("w")}}),
       "Leaf(TextWidget { text: \"w\" })"},
      {text_form_of(ColorValue{}), "None"},
      {text_form_of(ColorValue::surface_fill(RoleId::borrowed("card"))),
       "Some(Theme(SurfaceFill(RoleId(\"card\"))))"},
      {text_form_of(ColorValue::token(ColorRole::Primary)), "Some(Theme(Token(Primary)))"},
      {text_form_of(ColorValue::fixed(Srgba{1, 0, 0, 0.5f})), "Some(Fixed(Srgba { r: 1.0, g: 0.0, b: 0.0, a: 0.5 }))"},
      {text_form_of(std::optional<RoleId>{RoleId::owned("btn-primary")}), "Some(RoleId(\"btn-primary\"))"},
      {text_form_of(password), "Some(Password)"},
      {text_form_of(unknown_type), "None"},
      {text_form_of(StateSource{StateSource::Ancestor{3}}), "Ancestor(3)"},
      {text_form_of(MotionCurve{MotionCurve::Steps{4, StepPosition::End}}), "Steps { count: 4, position: End }"},
      {text_form_of(MotionCurve{MotionCurve::Spring{SpringParams{170, 26, 1}}}),
       "Spring(SpringParams { stiffness: 170.0, damping: 26.0, mass: 1.0 })"},
      {text_form_of(VectorPath({PathEl{PathEl::MoveTo{{1, 2}}}, PathEl{PathEl::Close{}}})),
       "Path { els: [MoveTo(Vector2 { x: 1.0, y: 2.0 }), Close] }"},
      {text_form_of(Affine2d{}),
       "Affine2d { x_axis: Vector2 { x: 1.0, y: 0.0 }, y_axis: Vector2 { x: 0.0, y: 1.0 }, translation: Vector2 "
       "{ x: 0.0, y: 0.0 } }"},
      {text_form_of(std::optional<FontFamilyList>{FontFamilyList{{FontFamily{FontFamily::Generic{GenericFamily::Serif}}}}}),
       "Some(FontFamilyList([Generic(Serif)]))"},
  };
  // EXPECT_EQ does not stop the loop, so one run reports each mismatching row.
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(StyleTextForm, BoxStyleListsEveryField) {
  // Only order and scrollbar are changed. The other fields show how defaults read: unset optionals
  // as None, flags as false, and margin_auto as a full Sides record because it is not optional.
  BoxStyle box;
  box.order = -1;
  // The thumb colour is set and the track is not, so both states of an optional nested in an
  // optional record appear in the text.
  box.scrollbar = Scrollbar{ScrollbarWidth::Thin, Srgba{1, 1, 1, 1}, std::nullopt};
  EXPECT_EQ(text_form_of(box),
            "BoxStyle { pointer_events: None, width_percent: None, min_height_percent: None, min_width: None, "
            "max_width_ch: None, margin_auto: Sides { top: false, right: false, bottom: false, left: false }, "
            "border_sides: None, align_self: None, position: None, isolate: false, overflow: None, object_fit: None, "
            "object_position: None, list_marker: None, hidden: false, order: -1, scrollbar: Some(Scrollbar { width: "
            "Thin, thumb: Some(Srgba { r: 1.0, g: 1.0, b: 1.0, a: 1.0 }), track: None }) }");
}

}  // namespace
