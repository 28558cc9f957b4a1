// The small routines beside the element tree: key matching, the gesture path, the one-shot hooks,
// the host rectangle mapping, the kit menu's Signals and the plain named element.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/element/gesture_path.h"
#include "framework/ui/element/menu_handlers.h"
#include "framework/ui/element/name_match.h"
#include "framework/ui/element/one_shot_hooks.h"
#include "framework/ui/layout/rect_mapping.h"
#include "framework/ui/owner.h"
#include "framework/ui/style/element_motion.h"
#include "framework/ui/style/motion.h"

namespace {

using namespace vesk_ui;

TEST(EntryHasName, SameBytesOnlyAndNeverWithoutAName) {
  // A missing name is not the same as an empty one: without a name even an empty key fails to
  // match, while two empty strings do match.
  EXPECT_FALSE(entry_has_name("", std::nullopt));
  EXPECT_FALSE(entry_has_name(make_shared_text(""), std::nullopt));
  EXPECT_TRUE(entry_has_name("", std::optional<std::string>("")));
  EXPECT_TRUE(entry_has_name("menu", std::optional<std::string>("menu")));
  EXPECT_TRUE(entry_has_name(make_shared_text("menu"), std::optional<std::string>("menu")));
  EXPECT_FALSE(entry_has_name("menu", std::optional<std::string>("menus")));
  // The explicit length keeps the zero byte and the b behind it. A comparison that stopped at the
  // first zero would see two equal strings.
  EXPECT_FALSE(entry_has_name(std::string_view("a\0b", 3), std::optional<std::string>("a")));
}

// Text and gesture handler are set independently, so a test can build each mix of the two. The
// handler is a dummy integer, as only its presence counts.
Element path_element(std::string name, std::optional<std::string> text, bool gesture) {
  Element element = Element::with_name(std::move(name));
  if (text) element.text.emplace(std::move(*text));
  if (gesture) element.handlers_mut().gesture = std::make_shared<int>(1);
  return element;
}

TEST(NextNamedPathNode, WalksFromTheTargetToTheRootSkippingEmptyBytes) {
  const Element root = path_element("root", std::string("swipe"), true);  // holds no zero byte: one is added
  const Element plain = path_element("plain", std::nullopt, false);
  const Element zero = path_element("zero", std::string("a\0b", 3), true);  // already holds one
  const Element handler_only = path_element("handler", std::nullopt, true);
  const Element empty_text = path_element("empty", std::string(), false);
  // The root comes first and the target last, so the walk starts at the end of the array. The
  // array holds bare pointers, and the elements must outlive the cursor.
  const std::array<const Element*, 5> path{&root, &plain, &zero, &handler_only, &empty_text};

  ElementPathCursor cursor(path);
  // The empty element at the end has neither text nor a handler and is passed over, so the first
  // result is the one before it.
  const auto first = next_named_path_node(cursor);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(text_of(first->key), "handler");
  // A gesture handler guarantees a zero byte in the bytes. With no text to add it to, that byte is
  // the whole value.
  EXPECT_EQ(first->bytes, std::string(1, '\0'));
  // The text already contains a zero byte, so it comes back unchanged, without a second one at the
  // end.
  EXPECT_EQ(next_named_path_node(cursor)->bytes, std::string("a\0b", 3));
  const auto last = next_named_path_node(cursor);
  EXPECT_EQ(text_of(last->key), "root");
  // The length 6 is needed: built from the literal alone, the string would end before the added
  // zero byte.
  EXPECT_EQ(last->bytes, std::string("swipe\0", 6));
  EXPECT_EQ(next_named_path_node(cursor), std::nullopt);

  // Neither element yields any bytes, so the first call already reports the end.
  const std::array<const Element*, 2> bare{&plain, &empty_text};
  ElementPathCursor nothing(bare);
  EXPECT_EQ(next_named_path_node(nothing), std::nullopt);
}

TEST(TakeOneShotHooks, MovesEveryPendingPartOutInPreOrder) {
  auto hooked = [](std::string_view name) {
    Element element = Element::with_name(std::string(name));
    element.component_mut() = ComponentPart{name, [] { return Element::default_element(); }};
    return element;
  };
  Element root = hooked("root");
  Element middle = Element::with_name("middle");
  // The middle element has no hook of its own. The search must go on through it to reach the one
  // below.
  middle.children.push_back(hooked("deep"));
  root.children.push_back(std::move(middle));
  root.children.push_back(hooked("last"));

  const std::vector<ComponentPart> hooks = take_one_shot_hooks(root);
  std::vector<std::string_view> names;
  for (const ComponentPart& hook : hooks) names.push_back(hook.name);
  // A parent comes before its children and a whole subtree before the next sibling, so deep
  // precedes last although it lies one level lower.
  EXPECT_EQ(names, (std::vector<std::string_view>{"root", "deep", "last"}));
  EXPECT_FALSE(root.component().has_value());
  EXPECT_FALSE(root.children[0].children[0].component().has_value());
  EXPECT_FALSE(root.children[1].component().has_value());
  // The first call moved the hooks out and did not copy them, so a second pass finds nothing and
  // no setup can run twice.
  EXPECT_TRUE(take_one_shot_hooks(root).empty());
}

TEST(MapRect, ScalesOffsetsFlipsAndNormalises) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The flip measures y from the height of 100: 10 becomes 90 and 30 becomes 70. The edges have
  // then changed places, so they are sorted to 70 and 90.
  EXPECT_EQ(map_rect({1, 1, 0, 0, 100, true}, {0, 10, 20, 30}), (std::array<float, 4>{0, 70, 20, 90}));
  // Scale first, then offset: x gives 1*2+5=7 and 2*2+5=9, y gives 1*3+1=4 and 2*3+1=7.
  EXPECT_EQ(map_rect({2, 3, 5, 1, 0, false}, {1, 1, 2, 2}), (std::array<float, 4>{7, 4, 9, 7}));
  // A negative scale turns x from 1 and 4 into -1 and -4, which are swapped so that the smaller
  // comes first.
  EXPECT_EQ(map_rect({-1, 1, 0, 0, 0, false}, {1, 0, 4, 1}), (std::array<float, 4>{-4, 0, -1, 1}));
  // NaN has no order, so the sorting must leave this pair in place: the 3 stays first and the NaN
  // stays in its own position.
  const std::array<float, 4> half_nan = map_rect({1, 1, 0, 0, 0, false}, {3, 1, nan, 2});
  EXPECT_EQ(half_nan[0], 3.0F);
  EXPECT_TRUE(std::isnan(half_nan[2]));
}

