/*
 * Checks the text input, the bound text, the notice banner and the sign-in prompt, mostly by
 * mounting them and reading the resulting tree. Changes are made through Signals, and `frame()`
 * has to run before the tree is read again. The prompt tests share a fixture that holds the
 * window's state and the receiving end of the service channel, so that they can check both what is
 * shown and what the buttons send.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/i18n/interface_language.h"
#include "app/service/service_event.h"
#include "app/ui/widgets/notice_banner.h"
#include "app/ui/widgets/tests/view_fixture.h"
#include "app/ui/widgets/text_input.h"
#include "app/ui/widgets/text_widgets.h"
#include "framework/ui/kit/component_source.h"
#include "framework/ui/widgets/text_field.h"

namespace murmel_app::ui::widgets {
namespace {

using testing::fixed_colour;
using testing::MountedView;
using testing::texts_of;
using view::DARK_PALETTE;
using view::LIGHT_PALETTE;
using vesk_ui::Element;

// A region named `name` rebuilt whenever `revision` changes, showing what `content` builds.
Element region_on(std::string name, vesk_ui::Signal<int> revision, std::function<Element()> content) {
  Element region = Element::with_name(std::move(name));
  // This function reads the Signal with tracking, which ties the region to `revision`; the builder
  // below reads it untracked.
  region.region_mut() = vesk_ui::RegionPart{0, [revision] { (void)revision.get(); },
                                      [revision, content = std::move(content)] {
                                        (void)revision.get_untracked();
                                        return content();
                                      }};
  return region;
}

TEST(TextInputTest, TheElementIsTheNamedComponentOfItsTypeName) {
  const TextInput input("vocab.search", vesk_ui::Signal<std::string>(std::string()), "Search", 200.0f, "Search words",
                        {}, LIGHT_PALETTE);
  EXPECT_EQ(input.height, 28.0f);
  const Element element = input.element();
  EXPECT_EQ(element.name_text(), "TextInput");
  ASSERT_TRUE(element.component().has_value());
  EXPECT_EQ(element.component()->name, "murmel_app::ui::widgets::TextInput");
  // The id comes from the full type name, so another name in the same namespace must give another
  // id.
  EXPECT_EQ(text_input_component_id(), vesk_ui::kit::component_source_id("murmel_app::ui::widgets::TextInput"));
  EXPECT_NE(text_input_component_id(), vesk_ui::kit::component_source_id("murmel_app::ui::widgets::Other"));
}

TEST(TextInputTest, KeepsItsTextWhenTheSurroundingRegionIsRebuilt) {
  const vesk_ui::Signal<std::string> value(std::string("hello"));
  const vesk_ui::Signal<int> revision(0);
  // Counts the runs of the builder: one for mounting and one for the rebuild further down.
  int builds = 0;
  MountedView view(LIGHT_PALETTE, region_on("page", revision, [&] {
                     ++builds;
                     return TextInput("welcome.try", value, "Try it here", 300.0f, "Try dictation", {}, LIGHT_PALETTE)
                         .element();
                   }));
  EXPECT_EQ(vesk_ui::text_input_value_by_id(view.tree(), "welcome.try"), "hello");
  const vesk_ui::LayoutNode& laid = view.node("welcome.try");
  EXPECT_EQ(laid.width(), 300.0f) << "the skin is sized to the input";
  EXPECT_EQ(laid.height(), 28.0f);

  // An edit goes through the field's input handler into the caller's Signal.
  const auto edit = std::static_pointer_cast<const vesk_ui::TextChangeHandler>(view.element("welcome.try").handlers().input);
  ASSERT_TRUE(edit);
  // Calling the handler directly stands in for typing; true means that it took the text.
  EXPECT_TRUE((*edit)("hello there"));
  EXPECT_EQ(value.get_untracked(), "hello there");

  revision.set(1);
  view.frame();
  // Without this check the next one would prove nothing, since a region that was never rebuilt
  // keeps its text anyway.
  EXPECT_EQ(builds, 2) << "the region was rebuilt";
  // The rebuilt region makes a new TextInput from the same Signal, so the edited text has to show
  // and not the initial "hello".
  EXPECT_EQ(vesk_ui::text_input_value_by_id(view.tree(), "welcome.try"), "hello there");
}

TEST(TextInputTest, AMultiLineInputIs132HighWithVerticalPadding) {
  TextInputOptions options;
  options.multiline = true;
  const TextInput input("history.note", vesk_ui::Signal<std::string>(std::string()), "", 320.0f, "Note", options,
                        DARK_PALETTE);
  // The height is known as soon as the input is constructed; the mounted node further down must
  // agree with it.
  EXPECT_EQ(input.height, 132.0f);
  MountedView view(DARK_PALETTE, input.element());
  const Element& field = view.element("history.note");
  EXPECT_EQ(field.style.padding(), (vesk_ui::Edges{8.0f, 8.0f, 8.0f, 8.0f}));
  EXPECT_EQ(view.node("history.note").height(), 132.0f);
  EXPECT_EQ(view.node("history.note").width(), 320.0f);
  EXPECT_EQ(fixed_colour(field.style.background()), DARK_PALETTE.surface) << "drawn by the input's own skin";
}

TEST(BoundTextTest, TheTextFollowsItsSignal) {
  const vesk_ui::Signal<std::string> text(std::string("3 words"));
  MountedView view(LIGHT_PALETTE, bound_text(text, view::BODY_TEXT, LIGHT_PALETTE.text));
  EXPECT_EQ(texts_of(view.tree()), std::vector<std::string>{"3 words"});
  // Setting the Signal is not enough by itself: the tree is compared only after the next frame.
  text.set("4 words");
  view.frame();
  EXPECT_EQ(texts_of(view.tree()), std::vector<std::string>{"4 words"});
}

// The children stand in a fixed order, the icon, the message and then the action's button, and the
// checks index them by it.
TEST(NoticeBannerTest, TwoChildrenWithoutAnActionAndThreeWithOne) {
  const Element plain = notice_banner("Fn is not available", std::nullopt, LIGHT_PALETTE);
  ASSERT_EQ(plain.children.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<vesk_ui::ElementKind::Icon>(plain.children[0].kind.value));
  EXPECT_EQ(fixed_colour(plain.children[0].style.fg()), LIGHT_PALETTE.warning);
  // The message takes the free width and wraps, so a long text grows downwards and leaves the
  // button its place.
  EXPECT_EQ(plain.children[1].style.flex(), 1.0f);
  EXPECT_TRUE(plain.children[1].style.wrap());
  EXPECT_EQ(plain.style.gap(), 12.0f);
  EXPECT_EQ(plain.style.padding(), (vesk_ui::Edges{12.0f, 12.0f, 12.0f, 12.0f}));
  EXPECT_EQ(plain.style.radius(), 10.0f);
  // Background and border share the warning colour and differ only in alpha, 0.12 and 0.3, so the
  // expected colour is a copy with its alpha replaced.
  view::Colour tint = LIGHT_PALETTE.warning;
  tint.a = 0.12f;
  EXPECT_EQ(fixed_colour(plain.style.background()), tint);
  tint.a = 0.3f;
  EXPECT_EQ(fixed_colour(plain.style.border_color()), tint);

  // The action captures this counter by reference, so it has to outlive the element.
  int presses = 0;
  const Element with_action =
      notice_banner("Sign in to dictate", BannerAction{"Sign in", press_action([&] { ++presses; })}, LIGHT_PALETTE);
  ASSERT_EQ(with_action.children.size(), 3u);
  EXPECT_EQ(texts_of(with_action.children[2]), std::vector<std::string>{"Sign in"});
  testing::press(with_action.children[2]);
  EXPECT_EQ(presses, 1);
}

TEST(NoticeBannerTest, UpperCaseFirstTakesTheFullUpperCaseFormOfTheFirstCharacterOnly) {
  EXPECT_EQ(with_upper_case_first("sign in to dictate"), "Sign in to dictate");
  // "ß" takes two bytes in UTF-8 and its lead byte 0xC3 gives the length 2, so both bytes become
  // "SS" and "ig" follows unchanged.
  EXPECT_EQ(with_upper_case_first("ßig"), "SSig");
  // The last "é" stays in lower case, which shows that only the first character is mapped.
  EXPECT_EQ(with_upper_case_first("éclair au café"), "Éclair au café");
  EXPECT_EQ(with_upper_case_first("Already"), "Already");
  // Empty text has a first character of length 0, so no byte is read.
  EXPECT_EQ(with_upper_case_first(""), "");
}

// The page whose own rows show the sign-in's steps.
constexpr std::uint8_t ACCOUNT_PAGE = 6;

// Holds what a prompt needs. `channel` has to be declared before `handle`, because members are
// initialised in order of declaration and `handle` copies the sender out of it.
class SignInPromptTest : public ::testing::Test {
 protected:
  std::pair<ServiceSender, ServiceInbox> channel = service_inbox();
  UiHandle handle{channel.first, std::make_shared<state::SharedUiState>(), {}, {}, {}};
  vesk_ui::Signal<state::UiState> ui_state{state::UiState{}};

  // The "below" element follows the prompt directly, so its top edge tells how much height the
  // prompt takes: 0 when it is hidden.
  Element prompt_in_column(std::uint8_t language = 0) {
    std::vector<Element> children;
    children.push_back(sign_in_prompt(ui_state, handle, language, LIGHT_PALETTE, ACCOUNT_PAGE));
    children.push_back(Element::height(Element::with_name("below"), 20.0f));
    return column(std::move(children), 0.0f);
  }

  // Copies the current state and changes only the reason, so the other fields keep what a test has
  // set.
  void block(std::optional<std::string> reason) {
    state::UiState changed = ui_state.get_untracked();
    changed.blocked = std::move(reason);
    ui_state.set(std::move(changed));
  }

  // Empties the inbox as it counts, so a second call sees only later events. Events of other kinds
  // are taken out and dropped.
  int sign_ins() {
    int count = 0;
    while (auto event = channel.second.try_recv()) {
      if (std::holds_alternative<ServiceEvent::StartSignIn>(event->kind)) ++count;
    }
    return count;
  }
};

TEST_F(SignInPromptTest, NothingIsShownAndNoSpaceTakenWhileNothingBlocksDictation) {
  MountedView view(LIGHT_PALETTE, prompt_in_column());
  EXPECT_TRUE(texts_of(view.tree()).empty());
  // The space above the prompt is added only to a visible one, so a hidden prompt must not push
  // its neighbour down by it.
  EXPECT_EQ(view.node("below").y0, 0.0f);
}

TEST_F(SignInPromptTest, TheReasonIsShownUpperCasedWithASignInActionThatSendsOnEveryPress) {
  MountedView view(LIGHT_PALETTE, prompt_in_column());
  // Starts with a small letter on purpose: the prompt has to show it with a capital.
  block("sign in to use Murmel's speech service");
  view.frame();
  EXPECT_EQ(texts_of(view.tree()), (std::vector<std::string>{"Sign in to use Murmel's speech service", "Sign in"}));
  EXPECT_GT(view.node("below").y0, 0.0f);

  const auto press_sign_in = [&] {
    std::function<const Element*(const Element&)> find = [&](const Element& element) -> const Element* {
      // Both conditions are needed: the handler marks the element that can be pressed, the label
      // tells which button it is. The search goes depth first and returns the first match.
      if (element.handlers().press && element.style.label() == vesk_ui::OptionalText(std::string("Sign in"))) return &element;
      for (const Element& child : element.children) {
        if (const Element* hit = find(child)) return hit;
      }
      return nullptr;
    };
    const Element* button = find(view.tree());
    // A failed ASSERT leaves only this lambda, not the test; the count of sent events then fails
    // as well.
    ASSERT_NE(button, nullptr);
    testing::press(*button);
  };
  press_sign_in();
  press_sign_in();
  // Two presses with no frame between them must give two events, so the action is not used up by
  // the first.
  EXPECT_EQ(sign_ins(), 2);

  block(std::nullopt);
  view.frame();
  EXPECT_TRUE(texts_of(view.tree()).empty());
  EXPECT_EQ(view.node("below").y0, 0.0f);
}

TEST_F(SignInPromptTest, TheReasonAndTheActionAreShownInTheInterfaceLanguage) {
  const std::uint8_t hong_kong = 2;
  MountedView view(LIGHT_PALETTE, prompt_in_column(hong_kong));
  block("Sign in to start dictating");
  view.frame();
  const std::string shown = i18n::localize_ui_text(hong_kong, "Sign in to start dictating");
  // If the catalog lacked the reason, the expected text would be the English one and the
  // comparison below would pass without any translation.
  ASSERT_NE(shown, "Sign in to start dictating") << "the catalog has the reason";
  EXPECT_EQ(texts_of(view.tree()),
            (std::vector<std::string>{shown, i18n::translate_ui_message(hong_kong, vesk_locale::MessageRequest::message("Sign in"))}));
}

// What the prompt shows at each step of a sign-in it started, and what its buttons ask for.
TEST_F(SignInPromptTest, EachStepOfTheSignInShowsItsTextsAndButtons) {
  // One row of the table: the account's status and problem to set, then the texts and events
  // expected from them.
  struct Step {
    state::AccountStatus status;
    std::optional<std::string> problem;
    std::vector<std::string> texts;
    std::vector<std::size_t> event_kinds;  // the kinds the buttons send, in their order
  };
  // Events are compared by their index in the variant, which tells the kind apart without
  // comparing contents.
  const std::size_t start = ServiceEvent::Kind(ServiceEvent::StartSignIn{}).index();
  const std::size_t cancel = ServiceEvent::Kind(ServiceEvent::CancelSignIn{}).index();
  const std::size_t reopen = ServiceEvent::Kind(ServiceEvent::ReopenSignInPage{}).index();
  const std::vector<Step> steps = {
      {state::SigningIn{}, std::nullopt, {"Starting sign-in…", "Cancel"}, {cancel}},
      {state::SigningIn{"WDJB-MJHT", "https://auth.test/device"},
       std::nullopt,
       {"Confirm this code in your browser:", "WDJB-MJHT", "https://auth.test/device", "Cancel", "Open the page again"},
       {cancel, reopen}},
      {state::SignedOut{},
       "the service answered HTTP 404: not_found",
       {"Sign in to start dictating", "the service answered HTTP 404: not_found", "Sign in"},
       {start}},
      {state::SignedIn{}, std::nullopt, {}, {}},
  };
  // One view serves all the steps, so each row also checks the change from the prompt before it.
  MountedView view(LIGHT_PALETTE, prompt_in_column());
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::PrintToString(step.texts));
    state::UiState changed = ui_state.get_untracked();
    // The reason stays set in every row, also in the signed-in one, which thus shows that being
    // signed in hides the prompt even while a reason remains.
    changed.blocked = "Sign in to start dictating";
    changed.account.status = step.status;
    changed.account.problem = step.problem;
    ui_state.set(std::move(changed));
    view.frame();
    EXPECT_EQ(texts_of(view.tree()), step.texts);
    std::vector<const Element*> buttons;
    // Visits parents before children and children in order, so the buttons come out as they stand
    // on screen and match the order of `event_kinds`.
    std::function<void(const Element&)> collect = [&](const Element& element) {
      if (element.handlers().press) buttons.push_back(&element);
      for (const Element& child : element.children) collect(child);
    };
    collect(view.tree());
    std::vector<std::size_t> sent;
    // The pointers lead into the mounted tree, so no frame may run until all the buttons have been
    // pressed.
    for (const Element* button : buttons) {
      testing::press(*button);
      while (auto event = channel.second.try_recv()) sent.push_back(event->kind.index());
    }
    EXPECT_EQ(sent, step.event_kinds);
  }
  // On the account page its own rows show the steps; the prompt only offers.
  state::UiState on_account = ui_state.get_untracked();
  // The state still carries the reason from the loop. With the same code and address as in the
  // second row, only the page differs, and the prompt falls back to the offer.
  on_account.account.status = state::SigningIn{"WDJB-MJHT", "https://auth.test/device"};
  on_account.page = ACCOUNT_PAGE;
  ui_state.set(std::move(on_account));
  view.frame();
  EXPECT_EQ(texts_of(view.tree()), (std::vector<std::string>{"Sign in to start dictating", "Sign in"}));
}

}  // namespace
}  // namespace murmel_app::ui::widgets
