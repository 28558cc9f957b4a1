// Gesture recognition as scripts of timed pointer events and frame ticks against the events each
// step gives, and press activation: a tap that ends inside the pressed element activates it,
// unless the element changed, lost its handler or was released outside.
#include "framework/ui/input/pointer_gestures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/focus/focus_notify.h"
#include "framework/ui/style/records.h"

namespace vesk_ui {
namespace {

using Log = std::vector<std::string>;

// Turns an event into text such as "PanUpdate(19,10,9,0)", so that a script can state its
// expectations as plain strings. Both tables are indexed by the numeric value of the kind and must
// keep the order of the enum.
std::string describe(const GestureEvent& event) {
  static constexpr const char* kNames[] = {"Tap",      "DoubleTap", "LongPressStart", "LongPressEnd", "PanStart",
                                           "PanUpdate", "PanEnd",   "PinchStart",     "PinchUpdate",  "PinchEnd"};
  // How many payload values mean something for each kind; the rest are left out of the text.
  // PinchEnd has none and prints as "PinchEnd()".
  static constexpr int kPayload[] = {2, 2, 2, 2, 2, 4, 2, 2, 3, 0};
  const auto index = static_cast<std::size_t>(event.kind);
  std::string text = kNames[index];
  text += "(";
  for (int i = 0; i < kPayload[index]; ++i) {
    char number[32];
    // The %g format drops trailing zeros, so 10.0f reads "10". Its short output plus a comma fits
    // the buffer with room to spare.
    std::snprintf(number, sizeof number, "%s%g", i == 0 ? "" : ",", static_cast<double>(event.payload[i]));
    text += number;
  }
  return text + ")";
}

// The log is captured by reference and has to outlive the handler. The rectangle and the
// environment are ignored here; a later test checks them.
SharedHandler gesture_handler(std::vector<RecognizerKind> kinds, Log& log) {
  auto callback = std::make_shared<const GestureCallback>(
      [&log](const GestureEvent& event, const ElementRect&, std::uint8_t) { log.push_back(describe(event)); });
  return std::make_shared<const GestureHandler>(GestureHandler{std::move(kinds), std::move(callback)});
}

// Each call makes a separate object. Two handlers with the same counter behave alike but are not
// the same handler, and activation depends on that difference.
SharedHandler press_handler(int& presses) {
  return std::make_shared<const PressHandler>([&presses](const PressArgument&) {
    ++presses;
    return HandlerResponse::handled_response();
  });
}

Element named_box(std::string name) { return Element::new_element(ElementKind{ElementKind::Box{}}, std::move(name)); }

// root > el; el covers (0, 0) to `el_size` and the root everything.
struct GestureFixture {
  // Handlers in the tree refer to this log and to the counter below, so a fixture must stay in
  // place once constructed; the tests build it locally and pass it by reference.
  Log log;
  int presses = 0;
  // Kept even when the element does not use it, so that a test can compare its address with the
  // handler recorded at pointer down.
  SharedHandler press;
  Element tree = named_box("root");
  // Carries the clock, the tracked pointers and the recorded press from one call to the next; a
  // gesture exists only as a sequence of calls on the same state.
  SurfaceInteraction state;
  // Read at each call, so a test that changes it affects both the hit target and the rectangle
  // from then on.
  float el_size = 100.0f;

