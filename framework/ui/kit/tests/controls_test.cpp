// The switch, the radio group and the form field: their reactive elements, their handlers and the
// recipe they are styled with.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/kit/controls.h"
#include "framework/ui/kit/menu.h"
#include "framework/ui/kit/tests/kit_test_support.h"

namespace vesk_ui::kit {
namespace {

using namespace vesk_ui::kit::testing;

// Drives the switch, the radio group and the form field without a window: it calls the handlers
// and tracking closures stored in the built elements, then reads the Signals and the next build.
// Copies of a Signal share one value, so a test can write through its spec, or read its own
// Signal, and meet the same state the control uses. `Tracked` counts reruns of a control's
// tracking, while a recording recipe logs the variant given to each named part and the number of
// hook calls. The last test supplies its recipe through a pushed context frame, which has to stay
// in place until the trees are built.
FormFieldSpec email_field_spec() {
  FormFieldSpec spec(Signal<std::string>(std::string()), Signal<bool>(false));
  spec.field_id = "email";
  spec.input_id = "email.input";
  spec.label = "Email";
  return spec;
}

// Each call makes a new selection Signal that starts at "s", so two groups built from separate
// calls do not affect each other. `segmented` selects which set of recipe variants the group asks
// for.
RadioGroupSpec radio_spec(bool segmented, SharedRecipe recipe) {
  return RadioGroupSpec{"size", std::string("Size"), {{"s", "Small"}, {"l", "Large"}}, Axis::Horizontal, segmented,
                        std::move(recipe), Signal<std::string>(std::string("s"))};
}

// Runs the reactive element's tracking closure inside a computation, so that a Signal it read
// reruns it.
struct Tracked {
  explicit Tracked(const Element& element) : tracking(tracking_of(element)) {
    EXPECT_NE(tracking, nullptr);
    // The computation captures `this`, so a `Tracked` must stay at one address: a copied or moved
    // one would hold a computation that still uses the first object.
    observer.emplace(computed([this] {
      (*tracking)();
      // Returning a new number each run makes the computed value the run count: 1 after the first
      // run, 2 after one tracked change.
      return ++runs;
    }));
  }
  int count() const { return observer->get_untracked(); }
  std::shared_ptr<const TrackingClosure> tracking;
  int runs = 0;
  // Declared last and so destroyed first, while `tracking` and `runs`, which its computation uses,
  // still exist. It is optional because it is created in the constructor's body, after the closure
  // has been checked.
  std::optional<Signal<int>> observer;
};

TEST(KitSwitch, IsAReactiveRowThatTogglesWhenPressed) {
  const auto log = std::make_shared<VariantLog>();
  const Signal<bool> on(false);
  const Element control = kit_switch(SwitchSpec{"wifi", "Wi-Fi", true, std::make_shared<RecordingRecipe>(log), on});
  EXPECT_EQ(control.name_text(), "wifi");
  EXPECT_EQ(control.binding_kind, BindingKind::Reactive);

  Tracked tracked(control);
  EXPECT_EQ(tracked.count(), 1);
  // Checked before the first build, so the one hook call comes from the tracking run.
  EXPECT_EQ(log->hooks, 1) << "the recipe's hook is called before the Signals are read";

  const std::optional<Element> row = build_reactive(control);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->style.role(), static_cast<std::uint8_t>(SemanticRole::Switch));
  EXPECT_EQ(row->style.focus().tab_index, 0);
  EXPECT_EQ(row->style.a11y_state().checked, CheckedState::False);
  // The thumb is decoration: the row already announces the switch role and its state, so the thumb
  // is kept from assistive technology.
  EXPECT_EQ(part(*row, "wifi.thumb").style.a11y_hidden(), 1);
  EXPECT_EQ(std::get<ElementKind::Text>(part(*row, "wifi.label").kind.value).value, "Wi-Fi");
  EXPECT_EQ(log->variants_of("wifi"), (std::vector<std::uint8_t>{11}));

