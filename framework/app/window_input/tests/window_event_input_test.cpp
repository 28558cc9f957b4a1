/*
 * Feeds window events to window_event_input and compares the records, the back request and the
 * user activity flag that each one gives. The steps of a case share one WindowInputState, because
 * a result can depend on earlier events: a wheel event uses the last pointer position, and a
 * second touch is judged against the first. The order of steps is therefore part of a case, while
 * the cases do not affect each other.
 */
#include "framework/app/window_input/window_event_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk_app {
namespace {

namespace we = window_event;
namespace wi = window_input;

// Leaves the physical key unset, which is why the expected key records below carry nullopt for it.
KeyInput key_input(std::string name, bool pressed, bool repeat = false) {
  KeyInput input;
  input.logical_key = std::move(name);
  input.pressed = pressed;
  input.repeat = repeat;
  return input;
}

TEST(WindowEventInput, EachEventKindMakesItsRecords) {
  // The flags default to false, so a step names them only when the event is a back request or
  // counts as user activity.
  struct Step {
    WindowEvent event;
    std::vector<WindowInput> batch;
    bool back_request = false;
    bool user_activity = false;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // User activity does not depend on the batch: an ignored second touch gives no records but still
  // counts, while a cursor move gives a record and does not. One wheel line up becomes 1 * 16 = 16
  // pixels, whereas pixel deltas pass unchanged. Mouse button 3 turns into the back request, 4
  // stays 4, and 300 is capped at 255.
  const std::vector<Case> cases{
      {"the back button's press is the back request; its release makes nothing",
       {{we::MouseInput{3, true}, {}, true, true}, {we::MouseInput{3, false}, {}, false, true}}},
      {"a back key's first press is the back request; its repeat and release make nothing",
       {{we::Keyboard{key_input("BrowserBack", true)}, {}, true, true},
        {we::Keyboard{key_input("BrowserBack", true, true)}, {}, false, true},
        {we::Keyboard{key_input("GoBack", false)}, {}, false, true}}},
      {"other keys are key records",
       {{we::Keyboard{key_input("a", true, true)}, {wi::KeyDown{"a", std::nullopt, true}}, false, true},
        {we::Keyboard{key_input(" ", false)}, {wi::KeyUp{"Space", std::nullopt}}, false, true}}},
      {"a second touch while the first is down is ignored entirely",
       {{we::Touch{TouchPhase::Started, 7, 10, 20}, {wi::PointerMoved{10, 20, 0, 0}, wi::ButtonDown{10, 20, 0}}, false, true},
        {we::Touch{TouchPhase::Started, 8, 50, 60}, {}, false, true},
        {we::Touch{TouchPhase::Moved, 8, 55, 60}, {}, false, true}}},
      {"wheel lines are 16 pixels at the last pointer position",
       {{we::CursorMoved{30, 40}, {wi::PointerMoved{30, 40, 0, 0}}},
        {we::MouseWheel{we::LineDelta{0, 1}}, {wi::Wheel{0, 16, 30, 40}}, false, true},
        {we::MouseWheel{we::PixelDelta{2.5, -3}}, {wi::Wheel{2.5F, -3, 30, 40}}, false, true}}},
      {"entering at an unknown position is at (0, 0); focus loss cancels the input",
       {{we::CursorEntered{}, {wi::PointerEntered{0, 0}}},
        {we::MouseInput{0, true}, {wi::ButtonDown{0, 0, 0}}, false, true},
        {we::Focused{false}, {wi::InputCancelled{}}},
        {we::Focused{true}, {}}}},
      {"other buttons keep their numbers, 255 and above are 255",
       {{we::MouseInput{4, true}, {wi::ButtonDown{0, 0, 4}}, false, true},
        {we::MouseInput{300, true}, {wi::ButtonDown{0, 0, 255}}, false, true}}},
      {"events that are not input make nothing",
       {{we::Resized{0, 200}, {}}, {we::Moved{1, 2}, {}}, {we::RedrawRequested{}, {}}, {we::Occluded{true}, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new state for each case, so no pointer position, touch or held button carries over.
    WindowInputState state;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      const WindowEventInput input = window_event_input(state, step.event);
      // Expectations and not assertions, so the later steps still run and report after a mismatch.
      EXPECT_EQ(input.batch, step.batch) << "step " << i;
      EXPECT_EQ(input.back_request, step.back_request) << "step " << i;
      EXPECT_EQ(input.user_activity, step.user_activity) << "step " << i;
    }
  }
}

}  // namespace
}  // namespace vesk_app
