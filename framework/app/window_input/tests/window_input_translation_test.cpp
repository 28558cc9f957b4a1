/*
 * Follows window input from the records that the state_ functions produce, through
 * translate_window_input, to the Runtime View and the hosted application. A batch is translated
 * one record at a time, and a routing error ends it before the application receives the record.
 * The view and the application get different forms of the same input, so the tests compare both
 * sides. Other tests call route_runtime_view_input directly, to check the order in which views
 * handle, end and abort input, and the state_ functions, to check positions, touches and counters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/app/window_input/host_input_dispatch.h"
#include "framework/app/window_input/runtime_view_routing.h"
#include "framework/app/window_input/tests/input_rig.h"
#include "framework/app/window_input/window_input_producers.h"
#include "framework/app/window_input/window_input_translation.h"
#include "framework/app/shell/key_code_names.h"
#include "framework/input/shortcut.h"

namespace vesk_app {
namespace {

using testing::InputRig;
using testing::RecordingView;

// Every outcome of the batch, or the error that ended it.
std::vector<std::expected<RuntimeViewOutcome, std::string>> run(HostWindow& window, std::vector<WindowInput> batch) {
  std::vector<std::expected<RuntimeViewOutcome, std::string>> results;
  // The batch is a by-value parameter, so it outlives the translation, which the loop drains
  // before this function returns.
  WindowInputTranslation translation = translate_window_input(window, batch);
  while (auto next = translation.next()) results.push_back(std::move(*next));
  return results;
}

TEST(WindowInputTranslation, ScaleReachesTheViewAndTheUiHostInLogicalPixels) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double scale;
    float x;
    float y;
  };
  // A scale of 2 halves the window position (200, 100) to (100, 50). Zero, NaN and negative scales
  // fall back to 1 and leave it as it is.
  const Case cases[] = {{2.0, 100.0F, 50.0F}, {0.0, 200.0F, 100.0F}, {nan, 200.0F, 100.0F}, {-1.0, 200.0F, 100.0F}};
  for (const Case& c : cases) {
    // A new rig for each scale, since a press left held by one case would change who owns the
    // next.
    InputRig rig;
    rig.window.metrics = WindowMetrics{c.scale, 60.0, {}};
    // (100, 50) and (200, 100) both lie over the Runtime View, whose application takes the press.
    const auto results = run(rig.window, {window_input::ButtonDown{200.0F, 100.0F, kButtonPrimary}});
    ASSERT_EQ(results.size(), 1U);
    ASSERT_TRUE(results[0].has_value()) << results[0].error();
    ASSERT_EQ(rig.view->inputs.size(), 1U) << c.scale;
    // The position is in window coordinates, not relative to the view: the view starts at y 40,
    // yet 50 arrives as 50.
    EXPECT_EQ(rig.view->inputs[0].event, RuntimeViewInputKind(view_input::Pointer{c.x, c.y, kViewPointerPress}));
    const std::vector<HostEvent> events = rig.take_app_events();
    ASSERT_EQ(events.size(), 1U) << c.scale;
    EXPECT_EQ(events[0], HostEvent(host_event::Pointer{c.x, c.y, kPointerPrimaryPress})) << c.scale;
  }
}

TEST(WindowInputTranslation, KeysAndButtonsAsTheViewAndTheApplicationSeeThem) {
  InputRig rig;
  const auto a_key = vesk_input::parse_key_code("KeyA");
  run(rig.window, {window_input::KeyDown{"a", a_key, false}, window_input::KeyDown{"a", a_key, true},
                   window_input::KeyDown{"a", a_key, true}, window_input::ButtonDown{50.0F, 60.0F, kButtonSecondary},
                   window_input::KeyDown{"Unidentified", std::nullopt, false}});
  const std::vector<RuntimeViewInput> seen = rig.view->inputs;
  // The view gets a key once, without its repeats, and a secondary press looks like any other
  // press. Keys are passed as a hash of their name, so even "Unidentified" arrives.
  const std::vector<RuntimeViewInput> expected_view{
      {view_input::Key{key_name_hash("a"), true}},
      {view_input::Pointer{50.0F, 60.0F, kViewPointerPress}},
      {view_input::Key{key_name_hash("Unidentified"), true}},
  };
  EXPECT_EQ(seen, expected_view);
  const vesk_ui::EditorKey a{vesk_ui::editor_key::Character{"a"}};
  // The application gets the repeats, flagged as such, and can tell the secondary press from a
  // primary one. The unidentified key is not delivered to it.
  const std::vector<HostEvent> expected_app{
      host_event::Key{a, a_key, true, false},
      host_event::Key{a, a_key, true, true},
      host_event::Key{a, a_key, true, true},
      host_event::Pointer{50.0F, 60.0F, kPointerSecondaryPress},
  };
  EXPECT_EQ(rig.take_app_events(), expected_app);

  // While a composition is open, repeats reach no one.
  rig.window.text_field.composing = true;
  run(rig.window, {window_input::KeyDown{"a", a_key, true}});
  EXPECT_TRUE(rig.take_app_events().empty());
  // Still the three inputs from the first batch.
  EXPECT_EQ(rig.view->inputs.size(), expected_view.size());
}

TEST(WindowInputTranslation, NamedEventPayloadsAndKeyCodes) {
  // The payload is little-endian without padding: 7 in four bytes, 3 in two and the pressed flag
  // in one, 7 bytes in all.
  EXPECT_EQ(named_event_of(window_input::GamepadButton{7, 3, true})->payload,
            (std::vector<std::uint8_t>{0x07, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01}));
  // The same layout, with the value as a 32-bit float at the end: 1.0 is 0x3F800000, stored as 00
  // 00 80 3F.
  EXPECT_EQ(named_event_of(window_input::GamepadAxis{1, 2, 1.0F})->payload,
            (std::vector<std::uint8_t>{0x01, 0, 0, 0, 0x02, 0, 0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(named_event_of(window_input::InputCancelled{})->name, "input.cancelled");
  EXPECT_TRUE(named_event_of(window_input::InputCancelled{})->payload.empty());
  // Two floats of 4 bytes each.
  EXPECT_EQ(named_event_of(window_input::RawMouse{1.0F, 1.0F})->payload.size(), 8U);
  // Not every record has a named event. Pointer moves give none, so callers must check the result
  // before using it.
  EXPECT_FALSE(named_event_of(window_input::PointerMoved{}));

  // The 32-bit FNV-1a hash, worked out separately for comparison: each byte is xored in first,
  // then multiplied, and the product wraps at 32 bits. The cast to unsigned char keeps bytes above
  // 127 from being sign-extended.
  std::uint32_t fnv = 2166136261U;
  for (const char c : std::string("Enter")) fnv = (fnv ^ static_cast<unsigned char>(c)) * 16777619U;
  EXPECT_EQ(key_name_hash("Enter"), fnv);
}

TEST(WindowInputTranslation, ModalityOfEachEvent) {
  using vesk_ui::editor_key::Character;
  using vesk_ui::editor_key::Modifier;
  // The function returns a byte so that it can also answer kNoModality, hence the cast before
  // comparing.
  const auto byte = [](InputModality m) { return static_cast<std::uint8_t>(m); };
  struct Case {
    const char* what;
    HostEvent event;
    std::uint8_t modality;
  };
  // An event without a modality leaves the last one standing. That holds for moves, releases, bare
  // modifiers and cancel. For an axis the magnitude counts and not the sign: 0.15 is too small to
  // register, -0.3 is enough.
  const Case cases[] = {
      {"move", host_event::Pointer{1.0F, 1.0F, kPointerMove}, kNoModality},
      {"press", host_event::Pointer{1.0F, 1.0F, kPointerPrimaryPress}, byte(InputModality::Pointer)},
      {"secondary press", host_event::Pointer{1.0F, 1.0F, kPointerSecondaryPress}, byte(InputModality::Pointer)},
      {"typed key", host_event::Key{Character{"a"}, std::nullopt, true, false}, byte(InputModality::Keyboard)},
      {"released key", host_event::Key{Character{"a"}, std::nullopt, false, false}, kNoModality},
      {"modifier", host_event::Key{Modifier{vesk_input::ModifierKey::ShiftLeft}, std::nullopt, true, false},
       kNoModality},
      {"small axis", host_event::Gamepad{kGamepadAxis, 0, 0, 1, 0.15F}, kNoModality},
      {"axis", host_event::Gamepad{kGamepadAxis, 0, 0, 1, -0.3F}, byte(InputModality::Gamepad)},
      {"pad button", host_event::Gamepad{kGamepadButton, 1, 3, 1, 0.0F}, byte(InputModality::Gamepad)},
      {"touch", host_event::Touch{1, 0.0F, 0.0F, 1}, byte(InputModality::Touch)},
      {"wheel", host_event::Wheel{}, byte(InputModality::Pointer)},
      {"cancel", host_event::Cancel{}, kNoModality},
  };
  for (const Case& c : cases) EXPECT_EQ(input_modality_of(c.event), c.modality) << c.what;
}

TEST(WindowInputTranslation, LastInputFollowsPressesNotMoves) {
  InputRig rig;
  const auto last_input = [&rig] { return environment_snapshot(rig.root()).last_input; };
  // The revision goes up when last_input changes, so it shows whether an event wrote a new value
  // or left the old one.
  const auto changes = [&rig] { return rig.root().environment.revisions["last_input"]; };
  run(rig.window, {window_input::KeyDown{"a", std::nullopt, false}, window_input::KeyUp{"a", std::nullopt}});
  EXPECT_EQ(last_input(), InputModality::Keyboard);
  const std::uint64_t after_typing = changes();
  run(rig.window, {window_input::PointerMoved{10.0F, 10.0F, 0.0F, 0.0F}});
  EXPECT_EQ(last_input(), InputModality::Keyboard);
  // Two presses and a release from the same device. Only the first changes the value, so the
  // revision below rises by one and not by three.
  run(rig.window, {window_input::ButtonDown{10.0F, 300.0F, 0}, window_input::ButtonUp{10.0F, 300.0F, 0},
                   window_input::ButtonDown{10.0F, 300.0F, 0}});
  EXPECT_EQ(last_input(), InputModality::Pointer);
  EXPECT_EQ(changes(), after_typing + 1);
  // Too small a movement to count, so a stick that is slightly off centre does not take over from
  // the mouse.
  run(rig.window, {window_input::GamepadAxis{1, 0, 0.15F}});
  EXPECT_EQ(last_input(), InputModality::Pointer);
  run(rig.window, {window_input::GamepadAxis{1, 0, -0.3F}});
  EXPECT_EQ(last_input(), InputModality::Gamepad);
  // A modifier alone is no sign of typing, since it is also held during clicks. The plain b below
  // is what switches to the keyboard.
  run(rig.window, {window_input::KeyDown{"ShiftLeft", vesk_input::parse_key_code("ShiftLeft"), false}});
  EXPECT_EQ(last_input(), InputModality::Gamepad);
  run(rig.window, {window_input::KeyDown{"b", std::nullopt, false}});
  EXPECT_EQ(last_input(), InputModality::Keyboard);
}

TEST(WindowInputTranslation, ARefusedLastInputIsReportedAndTheInputStillDispatched) {
  InputRig rig;
  // A revision at its end gets no later one, so the change is refused.
  rig.root().environment.revisions["last_input"] = std::numeric_limits<std::uint64_t>::max();
  ::testing::internal::CaptureStderr();
  run(rig.window, {window_input::KeyDown{"q", std::nullopt, false}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vesk: host.input: TargetTagError { tag: \"host.input\", diagnostic: \"the revision does not advance\" }\n");
  // Pointer is the value that a fresh rig starts with. The q would have made it Keyboard if the
  // change had been accepted.
  EXPECT_EQ(environment_snapshot(rig.root()).last_input, InputModality::Pointer);
  // The refusal is only printed: the batch goes on and the application still gets the key.
  EXPECT_EQ(rig.take_app_events().size(), 1U);
}

TEST(RuntimeViewRouting, WithoutTheBoundProfileTheBatchStopsAtItsFirstRecord) {
  InputRig rig(std::nullopt, false);
  const auto results = run(rig.window, {window_input::ButtonDown{10.0F, 10.0F, 0}, window_input::ButtonUp{10.0F, 10.0F, 0}});
  // Two records went in and one result came out: the error on the first ends the batch, and the
  // second is not tried.
  ASSERT_EQ(results.size(), 1U);
  ASSERT_FALSE(results[0].has_value());
  EXPECT_EQ(results[0].error(), "Runtime View input requires the exact bound Surface profile");
  EXPECT_TRUE(rig.view->inputs.empty());
  EXPECT_TRUE(rig.take_app_events().empty());
}

// The child order matters, because input is offered to the first view before the second.
vesk_ui::Element two_views(const std::shared_ptr<RecordingView>& first, const std::shared_ptr<RecordingView>& second) {
  std::vector<vesk_ui::Element> children;
  children.push_back(runtime_view_element(first, "first"));
  children.push_back(runtime_view_element(second, "second"));
  return vesk_ui::Element::set_name(vesk_ui::element_with_children(std::move(children)), "root");
}

// Finds the view among the direct children of the root only, and the name must be one of them. The
// reference points into the rig's tree, so it shows errors that routing stores there.
RuntimeViewPayload& payload_named(InputRig& rig, std::string_view name) {
  const vesk_ui::Element* element = nullptr;
  for (const vesk_ui::Element& child : rig.ui().root_element->children) {
    if (child.name_text() == name) element = &child;
  }
  return *as_runtime_view(*element);
}

TEST(RuntimeViewRouting, HandledStopsTheInputPassAndEveryViewEnds) {
  auto log = std::make_shared<std::vector<std::string>>();
  auto first = std::make_shared<RecordingView>("first", log);
  auto second = std::make_shared<RecordingView>("second", log);
  first->reply.handled = true;
  first->reply.kind = 1;
  first->reply.first_text = "A";
  // The first call to end_input fails with "stuck" and the second succeeds, so the same view
  // covers both outcomes.
  first->end_errors = {std::string("stuck"), std::nullopt};
  InputRig rig(two_views(first, second));
  const RuntimeViewInput input{view_input::Key{1, true}};
  const auto& profile = rig.root().bound_profile;

  const auto failed = route_runtime_view_input(rig.root(), input, profile, 0, 0);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "stuck");
  EXPECT_EQ(payload_named(rig, "first").last_error, "stuck");
  // When ending fails, all the views are aborted: the one that failed and also the second, which
  // had not been given the input.
  EXPECT_EQ(*log, (std::vector<std::string>{"handle:first", "end:first", "abort:first", "abort:second"}));

  log->clear();
  const auto routed = route_runtime_view_input(rig.root(), input, profile, 0, 0);
  ASSERT_TRUE(routed.has_value()) << routed.error();
  EXPECT_EQ(*routed, (RuntimeViewOutcome{1, {}, "A", true, false}));
  // The first view handled the key, so the second is not asked to handle it, but it is still told
  // that the input has ended.
  EXPECT_EQ(*log, (std::vector<std::string>{"handle:first", "end:first", "end:second"}));
  // A successful pass clears the error that the earlier one stored.
  EXPECT_FALSE(payload_named(rig, "first").last_error);

  second->reply.kind = RuntimeViewReply::kError;
  second->reply.error = "refused";
  // Lets the input pass on to the second view, which now answers with an error.
  first->reply.handled = false;
  const auto refused = route_runtime_view_input(rig.root(), input, profile, 0, 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "refused");
  EXPECT_EQ(payload_named(rig, "second").last_error, "refused");
}

TEST(RuntimeViewRouting, TheProfileMustMatchExactly) {
  InputRig rig;
  SurfaceCapability capability;
  capability.name = "cap";
  capability.encoded = {1, 2, 3};
  rig.root().bound_profile->capabilities.emplace(CapabilityId{}, capability);
  // Both copies are made after the capability was added, so each differs from the bound profile in
  // one thing only: the last encoded byte, 4 in place of 3, or the revision.
  SurfaceProfile changed = *rig.root().bound_profile;
  changed.capabilities.begin()->second.encoded = {1, 2, 4};
  SurfaceProfile other_revision = *rig.root().bound_profile;
  other_revision.revision = 9;
  const RuntimeViewInput input{view_input::Value{5}};
  for (const SurfaceProfile& profile : {changed, other_revision}) {
    const auto routed = route_runtime_view_input(rig.root(), input, profile, 0, 0);
    ASSERT_FALSE(routed.has_value());
    EXPECT_EQ(routed.error(), kExactProfileRequired);
  }
  // The unchanged profile is accepted, which shows that the refusals above came from the
  // difference and not from the capability itself.
  EXPECT_TRUE(route_runtime_view_input(rig.root(), input, rig.root().bound_profile, 0, 0).has_value());
  rig.root().mounted = false;
  // The profile matches here, so the error comes from the missing mount alone.
  EXPECT_EQ(route_runtime_view_input(rig.root(), input, rig.root().bound_profile, 0, 0).error(),
            "Runtime View tree is not mounted");
}

TEST(WindowInputState, PointerAndTouchRecords) {
  WindowInputState state;
  // There is no earlier position to measure from, so the deltas of the first move are 0.
  EXPECT_EQ(state_pointer_moved(state, 10.0F, 20.0F), (std::vector<WindowInput>{window_input::PointerMoved{10, 20, 0, 0}}));
  // The deltas are the new position minus the last: 15 - 10 = 5 and 18 - 20 = -2.
  EXPECT_EQ(state_pointer_moved(state, 15.0F, 18.0F), (std::vector<WindowInput>{window_input::PointerMoved{15, 18, 5, -2}}));
  EXPECT_EQ(state_button(state, 2, true), (std::vector<WindowInput>{window_input::ButtonDown{15, 18, 2}}));
  EXPECT_EQ(state_pointer_left(state), (std::vector<WindowInput>{window_input::PointerLeft{15, 18}}));
  // Leaving the window forgets the position, so a release after it is reported at (0, 0).
  EXPECT_EQ(state_button(state, 2, false), (std::vector<WindowInput>{window_input::ButtonUp{0, 0, 2}}));
  // One record for each of the five calls. The counter counts records, not calls, which matters
  // for touches, where one call can make two.
  EXPECT_EQ(state.record_count, 5U);

  // The first finger acts as the mouse: a move to its position, then button 0 down. The deltas are
  // 0 because leaving had cleared the last position.
  EXPECT_EQ(state_touch(state, TouchPhase::Started, 1, 30.0F, 40.0F),
            (std::vector<WindowInput>{window_input::PointerMoved{30, 40, 0, 0}, window_input::ButtonDown{30, 40, 0}}));
  EXPECT_TRUE(state_touch(state, TouchPhase::Started, 2, 50.0F, 50.0F).empty());
  EXPECT_TRUE(state_touch(state, TouchPhase::Moved, 2, 50.0F, 50.0F).empty());
  // A cancelled touch is not a release. It gives its own record, so nothing is taken for a click,
  // but the held button and the active touch are still cleared.
  EXPECT_EQ(state_touch(state, TouchPhase::Cancelled, 1, 31.0F, 41.0F),
            (std::vector<WindowInput>{window_input::TouchCancelled{31, 41}}));
  EXPECT_TRUE(state.pressed_buttons.empty());
  EXPECT_FALSE(state.active_touch);

  state_touch(state, TouchPhase::Started, 3, 1.0F, 1.0F);
  // A finger that lifts has no position to hover at, so the pointer leaves right after the
  // release.
  EXPECT_EQ(state_touch(state, TouchPhase::Ended, 3, 2.0F, 3.0F),
            (std::vector<WindowInput>{window_input::ButtonUp{2, 3, 0}, window_input::PointerLeft{2, 3}}));

  state_button(state, 1, true);
  state.record_count = std::numeric_limits<std::uint64_t>::max() - 1;
  // Losing focus gives one record for the whole input and drops held buttons without a ButtonUp
  // for each.
  EXPECT_EQ(state_focus_lost(state), (std::vector<WindowInput>{window_input::InputCancelled{}}));
  EXPECT_TRUE(state.pressed_buttons.empty());
  state_touch(state, TouchPhase::Started, 4, 1.0F, 1.0F);
  // Focus loss brought the counter to its maximum, and the two records of this touch do not wrap
  // it round to 0.
  EXPECT_EQ(state.record_count, std::numeric_limits<std::uint64_t>::max());

  EXPECT_EQ(ime_event_of(state, WindowEvent{window_event::Ime{ImeCommit{"x"}}}), ImeEvent(ImeCommit{"x"}));
  EXPECT_FALSE(ime_event_of(state, WindowEvent{window_event::Focused{true}}));
  // Only the commit was counted. The focus event is not an IME event and leaves the counter alone.
  EXPECT_EQ(state.ime_count, 1U);
}

TEST(WindowInputState, KeyNamesAndPhysicalKeys) {
  struct Case {
    const char* logical;
    const char* name;
  };
  // Each form of line break becomes "Enter", with "\r\n" as one key, and an empty key becomes
  // "Unidentified". Other names pass unchanged, also those of more than one byte.
  const Case cases[] = {{"\r\n", "Enter"}, {"\n", "Enter"}, {"\r", "Enter"}, {" ", "Space"}, {"\t", "Tab"},
                        {"", "Unidentified"}, {"Dead", "Dead"}, {"é", "é"}, {"ArrowLeft", "ArrowLeft"}};
  for (const Case& c : cases) EXPECT_EQ(window_key_name(c.logical), c.name) << c.logical;

  // The window side says Super where the shortcut side says Meta, so these two need translating.
  // KeyQ below keeps its name.
  EXPECT_EQ(window_physical_key(key_code_named("SuperLeft")), vesk_input::parse_key_code("MetaLeft"));
  EXPECT_EQ(window_physical_key(key_code_named("SuperRight")), vesk_input::parse_key_code("MetaRight"));
  EXPECT_EQ(window_physical_key(key_code_named("KeyQ")), vesk_input::parse_key_code("KeyQ"));
  EXPECT_FALSE(window_physical_key(std::nullopt));

  WindowInputState state;
  // The name comes from the logical key and the code from the physical one. Both say "Space" here,
  // but each is translated on its own.
  EXPECT_EQ(state_key(state, KeyInput{" ", key_code_named("Space"), " ", true, true}),
            WindowInput(window_input::KeyDown{"Space", vesk_input::parse_key_code("Space"), true}));
  EXPECT_EQ(state.record_count, 1U);
}

}  // namespace
}  // namespace vesk_app