  // Presses the row built while the switch was off. Its handler writes the shared Signal, which
  // the test sees through `on` and the tracking sees as a change.
  press(*row);
  EXPECT_TRUE(on.get_untracked());
  EXPECT_EQ(tracked.count(), 2) << "the change reruns the tracking";
  // `row` still says False, since a built element does not follow the Signal; the new state needs
  // another build from the same control.
  EXPECT_EQ(build_reactive(control)->style.a11y_state().checked, CheckedState::True);
}

TEST(KitRadioGroup, PressOrFocusSelectsAndSegmentedGroupsUseTheirOwnVariants) {
  const auto log = std::make_shared<VariantLog>();
  const SharedRecipe recipe = std::make_shared<RecordingRecipe>(log);
  const RadioGroupSpec spec = radio_spec(true, recipe);
  const Element group = build_radio_group(spec);
  EXPECT_EQ(group.style.role(), static_cast<std::uint8_t>(SemanticRole::RadioGroup));
  EXPECT_EQ(group.style.label(), "Size");
  EXPECT_EQ(group.style.a11y_state().orientation, Axis::Horizontal);
  EXPECT_EQ(group.style.focus().roving, (RovingFocus{Axis::Horizontal, true}));
  EXPECT_EQ(part(group, "size.s").style.a11y_state().checked, CheckedState::True);
  EXPECT_EQ(part(group, "size.l").style.a11y_state().checked, CheckedState::False);
  EXPECT_EQ(log->variants_of("size"), (std::vector<std::uint8_t>{12}));
  EXPECT_EQ(log->variants_of("size.s"), (std::vector<std::uint8_t>{13}));
  EXPECT_EQ(log->variants_of("size.s.label"), (std::vector<std::uint8_t>{14}));

  // The cast is not checked at run time, so the type named here must be the one the builder
  // stored. The null check shows that a handler is present, not that its type is right.
  const auto focus = std::static_pointer_cast<const FocusChangeHandler>(part(group, "size.l").handlers().focus_change);
  ASSERT_NE(focus, nullptr);
  (*focus)(false);
  EXPECT_EQ(spec.value.get_untracked(), "s") << "focus leaving selects nothing";
  (*focus)(true);
  EXPECT_EQ(spec.value.get_untracked(), "l");
  // The option comes from the tree built while "s" was selected. That does not matter, because its
  // handler writes the Signal and not the tree.
  press(part(group, "size.s"));
  EXPECT_EQ(spec.value.get_untracked(), "s");

  // Both groups use the name "size", so without clearing the log the segmented group's 12 would
  // stand before the plain group's 16.
  log->styled.clear();
  const Element plain = build_radio_group(radio_spec(false, recipe));
  EXPECT_EQ(log->variants_of("size"), (std::vector<std::uint8_t>{16}));
  EXPECT_EQ(log->variants_of("size.s"), (std::vector<std::uint8_t>{17}));
  EXPECT_TRUE(log->variants_of("size.s.label").empty()) << "labels are styled only in segmented groups";
  const auto* layout = std::get_if<ElementKind::Flex>(&plain.kind.value);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->axis, Axis::Horizontal);
}

