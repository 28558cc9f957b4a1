/*
 * Tests the overlay from its plain functions up to the mounted pill. Status text, content key and
 * level smoothing are checked with tables of cases. The view tests mount an Overlay in a product
 * root without a window, with a clock the fixture moves by hand. A change goes into the shared
 * state, a frame step carries it to the UiState Signal and updates the regions, and the test then
 * searches the mounted tree, presses elements or compares build counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/i18n/interface_language.h"
#include "app/state/ui_changes.h"
#include "app/ui/overlay/overlay.h"
#include "app/ui/overlay/smoothed_level.h"
#include "app/ui/overlay/status_text.h"
#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/region_update.h"
#include "framework/app/product_root/ui_host_state.h"
#include "framework/ui/element/handler_events.h"
#include "framework/ui/motion/element_motion.h"

namespace murmel_app::ui::overlay {
namespace {

using state::OverlayPhase;
using state::UiState;
using vesk_ui::Element;
using namespace std::chrono_literals;

// Everything except the phase and the mode keeps its default, so a case sets just the fields it is
// about.
UiState in_phase(OverlayPhase phase, std::string mode = "dictate") {
  UiState state;
  state.phase = phase;
  state.mode = std::move(mode);
  return state;
}

TEST(OverlayStatusTextTest, EachPhaseSaysItsTextShortenedToItsColumns) {
  std::string latin_40(40, 'a');
  // Neighbouring letters differ, so a cut one place off changes the expected text; the alternating
  // wide characters below serve the same end.
  for (int i = 0; i < 40; ++i) latin_40[i] = static_cast<char>('a' + i % 26);
  std::string cjk_20;
  for (int i = 0; i < 20; ++i) cjk_20 += i % 2 == 0 ? "字" : "詞";
  struct Case {
    const char* what;
    UiState state;
    std::string text;
  };
  std::vector<Case> cases;
  cases.push_back({"hidden", in_phase(OverlayPhase::Hidden), ""});
  cases.push_back({"inserted", in_phase(OverlayPhase::Inserted), "Inserted"});
  cases.push_back({"kept", in_phase(OverlayPhase::Kept), "On the clipboard"});
  cases.push_back({"error", in_phase(OverlayPhase::Error), "Something went wrong"});
  UiState outcome = in_phase(OverlayPhase::Error);
  outcome.outcome_text = "ébauche refused by the field";
  cases.push_back({"lower-case outcome", outcome, "Ébauche refused by the field"});
  UiState long_outcome = in_phase(OverlayPhase::Kept);
  long_outcome.outcome_text = std::string(50, 'x');
  // 50 columns exceed the 44 allowed for outcomes, so the ellipsis takes one and the last 43
  // letters stay.
  cases.push_back({"long outcome", long_outcome, "…" + std::string(43, 'x')});
  UiState latin = in_phase(OverlayPhase::Listening);
  latin.live_text = "  " + latin_40 + "\n";
  // The surrounding white space is trimmed before counting. That leaves 40 columns for a limit of
  // 36, so 35 letters remain and the first five go.
  cases.push_back({"40 latin letters", latin, "…" + latin_40.substr(5)});
  UiState cjk = in_phase(OverlayPhase::Finishing);
  cjk.live_text = cjk_20;
  // Each of these characters takes two columns and three bytes. Of 40 columns 34 fit beside the
  // ellipsis, so three characters, nine bytes, are dropped.
  cases.push_back({"20 wide characters", cjk, "…" + cjk_20.substr(3 * 3)});
  UiState fits = in_phase(OverlayPhase::Listening);
  fits.live_text = std::string(36, 'y');
  // A text exactly at the limit is left whole, without an ellipsis.
  cases.push_back({"exactly 36 columns", fits, std::string(36, 'y')});
  const std::pair<const char*, const char*> waiting[] = {
      {"ask", "Ask anything…"}, {"command", "Say what to change…"}, {"translate", "Translating…"}, {"dictate", "Listening…"}};
  for (const auto& [mode, text] : waiting) {
    UiState blank = in_phase(OverlayPhase::Listening, mode);
    // Nothing but white space counts as no transcript, so the waiting message of the mode appears.
    blank.live_text = " \t";
    cases.push_back({mode, blank, text});
  }
  // The mode is "ask" on purpose: while finishing, the phase decides the message.
  cases.push_back({"finishing", in_phase(OverlayPhase::Finishing, "ask"), "Finishing…"});
  UiState chinese = in_phase(OverlayPhase::Kept);
  chinese.settings.interface_language = murmel::InterfaceLanguage::ZhHk;
  // The expected text comes from the same translation call as the result, so this case alone would
  // pass if nothing were translated; the inequality after the loop rules that out.
  cases.push_back({"localised", chinese, i18n::localize_ui_text(2, "On the clipboard")});

  for (const Case& c : cases) EXPECT_EQ(overlay_status_text(c.state), c.text) << c.what;
  EXPECT_NE(overlay_status_text(chinese), "On the clipboard");
  // One column is used up by the ellipsis, which leaves no room for any letter.
  EXPECT_EQ(shorten_to_columns("abc", 1), "…");
}

TEST(OverlayStatusTextTest, TheContentKeyNamesPhaseModeAndTarget) {
  UiState state = in_phase(OverlayPhase::Listening, "translate");
  state.translate_target = "de";
  EXPECT_EQ(content_key(state), "Listening:translate:de");
  // An empty mode and an absent target still leave both colons in place.
  EXPECT_EQ(content_key(in_phase(OverlayPhase::Kept, "")), "Kept::");
  const std::pair<OverlayPhase, const char*> names[] = {
      {OverlayPhase::Hidden, "Hidden"}, {OverlayPhase::Listening, "Listening"}, {OverlayPhase::Finishing, "Finishing"},
      {OverlayPhase::Inserted, "Inserted"}, {OverlayPhase::Kept, "Kept"},        {OverlayPhase::Error, "Error"}};
  for (const auto& [phase, name] : names) EXPECT_EQ(phase_name(phase), name);
}

TEST(OverlaySmoothedLevelTest, RisesAndFallsWithTheirTimeConstantsAndHoldsWhenTheClockGoesBack) {
  const Instant start{};
  struct Case {
    const char* what;
    float from;
    float target;
    std::chrono::milliseconds dt;
    float expected;
  };
  // Expected values follow 1 - exp(-dt/60) for a rise and exp(-dt/200) for a fall. The 200 ms fall
  // is held to 100 ms, so it gives exp(-0.5), the same as the 100 ms case.
  const Case cases[] = {
      {"rising 60 ms", 0.0f, 1.0f, 60ms, 1.0f - std::exp(-1.0f)},
      {"falling 200 ms counts as 100", 1.0f, 0.0f, 200ms, std::exp(-0.5f)},
      {"falling 100 ms", 1.0f, 0.0f, 100ms, std::exp(-0.5f)},
      {"no time", 0.2f, 0.9f, 0ms, 0.2f},
      {"clock went back", 0.4f, 1.0f, -30ms, 0.4f},
      {"not a number counts as silence", 1.0f, std::nanf(""), 200ms, std::exp(-0.5f)},
  };
  for (const Case& c : cases) {
    // Starting one second in leaves room for the case that steps backwards.
    MeterState meter{c.from, start + 1s};
    const Instant now = start + 1s + c.dt;
    EXPECT_NEAR(step_level(meter, c.target, now), c.expected, 1e-5f) << c.what;
    // The new time is stored in every case, even when the clock went back and the level stood
    // still.
    EXPECT_EQ(meter.at, now) << c.what;
    EXPECT_NEAR(meter.level, c.expected, 1e-5f) << c.what;
  }
  // Ties the formulas in the table to plain numbers: about 63% of a rise after 60 ms, and about
  // 61% of the level left after a 100 ms fall.
  EXPECT_NEAR(1.0f - std::exp(-1.0f), 0.632f, 5e-4f);
  EXPECT_NEAR(std::exp(-0.5f), 0.607f, 5e-4f);
}

TEST(OverlaySmoothedLevelTest, TheMeterKeyCountsTwentyFourthsAndNothingBelowZero) {
  // The pair 0.52 and 0.522 straddles a rounding edge: times 24 they are 12.48 and 12.528, which
  // round to 12 and 13.
  const std::pair<float, const char*> cases[] = {{0.0f, "0"},    {1.0f, "24"},  {0.5f, "12"},
                                                 {0.52f, "12"},  {0.522f, "13"}, {-0.3f, "0"},
                                                 {std::nanf(""), "0"}};
  for (const auto& [level, key] : cases) EXPECT_EQ(meter_key(level), key) << level;
}

// An overlay mounted in a product root without a window. Its UiState Signal is what the window
// glue makes: a computed snapshot of the shared state that follows a revision, moved once per
// frame step.
class OverlayViewTest : public ::testing::Test {
 protected:
  // Declared before `handle`, which is built from the sender and from `shared`; members are
  // initialised in this order. The receiving end stays here so that `sent` can read what a press
  // caused.
  std::pair<ServiceSender, ServiceInbox> inbox = service_inbox();
  std::shared_ptr<state::SharedUiState> shared = std::make_shared<state::SharedUiState>();
  UiHandle handle{inbox.first, shared, {}, {}, {}};
  // The overlay's clock returns this value, so time passes for the meter only when a test moves
  // it.
  Instant now = Instant{} + 1h;
  vesk_app::ProductRoot root = vesk_app::product_root_new("overlay");
  vesk_ui::Signal<std::uint64_t> revision{shared->revision()};
  std::optional<Overlay> overlay;
  int main_window_shown = 0;

  // Call this before `frame`, `pill` or `counts`, which rely on the overlay and the mounted tree.
  // The overlay's clock captures the fixture, so the overlay must not be used after it.
  void mount() {
    handle.show_main_window.replace([this] { ++main_window_shown; });
    const std::shared_ptr<state::SharedUiState> state = shared;
    const vesk_ui::Signal<std::uint64_t> moved = revision;
    // Taking a snapshot is a plain read of the shared state; reading `moved` is what makes this
    // Signal follow it.
    const vesk_ui::Signal<UiState> ui = vesk_ui::computed([state, moved] {
      (void)moved.get();
      return state->snapshot();
    });
    overlay.emplace(handle, ui, [this] { return now; });
    root.root_element = overlay->view();
    vesk_app::UiHost::sync_frame(root);
    ASSERT_TRUE(root.mounted);
  }
  // The revision moves first so that the Signals hold the new state by the time the regions are
  // updated.
  void frame() {
    revision.set(shared->revision());
    vesk_app::update_root_regions(root);
  }
  template <class Change>
  void publish(Change change) {
    shared->publish(change);
    frame();
  }
  const OverlayCounts& counts() const { return *overlay->counts(); }

  // The mounted tree, in which the regions' contents are built, and not the element handed over in
  // `mount`.
  const Element& tree() const { return *root.ui_host.root_element; }
  // Searches depth first with the element itself included, returns the first match, and gives null
  // when the name is nowhere below.
  static const Element* find_in(const Element& element, std::string_view name) {
    if (element.name_text() == name) return &element;
    for (const Element& child : element.children) {
      if (const Element* found = find_in(child, name)) return found;
    }
    return nullptr;
  }
  // Looks the pill up afresh on each call, because a frame can replace the element an earlier
  // reference pointed to.
  const Element& pill() const {
    const Element* found = find_in(tree(), "indicator.pill");
    EXPECT_NE(found, nullptr);
    return *found;
  }
  // What each child of the pill is: "dot", "badge", "translate", "meter", the icon's name, or the text.
  std::vector<std::string> pill_parts() const {
    std::vector<std::string> parts;
    for (const Element& child : pill().children) parts.push_back(describe(child));
    return parts;
  }
  // Icons and texts are told by their kind before the name is tried. A name loses its
  // ten-character "indicator." prefix, a wrapper with one child is described by that child, and
  // anything else gets a question mark so that it stands out in a failed comparison.
  static std::string describe(const Element& element) {
    if (const auto* icon = std::get_if<vesk_ui::ElementKind::Icon>(&element.kind.value)) return icon->name;
    if (const auto* text = std::get_if<vesk_ui::ElementKind::Text>(&element.kind.value)) return "text:" + text->value;
    const std::string_view name = element.name_text();
    if (name.starts_with("indicator.")) return std::string(name.substr(10));
    if (element.children.size() == 1) return describe(element.children[0]);
    return "?" + std::string(name);
  }
  // Empties the inbox, so each call returns just the events sent since the previous one.
  std::vector<ServiceEvent::Kind> sent() {
    std::vector<ServiceEvent::Kind> events;
    while (auto event = inbox.second.try_recv()) events.push_back(std::move(event->kind));
    return events;
  }
  // The element stores its handler without its type, so it is cast back to the PressHandler that
  // `press_action` made. Calling it directly skips hit testing and input events.
  static void press(const Element& element) {
    ASSERT_TRUE(element.handlers().press);
    const auto handler = std::static_pointer_cast<const vesk_ui::PressHandler>(element.handlers().press);
    EXPECT_EQ((*handler)(vesk_ui::PressArgument{}), vesk_ui::HandlerResponse::handled_response());
  }
};

TEST_F(OverlayViewTest, EachPhaseShowsItsMarkIndicatorAndText) {
  mount();
  state::begin_listening(*shared);
  frame();
  EXPECT_EQ(pill_parts(), (std::vector<std::string>{"dot", "meter", "text:Listening…"}));
  const vesk_ui::ElementMotion* pulse = vesk_ui::element_motion_of(find_in(pill(), "indicator.dot")->style);
  ASSERT_NE(pulse, nullptr);
  // One keyframe spec carries both the scale and the opacity track, and repeat mode 2 is the
  // alternating one.
  ASSERT_EQ(pulse->keyframes.size(), 1u);
  EXPECT_EQ(pulse->keyframes[0].repeat, 2);
  EXPECT_EQ(pulse->keyframes[0].tracks.size(), 2u);
  EXPECT_EQ(find_in(pill(), "indicator.meter")->children.size(), 7u);

  state::set_overlay_finishing(*shared);
  frame();
  EXPECT_EQ(pill_parts(), (std::vector<std::string>{"lucide/loader-circle", "text:Finishing…"}));
  // No outcome text is given, so the pill falls back to the standard message of the phase.
  state::set_overlay_result(*shared, OverlayPhase::Error, std::nullopt);
  frame();
  EXPECT_EQ(pill_parts(), (std::vector<std::string>{"dot", "text:Something went wrong"}));
  EXPECT_EQ(pill().style.role(), 4);
  state::set_overlay_result(*shared, OverlayPhase::Kept, std::nullopt);
  frame();
  EXPECT_EQ(pill_parts(), (std::vector<std::string>{"lucide/clipboard-check", "text:On the clipboard"}));
  // The press handler belonged to the error pill; the rebuild for Kept must not carry it over.
  EXPECT_FALSE(pill().handlers().press);
  state::set_overlay_result(*shared, OverlayPhase::Inserted, std::nullopt);
  frame();
  EXPECT_EQ(pill_parts(), (std::vector<std::string>{"lucide/check", "text:Inserted"}));

  EXPECT_EQ(pill().style.height(), std::optional<float>(44.0f));
  EXPECT_EQ(pill().style.gap(), 12.0f);
  EXPECT_EQ(pill().style.padding(), (vesk_ui::Edges{16.0f, 0.0f, 16.0f, 0.0f}));
  EXPECT_EQ(pill().style.radius(), 999.0f);
  EXPECT_EQ(pill().style.live(), std::optional<std::string>("polite"));
}

TEST_F(OverlayViewTest, TheStatusTextIsDimmedWhileListeningAndFollowsTheLiveText) {
  mount();
  state::begin_listening(*shared);
  frame();
  state::set_live_text(*shared, "hello there");
  frame();
  const Element* text = find_in(pill(), "indicator.text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(describe(*text), "text:hello there");
  const auto* colour = std::get_if<vesk_ui::ColorValue::Fixed>(&text->style.fg().value);
  ASSERT_NE(colour, nullptr);
  // Listening text is dimmed; the check after Inserted shows that the rebuilt text returns to full
  // strength.
  EXPECT_FLOAT_EQ(colour->value.a, 0.7f);
  EXPECT_EQ(text->style.font_size(), 13.0f);
  EXPECT_EQ(text->style.leading(), 1385u);
  state::set_overlay_result(*shared, OverlayPhase::Inserted, std::nullopt);
  frame();
  EXPECT_FLOAT_EQ(std::get<vesk_ui::ColorValue::Fixed>(find_in(pill(), "indicator.text")->style.fg().value).value.a,
                  1.0f);
}

TEST_F(OverlayViewTest, HiddenAfterInsertedKeepsTheCheckAndTextWhileFadingOut) {
  mount();
  state::begin_listening(*shared);
  frame();
  const vesk_ui::ElementMotion* shown = vesk_ui::element_motion_of(pill().style);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(pill().style.opacity(), std::optional<float>(1.0f));
  // A copy, since the frames below rebuild the pill and its motion record.
  const vesk_ui::MotionSpec showing = shown->layout;
  state::set_overlay_result(*shared, OverlayPhase::Inserted, std::nullopt);
  frame();
  // From here the state's own status text is empty, so the icon and words found below can only
  // come from the state the overlay kept.
  state::hide_overlay_phase(*shared);
  frame();
  EXPECT_EQ(pill_parts(), (std::vector<std::string>{"lucide/check", "text:Inserted"}));
  EXPECT_EQ(pill().style.opacity(), std::optional<float>(0.0f));
  const vesk_ui::ElementMotion* hiding = vesk_ui::element_motion_of(pill().style);
  ASSERT_NE(hiding, nullptr);
  const auto* fade = std::get_if<vesk_ui::StateMotion>(&hiding->layout.value);
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->duration, (vesk_ui::MotionDuration{vesk_ui::MotionDuration::Ms{150}}));
  EXPECT_EQ(fade->curve, (vesk_ui::EasingValue{vesk_ui::EasingValue::Curve{
                             vesk_ui::MotionCurve{vesk_ui::MotionCurve::CubicBezier{0.42f, 0.0f, 1.0f, 1.0f}}}}));
  // The fade-out differs from the fade-in by its curve alone; both take 150 ms. The enter motion
  // keeps the showing curve even on a hiding pill.
  EXPECT_NE(hiding->layout, showing);
  ASSERT_TRUE(hiding->enter.has_value());
  EXPECT_EQ(hiding->enter->motion, showing);
}

TEST_F(OverlayViewTest, ATranslateBadgeAdvancesTheTargetWithOrWithoutALabel) {
  mount();
  publish([](UiState& state) {
    state.phase = OverlayPhase::Listening;
    state.mode = "translate";
  });
  EXPECT_EQ(pill_parts(), (std::vector<std::string>{"translate", "meter", "text:Translating…"}));
  const Element* alone = find_in(pill(), "indicator.translate");
  ASSERT_NE(alone, nullptr);
  // Without a target the badge itself is the button, and its name is the translate one instead of
  // the badge's own.
  EXPECT_EQ(describe(*alone), "translate");
  EXPECT_EQ(alone->style.role(), 4);
  EXPECT_EQ(alone->style.label(), std::optional<std::string>("Next translation language"));
  EXPECT_EQ(find_in(*alone, "indicator.target"), nullptr);
  // The press asks the service for the next language and changes nothing in the pill by itself.
  press(*alone);
  auto events = sent();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ServiceEvent::NextTranslateTarget>(events[0]));

  // The target is part of the content key, so adding it rebuilds the pill with badge and label
  // grouped in one button.
  publish([](UiState& state) { state.translate_target = "de"; });
  const Element* group = find_in(pill(), "indicator.translate");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->children.size(), 2u);
  EXPECT_EQ(describe(group->children[1]), "text:DE");
  EXPECT_EQ(group->style.gap(), 6.0f);
  press(*group);
  // The first event was already drained, so a count of one belongs to this second press.
  EXPECT_EQ(sent().size(), 1u);
}

TEST_F(OverlayViewTest, PressingTheErrorPillAsksForTheMissingPermissionOrOpensTheAccount) {
  struct Case {
    const char* what;
    state::Permissions permissions;
    std::optional<std::uint8_t> requested;
  };
  // The first case lacks both permissions and expects 1, which shows that accessibility is asked
  // for before the microphone. With everything granted, the press sends no event and opens the
  // main window at page 6.
  const Case cases[] = {
      {"no accessibility", {false, true, state::MicCheck::Denied}, 1},
      {"microphone denied", {true, true, state::MicCheck::Denied}, 0},
      {"both granted", {true, false, state::MicCheck::Working}, std::nullopt},
  };
  mount();
  for (const Case& c : cases) {
    // The page goes back to 0 on each pass, so a 6 seen afterwards was set by this press.
    publish([&](UiState& state) {
      state.phase = OverlayPhase::Error;
      state.permissions = c.permissions;
      state.page = 0;
    });
    // The counter runs on across the cases, so each one compares against its value just before the
    // press.
    const int shown_before = main_window_shown;
    press(pill());
    const auto events = sent();
    if (c.requested) {
      ASSERT_EQ(events.size(), 1u) << c.what;
      EXPECT_EQ(std::get<ServiceEvent::RequestPermission>(events[0]).permission, *c.requested) << c.what;
      EXPECT_EQ(shared->snapshot().page, 0) << c.what;
      EXPECT_EQ(main_window_shown, shown_before) << c.what;
    } else {
      EXPECT_TRUE(events.empty()) << c.what;
      EXPECT_EQ(shared->snapshot().page, 6) << c.what;
      EXPECT_EQ(main_window_shown, shown_before + 1) << c.what;
    }
  }
}

TEST_F(OverlayViewTest, OnlyPhaseModeAndTargetRebuildThePillAndOnlyTheMeterKeyRebuildsTheMeter) {
  mount();
  state::begin_listening(*shared);
  frame();
  // A copy to compare with: `counts()` returns a reference to counters that keep rising.
  const OverlayCounts listening = counts();

  // The live text re-renders the status text alone.
  state::set_live_text(*shared, "one two");
  frame();
  EXPECT_EQ(counts().content_builds, listening.content_builds);
  EXPECT_EQ(counts().meter_builds, listening.meter_builds);
  EXPECT_EQ(counts().status_builds, listening.status_builds + 1);

  // A level step far enough to move the 25-step key rebuilds the meter once, nothing else.
  now += 100ms;
  // Rising for 100 ms from 0 brings the level to about 0.811, which moves the key from 0 to 19 in
  // a single rebuild.
  publish([](UiState& state) { state.level = 1.0f; });
  EXPECT_EQ(counts().content_builds, listening.content_builds);
  EXPECT_EQ(counts().meter_builds, listening.meter_builds + 1);
  // The bars show the level eased over the 100 ms since the last reading.
  const Element* meter = find_in(pill(), "indicator.meter");
  ASSERT_NE(meter, nullptr);
  ASSERT_EQ(meter->children.size(), 7u);
  // At 0.811 the middle bar is about 16.8 px high and the outermost one, weighted 0.45, about 9.2
  // px; 3 px of each is the height it has in silence.
  const float eased = 1.0f - std::exp(-100.0f / 60.0f);
  EXPECT_NEAR(meter->children[3].style.height().value_or(0.0f), eased * 17.0f + 3.0f, 1e-3f);
  EXPECT_NEAR(meter->children[0].style.height().value_or(0.0f), 0.45f * eased * 17.0f + 3.0f, 1e-3f);
  // No time passed: the smoothed level and so the key stay, however the reading moved.
  publish([](UiState& state) { state.level = 0.5f; });
  // With a step of 0 ms the easing factor is 0, so the target's jump to 0.5 leaves the level where
  // it was.
  EXPECT_EQ(counts().meter_builds, listening.meter_builds + 1);

  const std::uint64_t before = counts().content_builds;
  publish([](UiState& state) { state.mode = "ask"; });
  EXPECT_EQ(counts().content_builds, before + 1);
  // The target counts even though the mode is "ask" and the pill does not show it, because the
  // content key includes it whatever the mode.
  publish([](UiState& state) { state.translate_target = "fr"; });
  EXPECT_EQ(counts().content_builds, before + 2);
  state::set_overlay_finishing(*shared);
  frame();
  EXPECT_EQ(counts().content_builds, before + 3);
  // While finishing, a new transcript likewise reaches the status region without touching the
  // pill.
  state::set_live_text(*shared, "three");
  frame();
  EXPECT_EQ(counts().content_builds, before + 3);
}

}  // namespace
}  // namespace murmel_app::ui::overlay
