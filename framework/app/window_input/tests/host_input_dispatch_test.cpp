/*
 * Sends host events through dispatch_host_input into the small window that InputRig mounts, then
 * checks who got them. A test reads three results: the returned DispatchOutcome, the shared log
 * that elements write to, and the events held by the hosted application. take_log and
 * take_app_events empty what they return, so an expectation sees only what arrived since the last
 * take, and the order of sends and takes matters. The pointer tests call one level lower, into
 * dispatch_pointer and hit_test_point, and the last two check ByteLog and the HostInput resource
 * without a window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/app/frame_drivers/ui_frame_drivers.h"
#include "framework/app/window_input/host_input_dispatch.h"
#include "framework/app/window_input/pointer_dispatch.h"
#include "framework/app/window_input/tests/input_rig.h"
#include "framework/input/shortcut.h"
#include "framework/ui/input/dismiss_callback.h"
#include "framework/ui/theme/theme.h"

namespace vesk_app {
namespace {

using testing::InputRig;
using vesk_ui::EditorKey;
namespace ek = vesk_ui::editor_key;

// Works out the modality from the event itself, so a test cannot pass one that disagrees with what
// it sends.
DispatchOutcome send(InputRig& rig, const HostEvent& event) {
  return dispatch_host_input(rig.window, event, input_modality_of(event));
}
HostEvent pointer(std::pair<float, float> at, std::uint8_t phase) { return host_event::Pointer{at.first, at.second, phase}; }
HostEvent key(EditorKey value, bool pressed, bool repeat = false) {
  return host_event::Key{std::move(value), vesk_ui::editor_key_to_input_key(value), pressed, repeat};
}
// Carries no input key, so dispatch can recognise the held modifier only by the editor key. The
// Control and Meta steps below rely on that.
HostEvent modifier(vesk_input::ModifierKey side, bool pressed) {
  return host_event::Key{ek::Modifier{side}, std::nullopt, pressed, false};
}

// Keeps the phase bytes of the pointer events in arrival order and skips other kinds. Positions
// are dropped, so a comparison checks order and phase only.
std::vector<std::uint8_t> phases(const std::vector<HostEvent>& events) {
  std::vector<std::uint8_t> out;
  for (const HostEvent& event : events) {
    if (const auto* p = std::get_if<host_event::Pointer>(&event)) out.push_back(p->phase);
  }
  return out;
}

TEST(HostInputDispatch, PointerPressesOwnThePointerUntilTheirRelease) {
  InputRig rig;
  const auto button = rig.centre("button");
  const auto view = rig.centre("view");
  const auto spacer = rig.centre("spacer");

  // The UI takes the press: the moves and the release follow the press target, even outside it.
  EXPECT_TRUE(send(rig, pointer(button, kPointerPrimaryPress)).handled);
  // The press is remembered by element key, not by position, which is why the later points over
  // the spacer still resolve to the button.
  EXPECT_EQ(rig.ui().frame.pressed_key, "button");
  EXPECT_TRUE(send(rig, pointer(spacer, kPointerMove)).handled);
  // The release lies over the spacer, yet the outcome names the button: the target comes from the
  // press, not from a new hit test.
  EXPECT_EQ(send(rig, pointer(spacer, kPointerRelease)), (DispatchOutcome{"button", true}));
  EXPECT_FALSE(rig.ui().frame.pressed_key);
  std::vector<std::string> handled_by_button;
  for (const std::string& entry : rig.take_log()) {
    if (entry.starts_with("button:")) handled_by_button.push_back(entry);
  }
  // The handler's kinds are 4 for enter, 1 for press, 2 for move and 3 for release. No 5, which is
  // leave, appears although the pointer went to the spacer, because the press holds it on the
  // button.
  EXPECT_EQ(handled_by_button, (std::vector<std::string>{"button:4", "button:1", "button:2", "button:3"}));
  EXPECT_TRUE(rig.take_app_events().empty());
  // Released over the button, the press presses it (the release outside it above did not).
  send(rig, pointer(button, kPointerPrimaryPress));
  send(rig, pointer(button, kPointerRelease));
  const std::vector<std::string> log = rig.take_log();
  // The log was emptied by the loop above, so the count covers this second press and release
  // alone.
  EXPECT_EQ(std::count(log.begin(), log.end(), "press:button"), 1) << ::testing::PrintToString(log);

  // Application content: the press, the moves and the release go to the application, and no
  // element shows pressed.
  EXPECT_FALSE(send(rig, pointer(view, kPointerPrimaryPress)).handled);
  EXPECT_FALSE(rig.ui().frame.pressed_key);
  // The application owns the pointer since its press, so a move over the button is not offered to
  // the button.
  EXPECT_FALSE(send(rig, pointer(button, kPointerMove)).handled);
  EXPECT_FALSE(send(rig, pointer(button, kPointerRelease)).handled);
  // Host phases are numbered differently from handler kinds: here 1 is the primary press, 3 the
  // move and 2 the release, while a handler sees 2 for a move and 3 for a release.
  EXPECT_EQ(phases(rig.take_app_events()), (std::vector<std::uint8_t>{1, 3, 2}));
  // By now dispatch has also put a pointer region on the application's resource, next to the
  // events.
  EXPECT_TRUE(host_input_resource_mut(rig.app().world())->pointer_region.present);

  // A release without a press, and a secondary press's release, are dropped.
  rig.take_log();
  EXPECT_FALSE(send(rig, pointer(view, kPointerRelease)).handled);
  EXPECT_TRUE(rig.take_app_events().empty());
  EXPECT_TRUE(send(rig, pointer(button, kPointerSecondaryPress)).handled);
  EXPECT_FALSE(send(rig, pointer(button, kPointerRelease)).handled);
  // One secondary press gives one entry and its release none. The handler's kind for it is 6,
  // while the host phase checked below is 4.
  EXPECT_EQ(rig.take_log(), (std::vector<std::string>{"button:6"}));
  send(rig, pointer(view, kPointerSecondaryPress));
  EXPECT_FALSE(send(rig, pointer(view, kPointerRelease)).handled);
  // The application sees the secondary press without a matching release, so it must not wait for
  // one.
  EXPECT_EQ(phases(rig.take_app_events()), (std::vector<std::uint8_t>{4}));
  // With a primary press held, the release after a secondary press is the primary's.
  send(rig, pointer(view, kPointerPrimaryPress));
  send(rig, pointer(view, kPointerSecondaryPress));
  send(rig, pointer(view, kPointerRelease));
  // Both presses are delivered but only one release, and it ends the primary press. An extra 2
  // here would mean that the secondary press had taken ownership too.
  EXPECT_EQ(phases(rig.take_app_events()), (std::vector<std::uint8_t>{1, 4, 2}));
}

TEST(HostInputDispatch, TouchesOnTheUiShowTheirElementPressedUntilTheyEnd) {
  InputRig rig;
  const auto button = rig.centre("button");
  const auto view = rig.centre("view");
  // The fields are the touch id, x, y and the phase: 1 begins a touch, 3 ends it and 2 comes in
  // between. Each id keeps its own owner from its first contact, so touches 1 and 2 can belong to
  // different receivers at once.
  EXPECT_TRUE(send(rig, host_event::Touch{1, button.first, button.second, 1}).handled);
  EXPECT_FALSE(send(rig, host_event::Touch{2, view.first, view.second, 1}).handled);
  // The set holds only touch 1's element. Touch 2 began on application content and adds no key.
  EXPECT_EQ(rig.ui().frame.pressed_keys, (std::set<std::string, std::less<>>{"button"}));
  send(rig, host_event::Touch{1, button.first, button.second, 2});
  send(rig, host_event::Touch{1, button.first, button.second, 3});
  EXPECT_TRUE(rig.ui().frame.pressed_keys.empty());
  // A touch on application content goes to the application; one with no record is dropped.
  send(rig, host_event::Touch{2, view.first, view.second, 3});
  EXPECT_FALSE(send(rig, host_event::Touch{9, view.first, view.second, 2}).handled);
  // Just the start and end of touch 2 are expected: touch 1 went to the UI from start to end, and
  // id 9 never began.
  const std::vector<HostEvent> expected{host_event::Touch{2, view.first, view.second, 1},
                                        host_event::Touch{2, view.first, view.second, 3}};
  EXPECT_EQ(rig.take_app_events(), expected);
}

TEST(HostInputDispatch, KeysMoveFocusAndConsumedKeysStayWithTheUi) {
  InputRig rig;
  // A reference, not a copy, so the checks below read the live state and the test can also write
  // to it.
  vesk_ui::FocusState& focus = rig.ui().interaction.surface.focus;

  EXPECT_TRUE(send(rig, key(ek::Tab{}, true)).handled);
  EXPECT_EQ(focus.focused, "button");
  EXPECT_TRUE(focus.focus_visible);
  EXPECT_TRUE(send(rig, key(ek::Tab{}, true, true)).handled);
  EXPECT_FALSE(send(rig, key(ek::Tab{}, false)).handled);
  // Both Tab presses were consumed but the release is passed on, so an application can see a key
  // go up that it never saw go down.
  EXPECT_EQ(rig.take_app_events(), (std::vector<HostEvent>{key(ek::Tab{}, false)}));
  // The release also takes Tab out of consumed_keys. If it stayed there, a later press would start
  // with stale state.
  EXPECT_TRUE(rig.ui().interaction.input.consumed_keys.empty());

  // A key the UI does not take reaches the application, its repeats too.
  send(rig, key(ek::Character{"q"}, true));
  send(rig, key(ek::Character{"q"}, true, true));
  EXPECT_EQ(rig.take_app_events(),
            (std::vector<HostEvent>{key(ek::Character{"q"}, true), key(ek::Character{"q"}, true, true)}));

  // A key with Control held leaves the ring as it was.
  focus.focus_visible = false;
  // The earlier keys left the ring on, so it was turned off by hand above. Otherwise a chord that
  // wrongly turned it on would go unseen.
  send(rig, modifier(vesk_input::ModifierKey::ControlLeft, true));
  send(rig, key(ek::Character{"c"}, true));
  EXPECT_FALSE(focus.focus_visible);
  send(rig, key(ek::Character{"c"}, false));
  // Held modifiers are tracked from event to event. Without this release the d below would count
  // as a Control chord too and would leave the ring off.
  send(rig, modifier(vesk_input::ModifierKey::ControlLeft, false));
  send(rig, key(ek::Character{"d"}, true));
  EXPECT_TRUE(focus.focus_visible);
}

TEST(HostInputDispatch, SpaceOnAFocusedButtonShowsItKeyboardPressed) {
  InputRig rig;
  // Tab moves focus to the button, the first focusable element, and its release clears the
  // consumed key before Space is sent.
  send(rig, key(ek::Tab{}, true));
  send(rig, key(ek::Tab{}, false));
  rig.take_log();
  // Space arrives as the character " ", not as a named key of its own like Tab or Enter.
  EXPECT_TRUE(send(rig, key(ek::Character{" "}, true)).handled);
  // The press handler runs when the key goes down. The release below only ends the pressed look.
  EXPECT_EQ(rig.take_log(), (std::vector<std::string>{"press:button"}));
  EXPECT_EQ(rig.ui().frame.key_pressed_name, "button");
  send(rig, key(ek::Character{" "}, false));
  EXPECT_FALSE(rig.ui().frame.key_pressed_name);

  send(rig, modifier(vesk_input::ModifierKey::MetaLeft, true));
  send(rig, key(ek::Character{" "}, true));
  // With Meta held, Space is a chord and not an activation, so no keyboard press begins even
  // though the button still has focus.
  EXPECT_FALSE(rig.ui().interaction.input.keyboard_pressed);
}

TEST(HostInputDispatch, EnterOnAFocusedLinkScrollsItsAnchorToTheTop) {
  auto log = std::make_shared<std::vector<std::string>>();
  // The tree is built before the rig so that a child and a theme can be added. It uses its own log
  // and view, not those that the rig creates.
  vesk_ui::Element tree = InputRig::default_tree(log, std::make_shared<testing::RecordingView>("view", log));
  // Leaves enough content below "k" for it to reach the top. The tree above ends at 580, so a 300
  // high window could scroll only 280, short of k's top at 560. With 600 more the range is 880.
  tree.children.push_back(testing::box("tail", 100.0F, 600.0F));
  auto theme = std::make_shared<vesk_ui::theme::Theme>();
  theme->document_scroll.flag = true;
  // Has to happen before the rig is made, because its constructor mounts the tree and lays it out
  // at once.
  tree.style.set_theme(theme);
  InputRig rig(std::move(tree));
  // "k" is 20 high, so its top is its centre minus 10: 570 - 10 = 560. It is read before the
  // scroll, since positions are relative to the scrolled document afterwards.
  const float k_top = [&rig] {
    const auto centre = rig.centre("k");
    return centre.second - 10.0F;
  }();
  send(rig, key(ek::Tab{}, true));
  send(rig, key(ek::Tab{}, true));
  // The first Tab lands on the button and the second on the link. An assertion, because Enter on
  // any other element would make the rest meaningless.
  ASSERT_EQ(rig.ui().interaction.surface.focus.focused, "link");
  EXPECT_TRUE(send(rig, key(ek::Enter{}, true)).handled);
  EXPECT_FLOAT_EQ(rig.ui().frame.scroll.offset_y, k_top);
  // Enter only changes the offset. Node positions come from the last layout, so the tree is laid
  // out again before k is measured: 560 - 560 = 0.
  rig.lay_out();
  EXPECT_FLOAT_EQ(rig.centre("k").second - 10.0F, 0.0F);
}

TEST(HostInputDispatch, OtherEventsAndWhoReceivesThem) {
  InputRig rig;
  // A second application behind the first one tells events meant for the first alone from those
  // that are broadcast.
  rig.root().runtime_views.push_back(RuntimeViewEntry{std::make_unique<HostApp>("second"), vesk_ui::OwnerId{}});
  HostApp& second = static_cast<HostApp&>(*rig.root().runtime_views.back().app);
  // Drains the second application's events. The resource does not exist until something is pushed,
  // so null counts as no events.
  const auto second_events = [&second] {
    HostInput* input = host_input_resource_mut(second.world());
    return input == nullptr ? std::vector<HostEvent>{} : std::exchange(input->events, {});
  };
  const AccessibilityActionRequest click{"button", accessibility_request::Plain{}};
  const AccessibilityActionRequest click_off_tree{"app-node", accessibility_request::Plain{}};
  const AccessibilityActionRequest focus{"button", accessibility_request::Plain{AccessibilityAction::Focus}};
  // A target of spaces only counts as empty, so the request is refused before it reaches an
  // application.
  const AccessibilityActionRequest blank{"  ", accessibility_request::Plain{}};
  const AccessibilityActionRequest nan_value{"button",
                                             accessibility_request::SetNumber{std::numeric_limits<double>::quiet_NaN()}};
  // The two counts are the number of events that the first and the second application must
  // receive.
  struct Case {
    const char* what;
    HostEvent event;
    std::size_t first;
    std::size_t second;
  };
  // Three outcomes are covered. Ordinary events reach only the first application, cancel and
  // suspension reach both, and requests or messages with a blank target or a NaN value reach
  // neither. Resuming is not broadcast, although suspending is.
  const Case cases[] = {
      {"gamepad", host_event::Gamepad{kGamepadButton, 1, 3, 7, 0.0F}, 1, 0},
      {"back", host_event::Lifecycle{kLifecycleBack}, 1, 0},
      {"resumed", host_event::Lifecycle{kLifecycleResumed}, 1, 0},
      {"memory pressure", host_event::Lifecycle{kLifecycleMemoryPressure}, 1, 0},
      {"a click on no element of the tree", host_event::Accessibility{click_off_tree}, 1, 0},
      {"another action on a tree element", host_event::Accessibility{focus}, 1, 0},
      {"blank target", host_event::Accessibility{blank}, 0, 0},
      {"NaN value", host_event::Accessibility{nan_value}, 0, 0},
      {"text message", host_event::TextMessage{text_message::Focus{"field"}}, 1, 0},
      {"blank text message", host_event::TextMessage{text_message::Focus{" \t"}}, 0, 0},
      {"cancel", host_event::Cancel{}, 1, 1},
      {"suspended", host_event::Lifecycle{kLifecycleSuspended}, 1, 1},
  };
  // All cases share one rig, so both applications are drained in each round to keep one case's
  // events out of the next count.
  for (const Case& c : cases) {
    EXPECT_FALSE(send(rig, c.event).handled) << c.what;
    EXPECT_EQ(rig.take_app_events().size(), c.first) << c.what;
    EXPECT_EQ(second_events().size(), c.second) << c.what;
  }
  // A click on an element of the tree presses it, as a tap would; the application gets nothing.
  rig.take_log();
  EXPECT_TRUE(send(rig, host_event::Accessibility{click}).handled);
  EXPECT_EQ(rig.take_log(), (std::vector<std::string>{"press:button"}));
  EXPECT_TRUE(rig.take_app_events().empty());

  // Cancel and suspension empty the interaction state and keep focus.
  for (const HostEvent& reset : {HostEvent(host_event::Cancel{}), HostEvent(host_event::Lifecycle{kLifecycleSuspended})}) {
    // Tab and the press fill the focus, the consumed key, the hover and the pressed pointer first.
    // Without them the checks for emptiness below would pass on a fresh state.
    send(rig, key(ek::Tab{}, true));
    send(rig, pointer(rig.centre("button"), kPointerPrimaryPress));
    // A copy taken before the reset, to compare with the focus that is left after it.
    const std::optional<std::string> focused = rig.ui().interaction.surface.focus.focused;
    ASSERT_TRUE(focused);
    send(rig, reset);
    const HostInputInteraction& input = rig.ui().interaction.input;
    EXPECT_FALSE(input.pressed_pointer);
    EXPECT_TRUE(input.consumed_keys.empty());
    EXPECT_FALSE(input.hover_target);
    EXPECT_FALSE(input.last_pressed);
    EXPECT_EQ(rig.ui().interaction.surface.focus.focused, focused);
    // Ends the Tab that this round left down, before the next round presses it again.
    send(rig, key(ek::Tab{}, false));
  }

  // The same two requests that dispatch dropped silently above. Calling the validator directly
  // shows the reason for each.
  EXPECT_EQ(validate_accessibility_request(blank).error(), SemanticInputError::EmptyNodeId);
  EXPECT_EQ(validate_accessibility_request(nan_value).error(), SemanticInputError::NonFiniteNumber);
  // One infinite offset is enough to refuse the request, even though the other is a valid 0.
  const AccessibilityActionRequest scroll{"x", accessibility_request::ScrollTo{INFINITY, 0.0F}};
  EXPECT_EQ(to_string(HostInputError{host_input_error::Semantic{validate_accessibility_request(scroll).error()}}),
            "semantic input: semantic host scroll offsets must be finite");
}

TEST(PointerDispatch, WheelScrollsTheDocumentWithinItsRange) {
  InputRig rig;
  DocumentScroll& scroll = rig.ui().frame.scroll;
  // Gives the document a range of 0 to 100 by hand, and the test does not ask the rig for another
  // layout after it.
  scroll.max_y = 100.0F;
  const auto at = rig.centre("spacer");
  const auto wheel = [&](float dy) { return send(rig, host_event::Wheel{0.0F, dy, at.first, at.second}); };

  // A wheel event with no movement is dropped: it counts as not handled, but it is not forwarded
  // to the application either.
  EXPECT_FALSE(wheel(0.0F).handled);
  EXPECT_TRUE(rig.take_app_events().empty());
  // There is no smallest step. Any change of the offset, however tiny, makes the event the UI's.
  EXPECT_TRUE(wheel(1e-8F).handled);
  EXPECT_FLOAT_EQ(scroll.offset_y, 1e-8F);
  EXPECT_TRUE(wheel(500.0F).handled);
  // 500 is cut to the limit of 100. The event still counts as handled because the offset moved,
  // and the part beyond the limit is not passed on.
  EXPECT_FLOAT_EQ(scroll.offset_y, 100.0F);
  EXPECT_FLOAT_EQ(scroll.second_offset_y, 100.0F);
  EXPECT_TRUE(rig.take_app_events().empty());
  EXPECT_FALSE(wheel(500.0F).handled);
  // At the limit nothing can move, so the application gets the event with its full 500.
  EXPECT_EQ(rig.take_app_events(), (std::vector<HostEvent>{host_event::Wheel{0.0F, 500.0F, at.first, at.second}}));
}

TEST(PointerDispatch, EveryScrollSettlesOnceItsOffsetArrives) {
  InputRig rig;
  FrameDriver driver;
  bool& settled = rig.ui().interaction.input.scroll_settled;
  const auto at = rig.centre("spacer");
  // Runs one UI frame of a sixtieth of a second, the step in which a scroll can settle.
  const auto frame = [&] { (void)update_ui_frame(driver, rig.window.product_root, 1.0 / 60.0); };
  // Two scrolls, so the second shows that the flag drops back to false and is set again, not just
  // left true by the first.
  for (const float dy : {40.0F, 25.0F}) {
    SCOPED_TRACE(dy);
    // Layout clamps the offsets to the document's limits, so each scroll sets them before it.
    rig.ui().frame.scroll.max_y = 100.0F;
    ASSERT_TRUE(send(rig, host_event::Wheel{0.0F, dy, at.first, at.second}).handled);
    EXPECT_FALSE(settled);
    frame();
    EXPECT_TRUE(settled);
  }
}

TEST(PointerDispatch, HoverLeaveAndOutsidePress) {
  auto log = std::make_shared<std::vector<std::string>>();
  std::vector<bool> dismissed;
  // The handlers answer "not handled", so the events go on through the ancestors and the log shows
  // the whole path.
  vesk_ui::Element inner = testing::logging_pointer(testing::box("inner", 50.0F, 20.0F), log, false);
  vesk_ui::Element outer = testing::logging_pointer(testing::box("outer", 100.0F, 40.0F), log, false);
  outer.children.push_back(std::move(inner));
  // Records the argument of each dismiss call, so the test can check both how often it ran and
  // with what.
  vesk_ui::Element menu = vesk_ui::with_dismiss_handler(testing::box("menu", 100.0F, 40.0F),
                                                        [&dismissed](bool whole) { dismissed.push_back(whole); });
  std::vector<vesk_ui::Element> children;
  children.push_back(std::move(outer));
  children.push_back(std::move(menu));
  vesk_ui::Element root = vesk_ui::Element::set_name(vesk_ui::element_with_children(std::move(children)), "root");
  InputRig rig(testing::logging_pointer(std::move(root), log, false));

  const auto [x, y] = rig.centre("inner");
  // Confirms the layout first: dispatch_pointer takes the target as an argument, so a wrong name
  // would not be noticed there.
  ASSERT_EQ(hit_test_point(rig.window, x, y).target, "inner");
  EXPECT_FALSE(dispatch_pointer(rig.window, PointerKind::Move, "inner", x, y, 0.0F, 0.0F));
  // Enter runs from the root inwards, then the move itself runs from the target outwards. Nobody
  // handles it, so the call above returns false.
  EXPECT_EQ(*log, (std::vector<std::string>{"root:4", "outer:4", "inner:4", "inner:2", "outer:2", "root:2"}));
  log->clear();
  dispatch_pointer(rig.window, PointerKind::Leave, std::nullopt, x, y, 0.0F, 0.0F);
  // Leave runs in the opposite order to enter, innermost first, so a child is left before its
  // parent.
  EXPECT_EQ(*log, (std::vector<std::string>{"inner:5", "outer:5", "root:5"}));
  EXPECT_FALSE(rig.ui().interaction.input.hover_target);
  EXPECT_FALSE(rig.ui().frame.pointer);

  dispatch_pointer(rig.window, PointerKind::Press, "inner", x, y, 0.0F, 0.0F);
  // The press lies outside the menu, so the menu's dismiss handler runs, with true.
  EXPECT_EQ(dismissed, (std::vector<bool>{true}));
  const auto menu_at = rig.centre("menu");
  dispatch_pointer(rig.window, PointerKind::Press, "menu", menu_at.first, menu_at.second, 0.0F, 0.0F);
  // A press inside the menu does not dismiss it: the count stays at the one call from before.
  EXPECT_EQ(dismissed.size(), 1U);
}

TEST(PointerDispatch, ByteLogKeepsTheNewestThirtyTwo) {
  ByteLog log;
  for (int i = 0; i < 40; ++i) log.append(static_cast<std::uint8_t>(i));
  // 255 is not stored. It neither becomes the newest entry nor pushes out an older one.
  log.append(255);
  ASSERT_EQ(log.entries().size(), ByteLog::kCapacity);
  // Of the 40 values 0 to 39 the oldest 8 are dropped to keep 32, so the log runs from 8 to 39.
  EXPECT_EQ(log.entries().front(), 8);
  EXPECT_EQ(log.entries().back(), 39);
}

TEST(HostInputResource, PushesAndRegionWritesMarkTheResourceChanged) {
  vesk_ecs::World world;
  // Looking the resource up does not create it. The first push below does.
  EXPECT_EQ(host_input_resource_mut(world), nullptr);
  host_input_push_event(world, host_event::Cancel{});
  ASSERT_NE(host_input_resource_mut(world), nullptr);
  EXPECT_EQ(host_input_resource_mut(world)->events.size(), 1U);
  // Moves the world to a new tick, so the region write can be told from the push before it, which
  // also marked the resource.
  const vesk_ecs::Tick tick = world.increment_change_tick();
  set_host_pointer_region(world, HostPointerRegion{1, 0.0F, 0.0F, 5.0F, 5.0F});
  // The write must carry the current tick, or a system that looks for changes would miss a region
  // update that came without an event.
  EXPECT_EQ(world.resource_entry(vesk::type_identity<HostInput>())->changed_tick, tick);
  EXPECT_EQ(host_input_resource_mut(world)->pointer_region.x1, 5.0F);
  // Pins the full registered name as a string, so a change to it shows up here.
  EXPECT_EQ(world.resource_entry(vesk::type_identity<HostInput>())->type_name, "vesk_app::host_event::HostInput");
}

}  // namespace
}  // namespace vesk_app