TEST(KitFormField, ARefusedEditNeverReachesOnChangeAndFocusWritesHasFocus) {
  // The recorders are declared before the spec because its callbacks hold references to them and
  // must not outlive them.
  std::vector<std::string> edits;
  std::vector<std::string> changes;
  int blurs = 0;
  FormFieldSpec spec = email_field_spec();
  // Records the text before judging it, so refused edits show up in `edits` too. The result is the
  // verdict: false when the text contains '!'.
  spec.edit_handler = [&edits](std::string_view text) {
    edits.emplace_back(text);
    return text.find('!') == std::string_view::npos;
  };
  spec.on_change = [&changes](std::string_view text) { changes.emplace_back(text); };
  spec.on_blur = [&blurs] { ++blurs; };
  const Element field = build_form_field(spec);
  // Refers into `field`, which therefore has to stay alive as long as the input is used.
  const Element& input = part(field, "email.input");
  ASSERT_NE(input.handlers().input, nullptr);
  // "ada@" has no '!', so it is accepted and goes on to `on_change`. "ada!" is recorded by the
  // edit handler, refused and stopped there, which leaves two edits but one change.
  EXPECT_TRUE((*input.handlers().input)("ada@"));
  EXPECT_FALSE((*input.handlers().input)("ada!"));
  EXPECT_EQ(edits, (std::vector<std::string>{"ada@", "ada!"}));
  EXPECT_EQ(changes, (std::vector<std::string>{"ada@"}));

  const auto focus = std::static_pointer_cast<const FocusChangeHandler>(input.handlers().focus_change);
  ASSERT_NE(focus, nullptr);
  (*focus)(true);
  EXPECT_TRUE(spec.has_focus.get_untracked());
  // Gaining focus writes the Signal without calling `on_blur`; losing it does both.
  EXPECT_EQ(blurs, 0);
  (*focus)(false);
  EXPECT_FALSE(spec.has_focus.get_untracked());
  EXPECT_EQ(blurs, 1);
}

TEST(KitFormField, TheInputCarriesItsRulesSpecificationAndAttributes) {
  FormFieldSpec spec = email_field_spec();
  spec.editor_rules.read_only = true;
  spec.editor_rules.max_graphemes = 40;
  spec.required = true;
  // This text arrives in the input record as `name`, and `third_text` arrives as `pattern`.
  spec.first_text = "email";
  spec.third_text = "[^@]+@[^@]+";
  spec.input_flag = 40;
  spec.input_type = InputType::Email;
  spec.attributes = {{"autocapitalize", "off"}, {"spellcheck", "false"}};
  spec.busy = Signal<bool>(true);
  const Element field = build_form_field(spec);
  const Element& input = part(field, "email.input");
  ASSERT_NE(input.editor_rules(), nullptr);
  EXPECT_EQ(input.editor_rules()->max_graphemes, 40u);
  EXPECT_EQ(input.style.role(), static_cast<std::uint8_t>(SemanticRole::TextField));
  EXPECT_TRUE(input.style.a11y_state().required);
  EXPECT_TRUE(input.style.a11y_state().readonly);
  EXPECT_EQ(input.style.prop_77(), 1);
  // The reference is the input id with ".label" added, and must equal the name of the label part
  // checked further down.
  EXPECT_EQ(input.style.labelled_by(), "email.input.label");
  ASSERT_TRUE(input.style.input().has_value());
  const InputSpec& record = *input.style.input();
  EXPECT_EQ(record.name, "email");
  EXPECT_EQ(record.pattern, "[^@]+@[^@]+");
  EXPECT_EQ(record.max_length, 40);
  EXPECT_EQ(record.required, 1);
  EXPECT_EQ(record.input_type, 1);
  EXPECT_EQ(input.style.attributes(), (AttributeList{{"autocapitalize", "off"}, {"spellcheck", "false"}}));
  EXPECT_EQ(input.style.surface(), "input");

  const Element& column = part(field, "email.labelled");
  // With the default placement the label comes before the input, so child order matters here and
  // not just the presence of both parts.
  ASSERT_EQ(column.children.size(), 2u);
  EXPECT_EQ(column.children[0].name_text(), "email.input.label");
  EXPECT_EQ(column.children[1].name_text(), "email.input");

  // The same part becomes a horizontal flex, and the input gets flex 1 to take the width the label
  // leaves.
  spec.placement = LabelPlacement::Beside;
  const Element beside = build_form_field(spec);
  EXPECT_EQ(std::get<ElementKind::Flex>(part(beside, "email.labelled").kind.value).axis, Axis::Horizontal);
  EXPECT_EQ(part(beside, "email.input").style.flex(), 1.0f);
}

