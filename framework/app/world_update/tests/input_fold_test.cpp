// The host's events folded into the input state, one update after another.
#include "framework/app/world_update/input_fold.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vesk_app {
namespace {

using vesk_input::InputKey;
using vesk_input::NamedKey;
using vesk_input::state::GamepadAxis;
using vesk_input::state::GamepadButton;
using vesk_input::state::GamepadButtonKind;
using vesk_input::state::InputState;
using vesk_input::state::MouseButton;

// The character is always "x", so a case that finds NamedKey::A or NamedKey::E held shows that the
// key code decided, not the character.
HostEvent key(NamedKey k, bool pressed, bool repeat = false) {
  return host_event::Key{vesk_ui::editor_key::Character{"x"}, InputKey(k), pressed, repeat};
}
// Without a key code, the fold has only the character to go by.
HostEvent typed(std::string text, bool pressed) {
  return host_event::Key{vesk_ui::editor_key::Character{std::move(text)}, std::nullopt, pressed, false};
}
// A case that checks where the pointer ends passes its own coordinates, since the defaults would
// make two events land on the same spot.
HostEvent mouse(std::uint8_t phase, float x = 1, float y = 2) { return host_event::Pointer{x, y, phase}; }
HostEvent touch(std::uint8_t phase, float x = 5, float y = 6) { return host_event::Touch{9, x, y, phase}; }
// The arguments come in a different order from the event's fields: pad(kGamepadAxis, 1, 9, true,
// 0.5F) fills them as kind, 1 for pressed, code 9, id 1, value 0.5.
HostEvent pad(std::uint8_t kind, std::uint32_t id, std::uint16_t code, bool pressed = true, float value = 0) {
  return host_event::Gamepad{kind, static_cast<std::uint8_t>(pressed ? 1 : 0), code, id, value};
}

// One row of the table: a run of updates and the checks on the state they leave. An empty inner
// list is an update in which nothing happened, which is still folded.
struct FoldCase {
  std::string name;
  std::vector<std::vector<HostEvent>> updates;  // one list per update
  // Runs once, after the last update, so the press and release edges it sees are those of that
  // update, while held keys and buttons may date from earlier ones.
  std::function<void(const InputState&)> check;
};

// Each row folds its updates into a state of its own, so rows can be added, moved or removed
// without changing the others. The lambdas that capture `left` and `right` by reference run inside
// this test, while both are still alive.
TEST(InputFold, EventsOfEachKindChangeTheStateAsTheyArrive) {
  const MouseButton left = MouseButton::left();
  const MouseButton right = MouseButton::right();
  const std::vector<FoldCase> cases = {
      {"a second press of a held key is no new press",
       {{key(NamedKey::A, true)}, {key(NamedKey::A, true)}},
       [](const InputState& s) {
         // The first update's edge must be gone and the second press must not raise it again, yet
         // the key stays held.
         EXPECT_TRUE(s.keys.is_pressed(NamedKey::A));
         EXPECT_FALSE(s.keys.was_just_pressed(NamedKey::A));
       }},
      {"a repeat changes nothing",
       {{key(NamedKey::B, true, true)}},
       [](const InputState& s) { EXPECT_TRUE(s.keys.pressed().empty()); }},
      {"press and release of the primary button in one update",
       {{mouse(kPointerPrimaryPress), mouse(kPointerRelease, 3, 4)}},
       [&](const InputState& s) {
         // Both edges outlive the release. If the release wiped the press, a click that fits
         // inside one update would be lost to code that looks at the state once per update.
         EXPECT_TRUE(s.mouse_buttons.was_just_pressed(left));
         EXPECT_TRUE(s.mouse_buttons.was_just_released(left));
         EXPECT_FALSE(s.mouse_buttons.is_pressed(left));
         EXPECT_TRUE(s.pointer_pressed && s.pointer_released);
         EXPECT_FALSE(s.pointer_down);
         // The release carries a position too: the pointer ends at its 3, 4 and not at the press's
         // 1, 2.
         EXPECT_EQ(s.pointer, (vesk_math::Vec2{3, 4}));
       }},
      {"a release without a press",
       {{mouse(kPointerRelease)}},
       [](const InputState& s) {
         // With nothing held there is nothing to let go, so neither the pointer flag nor the
         // button set reports a release.
         EXPECT_FALSE(s.pointer_released);
         EXPECT_TRUE(s.mouse_buttons.just_released().empty());
       }},
      {"a secondary click is both edges and not held",
       {{mouse(kPointerSecondaryPress)}},
       [&](const InputState& s) {
         // The row sends a single press event and no release, so that one event has to raise both
         // edges and leave the button up. The pointer_pressed flag stays false because it follows
         // the primary button.
         EXPECT_TRUE(s.mouse_buttons.was_just_pressed(right));
         EXPECT_TRUE(s.mouse_buttons.was_just_released(right));
         EXPECT_FALSE(s.mouse_buttons.is_pressed(right));
         EXPECT_FALSE(s.pointer_pressed);
       }},
      {"a touch moves the pointer as the mouse does but presses no button",
       {{touch(1)}, {touch(2, 7, 8), touch(3, 9, 10)}},
       [](const InputState& s) {
         // The release belongs to the second update and shows; the first update's press edge has
         // gone by then. The position is that of the last touch, 9, 10, not the 7, 8 before it.
         EXPECT_TRUE(s.pointer_released);
         EXPECT_FALSE(s.pointer_down);
         EXPECT_FALSE(s.pointer_pressed);
         EXPECT_EQ(s.pointer, (vesk_math::Vec2{9, 10}));
         // Touches drive the pointer fields alone, so code that reads mouse buttons sees nothing
         // of them.
         EXPECT_TRUE(s.mouse_buttons.pressed().empty());
         EXPECT_TRUE(s.mouse_buttons.just_released().empty());
       }},
      {"a cancel with the primary held forgets it without a release",
       {{mouse(kPointerPrimaryPress)}, {mouse(kPointerCancel)}},
       [&](const InputState& s) {
         // The button vanishes without a release edge, so code that acts on release does not take
         // an interrupted press for a finished click; pointer_cancelled is what reports it.
         EXPECT_TRUE(s.mouse_buttons.pressed().empty());
         EXPECT_TRUE(s.mouse_buttons.just_released().empty());
         EXPECT_TRUE(s.pointer_cancelled);
         EXPECT_FALSE(s.pointer_down);
       }},
      {"gamepad codes beyond the named ones keep their raw code",
       {{pad(kGamepadButton, 1, 20), pad(kGamepadAxis, 1, 9, true, 0.5F)}},
       [](const InputState& s) {
         // Codes without a name of their own share one kind, so the raw code has to be kept to
         // tell two such buttons apart.
         const GamepadButton button = GamepadButton::from_code(1, 20);
         EXPECT_EQ(button.kind, GamepadButtonKind::Other);
         EXPECT_EQ(button.code, 20);
         EXPECT_TRUE(s.gamepad_buttons.is_pressed(button));
         const GamepadAxis axis = GamepadAxis::from_code(1, 9);
         EXPECT_EQ(axis.kind, 6);
         EXPECT_EQ(axis.code, 9);
         // 0.5 is exact in binary, so comparing the floats for equality is sound here.
         EXPECT_EQ(s.gamepad_axes.at(axis), 0.5F);
       }},
      {"a disconnected gamepad releases its buttons and drops its axes, others untouched",
       {{pad(kGamepadButton, 2, 0), pad(kGamepadButton, 2, 3), pad(kGamepadAxis, 2, 1, true, 1),
         pad(kGamepadButton, 1, 0), pad(kGamepadAxis, 1, 1, true, -1)},
        {pad(kGamepadDisconnected, 2, 0)}},
       [](const InputState& s) {
         // Both gamepads hold button code 0 and move axis code 1, so this row fails if the fold
         // looks at the code without the gamepad's id. The buttons of gamepad 2 get a release
         // edge; its axis entry is simply removed.
         EXPECT_TRUE(s.gamepad_buttons.was_just_released(GamepadButton::from_code(2, 0)));
         EXPECT_TRUE(s.gamepad_buttons.was_just_released(GamepadButton::from_code(2, 3)));
         EXPECT_EQ(s.gamepad_buttons.pressed().size(), 1u);
         EXPECT_TRUE(s.gamepad_buttons.is_pressed(GamepadButton::from_code(1, 0)));
         EXPECT_EQ(s.gamepad_axes.size(), 1u);
         EXPECT_TRUE(s.gamepad_axes.contains(GamepadAxis::from_code(1, 1)));
       }},
      {"a reset forgets everything but where the pointer was",
       {{key(NamedKey::C, true), mouse(kPointerPrimaryPress, 4, 4), pad(kGamepadAxis, 1, 0, true, 1),
         host_event::Wheel{1, 1, 0, 0}, host_event::Cancel{}}},
       [](const InputState& s) {
         // The cancel comes last in the same update, so it must also wipe the edges and the scroll
         // gathered just before it. The pointer keeps the 4, 4 of the press.
         EXPECT_TRUE(s.keys.pressed().empty());
         EXPECT_TRUE(s.keys.just_pressed().empty());
         EXPECT_TRUE(s.mouse_buttons.pressed().empty());
         EXPECT_TRUE(s.gamepad_axes.empty());
         EXPECT_EQ(s.scroll, (vesk_math::Vec2{0, 0}));
         EXPECT_FALSE(s.pointer_down);
         EXPECT_TRUE(s.input_reset && s.pointer_cancelled);
         EXPECT_EQ(s.pointer, (vesk_math::Vec2{4, 4}));
       }},
      {"a window put away resets, other lifecycle events do nothing",
       {{key(NamedKey::D, true), host_event::Lifecycle{kLifecycleBack}},
        {host_event::Lifecycle{kLifecycleSuspended}}},
       [](const InputState& s) {
         // D is pressed and no event releases it, so only a reset can take it away.
         EXPECT_TRUE(s.input_reset);
         EXPECT_TRUE(s.keys.pressed().empty());
       }},
      {"wheel events add up within an update and start from rest in the next",
       {{host_event::Wheel{1, 2, 0, 0}, host_event::Wheel{0.5F, -1, 0, 0}}},
       [](const InputState& s) { EXPECT_EQ(s.scroll, (vesk_math::Vec2{1.5F, 1})); }},
      {"the next update's wheel and edges start empty",
       {{host_event::Wheel{1, 2, 0, 0}, key(NamedKey::E, true), mouse(kPointerPrimaryPress)}, {}},
       [](const InputState& s) {
         // The second update has no events, yet folding it must clear the scroll and the edges.
         // What is held, the key and the pointer, carries over.
         EXPECT_EQ(s.scroll, (vesk_math::Vec2{0, 0}));
         EXPECT_TRUE(s.keys.just_pressed().empty());
         EXPECT_TRUE(s.keys.is_pressed(NamedKey::E));
         EXPECT_TRUE(s.pointer_down);
         EXPECT_FALSE(s.pointer_pressed);
       }},
      {"a key without a code is found by its logical key, or ignored",
       {{typed("a", true), typed("Dead", true)}},
       [](const InputState& s) {
         // "a" leads to a key and "Dead" to none; the count of one shows that the unknown name
         // added nothing.
         EXPECT_TRUE(s.keys.is_pressed(NamedKey::A));
         EXPECT_EQ(s.keys.pressed().size(), 1u);
       }},
  };
  for (const FoldCase& c : cases) {
    // Names the row in a failure message, which would otherwise give only the line of the check.
    SCOPED_TRACE(c.name);
    InputState state;
    // Called for an empty list too, because the call itself begins the new update and clears the
    // last one's edges.
    for (const auto& events : c.updates) apply_host_events(state, events);
    c.check(state);
  }
}

// Covers the lookup used when an event has no key code: a letter, a digit, a named key, a numbered
// function key, and a character that has no key.
TEST(InputFold, LogicalKeysMapByNameLetterOrDigit) {
  using namespace vesk_ui::editor_key;
  EXPECT_EQ(logical_key_code(Character{"A"}), InputKey(NamedKey::A));
  EXPECT_EQ(logical_key_code(Character{"7"}), InputKey(NamedKey::Digit7));
  EXPECT_EQ(logical_key_code(ArrowUp{}), InputKey(NamedKey::Up));
  EXPECT_EQ(logical_key_code(Function{13}), InputKey(NamedKey::F13));
  // The two bytes are the UTF-8 form of one accented letter. It is neither a plain letter nor a
  // digit, so there is no code for it.
  EXPECT_EQ(logical_key_code(Character{"\xC3\xA9"}), std::nullopt);
}

}  // namespace
}  // namespace vesk_app