  explicit GestureFixture(std::vector<RecognizerKind> kinds, bool with_press = false) {
    press = press_handler(presses);
    tree.children.push_back(make_el(kinds, with_press ? press : nullptr));
  }
  // Empty kinds leave the element without a gesture handler and a null handler leaves it without a
  // press handler, so all four combinations can be built.
  Element make_el(std::vector<RecognizerKind> kinds, SharedHandler handler) {
    Element el = named_box("el");
    if (!kinds.empty()) el.handlers_mut().gesture = gesture_handler(std::move(kinds), log);
    if (handler) el = Element::on_press(std::move(el), std::move(handler));
    return el;
  }
  LayoutRectQuery rects() const {
    // The size is copied into the query, which therefore answers for the moment it was made. Keys
    // other than the two known ones have no rectangle.
    return [size = el_size](std::string_view key) -> std::optional<ElementRect> {
      if (key == "el") return ElementRect{0.0f, 0.0f, size, size};
      if (key == "root") return ElementRect{0.0f, 0.0f, 1000.0f, 1000.0f};
      return std::nullopt;
    };
  }
  // The far edge is exclusive: at the default size, x = 99 hits the element and x = 100 hits the
  // root.
  std::string target_at(float x, float y) const { return x < el_size && y < el_size ? "el" : "root"; }
  bool pointer(PointerEventKind kind, std::uint32_t id, float x, float y) {
    // The target is worked out again from the position of each event, so a drag that leaves the
    // element reports the root. The result says whether the event was taken up; a press with
    // nothing to press gives false.
    return process_pointer_gestures(state, tree, id, kind, target_at(x, y), x, y, rects());
  }
  // Steps are written in milliseconds and the tick takes seconds, while the gesture clock itself
  // counts in milliseconds.
  bool tick(double ms) { return gesture_tick(state, tree, ms / 1000.0, rects()); }
};

enum class Op { Down, Move, Up, Cancel, Tick };
struct Step {
  Op op;
  // Scripts with one finger use pointer 1; the pinch script adds pointer 2.
  std::uint32_t id = 1;
  float x = 0.0f;
  float y = 0.0f;
  double ms = 0.0;
  // The events this step alone must give, in order. Empty means the step must be silent, which is
  // checked as strictly as any event.
  Log expected;
};
// The pointer number comes last, so one-finger steps can leave it out, and the expected events too
// when there are none.
Step down(float x, float y, Log expected = {}, std::uint32_t id = 1) { return {Op::Down, id, x, y, 0.0, std::move(expected)}; }
Step move(float x, float y, Log expected = {}, std::uint32_t id = 1) { return {Op::Move, id, x, y, 0.0, std::move(expected)}; }
Step up(float x, float y, Log expected = {}, std::uint32_t id = 1) { return {Op::Up, id, x, y, 0.0, std::move(expected)}; }
Step cancel(Log expected = {}) { return {Op::Cancel, 1, 0.0f, 0.0f, 0.0, std::move(expected)}; }
Step tick(double ms, Log expected = {}) { return {Op::Tick, 1, 0.0f, 0.0f, ms, std::move(expected)}; }

struct Script {
  std::string name;
  std::vector<RecognizerKind> kinds;
  std::vector<Step> steps;
  // Runs of the press handler over the whole script. A tap event alone does not prove an
  // activation, so the two are checked separately.
  int activations = 0;
};

using enum RecognizerKind;

// The time limits differ at their edges. A single tap waiting for a second one is still silent
// after 150 + 150 = 300 ms and comes 1 ms later. A long press starts as soon as 499 + 1 = 500 ms
// are reached.
TEST(PointerGestures, ScriptsTable) {
  // Moving 8 pixels keeps a tap and 9 starts a pan; a diagonal of 6 and 6 is about 8.5, so it
  // pans. In the fling script the moves fall at 100, 200, 250 and 300 ms. The last 100 ms run from
  // x = 30 to x = 230, and 200 pixels in 0.1 s give 2000. In the pinch script the fingers start 40
  // apart around x = 30; moving one to 90 makes them 80 apart, which is scale 2 around x = 50.
  const std::vector<Script> scripts{
      {"tap activates the pressed element", {Tap}, {down(10, 10), up(10, 10, {"Tap(10,10)"})}, 1},
      {"single tap waits out the double-tap window",
       {Tap, DoubleTap},
       {down(10, 10), up(10, 10), tick(150), tick(150), tick(1, {"Tap(10,10)"}), tick(500)},
       1},
      {"double tap", {Tap, DoubleTap}, {down(10, 10), up(10, 10), tick(100), down(20, 15), up(20, 15, {"DoubleTap(20,15)"}), tick(500)}, 0},
      {"second tap too far away releases the first",
       {Tap, DoubleTap},
       {down(10, 10), up(10, 10), tick(100), down(40, 10, {"Tap(10,10)"}), up(40, 10), tick(301, {"Tap(40,10)"})},
       2},
      {"long press", {Tap, LongPress}, {down(10, 10), tick(499), tick(1, {"LongPressStart(10,10)"}), up(10, 10, {"LongPressEnd(10,10)"})}, 0},
      {"held without long press is no tap", {Tap}, {down(10, 10), tick(500), up(10, 10), tick(500)}, 0},
      {"slop keeps the tap", {Tap, Pan}, {down(10, 10), move(18, 10), up(18, 10, {"Tap(18,10)"})}, 1},
      {"beyond slop starts a pan",
       {Tap, Pan},
       {down(10, 10), move(19, 10, {"PanStart(10,10)", "PanUpdate(19,10,9,0)"}), move(25, 12, {"PanUpdate(25,12,6,2)"}),
        up(25, 12, {"PanEnd(0,0)"})},
       0},
      {"diagonal slop is Euclidean", {Tap, Pan}, {down(10, 10), move(16, 16, {"PanStart(10,10)", "PanUpdate(16,16,6,6)"})}, 0},
      {"horizontal move fails a vertical pan", {PanY}, {down(10, 10), move(30, 15), move(40, 15), up(40, 15)}, 0},
      {"horizontal pan drops dy",
       {PanX},
       {down(10, 10), move(30, 15, {"PanStart(10,10)", "PanUpdate(30,15,20,0)"}), move(35, 20, {"PanUpdate(35,20,5,0)"})},
       0},
      {"fling velocity over the last 100 ms",
       {Pan},
       {down(10, 10), tick(100), move(20, 10, {"PanStart(10,10)", "PanUpdate(20,10,10,0)"}), tick(100),
        move(30, 10, {"PanUpdate(30,10,10,0)"}), tick(50), move(130, 10, {"PanUpdate(130,10,100,0)"}), tick(50),
        move(230, 10, {"PanUpdate(230,10,100,0)"}), up(230, 10, {"PanEnd(2000,0)"})},
       0},
      {"pinch, then nothing until all are up",
       {Tap, LongPress, Pinch},
       {down(10, 10), down(50, 10, {"PinchStart(30,10)"}, 2), move(90, 10, {"PinchUpdate(2,50,10)"}, 2),
        up(90, 10, {"PinchEnd()"}, 2), move(60, 10), down(20, 20, {}, 2), move(80, 80, {}, 2), tick(600), up(80, 80, {}, 2),
        up(60, 10), tick(600)},
       0},
      {"cancel ends a pan at rest", {Pan}, {down(10, 10), move(40, 10, {"PanStart(10,10)", "PanUpdate(40,10,30,0)"}), cancel({"PanEnd(0,0)"})}, 0},
      {"cancel drops the press and the pending tap", {Tap, DoubleTap}, {down(10, 10), up(10, 10), cancel(), tick(400)}, 0},
      // A press handler alone (a button, a switch, a menu row) is tapped by the pointer.
      {"a press handler alone is tapped", {}, {down(10, 10), up(12, 11)}, 1},
      {"a press handler alone is not tapped by a drag", {}, {down(10, 10), move(40, 10), up(40, 10)}, 0},
      {"a press handler alone is not tapped by a release outside it", {}, {down(10, 10), up(150, 10)}, 0},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    // Every script gets a press handler, including the pan and pinch ones, so that an activation
    // where none belongs is noticed.
    GestureFixture fixture(script.kinds, true);
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
      const Step& step = script.steps[i];
      // Cleared for each step, so an event that comes one step early or late fails at that step.
      fixture.log.clear();
      switch (step.op) {
        case Op::Down: fixture.pointer(PointerEventKind::Down, step.id, step.x, step.y); break;
        case Op::Move: fixture.pointer(PointerEventKind::Move, step.id, step.x, step.y); break;
        case Op::Up: fixture.pointer(PointerEventKind::Up, step.id, step.x, step.y); break;
        case Op::Cancel: fixture.pointer(PointerEventKind::Cancel, step.id, step.x, step.y); break;
        case Op::Tick: fixture.tick(step.ms); break;
      }
      EXPECT_EQ(fixture.log, step.expected) << "step " << i;
    }
    // Checked only after the last step, because a delayed tap activates during a tick and not at
    // the release.
    EXPECT_EQ(fixture.presses, script.activations);
  }
}

TEST(PointerGestures, TapWindowIsExclusiveAtThreeHundredMilliseconds) {
  GestureFixture fixture({Tap, DoubleTap});
  fixture.pointer(PointerEventKind::Down, 1, 10, 10);
  fixture.pointer(PointerEventKind::Up, 1, 10, 10);
  fixture.tick(250);
  fixture.tick(50);
  // Asserted so that the silence checked next is known to be at exactly 300 ms, not a little
  // before it.
  ASSERT_EQ(fixture.state.gesture.now, 300.0);
  EXPECT_TRUE(fixture.log.empty());
  // Half a millisecond past the limit is enough to release the waiting tap.
  fixture.tick(0.5);
  EXPECT_EQ(fixture.log, (Log{"Tap(10,10)"}));
}

TEST(PointerGestures, ActivationRecordAndPressRecording) {
  GestureFixture fixture({Tap}, true);
  // The first and last values are expected again as press_a and press_b of the activation record;
  // the two in the middle do not show up there.
  fixture.tree.children[0].interaction = InteractionBytes{3, kUnsetOverride, 4, 5};
  EXPECT_TRUE(fixture.pointer(PointerEventKind::Down, 1, 10, 10));
  ASSERT_TRUE(fixture.state.gesture.press);
  // The press remembers the whole path from the root, not just the pressed key, so that the
  // release can tell whether the element still sits in the same place.
  EXPECT_EQ(fixture.state.gesture.press->path_keys, (std::vector<std::string>{"root", "el"}));
  // The handler is remembered by address, and that address is compared with the tree's handler at
  // the release.
  EXPECT_EQ(fixture.state.gesture.press->handler, fixture.press.get());
  EXPECT_TRUE(fixture.pointer(PointerEventKind::Up, 1, 10, 10));
  // The activation is left in the state for the host to pick up, with the path and the completed
  // record.
  ASSERT_TRUE(fixture.state.gesture.pending_activation);
  EXPECT_EQ(fixture.state.gesture.pending_activation->key_path, (std::vector<std::string>{"root", "el"}));
  EXPECT_TRUE(fixture.state.gesture.pending_activation->record.handled);
  EXPECT_EQ(fixture.state.gesture.pending_activation->record.press_a, 3);
  EXPECT_EQ(fixture.state.gesture.pending_activation->record.press_b, 5);
  // The release uses up the recorded press, so one pointer down cannot activate twice.
  EXPECT_FALSE(fixture.state.gesture.press);
}

TEST(PointerGestures, ReleaseOutsideThePressedRectangleActivatesNothing) {
  GestureFixture fixture({Tap}, true);
  // Set before the pointer goes down, so the press at x = 10 is inside and the release at x = 14
  // is outside.
  fixture.el_size = 12.0f;
  fixture.pointer(PointerEventKind::Down, 1, 10, 10);
  // Within slop, so the tap still happens, and the target is still the element; only the
  // rectangle says the release is outside.
  process_pointer_gestures(fixture.state, fixture.tree, 1, PointerEventKind::Up, "el", 14, 10, fixture.rects());
  EXPECT_EQ(fixture.log, (Log{"Tap(14,10)"}));
  EXPECT_EQ(fixture.presses, 0);
  EXPECT_FALSE(fixture.state.gesture.pending_activation);
}

TEST(PointerGestures, ChangedElementBeforeReleaseActivatesNothing) {
  struct Case {
    std::string name;
    // Runs between pointer down and pointer up, editing the tree the way a rebuild during a press
    // could.
    std::function<void(GestureFixture&)> change;
  };
  // Each change breaks one thing compared at the release. The replaced handler counts into the
  // same counter but is another object. After the move the path reads root, wrapper, el, while the
  // press recorded root, el; the key and the rectangle are unchanged, so only the path gives it
  // away.
  const std::vector<Case> cases{
      {"handler removed", [](GestureFixture& f) { f.tree.children[0].handlers_mut().press.reset(); }},
      {"handler replaced", [](GestureFixture& f) { f.tree.children[0].handlers_mut().press = press_handler(f.presses); }},
      {"disabled",
       [](GestureFixture& f) {
         UiInteractionStyle states;
         states.disabled = true;
         f.tree.children[0].style.set_states(states);
       }},
      {"identity pair changed", [](GestureFixture& f) { f.tree.children[0].scope = ScopePair{1, 2, 3}; }},
      {"moved under a new parent",
       [](GestureFixture& f) {
         Element wrapper = named_box("wrapper");
         wrapper.children.push_back(std::move(f.tree.children[0]));
         f.tree.children.clear();
         f.tree.children.push_back(std::move(wrapper));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GestureFixture fixture({Tap}, true);
    fixture.pointer(PointerEventKind::Down, 1, 10, 10);
    c.change(fixture);
    fixture.pointer(PointerEventKind::Up, 1, 10, 10);
    // The recogniser is untouched by these changes, so the tap event still arrives; only the
    // activation is withheld.
    EXPECT_EQ(fixture.log, (Log{"Tap(10,10)"}));
    EXPECT_EQ(fixture.presses, 0);
    EXPECT_FALSE(fixture.state.gesture.pending_activation);
  }
}

// Neither a recogniser nor a press handler on the path: the press is ignored.
TEST(PointerGestures, APathWithNothingToPressIgnoresThePress) {
  GestureFixture fixture({}, false);
  EXPECT_FALSE(fixture.pointer(PointerEventKind::Down, 1, 10, 10));
  EXPECT_FALSE(fixture.state.gesture.press);
  // An ignored press is not even tracked, so the release that follows finds no pointer and returns
  // false as well.
  EXPECT_TRUE(fixture.state.gesture.pointers.empty());
  EXPECT_FALSE(fixture.pointer(PointerEventKind::Up, 1, 10, 10));
  EXPECT_EQ(fixture.presses, 0);
}

TEST(PointerGestures, PointerDownTurnsTheFocusRingOff) {
  GestureFixture fixture({Tap});
  std::vector<bool> visible;
  // The handler sits on the element that gets the focus below, as that is the one to be told when
  // its ring changes.
  fixture.tree.children[0].handlers_mut().focus_visible =
      std::make_shared<const FocusVisibleHandler>([&visible](bool shown) { visible.push_back(shown); });
  fixture.state.focus.focused = "el";
  fixture.state.focus.focus_visible = true;
  // Even a press on an element without recognisers clears the ring.
  process_pointer_gestures(fixture.state, fixture.tree, 1, PointerEventKind::Down, std::nullopt, 500, 500,
                           fixture.rects());
  EXPECT_FALSE(fixture.state.focus.focus_visible);
  // One entry with false: the focused element is told exactly once.
  EXPECT_EQ(visible, (std::vector<bool>{false}));
}

TEST(PointerGestures, HandlersHearRectangleAndEnvironmentInnerFirst) {
  GestureFixture fixture({Tap});
  fixture.state.environment = 7;
  std::vector<std::string> heard;
  // An entry reads as handler name, event key, right edge of the rectangle and environment, so
  // "el:el:100:7" shows that all four arrived together.
  auto record = [&heard](std::string who) {
    return std::make_shared<const GestureCallback>([&heard, who](const GestureEvent& event, const ElementRect& rect,
                                                                 std::uint8_t environment) {
      heard.push_back(who + ":" + event.element_key + ":" + std::to_string(static_cast<int>(rect.x1)) + ":" +
                      std::to_string(environment));
    });
  };
  // Takes the place of the handler the fixture installed, so nothing goes to the fixture's log in
  // this test.
  fixture.tree.children[0].handlers_mut().gesture = std::make_shared<const GestureHandler>(GestureHandler{{Tap}, record("el")});
  fixture.tree.handlers_mut().gesture = std::make_shared<const GestureHandler>(GestureHandler{{Tap}, record("root")});
  fixture.pointer(PointerEventKind::Down, 1, 10, 10);
  // Both elements on the path get a recogniser, the innermost first. That order decides the
  // contest at the release.
  ASSERT_EQ(fixture.state.gesture.recognizers.size(), 2u);
  EXPECT_EQ(fixture.state.gesture.recognizers[0].element_key, "el");
  fixture.pointer(PointerEventKind::Up, 1, 10, 10);
  // One entry only: once the inner element has won the tap, the root's recogniser for the same tap
  // stays silent.
  EXPECT_EQ(heard, (std::vector<std::string>{"el:el:100:7"}));
}

TEST(PointerGestures, SamplesAreBounded) {
  GestureFixture fixture({Pan});
  fixture.pointer(PointerEventKind::Down, 1, 0, 0);
  // No time passes between the moves, so samples can only be dropped by count and not by age.
  for (int i = 1; i <= 20; ++i) fixture.pointer(PointerEventKind::Move, 1, static_cast<float>(i * 10), 0);
  const PointerTrack& track = fixture.state.gesture.pointers.at(1);
  EXPECT_EQ(track.samples.size(), kPointerSampleLimit);
  EXPECT_EQ(track.samples.back().x, 200.0f);
  // The oldest samples go first. The moves end at x = 200, and the kept ones run from 130 to 200
  // in steps of 10, which makes eight.
  EXPECT_EQ(track.samples.front().x, 130.0f);
}

}  // namespace
}  // namespace vesk_ui
