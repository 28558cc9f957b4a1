// The host's keyboard record: repeats told from presses, both sides of a modifier, Fn.
#include "framework/ui/input/key_tracking.h"

#include <gtest/gtest.h>

namespace vesk_ui {
namespace {

using vesk_input::InputKey;
using vesk_input::ModifierKey;
using vesk_input::NamedKey;

// Passing no input key leaves the tracker to derive one from the editor key; tests that need a
// specific input key call track_key_event themselves.
KeyEvent press(KeyboardState& state, EditorKey key) { return track_key_event(state, std::move(key), std::nullopt, true); }
KeyEvent release(KeyboardState& state, EditorKey key) {
  return track_key_event(state, std::move(key), std::nullopt, false);
}

TEST(TrackKeyEvent, BothShiftKeysAndRepeats) {
  KeyboardState state;
  EXPECT_EQ(press(state, editor_key::Modifier{ModifierKey::ShiftLeft}).modifiers, (KeyModifiers{true, false, false, false}));
  // The right key is new to the record even though shift is already on, so it is a press and not a
  // repeat.
  EXPECT_EQ(press(state, editor_key::Modifier{ModifierKey::ShiftRight}).phase, KeyPhase::Pressed);
  const KeyEvent left_up = release(state, editor_key::Modifier{ModifierKey::ShiftLeft});
  EXPECT_EQ(left_up.phase, KeyPhase::Released);
  // The flags describe the keys still held after the release. The right shift key remains, so
  // shift stays set until that one goes up too.
  EXPECT_TRUE(left_up.modifiers.shift);
  EXPECT_FALSE(release(state, editor_key::Modifier{ModifierKey::ShiftRight}).modifiers.shift);
  EXPECT_TRUE(state.pressed.empty());

  const KeyEvent first = press(state, editor_key::Character{"a"});
  EXPECT_EQ(first.phase, KeyPhase::Pressed);
  EXPECT_EQ(first.input_key, InputKey(NamedKey::A));
  EXPECT_EQ(first.target, std::nullopt);
  EXPECT_EQ(first.right_to_left, 0);
  // A second press with no release between is a repeat, and it must not add a second entry, or one
  // release would leave the key stuck.
  EXPECT_EQ(press(state, editor_key::Character{"a"}).phase, KeyPhase::Repeated);
  EXPECT_EQ(state.pressed.size(), 1u);
  EXPECT_EQ(release(state, editor_key::Character{"a"}).phase, KeyPhase::Released);
  EXPECT_TRUE(state.pressed.empty());
}

TEST(TrackKeyEvent, FnSetsNoFlagAndKeysWithoutAnInputKeyChangeNothing) {
  KeyboardState state;
  press(state, editor_key::Modifier{ModifierKey::ControlRight});
  const KeyEvent fn = press(state, editor_key::Modifier{ModifierKey::Fn});
  EXPECT_EQ(fn.modifiers, (KeyModifiers{false, true, false, false}));
  // Fn is recorded as held like other keys; it merely contributes no flag.
  EXPECT_EQ(state.pressed.size(), 2u);
  EXPECT_EQ(release(state, editor_key::Modifier{ModifierKey::Fn}).modifiers, (KeyModifiers{false, true, false, false}));

  // No input key for an accented letter: a press and a release leave the list alone.
  const KeyEvent accented = press(state, editor_key::Character{"\u00e9"});
  EXPECT_EQ(accented.phase, KeyPhase::Pressed);
  EXPECT_EQ(accented.input_key, std::nullopt);
  // With no input key there is nothing to record, so a repeat cannot be recognised and the phase
  // stays Pressed.
  EXPECT_EQ(press(state, editor_key::Character{"\u00e9"}).phase, KeyPhase::Pressed);
  EXPECT_EQ(release(state, editor_key::Character{"\u00e9"}).phase, KeyPhase::Released);
  // The one entry left is the control key pressed at the start.
  EXPECT_EQ(state.pressed.size(), 1u);

  // The host's own input key wins over the derived one; raw codes compare by code.
  track_key_event(state, editor_key::Character{"\u00e9"}, InputKey::raw(0x2c), true);
  // Same character but another code: the release matches no entry, so 0x2c stays held until its
  // own release below.
  track_key_event(state, editor_key::Character{"\u00e9"}, InputKey::raw(0x2d), false);
  EXPECT_EQ(state.pressed.size(), 2u);
  track_key_event(state, editor_key::Character{"\u00e9"}, InputKey::raw(0x2c), false);
  EXPECT_EQ(state.pressed.size(), 1u);
}

}  // namespace
}  // namespace vesk_ui
