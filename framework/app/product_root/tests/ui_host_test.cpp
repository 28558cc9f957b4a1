/*
 * Exercises the state kept for the UI host and its ties to ProductRoot. Some tests drive a
 * UiHostState through the UiHost functions: set_root_element installs a tree and settles what
 * earlier trees left behind, such as a press, a remembered focus key or registered names, while
 * other calls change the installed tree in place. The ProductRootUi tests start from a root
 * instead, and follow its size, locale and theme into the host and the hosted worlds. Table cases
 * begin with a fresh state or tree, so no case sees what another left.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/product_root/host_environment.h"
#include "framework/app/product_root/host_sync.h"
#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/app/product_root/ui_host_state.h"
#include "framework/text/fonts/cjk_class.h"
#include "framework/ui/element/handler_events.h"
#include "framework/ui/gesture/press_tracking.h"
#include "framework/ui/style/text_form.h"
#include "framework/ui/widgets/text_field.h"

namespace vesk_ui {
// A failed comparison of two field records prints their text form rather than their bytes.
static void PrintTo(const TextInputValue& value, std::ostream* out) {
  // The test library finds PrintTo by argument-dependent lookup, so it has to stand in the
  // namespace of TextInputValue.
  std::string text;
  text_form(value, text);
  *out << text;
}
}  // namespace vesk_ui

namespace vesk_app {
namespace {

// Gives a root named "root" with one childless element per name, in the order given; tree({}) is
// the root alone. The list is taken by value so that the names can be moved out of it.
vesk_ui::Element tree(std::vector<std::string> child_names) {
  vesk_ui::Element root = vesk_ui::Element::with_name("root");
  for (std::string& name : child_names) root.children.push_back(vesk_ui::Element::with_name(std::move(name)));
  return root;
}

// Just one palette component is set, so two themes made with different values differ there and
// nowhere else.
vesk_ui::ThemeHandle theme_with_first_color(float red) {
  auto theme = std::make_shared<vesk_ui::theme::Theme>();
  theme->palette[0][0] = red;
  return theme;
}

// A form: a text field "name" (focused when asked), a text field "email" inside a group, a wrapper
// named "note" around a text field of the same name, and a plain button "send".
vesk_ui::Element form(std::string_view focused = {}) {
  vesk_ui::Element root = vesk_ui::Element::with_name("form");
  root.children.push_back(vesk_ui::text_field("name", "Ada", "Name"));
  vesk_ui::Element group = vesk_ui::Element::with_name("group");
  group.children.push_back(vesk_ui::text_field("email", "", "Email"));
  root.children.push_back(std::move(group));
  vesk_ui::Element note = vesk_ui::Element::with_name("note");
  // The wrapper comes before the field in a depth-first walk, so a lookup that stops at the first
  // element of the name meets a plain element, while one that looks for inputs goes on to the
  // field.
  note.children.push_back(vesk_ui::text_field("note", "draft", ""));
  root.children.push_back(std::move(note));
  vesk_ui::Element send = vesk_ui::Element::with_name("send");
  send.handlers_mut().press = std::make_shared<const vesk_ui::PressHandler>(
      [](const vesk_ui::PressArgument&) { return vesk_ui::HandlerResponse{}; });
  root.children.push_back(std::move(send));
  if (!focused.empty()) {
    bool found = false;
    vesk_ui::mark_focused_text_input(root, focused, found);
  }
  return root;
}

// The names of the focused text inputs, depth first.
void collect_focused_inputs(const vesk_ui::Element& element, std::vector<std::string>& names) {
  // An element counts only when it carries a custom widget and that widget has a text input
  // record. Other elements are passed over, but their children are still visited.
  const std::shared_ptr<vesk_ui::CustomWidget> widget = vesk_ui::Element::downcast_payload(element);
  const vesk_ui::TextInputValue* record = widget ? widget->text_input_value() : nullptr;
  if (record != nullptr && record->focused) names.emplace_back(element.name_text());
  for (const vesk_ui::Element& child : element.children) collect_focused_inputs(child, names);
}
// The result lists all focused inputs, so comparing it whole also shows that the input focused
// earlier has lost its focus.
std::vector<std::string> focused_inputs(const vesk_ui::Element& tree) {
  std::vector<std::string> names;
  collect_focused_inputs(tree, names);
  return names;
}

// The widget of each text input of the form, to tell a rebuilt kind record from a kept one.
std::vector<const vesk_ui::CustomWidget*> input_widgets(const vesk_ui::Element& tree) {
  std::vector<const vesk_ui::CustomWidget*> widgets;
  for (std::string_view name : {"name", "email", "note"}) {
    const std::optional<vesk_ui::FoundTextInput> found = vesk_ui::find_text_input_by_id(tree, name);
    // A missing input keeps its place as a null pointer, so indices 0, 1 and 2 stay tied to
    // "name", "email" and "note", the order that Case::rebuilt uses further down.
    widgets.push_back(found ? found->widget.get() : nullptr);
  }
  return widgets;
}

// The reference points into a widget that the tree owns, since the local handle is gone on return.
// Copy the record before any write that may replace the widget. A missing input throws, because a
// fatal assertion cannot be used in a function that returns a value.
const vesk_ui::TextInputValue& input_record(const vesk_ui::Element& tree, std::string_view name) {
  const std::optional<vesk_ui::FoundTextInput> found = vesk_ui::find_text_input_by_id(tree, name);
  if (!found) throw std::logic_error("no text input of that name");
  return *found->widget->text_input_value();
}

TEST(UiHostState, StartsWithItsRootOwnerMounted) {
  const UiHostState state = ui_host_state_new(200.0F, 100.0F);
  EXPECT_EQ(state.root_owner.name, "shell.present");
  EXPECT_EQ(state.root_owner.id, (vesk_ui::OwnerId{0, 1}));
  EXPECT_EQ(state.root_owner.state, vesk_ui::OwnerState::Mounted);
  ASSERT_EQ(state.root_owner.trace.size(), 2U);
  // The second of exactly two trace entries is the mounting, so nothing is recorded after it at
  // creation.
  EXPECT_EQ(state.root_owner.trace[1].text(), "owner:mounted");
  EXPECT_EQ(state.layout_direction, kDirectionNotSet);
  // The revision starts at 0, and the first ui_host_ensure_built raises it to 1, as
  // TheUiHostIsBuiltOnce checks.
  EXPECT_EQ(state.text_context_revision, 0U);
}

// A press outlives a new root only while the new tree still holds its element with the same press
// handler; without a tree it is always dropped.
TEST(UiHostState, ReplacingTheRootDropsAStalePress) {
  vesk_ui::Element pressable = tree({"a"});
  pressable.children[0].handlers_mut().press = std::make_shared<const vesk_ui::PressHandler>(
      [](const vesk_ui::PressArgument&) { return vesk_ui::HandlerResponse{}; });
  // The path runs from the root down to the pressed element.
  const std::vector<const vesk_ui::Element*> path{&pressable, &pressable.children[0]};
  const std::optional<vesk_ui::PressState> press = vesk_ui::capture_press(path, 1);
  ASSERT_TRUE(press.has_value());

  struct Case {
    const char* what;
    std::optional<vesk_ui::Element> next;
    bool kept;
  };
  std::vector<Case> cases;
  // The clone is another tree object than the one the press was captured on, so the press has to
  // be matched by element and handler and not by address.
  cases.push_back({"same tree", pressable.clone(), true});
  cases.push_back({"element gone", tree({"b"}), false});
  cases.push_back({"no tree", std::nullopt, false});
  for (Case& c : cases) {
    UiHostState state = ui_host_state_new(10.0F, 10.0F);
    UiHost::set_root_element(state, pressable.clone());
    // The press is stored after the first root is in place, so the second replacement alone
    // decides whether it survives.
    state.interaction.surface.gesture.press = press;
    UiHost::set_root_element(state, std::move(c.next));
    EXPECT_EQ(state.interaction.surface.gesture.press.has_value(), c.kept) << c.what;
  }
}

TEST(UiHostState, EmptyingTheRootClearsTheRegistryOnce) {
  UiHostState state = ui_host_state_new(10.0F, 10.0F);
  UiHost::set_root_element(state, tree({"a"}));
  // The registry holds a single entry under the fixed name "ui_root", neither the root element's
  // own name nor that of its child.
  ASSERT_EQ(state.root_owner.element_names.size(), 1U);
  EXPECT_EQ(state.root_owner.element_names[0].name, "ui_root");
  // Saved before the clear, since the clear event must take exactly this number.
  const std::uint64_t sequence = state.root_owner.next_sequence;

  UiHost::set_root_element(state, std::nullopt);
  ASSERT_EQ(state.root_owner.events.size(), 1U);
  const vesk_ui::LifecycleEvent& event = state.root_owner.events[0];
  EXPECT_EQ(event.event, "owner:clear");
  EXPECT_EQ(event.detail, "elements_unmounted");
  EXPECT_EQ(event.subject, "*");
  EXPECT_EQ(event.sequence, sequence);
  EXPECT_TRUE(state.root_owner.element_names.empty());
  EXPECT_TRUE(state.root_owner.name_index.empty());

  // Clearing an empty host drops the event of the call before and adds none. If the saved sequence
  // were 5, the single clear event took 5 and the counter stays at 6 after both calls.
  UiHost::set_root_element(state, std::nullopt);
  EXPECT_TRUE(state.root_owner.events.empty());
  EXPECT_EQ(state.root_owner.next_sequence, sequence + 1);
}

TEST(UiHostState, TheHostThemeReachesOnlyARootWithoutOneOfItsOwn) {
  UiHostState state = ui_host_state_new(10.0F, 10.0F);
  const vesk_ui::ThemeHandle first = theme_with_first_color(0.1F);
  const vesk_ui::ThemeHandle second = theme_with_first_color(0.2F);

  UiHost::set_root_element(state, tree({}));
  UiHost::set_theme(state, first);
  EXPECT_EQ(state.root_element->style.theme(), first);
  // The root already carries a theme here, but one the host wrote, so a newer host theme may
  // replace it.
  UiHost::set_theme(state, second);
  EXPECT_EQ(state.root_element->style.theme(), second);
  EXPECT_FALSE(UiHost::apply_theme_to_root(state));  // already the current one

  // This theme is set on the tree before the tree is installed, which makes it the tree's own; the
  // later set_theme must leave it in place.
  const vesk_ui::ThemeHandle own = theme_with_first_color(0.9F);
  vesk_ui::Element themed = tree({});
  themed.style.set_theme(own);
  UiHost::set_root_element(state, std::move(themed));
  UiHost::set_theme(state, first);
  EXPECT_EQ(state.root_element->style.theme(), own);
}

TEST(UiHostState, ARememberedFocusKeyLastsOnlyWhileTheTreeNamesIt) {
  UiHostState state = ui_host_state_new(10.0F, 10.0F);
  state.focused_text_input_key = "field";
  state.focused_text_input_flag = 1;
  // "field" is a plain element, not a text input: the key lasts as long as an element of that name
  // exists. Once it is gone, the key and its flag are reset together.
  UiHost::set_root_element(state, tree({"field", "other"}));
  EXPECT_EQ(state.focused_text_input_key, "field");
  UiHost::set_root_element(state, tree({"other"}));
  EXPECT_FALSE(state.focused_text_input_key.has_value());
  EXPECT_EQ(state.focused_text_input_flag, 0);
  EXPECT_TRUE(element_tree_has_name(tree({"x"}), "x"));
  EXPECT_FALSE(element_tree_has_name(tree({"x"}), "y"));
}

TEST(UiHostTextInput, FocusFollowsTheNamedTextInputAndClearsOtherwise) {
  struct Case {
    const char* what;
    std::string_view before;
    std::string_view key;
    std::vector<std::string> focused;
  };
  // The list on each row is the complete set of focused inputs afterwards, so an empty list means
  // that focus was cleared and not handed on. In the "note" row the focus passes the plain wrapper
  // and reaches the input inside it.
  const Case cases[] = {
      {"another text input takes the focus", "name", "email", {"email"}},
      {"a plain button clears every text input", "name", "send", {}},
      {"a name the tree lacks clears every text input", "email", "missing", {}},
      {"an element of the name that is no input does not hide the input", "name", "note", {"note"}},
      {"an input already focused stays so", "email", "email", {"email"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiHostState state = ui_host_state_new(10.0F, 10.0F);
    UiHost::set_root_element(state, form(c.before));
    UiHost::focus_text_input(state, c.key);
    EXPECT_EQ(focused_inputs(*state.root_element), c.focused);
  }
  // Without a root the call does nothing and must not create one.
  UiHostState empty = ui_host_state_new(10.0F, 10.0F);
  UiHost::focus_text_input(empty, "name");
  EXPECT_FALSE(empty.root_element.has_value());
}

TEST(UiHostTextInput, WritingAFieldChangesOnlyItsValueAndOnlyWhenItDiffers) {
  // The written flag is the return value and tells whether a field was found, not whether its text
  // changed: writing "Ada" over "Ada" returns true and rebuilds no widget.
  struct Case {
    const char* what;
    std::string_view key;
    std::string text;
    bool written;
    // Which of the widgets of "name", "email" and "note" are rebuilt.
    std::array<bool, 3> rebuilt;
  };
  // The last row differs from focusing: a write looks at the first element of the name, so the
  // wrapper "note" makes it fail, although focus_text_input reaches the field inside that wrapper.
  const Case cases[] = {
      {"the current text", "name", "Ada", true, {false, false, false}},
      {"a new text", "name", "Grace", true, {true, false, false}},
      {"a nested field", "email", "ada@example.org", true, {false, true, false}},
      {"a plain button", "send", "x", false, {false, false, false}},
      {"a name the tree lacks", "missing", "x", false, {false, false, false}},
      {"the first element of the name is no input", "note", "x", false, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // "name" starts out focused, so the comparison below also shows that writing a new value keeps
    // the focus flag.
    vesk_ui::Element tree = form("name");
    const std::vector<const vesk_ui::CustomWidget*> before = input_widgets(tree);
    // These are copies and not references, because the write may replace the widget that holds the
    // record.
    const vesk_ui::TextInputValue name_before = input_record(tree, "name");
    const vesk_ui::TextInputValue email_before = input_record(tree, "email");
    const vesk_ui::TextInputValue note_before = input_record(tree, "note");

    EXPECT_EQ(UiHost::write_field_text(tree, c.key, c.text), c.written);

    const std::vector<const vesk_ui::CustomWidget*> after = input_widgets(tree);
    // A changed pointer means a rebuilt widget. Writing "Grace" must change index 0 and leave 1
    // and 2 as they were, so untouched fields keep their widgets.
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i] != before[i], c.rebuilt[i]) << i;
    // Only the value of the written field changes: its placeholder, focus and the other fields stay.
    vesk_ui::TextInputValue name_expected = name_before;
    // There is no expected copy for "note", because no row rebuilds it and its record must equal
    // the one taken before.
    vesk_ui::TextInputValue email_expected = email_before;
    if (c.rebuilt[0]) name_expected.value = c.text;
    if (c.rebuilt[1]) email_expected.value = c.text;
    EXPECT_EQ(input_record(tree, "name"), name_expected);
    EXPECT_EQ(input_record(tree, "email"), email_expected);
    EXPECT_EQ(input_record(tree, "note"), note_before);
  }
  // The root itself may be the field; the search is not limited to descendants.
  vesk_ui::Element alone = vesk_ui::text_field("solo", "a", "");
  EXPECT_TRUE(UiHost::write_field_text(alone, "solo", "b"));
  EXPECT_EQ(vesk_ui::text_input_value_by_id(alone, "solo"), "b");
}

// A new root brings back the focus of the remembered text input; without one it keeps the flags it
// came with.
TEST(UiHostTextInput, ANewRootRestoresTheRememberedFocus) {
  struct Case {
    const char* what;
    std::optional<std::string> remembered;
    std::vector<std::string> focused;
    std::optional<std::string> remembered_after;
  };
  // Each tree arrives with "name" focused. Remembering "email" moves the focus there, while "send"
  // is no input and leaves it on "name". The key "send" is still kept, since the tree has an
  // element of that name; "gone" has none and is forgotten.
  const Case cases[] = {
      {"a remembered text input", "email", {"email"}, "email"},
      {"a remembered name that is no input", "send", {"name"}, "send"},
      {"a name the new tree lacks is forgotten", "gone", {"name"}, std::nullopt},
      {"nothing remembered", std::nullopt, {"name"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiHostState state = ui_host_state_new(10.0F, 10.0F);
    // The key has to be set before the root, because set_root_element is what restores the focus
    // or forgets the key.
    state.focused_text_input_key = c.remembered;
    UiHost::set_root_element(state, form("name"));
    EXPECT_EQ(focused_inputs(*state.root_element), c.focused);
    EXPECT_EQ(state.focused_text_input_key, c.remembered_after);
  }
  // Restoring focus without a root is harmless even when a key is remembered, and creates no root.
  UiHostState state = ui_host_state_new(10.0F, 10.0F);
  state.focused_text_input_key = "email";
  UiHost::restore_text_input_focus(state);
  EXPECT_FALSE(state.root_element.has_value());
}

TEST(UiHostState, TheRootDirectionFollowsTheEnvironmentUnlessTheTreeSetsItsOwn) {
  // The written direction is the host's memory of its last write to the root style. It is how a
  // value the host put there is told from one the tree brought along.
  struct Case {
    const char* what;
    std::uint8_t environment;
    std::uint8_t tree;  // the root style's own value before the write
    std::uint8_t written_before;
    std::uint8_t expect_style;
    std::uint8_t expect_written;
    std::uint8_t expect_interaction;
  };
  // In the last row the style and the last write are both right to left, so the value counts as
  // the host's and gives way to left to right. In the third row nothing was written before, so the
  // style's left to right is the tree's own: it stays, and it alone is passed on to the
  // interaction state.
  const Case cases[] = {
      {"not set touches nothing", kDirectionNotSet, kDirectionNotSet, kDirectionNotSet, kDirectionNotSet,
       kDirectionNotSet, kDirectionNotSet},
      {"right to left is written", kDirectionRightToLeft, kDirectionNotSet, kDirectionNotSet, kDirectionRightToLeft,
       kDirectionRightToLeft, kDirectionNotSet},
      {"the tree's own value wins", kDirectionRightToLeft, kDirectionLeftToRight, kDirectionNotSet,
       kDirectionLeftToRight, kDirectionNotSet, kDirectionLeftToRight},
      {"the host's last write is replaced", kDirectionLeftToRight, kDirectionRightToLeft, kDirectionRightToLeft,
       kDirectionLeftToRight, kDirectionLeftToRight, kDirectionNotSet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiHostState state = ui_host_state_new(10.0F, 10.0F);
    vesk_ui::Element root = tree({"a"});
    // An unset direction is not written at all, so the style stays exactly as the builder made it.
    if (c.tree != kDirectionNotSet) root.style.update_direction(c.tree);
    // Another holder of the root's style list must not see the host's write.
    const vesk_ui::Style shared = root.style;
    UiHost::set_root_element(state, std::move(root));
    // Both values are set after the root is installed, so the explicit call below works from
    // exactly the inputs of the row.
    state.layout_direction = c.environment;
    state.written_direction = c.written_before;
    UiHost::write_root_direction(state);
    EXPECT_EQ(state.root_element->style.direction(), c.expect_style);
    EXPECT_EQ(state.written_direction, c.expect_written);
    EXPECT_EQ(state.interaction.layout_direction, c.expect_interaction);
    // The copy still shows the row's starting value, so the host's write must separate the root's
    // style from other holders first. The child stays unset because just the root is written.
    EXPECT_EQ(shared.direction(), c.tree);
    EXPECT_EQ(state.root_element->children[0].style.direction(), kDirectionNotSet);
  }
}

TEST(ProductRootUi, ItsSignalsBelongToAnOwnerThatIsNoLongerCurrent) {
  // Checked first as a precondition: an owner left current by other code would make the same check
  // after construction meaningless.
  ASSERT_FALSE(vesk_ui::current_owner_ref().has_value());
  const ProductRoot root = product_root_new("App");
  EXPECT_FALSE(vesk_ui::current_owner_ref().has_value());
  ASSERT_TRUE(root.surface.has_value());
  // The signals can still be read although their owner is not current. They start with a default
  // surface state and an empty callback.
  EXPECT_EQ(vesk_ui::sample(root.surface->state), RootSurfaceState{});
  EXPECT_FALSE(vesk_ui::sample(root.surface->callback).callback);
  EXPECT_FALSE(root.root_element.has_value());
  // The root passes through the function by value and comes back with the tree installed.
  const ProductRoot with = product_root_with_element(product_root_new("App"), tree({"a"}));
  ASSERT_TRUE(with.root_element.has_value());
  EXPECT_EQ(with.root_element->children.size(), 1U);
}

TEST(ProductRootUi, TheUiHostIsBuiltOnce) {
  ProductRoot root = product_root_new("App");
  // The width and markers are set before the build, because the build is what copies them into the
  // host.
  root.logical_width = 400.0F;
  root.invalidation_markers = {1, 2};
  ui_host_ensure_built(root);
  EXPECT_TRUE(root.ui_built);
  EXPECT_EQ(root.ui_host.width, 400.0F);
  EXPECT_EQ(root.ui_host.invalidation_markers, (std::array<std::uint8_t, 2>{1, 2}));
  EXPECT_EQ(root.ui_host.text_context_revision, 1U);
  EXPECT_TRUE(root.ui_host.text_context_changed);
  // This text serves as a marker: a second build that started the host anew would lose it, and
  // would raise the revision to 2.
  root.ui_host.first_text = "kept";
  ui_host_ensure_built(root);
  EXPECT_EQ(root.ui_host.text_context_revision, 1U);
  EXPECT_EQ(root.ui_host.first_text, "kept");
}

TEST(ProductRootUi, TheTextContextCarriesTheLocalesCjkClass) {
  ProductRoot root = product_root_new("App");
  // The host is not built in this test. build_text_context reads the locale from the root at each
  // call, so the second write shows in the next context without any other step.
  ASSERT_TRUE(write_host_environment(root, {"host.system.locale", parse_locale_tag("zh-HK"), 1}).has_value());
  EXPECT_EQ(build_text_context(root).cjk_class, vesk_text::cjk_class_of_locale("zh-HK"));
  ASSERT_TRUE(write_host_environment(root, {"host.system.locale", parse_locale_tag("en-US"), 2}).has_value());
  // A locale outside the CJK group must reset the class, not leave the one from the earlier
  // locale.
  EXPECT_EQ(build_text_context(root).cjk_class, vesk_text::kCjkNone);
}

TEST(ProductRootUi, ASizeChangeOfABuiltHostRefreshesTheThemeInEveryWorld) {
  ProductRoot root = product_root_new("App");
  auto app = std::make_unique<HostApp>("a");
  // The reference is taken before the pointer moves into the view entry. Moving a unique_ptr does
  // not move the object, so it stays valid.
  HostApp& hosted = *app;
  root.runtime_views.push_back(RuntimeViewEntry{std::move(app), {}});
  ui_host_ensure_built(root);
  vesk_ui::theme::Theme own;
  own.palette[0][0] = 0.75F;

  // Inserted after the build, so that a theme put there by the build cannot overwrite the marker
  // value 0.75.
  hosted.world().insert_resource(own);
  set_logical_size(root);  // unchanged size: the world's own theme stays
  EXPECT_EQ(hosted.world().get_resource<vesk_ui::theme::Theme>()->palette[0][0], 0.75F);

  // The host's size is the input here and the root's logical size the result. A height of 0.5 is
  // raised to 1, while the width of 500 passes through unchanged.
  root.ui_host.width = 500.0F;
  root.ui_host.height = 0.5F;
  set_logical_size(root);
  EXPECT_EQ(root.logical_width, 500.0F);
  EXPECT_EQ(root.logical_height, 1.0F);
  // The default palette value is back, so the refresh replaced the world's theme whole and did not
  // just update its viewport.
  EXPECT_EQ(hosted.world().get_resource<vesk_ui::theme::Theme>()->palette[0][0],
            vesk_ui::theme::Theme().palette[0][0]);
  EXPECT_EQ(hosted.world().get_resource<StageViewport>()->width, 500.0F);
  // The refreshed theme records the new size for the fluid type scale.
  ASSERT_TRUE(root.ui_host.theme);
  EXPECT_EQ(root.ui_host.theme->viewport, (std::array<float, 2>{500.0F, 1.0F}));
  EXPECT_EQ(hosted.world().get_resource<vesk_ui::theme::Theme>()->viewport, root.ui_host.theme->viewport);
}

}  // namespace
}  // namespace vesk_app
