// Key routing over a small tree: the target phase, the bubble phase, default activation and
// Escape dismissal.
#include "framework/ui/input/key_routing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/element/menu_handlers.h"
#include "framework/ui/element/tests/role_widget.h"
#include "framework/ui/input/dismiss_callback.h"
#include "framework/ui/input/key_tracking.h"

namespace vesk_ui {
namespace {

using vesk_ui::testing::RoleWidget;

// The target is left at its default. The router fills it in before a handler sees the event, which
// is why the logs below read "leaf-down:leaf" although no test sets a target here.
KeyEvent key_event(EditorKey key, KeyModifiers modifiers = {}, KeyPhase phase = KeyPhase::Pressed) {
  KeyEvent event;
  event.key = std::move(key);
  event.modifiers = modifiers;
  event.phase = phase;
  return event;
}

// Each handler logs its element's name and answers with its own response.
struct HandlerLog {
  // One list shared by every handler made from this log, in the order they ran. Tests that reuse
  // the log clear it before each routing call.
  std::vector<std::string> calls;

  // The handler captures this log by address, so the log must outlive the tree and stay where it
  // is. Each entry joins the handler's own name to the event's target: "mid:leaf" means that mid's
  // handler heard a key aimed at the leaf, so bubbling leaves the target alone.
  SharedHandler key_handler(std::string name, HandlerResponse response) {
    return std::make_shared<const KeyHandler>([this, name, response](const KeyEvent& event) {
      calls.push_back(name + ":" + event.target.value_or("-"));
      return response;
    });
  }
};

// The text travels in the response's target field, and the router reports it in a Bubbled result.
// Handled and stop are separate inputs because the cases need a stop without a handled answer and
// a text without one.
HandlerResponse command(std::string text, bool handled, bool stop = false) {
  HandlerResponse response;
  response.handled = handled;
  response.stop_propagation = stop;
  response.target = std::move(text);
  return response;
}

// The name doubles as the key that the routing calls use for focus and that results list in their
// paths.
Element named(std::string name, std::vector<Element> children = {}) {
  Element element = Element::new_element(ElementKind{ElementKind::Box{}}, std::move(name));
  element.children = std::move(children);
  return element;
}

TEST(RouteKeyEvent, TargetPhaseThenBubblePhase) {
  HandlerLog log;
  // root > mid > leaf, focus on the leaf. Key-down handlers on mid and the leaf, key handlers on
  // every element.
  auto tree = [&](HandlerResponse leaf_down, HandlerResponse leaf_key, HandlerResponse mid_key) {
    // Children are held by value, so the tree is built from the leaf upwards: an element gets its
    // handlers first and is then moved into its parent.
    Element leaf = named("leaf");
    leaf.handlers_mut().key_down = log.key_handler("leaf-down", leaf_down);
    leaf.handlers_mut().key = log.key_handler("leaf", leaf_key);
    Element mid = named("mid", {});
    mid.children.push_back(std::move(leaf));
    // This handler would consume the key and log "mid-down:leaf" if the key-down phase bubbled. No
    // expected list contains that entry, since the leaf's own key-down handler is nearer in every
    // case.
    mid.handlers_mut().key_down = log.key_handler("mid-down", HandlerResponse::handled_response());
    mid.handlers_mut().key = log.key_handler("mid", mid_key);
    Element root = named("root");
    root.children.push_back(std::move(mid));
    // The root always offers a text without handling the key. That makes it visible whether a walk
    // got as far as the root and whose text is reported at the end.
    root.handlers_mut().key = log.key_handler("root", command("root", false));
    return root;
  };
  const HandlerResponse quiet = HandlerResponse::not_handled();
  struct Case {
    const char* what;
    HandlerResponse leaf_down, leaf_key, mid_key;
    KeyEvent event;
    KeyRouteResult result;
    std::vector<std::string> calls;
  };
  // Third case traced: leaf-down declines, the leaf's key handler answers "leaf" as handled, mid
  // stays quiet and the root adds "root" unhandled. The leaf's answer makes the result Bubbled,
  // yet the reported text is the later "root". In the last case the same walk has texts but no
  // handled answer, so it ends as NotHandled.
  const std::vector<Case> cases{
      {"a key-down handler that handles consumes", HandlerResponse::handled_response(), quiet, quiet,
       key_event(editor_key::Character{"x"}), key_route::Consumed{}, {"leaf-down:leaf"}},
      {"a key-down stop alone consumes", command("", false, true), quiet, quiet, key_event(editor_key::Tab{}),
       key_route::Consumed{}, {"leaf-down:leaf"}},
      {"only the nearest key-down handler hears it", quiet, command("leaf", true), quiet,
       key_event(editor_key::Tab{}), key_route::Bubbled{false, "root"}, {"leaf-down:leaf", "leaf:leaf", "mid:leaf", "root:leaf"}},
      {"a release ends after the target phase", quiet, HandlerResponse::handled_response(), quiet,
       key_event(editor_key::Tab{}, {}, KeyPhase::Released), key_route::NotHandled{}, {"leaf-down:leaf"}},
      {"a modifier key ends after the target phase", quiet, HandlerResponse::handled_response(), quiet,
       key_event(editor_key::Modifier{vesk_input::ModifierKey::AltLeft}), key_route::NotHandled{}, {"leaf-down:leaf"}},
      {"a stop ends the walk", quiet, command("leaf", false), command("mid", true, true), key_event(editor_key::Tab{}),
       key_route::Bubbled{true, "mid"}, {"leaf-down:leaf", "leaf:leaf", "mid:leaf"}},
      {"command texts without a handled answer", quiet, command("leaf", false), command("mid", false),
       key_event(editor_key::Tab{}), key_route::NotHandled{}, {"leaf-down:leaf", "leaf:leaf", "mid:leaf", "root:leaf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log outlives the loop body, so entries of the previous case would otherwise count
    // against this one.
    log.calls.clear();
    const Element root = tree(c.leaf_down, c.leaf_key, c.mid_key);
    EXPECT_EQ(route_key_event(root, "leaf", c.event), c.result);
    EXPECT_EQ(log.calls, c.calls);
  }
  // Without a focused element nothing hears the key.
  log.calls.clear();
  const Element root = tree(quiet, quiet, quiet);
  // All three responses are quiet, but the log check that follows is the stronger one: no handler
  // may run, not even the root's.
  EXPECT_EQ(route_key_event(root, std::nullopt, key_event(editor_key::Tab{})), KeyRouteResult(key_route::NotHandled{}));
  EXPECT_TRUE(log.calls.empty());
}

// The counter is captured by reference and must outlive the element. The word comes back in the
// response, so a test can tell that the activation record was built from this handler's answer.
SharedHandler counting_press(int& presses, std::uint16_t word) {
  return std::make_shared<const PressHandler>([&presses, word](const PressArgument& argument) {
    // Activation by key passes the empty alternative of the press argument; a handler must not
    // expect any other data from it.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(argument));
    ++presses;
    HandlerResponse response = HandlerResponse::handled_response();
    response.word = word;
    return response;
  });
}

// Takes the element by value and hands it back, so it can wrap a builder call. The states box is
// replaced as a whole, which drops any states set earlier.
Element disabled(Element element) {
  UiInteractionStyle states;
  states.disabled = true;
  element.style.states_mut() = Boxed<UiInteractionStyle>(states);
  return element;
}

TEST(RouteKeyEvent, DefaultActivation) {
  const KeyModifiers none{};
  // The flags are positional: shift is first and control second.
  const KeyModifiers shift{true, false, false, false};
  const KeyModifiers control{false, true, false, false};
  // The widget's role is the generic container, which says nothing about activation, so the
  // offered actions alone decide the two leaf cases.
  auto leaf = [](std::vector<SemanticAction> actions) {
    auto widget = std::make_shared<RoleWidget>(SemanticRole::GenericContainer);
    widget->actions = std::move(actions);
    return ElementKind{ElementKind::Leaf{widget}};
  };
  struct Case {
    const char* what;
    // A factory, so each case builds a fresh element that the loop can move into on_press and then
    // into the tree.
    std::function<Element()> focused;
    EditorKey key;
    KeyModifiers modifiers;
    bool activated;
  };
  // Enter activates a button and a link, space only the button; shift does not get in the way,
  // control does. An explicit role outranks the element kind in both directions: a box given the
  // button role activates, while a button given the text role does not. Disabling wins over the
  // role.
  const std::vector<Case> cases{
      {"enter on a button", [] { return Element::new_element(ElementKind{ElementKind::Button{}}, "f"); },
       editor_key::Enter{}, none, true},
      {"space with shift on a button", [] { return Element::new_element(ElementKind{ElementKind::Button{}}, "f"); },
       editor_key::Character{" "}, shift, true},
      {"enter with control", [] { return Element::new_element(ElementKind{ElementKind::Button{}}, "f"); },
       editor_key::Enter{}, control, false},
      {"a letter", [] { return Element::new_element(ElementKind{ElementKind::Button{}}, "f"); },
       editor_key::Character{"a"}, none, false},
      {"space on a link", [] { return Element::new_element(ElementKind{ElementKind::Link{}}, "f"); },
       editor_key::Character{" "}, none, false},
      {"enter on a link", [] { return Element::new_element(ElementKind{ElementKind::Link{}}, "f"); },
       editor_key::Enter{}, none, true},
      {"a disabled button role", [] { return disabled(Element::role(named("f"), 4)); }, editor_key::Enter{}, none,
       false},
      {"a box with the button role", [] { return Element::role(named("f"), 4); }, editor_key::Enter{}, none, true},
      {"a button whose role is text", [] { return Element::role(Element::new_element(ElementKind{ElementKind::Button{}}, "f"), 2); },
       editor_key::Enter{}, none, false},
      {"a plain box", [] { return named("f"); }, editor_key::Enter{}, none, false},
      {"a leaf offering click", [&] { return Element::new_element(leaf({SemanticAction::Focus, SemanticAction::Click}), "f"); },
       editor_key::Enter{}, none, true},
      {"a leaf offering focus only", [&] { return Element::new_element(leaf({SemanticAction::Focus}), "f"); },
       editor_key::Enter{}, none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int presses = 0;
    Element focused = Element::on_press(c.focused(), counting_press(presses, 7));
    // Four distinct values, so that a mix-up would show: the record must carry the first as
    // press_a and the last as press_b, that is 3 and 9.
    focused.interaction = {3, kUnsetOverride, 5, 9};
    Element root = named("root");
    root.children.push_back(std::move(focused));
    // No element here has a key or key-down handler, so the first two phases answer nothing and
    // the default activation decides the result.
    const KeyRouteResult result = route_key_event(root, "f", key_event(c.key, c.modifiers));
    EXPECT_EQ(presses, c.activated ? 1 : 0);
    if (c.activated) {
      // The expected record is the handler's own response, with word 7, completed with the two
      // interaction bytes taken from the element.
      HandlerResponse record = HandlerResponse::handled_response();
      record.word = 7;
      record.press_a = 3;
      record.press_b = 9;
      EXPECT_EQ(result, KeyRouteResult(key_route::Activated{{"root", "f"}, record}));
    } else {
      EXPECT_EQ(result, KeyRouteResult(key_route::NotHandled{}));
    }
  }
  // Activatable but without a press handler: nothing to activate.
  Element root = named("root");
  root.children.push_back(Element::new_element(ElementKind{ElementKind::Button{}}, "f"));
  EXPECT_EQ(route_key_event(root, "f", key_event(editor_key::Enter{})), KeyRouteResult(key_route::NotHandled{}));
  // Called directly, activation without a press handler gives no response at all, which differs
  // from a response that says not handled.
  EXPECT_EQ(activate_element(root.children[0], std::monostate{}), std::nullopt);
}

TEST(RouteKeyEvent, AShiftTypedCapitalReachesTheMenuTypeAhead) {
  MenuState state{Signal<bool>(true), Signal<bool>(false), Signal<std::optional<Anchor>>(std::nullopt),
                  Signal<MenuPath>(MenuPath{})};
  Element menu = named("menu");
  // Each entry pairs a key with the label that typing is matched against. The handler answers with
  // the key, so a match on "Bold" is reported as "bold".
  menu.handlers_mut().key = menu_key_handler({{"new", "New"}, {"bold", "Bold"}, {"big", "Bigger"}}, state, 0);
  // Only "new" exists as an element, to carry the focus. The "bold" in the results therefore comes
  // from the entry list and not from the tree.
  menu.children.push_back(named("new"));
  KeyboardState keyboard;
  // Shift has to be recorded before the letter, because the letter's modifier flags come from the
  // keys held at that moment.
  track_key_event(keyboard, editor_key::Modifier{vesk_input::ModifierKey::ShiftLeft}, std::nullopt, true);
  const KeyEvent capital = track_key_event(keyboard, editor_key::Character{"B"}, std::nullopt, true);
  // Without the flag the next check would pass without testing a capital typed with shift.
  ASSERT_TRUE(capital.modifiers.shift);
  EXPECT_EQ(route_key_event(menu, "new", capital), KeyRouteResult(key_route::Bubbled{true, "bold"}));
  // Shift was not released in the record. The target is still "new" and the answer is still
  // "bold", not the later match "big".
  const KeyEvent lower = track_key_event(keyboard, editor_key::Character{"b"}, std::nullopt, true);
  EXPECT_EQ(route_key_event(menu, "new", lower), KeyRouteResult(key_route::Bubbled{true, "bold"}));
}

TEST(RouteKeyEvent, EscapeDismissesTheElementTheHookSearchFinds) {
  std::vector<std::string> dismissed;
  // The name is copied into the callback while the list is captured by reference. The suffix
  // records the flag passed in, so a test sees both which element was dismissed and how far.
  auto dismissable = [&](std::string name) {
    return with_dismiss_handler(named(name), [&dismissed, name](bool whole) {
      dismissed.push_back(name + (whole ? ":whole" : ":level"));
    });
  };
  // The count covers callbacks beyond this test's own elements, so the checks compare with the
  // value at the start instead of a fixed number.
  const std::size_t before = live_dismiss_callbacks();
  {
    // root > [a > [a1 (dismissable)], b (dismissable) > [b1]]: later children first, children
    // before their parent, so b1 is searched, then b.
    Element a = named("a");
    a.children.push_back(dismissable("a1"));
    Element b = dismissable("b");
    b.children.push_back(named("b1"));
    Element root = named("root");
    root.children.push_back(std::move(a));
    root.children.push_back(std::move(b));
    EXPECT_EQ(live_dismiss_callbacks(), before + 2);
    const Element copy = root.clone();
    // A clone shares the callback of its source, so copying the tree must not raise the count.
    EXPECT_EQ(live_dismiss_callbacks(), before + 2);
    // The focus is on a1, which is dismissable itself, yet b is dismissed: the search follows tree
    // order and ignores the focus.
    EXPECT_EQ(route_key_event(root, "a1", key_event(editor_key::Escape{})),
              KeyRouteResult(key_route::Dismissed{{"root", "b"}}));
    EXPECT_EQ(dismissed, (std::vector<std::string>{"b:level"}));
    // Escape with a modifier held still dismisses; a release does not.
    EXPECT_EQ(route_key_event(root, "a1", key_event(editor_key::Escape{}, {false, true, false, false}, KeyPhase::Released)),
              KeyRouteResult(key_route::NotHandled{}));
  }
  // The tree and its clone are gone at the end of the block, and both callbacks must have gone
  // with them.
  EXPECT_EQ(live_dismiss_callbacks(), before);
  // No live callback: the search is not even made.
  Element root = named("root");
  // A hook of an unrelated type: it makes the root a candidate for the search without being a
  // dismiss handler.
  root.handlers_mut().input_hook = std::make_shared<int>(1);
  EXPECT_EQ(route_key_event(root, "root", key_event(editor_key::Escape{})), KeyRouteResult(key_route::NotHandled{}));
  // A callback alive elsewhere, and the element the search finds carries an input hook that is no
  // dismiss handler: nothing is called, the key is not handled.
  const Element elsewhere = dismissable("elsewhere");
  // The separate element is not part of the routed tree. It only keeps the live count above the
  // starting value so that the search does run.
  EXPECT_EQ(route_key_event(root, "root", key_event(editor_key::Escape{})), KeyRouteResult(key_route::NotHandled{}));
  EXPECT_EQ(dismissed, (std::vector<std::string>{"b:level"}));
}

}  // namespace
}  // namespace vesk_ui
