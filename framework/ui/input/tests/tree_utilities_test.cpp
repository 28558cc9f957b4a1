// The host's per-frame tree searches and edits, handler deliveries, the owner subtree in pre-order
// and attaching a region to the host's queue.
#include "framework/ui/input/tree_utilities.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/component/region_handle.h"
#include "framework/ui/input/handler_delivery.h"
#include "framework/ui/layout/tests/tree_fixture_nodes.h"
#include "framework/ui/owner_arena.h"
#include "framework/ui/signal.h"

namespace vesk_ui {
namespace {

using vesk_ui::testing::button_kind;
using vesk_ui::testing::laid_node;

// The name also serves as the key for the searches and deliveries below.
Element tree_box(std::string name) { return Element::new_element(ElementKind{ElementKind::Box{}}, std::move(name)); }

// root > [a > [a1], b]
Element small_tree() {
  // Each parent takes its children by move, so a1 has to be in place before a goes into the root.
  Element a = tree_box("a");
  a.children.push_back(tree_box("a1"));
  Element root = tree_box("root");
  root.children.push_back(std::move(a));
  root.children.push_back(tree_box("b"));
  return root;
}

std::vector<std::string> keys_of(const std::optional<std::vector<const Element*>>& path) {
  // A missing path becomes a visible word, so it cannot be confused with a path that was found but
  // is empty.
  if (!path) return {"none"};
  return path_keys(*path);
}

TEST(TreeUtilities, PathsAndReplacement) {
  Element root = small_tree();
  EXPECT_EQ(keys_of(element_path_to_key(root, "a1")), (std::vector<std::string>{"root", "a", "a1"}));
  EXPECT_EQ(keys_of(element_path_to_key(root, "root")), (std::vector<std::string>{"root"}));
  EXPECT_EQ(keys_of(element_path_to_key(root, "zz")), (std::vector<std::string>{"none"}));

  struct Case {
    const char* what;
    // Child indices from the root downwards: {0, 0} is the first child of the first child, a1, and
    // the empty path is the root itself.
    std::vector<std::size_t> path;
    bool replaced;
    std::string old_key;
    std::vector<std::string> keys_after;
  };
  const std::vector<Case> cases{
      {"the root", {}, true, "root", {"new"}},
      {"a grandchild", {0, 0}, true, "a1", {"root", "a", "new", "b"}},
      {"one past the last child", {2}, false, "", {"root", "a", "a1", "b"}},
      {"past a leaf", {1, 0}, false, "", {"root", "a", "a1", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Element tree = small_tree();
    // On success the value is the element that was taken out. On failure the error hands back the
    // new element, so the caller does not lose what it moved in, and the tree stays as it was.
    std::expected<Element, Element> result = replace_element_at_path(tree, c.path, tree_box("new"));
    // Stops here on a mismatch, since reading the value or the error of the wrong outcome is not
    // allowed.
    ASSERT_EQ(result.has_value(), c.replaced);
    if (c.replaced) {
      EXPECT_EQ(result->name_text(), c.old_key);
    } else {
      EXPECT_EQ(result.error().name_text(), "new");
    }
    std::vector<std::string> keys;
    // Lists the tree parent first. The replaced element leaves with its whole subtree: replacing
    // the root leaves just "new".
    std::function<void(const Element&)> walk = [&](const Element& e) {
      keys.emplace_back(e.name_text());
      for (const Element& child : e.children) walk(child);
    };
    walk(tree);
    EXPECT_EQ(keys, c.keys_after);
  }
}

TEST(TreeUtilities, HitTestRootsAnswersWithTheLastRootHit) {
  // Later roots lie above earlier ones. The point (60, 60) is inside all three rectangles, (10,
  // 10) in "under" and "plain", and (180, 180) in "plain" alone.
  std::vector<LayoutNode> roots;
  roots.push_back(laid_node(button_kind(), "under", 0, 0, 100, 100));
  roots.push_back(laid_node(button_kind(), "over", 50, 50, 150, 150));
  roots.push_back(laid_node(ElementKind{ElementKind::Box{}}, "plain", 0, 0, 200, 200));
  // By default the plain box does not count as a hit, so the search passes through it to the
  // topmost button.
  EXPECT_EQ(hit_test_roots(roots, 60, 60), "over");
  EXPECT_EQ(hit_test_roots(roots, 10, 10), "under");
  EXPECT_EQ(hit_test_roots(roots, 180, 180), std::nullopt);
  // With every node counting, the plain box on top answers.
  EXPECT_EQ(hit_test_roots(roots, 60, 60, true), "plain");
  EXPECT_EQ(hit_test_roots(roots, 60, 60, false, true), std::nullopt);
  EXPECT_EQ(hit_test_roots({}, 60, 60), std::nullopt);
}

TEST(TreeUtilities, PointerHandlerAndKeyedDeliveries) {
  Element root = small_tree();
  std::vector<std::string> log;
  root.children[0].handlers_mut().pointer = std::make_shared<const PointerHandler>(
      [&](vesk_math::Vec2 position, std::uint32_t pointer, const std::optional<ElementRect>& rect, std::uint64_t value) {
        // A right edge of -1 in the log stands for a missing rectangle.
        log.push_back(fmt::format("{},{} {} {} {}", position.x, position.y, pointer, rect ? rect->x1 : -1.0f, value));
        return HandlerResponse::handled_response();
      });
  const LayoutRectQuery rects = [](std::string_view key) -> std::optional<ElementRect> {
    if (key == "a") return ElementRect{0, 0, 40, 20};
    return std::nullopt;
  };
  EXPECT_EQ(call_pointer_handler(rects, root.children[0], {3, 4}, 2, 9), HandlerResponse::handled_response());
  // Without a rectangle query the handler is still called; it just gets no rectangle.
  EXPECT_EQ(call_pointer_handler(nullptr, root.children[0], {3, 4}, 2, 9), HandlerResponse::handled_response());
  // The root has no pointer handler, so there is no response at all and no log entry.
  EXPECT_EQ(call_pointer_handler(rects, root, {3, 4}, 2, 9), std::nullopt);
  EXPECT_EQ(log, (std::vector<std::string>{"3,4 2 40 9", "3,4 2 -1 9"}));

  log.clear();
  auto events_of = [&log](std::string name) {
    return std::make_shared<const KeyedEventHandler>(
        [&log, name](const KeyedEvent& event) { log.push_back(fmt::format("{}:{}", name, event.kind)); });
  };
  auto data_of = [&log](std::string name) {
    return std::make_shared<const KeyedDataHandler>([&log, name](const KeyedPayload& payload) {
      // The payload has lost its type on the way, so the cast relies on every payload below being
      // an int.
      log.push_back(fmt::format("{}={}", name, *static_cast<const int*>(payload.get())));
    });
  };
  root.handlers_mut().keyed_event = events_of("root");
  root.children[0].children[0].handlers_mut().keyed_event = events_of("a1");
  root.children[1].handlers_mut().keyed_event = events_of("b");
  // The records are deliberately out of tree order, name b twice and include a key with no
  // element.
  const std::vector<KeyedEvent> records{{"b", 1, nullptr}, {"a1", 2, nullptr}, {"b", 3, nullptr}, {"gone", 4, nullptr}};
  deliver_keyed_events(root, records);
  // Delivery follows the tree, so a1 comes before b, while the two records for b keep their own
  // order. The root has a handler but no record and hears nothing; the record for "gone" is
  // dropped.
  EXPECT_EQ(log, (std::vector<std::string>{"a1:2", "b:1", "b:3"}));

  log.clear();
  root.children[0].handlers_mut().keyed_data = data_of("a");
  root.children[1].handlers_mut().keyed_data = data_of("b");
  KeyedPayloads payloads;
  payloads.emplace("b", std::make_shared<const int>(5));
  payloads.emplace("a", std::make_shared<const int>(6));
  payloads.emplace("a1", std::make_shared<const int>(7));  // a1 has no keyed-data handler
  deliver_keyed_data(root, payloads);
  // Again tree order decides, not the order of insertion: a comes before b.
  EXPECT_EQ(log, (std::vector<std::string>{"a=6", "b=5"}));
}

TEST(OwnerSubtree, PreOrderAndPostOrderSkipStaleIds) {
  OwnerArena arena;
  const OwnerId owner = insert_owner(arena, "owner", false);
  const OwnerId a = insert_owner(arena, "a", false);
  const OwnerId a1 = insert_owner(arena, "a1", false);
  const OwnerId b = insert_owner(arena, "b", false);
  // An id well beyond those inserted, so the arena has no owner for it.
  const OwnerId stale{owner.id + 40, 1};
  (*arena.lookup(owner))->children = {a, stale, b};
  (*arena.lookup(a))->children = {a1};
  // The stale child is passed over and its later sibling b is still visited.
  EXPECT_EQ(collect_owner_subtree_pre_order(arena, owner), (std::vector<OwnerId>{owner, a, a1, b}));
  EXPECT_EQ(collect_owner_subtree_post_order(arena, owner), (std::vector<OwnerId>{a1, a, b, owner}));
  // A stale starting id gives an empty list, not an error.
  EXPECT_TRUE(collect_owner_subtree_pre_order(arena, stale).empty());
}

TEST(RegionHandle, AttachingPostsNothingAndTheNextChangeQueuesOnce) {
  const Signal<int> value(0);
  int wakes = 0;
  auto queue = std::make_shared<RegionQueue>();
  queue->set_waker(std::make_shared<const std::function<void()>>([&] { ++wakes; }));

  // The region reads the signal while it is created, which is what makes later changes reach it.
  std::shared_ptr<Region> dirty = create_region("dirty", [&] { value.get(); });
  // Makes the region dirty while it has no queue to post to.
  value.set(1);
  ASSERT_TRUE(dirty->dirty);
  attach_region_handle(*dirty, queue);
  // The region was already dirty when attached, yet attaching neither queues it nor wakes the
  // host.
  EXPECT_EQ(queue->size(), 0u);
  EXPECT_EQ(wakes, 0);

  std::shared_ptr<Region> clean = create_region("clean", [&] { value.get(); });
  attach_region_handle(*clean, queue);
  EXPECT_EQ(queue->size(), 0u);
  value.set(2);
  value.set(3);
  // Two changes give one entry, because the region is already dirty at the second. The region
  // named "dirty" read the same signal but is absent, as it has been dirty since before it was
  // attached.
  EXPECT_EQ(queue->drain_pending(), std::vector<std::string>{"clean"});
  EXPECT_EQ(wakes, 1);

  // A second attach replaces the first queue.
  auto second = std::make_shared<RegionQueue>();
  attach_region_handle(*clean, second);
  // Nothing reruns the region in this test, so the flag is cleared by hand; a region that stays
  // dirty would not queue itself for the next change.
  clean->dirty = false;
  value.set(4);
  EXPECT_EQ(queue->size(), 0u);
  EXPECT_EQ(second->drain_pending(), std::vector<std::string>{"clean"});
}

TEST(RegionHandleDeathTest, ReenteringTheBorrowedCellStops) {
  Region region("r");
  auto queue = std::make_shared<RegionQueue>();
  // The statement runs in a child process. Attaching has to write the region's queue cell while
  // the borrow taken just before is still active, and the process must end with this message
  // instead of going on.
  EXPECT_DEATH(
      {
        const auto borrowed = region.queue.borrow();
        attach_region_handle(region, queue);
      },
      "a guarded cell was borrowed for writing while another borrow of it was active");
}

}  // namespace
}  // namespace vesk_ui
