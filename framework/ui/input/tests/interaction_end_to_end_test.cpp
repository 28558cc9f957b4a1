// An element tree laid out by the layout engine, its focusable nodes collected and focus synced:
// Tab walks it, and a pointer press and release over a button found by hit testing activates it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/input/focus_sync.h"
#include "framework/ui/input/pointer_gestures.h"
#include "framework/ui/input/tree_utilities.h"
#include "framework/ui/layout/focus_candidates.h"
#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/layout/tree_queries.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui {
namespace {

// The fixed 80 by 30 size gives each box an area that hit testing can find, and the FocusSpec
// makes it a Tab stop with the given index.
Element sized(std::string name, std::int32_t tab_index) {
  Element element = Element::new_element(ElementKind{ElementKind::Box{}}, std::move(name));
  element = Element::width(std::move(element), 80.0f);
  element = Element::height(std::move(element), 30.0f);
  element.style.put<87>(FocusSpec{tab_index, {}, {}, false});
  return element;
}

// The button has both a press handler and a gesture handler, so a single release must reach each
// of them exactly once.
TEST(InteractionEndToEnd, TabThroughLaidOutTreeAndTapActivatesButton) {
  int presses = 0;
  std::vector<std::string> taps;
  Element ok = sized("ok", 0);
  ok = Element::on_press(std::move(ok), std::make_shared<const PressHandler>([&presses](const PressArgument&) {
                           ++presses;
                           return HandlerResponse::handled_response();
                         }));
  // Tap has to be listed here: an element with its own gesture handler gets no implied tap, and
  // without one the press would never activate.
  ok.handlers_mut().gesture = std::make_shared<const GestureHandler>(GestureHandler{
      {RecognizerKind::Tap},
      std::make_shared<const GestureCallback>(
          [&taps](const GestureEvent& event, const ElementRect&, std::uint8_t) { taps.push_back(event.element_key); })});
  Element root = Element::new_element(ElementKind{ElementKind::Box{}}, "root");
  root.children.push_back(sized("name", 0));
  root.children.push_back(sized("first", 1));
  root.children.push_back(std::move(ok));

  LayoutCache cache;
  std::vector<LayoutNode> roots;
  roots.push_back(layout_dispatch(root, root.style, std::make_shared<const theme::Theme>(), cache,
                                  LayoutConstraint{0.0f, 400.0f, 0.0f, 400.0f}, 0.0f, 0.0f));
  const FocusCandidates focusables = collect_focusables(roots);
  SurfaceInteraction state;
  sync_focus(state, root, focusables);

  std::vector<std::string> visited;
  // No element has focus at the start. The positive index of first comes before the zeros, which
  // follow in tree order, and the fourth Tab wraps round to first.
  for (int i = 0; i < 4; ++i) {
    visited.push_back(
        focus_move(state.focus, focusables.entries, editor_key::Tab{}, KeyModifiers{}, false).value_or("none"));
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"first", "name", "ok", "first"}));

  const LayoutNode* button = find_layout_node_by_key(roots[0], "ok");
  ASSERT_NE(button, nullptr);
  const float x = (button->x0 + button->x1) / 2.0f;
  const float y = (button->y0 + button->y1) / 2.0f;
  // The query matters for the result: a release whose rectangle is unknown drops the press. It
  // captures roots by reference, so roots must outlive it.
  const LayoutRectQuery rects = [&roots](std::string_view key) -> std::optional<ElementRect> {
    const LayoutNode* node = find_layout_node_by_key(roots[0], key);
    if (node == nullptr) return std::nullopt;
    return ElementRect{node->x0, node->y0, node->x1, node->y1};
  };
  const std::optional<std::string_view> target = hit_test_roots(roots, x, y);
  ASSERT_EQ(target, "ok");
  EXPECT_TRUE(process_pointer_gestures(state, root, 1, PointerEventKind::Down, target, x, y, rects));
  // The Tab moves came from the keyboard; the pointer down hides the ring again.
  EXPECT_FALSE(state.focus.focus_visible);
  // The release is hit tested afresh. It lands at the same midpoint, so the press survives, the
  // tap consumes it, and then the gesture callback runs.
  EXPECT_TRUE(process_pointer_gestures(state, root, 1, PointerEventKind::Up, hit_test_roots(roots, x, y), x, y, rects));
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(taps, (std::vector<std::string>{"ok"}));
  // The activation is left in the state for the host to take, with the keys from the root down to
  // the button.
  ASSERT_TRUE(state.gesture.pending_activation);
  EXPECT_EQ(state.gesture.pending_activation->key_path, (std::vector<std::string>{"root", "ok"}));
}

}  // namespace
}  // namespace vesk_ui
