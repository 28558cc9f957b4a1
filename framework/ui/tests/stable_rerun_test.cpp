// A re-run that reads the same sources in the same order is recorded by the prefix count alone:
// no allocation, no change to any observer list.
#include <gtest/gtest.h>

#include <vector>

#include "framework/testing/alloc/count_allocations.h"
#include "framework/ui/owner.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/tests/probe_nodes.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui_probe;

std::vector<const ReactiveNode*> observer_order(ReactiveNode& source) {
  std::vector<const ReactiveNode*> order;
  for (const ObserverLink& link : *source.node().observers.borrow()) order.push_back(link.identity);
  return order;
}

TEST(StableReRun, AllocatesNothingAndKeepsTheObserverLists) {
  auto a = source(0), b = source(0);
  int sum = 0, other = 0;
  std::shared_ptr<ScheduledEffect> first, second;
  std::shared_ptr<ProbeComputed> unpulled;
  auto handle = reactive_scope([&] {
    auto total = vesk_ui_probe::computed([a, b] { return a->get() + b->get(); });
    first = effect([&, a, total] { sum = a->get() + total->get(); });
    // Read once and never again, so it keeps its place among the observers of `a`.
    unpulled = vesk_ui_probe::computed([a] { return a->get(); });
    unpulled->get();
    second = effect([&other, a, b] { other = b->get() + a->get(); });
  });
  const std::vector<const ReactiveNode*> before = observer_order(*a);
  ASSERT_EQ(before.size(), 4u);
  // A rewire would have unlinked and relinked the re-run nodes, moving them behind `unpulled`.
  // This write also brings the queues to their working size.
  a->set(1);
  EXPECT_EQ(observer_order(*a), before);

  vesk_testing::AllocationCounts counts;
  {
    vesk_testing::CountAllocations counting;
    for (int i = 2; i < 50; ++i) a->set(i);
    counts = counting.counts();
  }
  EXPECT_EQ(counts, vesk_testing::AllocationCounts{});
  EXPECT_EQ(sum, 49 + 49);
  EXPECT_EQ(other, 49);
}

}  // namespace
