#include <gtest/gtest.h>

#include "framework/input/input_state.h"

namespace vesk_input::state {
namespace {

TEST(ButtonSet, PressTwiceThenReleaseCountsOnePressAndOneRelease) {
  ButtonSet<InputKey> keys;
  EXPECT_TRUE(keys.press(NamedKey::A));
  EXPECT_FALSE(keys.press(NamedKey::A));  // an auto-repeat
  EXPECT_TRUE(keys.release(NamedKey::A));
  EXPECT_EQ(keys.just_pressed().size(), 1u);
  EXPECT_TRUE(keys.was_just_pressed(NamedKey::A));
  EXPECT_TRUE(keys.was_just_released(NamedKey::A));
  EXPECT_TRUE(keys.pressed().empty());

  keys.clear_just_changed();
  EXPECT_TRUE(keys.just_pressed().empty());
  EXPECT_TRUE(keys.just_released().empty());
}

TEST(ButtonSet, ReleaseWithoutPressChangesNothing) {
  ButtonSet<InputKey> keys;
  keys.press(NamedKey::B);
  keys.clear_just_changed();
  EXPECT_FALSE(keys.release(NamedKey::A));
  EXPECT_EQ(keys.pressed().size(), 1u);
  EXPECT_TRUE(keys.just_pressed().empty());
  EXPECT_TRUE(keys.just_released().empty());
}

TEST(ButtonSet, ButtonIdentities) {
  InputState state;
  state.gamepad_buttons.press(GamepadButton::from_code(3, 20));
  EXPECT_FALSE(state.gamepad_buttons.is_pressed(GamepadButton::from_code(4, 20)));
  EXPECT_FALSE(state.gamepad_buttons.is_pressed(GamepadButton::from_code(3, 21)));
  EXPECT_TRUE(state.gamepad_buttons.is_pressed(GamepadButton::from_code(3, 20)));
  EXPECT_NE(GamepadButton::from_code(3, 5).kind, GamepadButton::from_code(3, 20).kind);

  state.mouse_buttons.press(MouseButton::other(8));
  EXPECT_FALSE(state.mouse_buttons.is_pressed(MouseButton::other(9)));
  EXPECT_TRUE(state.mouse_buttons.press(MouseButton::left()));

  // Keys are told apart by kind and payload: modifier 0 is not the named key A, nor raw code 0.
  state.keys.press(ModifierKey::ControlLeft);
  EXPECT_FALSE(state.keys.is_pressed(NamedKey::A));
  EXPECT_FALSE(state.keys.is_pressed(InputKey::raw(0)));
  EXPECT_TRUE(state.keys.is_pressed(InputKey(ModifierKey::ControlLeft)));
}

TEST(InputState, ResetForgetsButtonsWithoutReportingReleases) {
  InputState state;
  state.keys.press(NamedKey::A);
  state.mouse_buttons.press(MouseButton::right());
  state.reset_buttons();
  EXPECT_TRUE(state.keys.pressed().empty());
  EXPECT_TRUE(state.keys.just_released().empty());
  EXPECT_TRUE(state.mouse_buttons.pressed().empty());
  EXPECT_TRUE(state.keys.press(NamedKey::A));
}

}  // namespace
}  // namespace vesk_input::state
