// Regions: their keys, the placeholder a region element projects to, the dirty flag and the queue
// of keys, and the wakers of the host's queues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/component/regions.h"
#include "framework/ui/component/tests/tree_fixture.h"
#include "framework/ui/layout/projection.h"
#include "framework/ui/scheduled_effect.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::testing;

std::vector<std::string> drain(RegionQueue& queue) { return queue.drain_pending(); }

TEST(Regions, KeysNameTheOwnerAndThePathOrRoot) {
  const std::vector<std::uint64_t> path{0, 3};
  EXPECT_EQ(region_key("panel", OwnerId{12, 1}, path), "panel@12:1/0/3");
  EXPECT_EQ(region_key("panel", std::nullopt, {}), "panel@root/root");
  // "region" is the local name project_region falls back to when the element has none.
  EXPECT_EQ(region_key("region", std::nullopt, {}), "region@root/root");
}

TEST(Regions, ADependencyChangeQueuesTheKeyOnceUntilTheHostClearsTheFlag) {
  const Signal<int> value(0);
  int runs = 0;
  std::shared_ptr<Region> region = create_region("panel@root/root", [&] {
    ++runs;
    value.get();
  });
  // Attaching the queue after creation loses nothing, since the first run returns before it looks
  // for one.
  auto queue = std::make_shared<RegionQueue>();
  *region->queue.borrow_mut() = queue;
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(region->dirty) << "the first run never queues";
  EXPECT_EQ(queue->size(), 0u);

  value.set(1);
  // The tracking runs again, but the region is already dirty from the first set, so no second key
  // is pushed.
  value.set(2);
  EXPECT_TRUE(region->dirty);
  EXPECT_EQ(drain(*queue), std::vector<std::string>{"panel@root/root"});

  region->dirty = false;  // the host took the key and re-ran the region
  value.set(3);
  EXPECT_EQ(drain(*queue), std::vector<std::string>{"panel@root/root"});
  // One run at creation and one for each of the three sets: the dirty flag holds back the key, not
  // the tracking.
  EXPECT_EQ(runs, 4);
}

TEST(Regions, DrainingStopsAtTheFirstEmptyEntryAndEmptiesTheQueue) {
  RegionQueue queue;
  // The empty string is the stop. "c@root/root" behind it is taken off the queue but not returned,
  // which is why the size is 0 and the second drain finds nothing.
  for (const char* key : {"a@root/root", "b@root/root", "", "c@root/root"}) RegionQueue::push(queue, key);
  EXPECT_EQ(queue.drain_pending(), (std::vector<std::string>{"a@root/root", "b@root/root"}));
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_TRUE(queue.drain_pending().empty());
}

TEST(Regions, KeysQueuedByRegionEffectsDrainInTheOrderTheyTurnedDirty) {
  const Signal<int> first(0);
  const Signal<int> second(0);
  auto queue = std::make_shared<RegionQueue>();
  std::shared_ptr<Region> a = create_region("a@root/root", [&] { first.get(); });
  std::shared_ptr<Region> b = create_region("b@root/0", [&] { second.get(); });
  *a->queue.borrow_mut() = queue;
  *b->queue.borrow_mut() = queue;
  // Set in the reverse of the order of creation, so the expected result can only come from the
  // order of the changes.
  second.set(1);
  first.set(1);
  EXPECT_EQ(queue->drain_pending(), (std::vector<std::string>{"b@root/0", "a@root/root"}));
}

TEST(Regions, ARegionWithoutAQueueTurnsDirtyAndIsNeverQueuedLater) {
  const Signal<int> value(0);
  std::shared_ptr<Region> region = create_region("lonely", [&] { value.get(); });
  // The flag is set although there is nowhere to push the key.
  value.set(1);
  EXPECT_TRUE(region->dirty);
  auto queue = std::make_shared<RegionQueue>();
  *region->queue.borrow_mut() = queue;
  // The effect finds the flag still set and returns before it looks at the queue, although one is
  // attached by now. Clearing `dirty` first would let this change queue the key.
  value.set(2);
  EXPECT_EQ(queue->size(), 0u);
}

TEST(Regions, DroppingTheRegionLetsItsEffectGo) {
  const Signal<int> value(0);
  int runs = 0;
  std::shared_ptr<Region> region = create_region("gone", [&] {
    ++runs;
    value.get();
  });
  // The effect holds its region weakly, while the region owns the scope that holds the effect.
  // Dropping the last pointer to the region therefore releases both, and `runs` stays at the 1
  // from creation.
  region.reset();
  value.set(1);
  EXPECT_EQ(runs, 1);
}