TEST(KitFormField, TrackingCallsTheHookThenReadsEverySignalTheFieldShows) {
  const auto log = std::make_shared<VariantLog>();
  FormFieldSpec spec = email_field_spec();
  spec.recipe = std::make_shared<RecordingRecipe>(log);
  // The optional Signals are filled in before the control is made, because tracking can read just
  // the ones the spec holds.
  spec.error = Signal<std::optional<std::string>>(std::nullopt);
  spec.second_error = Signal<std::optional<std::string>>(std::nullopt);
  spec.visible = Signal<bool>(true);
  spec.busy = Signal<bool>(false);
  const Element control = form_field(spec);
  Tracked tracked(control);
  EXPECT_EQ(tracked.count(), 1);
  EXPECT_EQ(log->hooks, 1);
  // The writes give their Signals values different from the starting ones, and the order is
  // telling. The second error is written while the first holds "bad", and the busy state after the
  // field is hidden; both must still cause a rerun, so tracking cannot stop at what is currently
  // shown.
  const std::vector<std::function<void()>> writes{
      [&] { spec.value.set("a"); },         [&] { spec.has_focus.set(true); }, [&] { spec.error->set("bad"); },
      [&] { spec.second_error->set("x"); }, [&] { spec.visible->set(false); }, [&] { spec.busy->set(true); },
  };
  int expected = 1;
  for (const auto& write : writes) {
    write();
    // The count is read after each write, so that every Signal has to account for its own rerun.
    // It starts at 1 for the first run and ends at 7 after six writes.
    EXPECT_EQ(tracked.count(), ++expected);
  }
  // One hook call for each tracking run: a rerun must call it again, or whatever the recipe reads
  // there would drop out of the computation.
  EXPECT_EQ(log->hooks, expected);
}

// A recipe of the application's own that marks every part it styles.
class MarkingRecipe final : public KitRecipe {
 public:
  // This recipe reads no Signals, so it has nothing to track.
  void hook() const override {}
  // Ignores the variant and the state and marks whatever it is given. The element is passed by
  // value, so the marked one has to be returned.
  Element style(std::uint8_t, const RecipeState&, Element element) const override {
    element.style.update_surface(std::string("app-recipe"));
    return element;
  }
  // Makes its own element instead of receiving one, so it calls `style` itself; otherwise the
  // result would lack the mark.
  Element switch_visual(std::string name, const RecipeState&) const override {
    return style(10, RecipeState{}, Element::with_name(std::move(name)));
  }
};

TEST(KitRecipeInContext, AnApplicationRecipeStylesEveryControl) {
  ContextFrame frame;
  provide_recipe(frame, std::make_shared<const MarkingRecipe>());
  // The builds that follow pass null recipes, or ask `kit_context()` in the menu's case, and so
  // find this recipe through the frame. A build made before the push or after the pop would not
  // see it.
  push_context_frame(std::move(frame));
  const MenuState state = open_menu_state();
  const Element built_menu =
      menu("m", std::nullopt, state, {MenuItem{MenuAction{false, std::nullopt, "copy", "Copy"}}}, nullptr, kit_context());
  const Element switch_row = *build_reactive(kit_switch(SwitchSpec{"wifi", "Wi-Fi", true, nullptr, Signal<bool>(true)}));
  const Element group = build_radio_group(radio_spec(true, nullptr));
  const Element field = build_form_field(email_field_spec());
  // The marks are already stored in the trees, so the checks do not need the frame. It is popped
  // here so that it does not remain on the stack for later tests.
  pop_context_frame();

  // Pairs a container with one of its parts for each control, so a recipe that reached just the
  // outer element would fail. The trees are passed as pointers and not copied.
  for (const auto& [tree, key] : {std::pair{&built_menu, "m.menu"}, std::pair{&built_menu, "m.menu.copy"},
                                  std::pair{&switch_row, "wifi"}, std::pair{&switch_row, "wifi.thumb"},
                                  std::pair{&group, "size"}, std::pair{&group, "size.l"},
                                  std::pair{&field, "email.input"}, std::pair{&field, "email.input.label"}}) {
    EXPECT_EQ(part(*tree, key).style.surface(), "app-recipe") << key;
  }
}

}  // namespace
}  // namespace vesk_ui::kit
