// The kit controls' edge cases, one row each: menus, the switch, the radio group and the form field.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/kit/controls.h"
#include "framework/ui/kit/menu.h"
#include "framework/ui/kit/tests/kit_test_support.h"

namespace vesk_ui::kit {
namespace {

using namespace vesk_ui::kit::testing;

// Builds kit elements straight from their specs, finds parts by name and reads their styles,
// handlers and Signals back. The builders run here outside any reactive computation, so a check
// that writes a Signal builds again to see the effect; an element built earlier keeps its old
// values. The checks make their own Signals, so no state passes from one row of the table to the
// next. The helpers fix the ids the lookups depend on: "m" for the menu, whose rows are then
// "m.menu.{id}", and "name" with "name.input" for the field.
MenuItem action(std::string id, std::string label, bool disabled = false) {
  return MenuItem{MenuAction{disabled, std::nullopt, std::move(id), std::move(label)}};
}

// Passes no default anchor and a null selection callback, so what the checks see comes from the
// state and the rows. The single row pressed through it is a submenu row, whose effect shows in
// `path` and not in a callback.
Element built_menu(const MenuState& state, const std::vector<MenuItem>& items) {
  return menu("m", std::nullopt, state, items, nullptr, std::make_shared<const BuiltInRecipe>());
}

// Starts with empty text and no focus, the state in which a floating label sits low. A check
// changes the spec before building; the optional Signals (visibility and the two errors) stay
// unset unless it fills them.
FormFieldSpec field_spec() {
  FormFieldSpec spec(Signal<std::string>(std::string()), Signal<bool>(false));
  spec.field_id = "name";
  spec.input_id = "name.input";
  spec.label = "Name";
  spec.placeholder = "Your name";
  return spec;
}

// The fallback text keeps a part that is no text input apart from an input whose placeholder is
// empty, since "" is a result the floating-label check expects.
std::string placeholder_of(const Element& input) {
  const std::shared_ptr<CustomWidget> widget = Element::downcast_payload(input);
  return widget && widget->text_input_value() ? widget->text_input_value()->placeholder : "(no input)";
}

TEST(KitControls, EdgeCases) {
  struct Case {
    const char* what;
    std::function<void()> check;
  };
  // The lambdas capture nothing and return void, so a fatal assertion inside one ends that row and
  // the loop goes on to the next.
  const Case cases[] = {
      {"a level without check or radio rows has no check slots; one check row gives every row one",
       [] {
         const MenuState state = open_menu_state();
         const Element plain = built_menu(state, {action("copy", "Copy"), action("paste", "Paste")});
         EXPECT_FALSE(has_part(plain, "m.menu.copy.check"));
         EXPECT_FALSE(has_part(plain, "m.menu.paste.check"));
         const Element mixed =
             built_menu(state, {action("copy", "Copy"), MenuItem{MenuCheck{Signal<bool>(true), "wrap", "Wrap"}}});
         // The action has nothing to check, yet its slot is present at opacity 0 beside the check
         // row's 1. A hidden mark and a missing part are different results: the level above had no
         // such part.
         EXPECT_EQ(part(mixed, "m.menu.copy.check").style.opacity(), 0.0f);
         EXPECT_EQ(part(mixed, "m.menu.wrap.check").style.opacity(), 1.0f);
       }},
      {"type-ahead with a Shift-typed capital matches either case and wraps to the first match",
       [] {
         const Element level =
             built_menu(open_menu_state(), {action("copy", "Copy"), action("cut", "cut"), action("paste", "Paste")});
         // The first flag is Shift. The others, held one at a time in the loop below, are Control,
         // Alt and Meta.
         const KeyModifiers shift{true, false, false, false};
         // The search starts after the focused row, so from "copy" the capital C finds the
         // lower-case label "cut" and does not stay where it is.
         EXPECT_EQ(key(level, typed("C", "m.menu.copy", shift)).target, "m.menu.cut");
         // From "cut" the search passes "paste", which does not match, and comes round to "copy".
         EXPECT_EQ(key(level, typed("C", "m.menu.cut", shift)).target, "m.menu.copy") << "wraps around";
         EXPECT_EQ(key(level, typed("P", std::nullopt, shift)).target, "m.menu.paste");
         // Shift is part of typing a capital, but a letter with one of these keys held is a key
         // combination; the level must leave it unhandled so that it does not move focus.
         for (const KeyModifiers held : {KeyModifiers{false, true, false, false}, KeyModifiers{false, false, true, false},
                                         KeyModifiers{false, false, false, true}}) {
           EXPECT_FALSE(key(level, typed("c", "m.menu.copy", held)).handled) << "Control, Alt or Meta held";
         }
       }},
      {"a disabled action is out of the focus list, disabled in its states and at half opacity",
       [] {
         // The disabled row is placed first on purpose: if it were still in the focus list, it and
         // not "redo" would get the autofocus.
         const Element level = built_menu(open_menu_state(), {action("undo", "Undo", true), action("redo", "Redo")});
         const Element& undo = part(level, "m.menu.undo");
         ASSERT_TRUE(undo.style.states().has_value());
         EXPECT_TRUE(undo.style.states()->disabled);
         EXPECT_EQ(undo.style.opacity(), 0.5f);
         EXPECT_FALSE(undo.style.focus().autofocus);
         EXPECT_TRUE(part(level, "m.menu.redo").style.focus().autofocus) << "the first row of the focus list";
         // "Undo" is the one label that starts with u, so with that row left out nothing matches
         // and the key is reported as not handled.
         EXPECT_EQ(key(level, typed("u")).handled, false) << "type-ahead never lands on it";
       }},
      {"opening a second submenu at the same depth replaces the first",
       [] {
         const MenuState state = open_menu_state();
         // "view" is open at the first depth before the press. Opening "edit" there must cut the
         // path at that depth, giving {"edit"}; appending would give {"view", "edit"}, as though
         // "edit" lay inside "view".
         state.path.set({"view"});
         const std::vector<MenuItem> items{MenuItem{MenuSubmenu{"view", "View", {action("zoom", "Zoom")}}},
                                           MenuItem{MenuSubmenu{"edit", "Edit", {action("find", "Find")}}}};
         press(part(built_menu(state, items), "m.menu.edit"));
         EXPECT_EQ(state.path.get_untracked(), (MenuPath{"edit"}));
       }},
      {"a switch whose label is hidden keeps it as the row's accessible label",
       [] {
         // The `false` after the label hides its text. The accessible label must then come from
         // the row itself, as no label part exists to supply it.
         const Element row = build_switch_row(SwitchSpec{"wifi", "Wi-Fi", false, nullptr, Signal<bool>(false)});
         EXPECT_EQ(row.style.label(), "Wi-Fi");
         EXPECT_FALSE(has_part(row, "wifi.label"));
         EXPECT_TRUE(has_part(row, "wifi.thumb"));
       }},
      {"a radio group whose value matches no option gives the first option tab index 0",
       [] {
         // "xl" is neither "s" nor "l", so no option is checked. One option still needs tab index
         // 0, or the Tab key could not bring focus into the group.
         RadioGroupSpec spec{"size", std::nullopt, {{"s", "Small"}, {"l", "Large"}}, Axis::Vertical, false, nullptr,
                             Signal<std::string>(std::string("xl"))};
         const Element group = build_radio_group(spec);
         EXPECT_EQ(part(group, "size.s").style.focus().tab_index, 0);
         EXPECT_EQ(part(group, "size.l").style.focus().tab_index, -1);
         // With a matching value the first option gives up its 0 to the chosen one, so the group
         // keeps a single tab stop.
         spec.value.set("l");
         const Element chosen = build_radio_group(spec);
         EXPECT_EQ(part(chosen, "size.s").style.focus().tab_index, -1);
         EXPECT_EQ(part(chosen, "size.l").style.focus().tab_index, 0);
       }},
      {"a hidden form field builds only its removed element; without the Signal it is always built",
       [] {
         FormFieldSpec spec = field_spec();
         spec.visible = Signal<bool>(false);
         const Element removed = build_form_field(spec);
         // The removed element has a name of its own, derived from the field id, so it cannot be
         // taken for the field in a lookup by name.
         EXPECT_EQ(removed.name_text(), "name.removed");
         EXPECT_TRUE(removed.children.empty());
         EXPECT_TRUE(removed.style.inert());
         spec.visible->set(true);
         EXPECT_EQ(build_form_field(spec).name_text(), "name");
         // Dropping the Signal is not the same as setting it to false: a field without one has
         // nothing to hide it and is built.
         spec.visible.reset();
         EXPECT_EQ(build_form_field(spec).name_text(), "name");
       }},
      {"a floating label sits low without focus or text and moves up with either",
       [] {
         FormFieldSpec spec = field_spec();
         spec.placement = LabelPlacement::Floating;
         const Element empty = build_form_field(spec);
         const Element& input = part(empty, "name.input");
         // The low label lies where the placeholder would be drawn, so the placeholder is blank
         // until the label moves up.
         EXPECT_EQ(placeholder_of(input), "");
         const Edges grown = input.style.padding();
         const float top = grown[1] - 14.0f;  // as it was before the label's room was added
         // The low label is offset by half of the whole vertical padding, the raised one by half
         // of the original top padding. If the padding were 8 above and 8 below, the grown top
         // would be 22, the low offset (14 + 8 + 8) / 2 = 15 and the raised one 8 / 2 = 4.
         EXPECT_EQ(part(empty, "name.input.label").style.margin(),
                   (Edges{grown[0], (14.0f + top + grown[3]) / 2.0f, 0.0f, 0.0f}));
         spec.has_focus.set(true);
         const Element focused = build_form_field(spec);
         EXPECT_EQ(placeholder_of(part(focused, "name.input")), "Your name");
         EXPECT_EQ(part(focused, "name.input.label").style.margin()[1], top / 2.0f);
         // Focus is taken away before the text is set, so that the text alone accounts for the
         // raised label.
         spec.has_focus.set(false);
         spec.value.set("Ada");
         EXPECT_EQ(part(build_form_field(spec), "name.input.label").style.margin()[1], top / 2.0f);
       }},
      {"an error Signal without a message shows the second one; with neither there is no error",
       [] {
         FormFieldSpec spec = field_spec();
         // The Signal exists but holds no message, which must not count as an error and must not
         // hide the second Signal's message.
         spec.error = Signal<std::optional<std::string>>(std::nullopt);
         spec.second_error = Signal<std::optional<std::string>>(std::string("Required"));
         const Element shown = build_form_field(spec);
         EXPECT_EQ(std::get<ElementKind::Text>(part(shown, "name.input.error").kind.value).value, "Required");
         EXPECT_EQ(part(shown, "name.input").style.invalid(), 1);
         spec.second_error->set(std::nullopt);
         const Element clean = build_form_field(spec);
         EXPECT_FALSE(has_part(clean, "name.input.error"));
         // Without an error part the input must not carry a described-by reference, which would
         // have nothing to point to.
         EXPECT_EQ(part(clean, "name.input").style.described_by(), std::nullopt);
         EXPECT_EQ(part(clean, "name.input").style.invalid(), 0);
       }},
      {"with no label placement the input carries the label itself and no labelled-by",
       [] {
         FormFieldSpec spec = field_spec();
         spec.placement = LabelPlacement::None;
         const Element field = build_form_field(spec);
         const Element& input = part(field, "name.input");
         EXPECT_EQ(input.style.label(), "Name");
         // A labelled-by reference would name the label part, which is not built with this
         // placement, so the input holds the text directly.
         EXPECT_EQ(input.style.labelled_by(), std::nullopt);
         EXPECT_FALSE(has_part(field, "name.input.label"));
       }},
      {"a multi-line field is 120 high and takes no input type; a secure one is always a password",
       [] {
         FormFieldSpec spec = field_spec();
         spec.editor_rules.multiline = true;
         spec.input_type = InputType::Email;
         const Element multiline = build_form_field(spec);
         const Element& area = part(multiline, "name.input");
         EXPECT_EQ(area.style.height(), 120.0f);
         EXPECT_EQ(area.style.min_height(), 96.0f);
         // The spec asks for Email, yet the record holds 0: being multi-line takes precedence over
         // the requested type.
         EXPECT_EQ(area.style.input()->input_type, 0);
         EXPECT_TRUE(Element::downcast_payload(area)->text_input_value()->multiline);
         // Multi-line is switched off again so that the two rules are tested apart. The type is
         // still Email, so the 2 below comes from the secure rule overriding it.
         spec.editor_rules.multiline = false;
         spec.editor_rules.secure = true;
         EXPECT_EQ(part(build_form_field(spec), "name.input").style.input()->input_type, 2);
       }},
  };
  for (const Case& c : cases) {
    // Adds the row's description to a failure, which would otherwise show just a line inside a
    // lambda.
    SCOPED_TRACE(c.what);
    c.check();
  }
}

}  // namespace
}  // namespace vesk_ui::kit