TEST(Regions, QueuesWakeTheHostOnlyWhenTheyWereEmpty) {
  int region_wakes = 0, effect_wakes = 0;
  RegionQueue keys;
  keys.set_waker(std::make_shared<const std::function<void()>>([&] { ++region_wakes; }));
  RegionQueue::push(keys, "a");
  RegionQueue::push(keys, "b");
  EXPECT_EQ(region_wakes, 1);
  // "b" found "a" waiting and woke nobody; once the queue is drained, "c" is again the first key
  // in an empty queue and wakes the host a second time.
  drain(keys);
  RegionQueue::push(keys, "c");
  EXPECT_EQ(region_wakes, 2);

  EffectQueue effects;
  effects.set_waker(std::make_shared<const std::function<void()>>([&] {
    ++effect_wakes;
    // The size is already 1 here, so the waker is called after the effect has been added, not
    // before.
    EXPECT_EQ(effects.size(), 1u) << "the waker runs after the queue is released";
  }));
  ScopeHandle scope = reactive_scope([&] {
    auto first = std::make_shared<ScheduledEffect>([] {}, nullptr);
    auto second = std::make_shared<ScheduledEffect>([] {}, nullptr);
    EffectQueue::enqueue(effects, first);
    EffectQueue::enqueue(effects, second);
  });
  // The second effect found the first still waiting, so it caused no wake of its own.
  EXPECT_EQ(effect_wakes, 1);
}

class RegionProjection : public TreeTest {
 protected:
  ProjectionContext context{arena};
};

// An empty `name` leaves the element's name unset, which is how a test reaches the "region"
// fallback. The 1 is the mode that the record later carries.
Element region_element(std::string name, std::move_only_function<void()> tracking,
                       std::move_only_function<Element()> content) {
  Element element = Element::default_element();
  if (!name.empty()) element.name = make_shared_text(std::move(name));
  element.region_mut() = RegionPart{1, std::move(tracking), std::move(content)};
  return element;
}

TEST_F(RegionProjection, ARegionElementBecomesAPlaceholderAndARecordWithItsContent) {
  const Signal<int> count(0);
  const OwnerId parent{3, 0};
  // project_region reads the path from the context, and no walk over a tree sets it in this test.
  context.path = {1};
  // `count` is captured by copy, yet the set further down still reaches the effect: copies of a
  // Signal share their state.
  Element element = region_element(
      "panel", [count] { count.get(); }, [&] { return text("content sees " + seen_label()); });
  element.tag_mut() = std::array<std::uint8_t, 16>{7};
  element.style.set_width(50.0f);

  Element placeholder = project_region(context, std::move(element), parent, frame_with(label("ctx")));
  EXPECT_EQ(placeholder.name_text(), "@region:panel@3:0/1");
  EXPECT_EQ(placeholder.tag(), (std::array<std::uint8_t, 16>{7}));
  // The placeholder is a new element given only a name and a tag, so it is not a region itself.
  EXPECT_FALSE(placeholder.region().present());

  ASSERT_EQ(context.region_records.size(), 1u);
  RegionRecord& record = context.region_records[0];
  // The parent {3, 0} gives "3:0" and the path {1} gives "1".
  EXPECT_EQ(record.key, "panel@3:0/1");
  EXPECT_EQ(record.parent, parent);
  EXPECT_EQ(record.path, std::vector<std::uint64_t>{1});
  EXPECT_EQ(record.mode, 1u);
  EXPECT_FALSE(record.keyed_list);
  ASSERT_TRUE(record.content);
  EXPECT_EQ(record.content->key, "panel@3:0/1");
  EXPECT_EQ(std::get<ElementKind::Text>(record.content->element.kind.value).value, "content sees ctx");
  // The text returned by the content function has no name, so apply_authoring fills in the region
  // element's; the width arrives through the style.
  EXPECT_EQ(record.content->element.name_text(), "panel") << "the region element's attributes are lent";
  EXPECT_EQ(record.content->element.style.width(), OptionalFloat(50.0f));
  EXPECT_TRUE(record.content_owner);
  EXPECT_EQ(record.context.size(), 1u);

  count.set(1);
  EXPECT_TRUE(record.region->dirty);
  // produce() calls the stored content function without using it up, so it can be repeated.
  EXPECT_EQ(record.producer->produce().key, "panel@3:0/1") << "the host can produce the content again";
}

// No name, no parent owner and an empty path bring the three fallbacks of the key together.
TEST_F(RegionProjection, AnUnnamedRegionAtTheRootIsKeyedRegion) {
  auto projected = project_component_tree(
      context, region_element("", [] {}, [] { return text("x"); }), std::nullopt, {});
  ASSERT_TRUE(projected);
  EXPECT_EQ(projected->name_text(), "@region:region@root/root");
}

}  // namespace