TEST(KitMenu, StartsClosedAndOpeningWritesEveryPart) {
  ScopeHandle owner(create_scope(OwnerKind::Scope));
  MenuState state = [&] {
    // The menu's Signals belong to the owner that is current while they are created. The swap
    // lasts only for this lambda, but the scope must live as long as the state is used.
    const CurrentOwnerSwap swap(OwnerScope{owner.scope()});
    return kit_menu_state_new();
  }();
  EXPECT_FALSE(state.open.get_untracked());
  EXPECT_FALSE(state.focus_last.get_untracked());
  EXPECT_EQ(state.anchor.get_untracked(), std::nullopt);
  EXPECT_TRUE(state.path.get_untracked().empty());

  // Puts stale values in place first. Without them the checks after opening would pass even if
  // opening reset nothing.
  state.focus_last.set(true);
  state.path.set({"file"});
  Anchor anchor;
  anchor.target = "menu-button";
  kit_menu_open_at(state, anchor);
  EXPECT_TRUE(state.open.get_untracked());
  EXPECT_FALSE(state.focus_last.get_untracked());
  EXPECT_EQ(state.anchor.get_untracked(), std::optional<Anchor>(anchor));
  EXPECT_TRUE(state.path.get_untracked().empty());
}

TEST(KitMenuDeathTest, TheAnchorGoesWithItsOwner) {
  // The block runs in a child process, so the crash does not end the test run. The text below must
  // appear in what that process prints.
  EXPECT_DEATH(
      {
        std::optional<ScopeHandle> owner(std::in_place, create_scope(OwnerKind::Scope));
        MenuState state = [&] {
          // Ties the Signals to a scope that is destroyed while the state is still held, so the
          // read that follows reaches an anchor that is gone.
          const CurrentOwnerSwap swap(OwnerScope{owner->scope()});
          return kit_menu_state_new();
        }();
        owner.reset();
        state.anchor.get_untracked();
      },
      "Signal<std::optional<vesk_ui::Anchor>>");
}

// A motion record that keeps the names of the transitions pushed onto it.
struct TransitionList final : ElementMotionRecord {
  std::unique_ptr<ElementMotionRecord> clone() const override { return std::make_unique<TransitionList>(*this); }
  // The other record may be of another type. The cast then gives null and the two count as
  // unequal.
  bool equals(const ElementMotionRecord& other) const override {
    const auto* list = dynamic_cast<const TransitionList*>(&other);
    return list != nullptr && list->names == names;
  }
  void push_transition(const TransitionSpec& transition) override { names.push_back(transition.name); }
  std::vector<std::string> names;
};

TEST(PushMotionEntry, AppendsToTheRecordTheFactoryInsertsAndLeavesSharedStylesAlone) {
  // The factory is a global setting that outlasts the test body, so it is cleared again further
  // down.
  set_element_motion_factory([] { return std::make_unique<TransitionList>(); });
  TransitionSpec fade;
  fade.name = "fade";
  TransitionSpec slide;
  slide.name = "slide";
  const Element base = Element::with_name("card");
  // The inner call runs first, so fade is pushed before slide. The second push must find the
  // record made by the first and add to it, not start a new one.
  Element element = Element::push_motion_entry(Element::push_motion_entry(Element::with_name("card"), fade), slide);
  const auto* list = dynamic_cast<const TransitionList*>(element.style.read<90>().get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->names, (std::vector<std::string>{"fade", "slide"}));
  // Built the same way but never pushed to. A record here would mean that the push had written
  // into a style shared by both elements.
  EXPECT_FALSE(base.style.read<90>().has_value());

  set_element_motion_factory({});
  // Without a factory there is no record to push onto, so the call leaves the element without an
  // entry.
  Element without = Element::push_motion_entry(Element::with_name("plain"), fade);
  EXPECT_FALSE(without.style.read<90>().has_value());
}

TEST(ElementWithNameStr, ABoxOnTheEmptyStyleNamedByACopy) {
  std::string name = "panel";
  const Element element = Element::with_name_str(name);
  // Changing the source afterwards shows that the element holds its own bytes and not a view of
  // this string.
  name[0] = 'x';
  EXPECT_EQ(element.name_text(), "panel");
  EXPECT_EQ(element.kind.code(), 1);
}

}  // namespace
