// One source write propagated through a reactive graph until every effect has run, beside a plain
// list of virtual observer calls reaching the same number of nodes: the limit any propagation
// has. Each graph's re-runs read the same sources in the same order, so the counter
// "allocs_per_write" must stay 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/testing/alloc/count_allocations.h"
#include "framework/ui/owner.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/tests/probe_nodes.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui_probe;

// The graph under one scope, with the source the benchmark writes.
struct Graph {
  std::shared_ptr<ProbeSource> input = source(0);
  std::int64_t sink = 0;
  ScopeHandle scope;
};

// Writes a new value per iteration; reports the allocations made by the writes.
void write_repeatedly(benchmark::State& state, Graph& graph) {
  int value = 1;
  graph.input->set(value++);  // the queues reach their working size
  vesk_testing::AllocationCounts counts;
  {
    vesk_testing::CountAllocations counting;
    for (auto _ : state) graph.input->set(value++);
    counts = counting.counts();
  }
  benchmark::DoNotOptimize(graph.sink);
  state.counters["allocs_per_write"] =
      benchmark::Counter(static_cast<double>(counts.allocations), benchmark::Counter::kAvgIterations);
}

// `width` computed nodes per layer, each reading two nodes of the layer before, and one effect
// per node of the last layer.
void Reactive_Layered(benchmark::State& state) {
  constexpr int width = 1000, layers = 10;
  Graph graph;
  graph.scope = reactive_scope([&] {
    std::vector<std::shared_ptr<ProbeComputed>> layer;
    for (int i = 0; i < width; ++i) layer.push_back(computed([in = graph.input, i] { return in->get() + i; }));
    for (int l = 1; l < layers - 1; ++l) {
      std::vector<std::shared_ptr<ProbeComputed>> next;
      for (int i = 0; i < width; ++i) {
        next.push_back(computed([a = layer[i], b = layer[(i + 1) % width]] { return a->get() + b->get(); }));
      }
      layer = std::move(next);
    }
    for (int i = 0; i < width; ++i) effect([&sink = graph.sink, a = layer[i]] { sink += a->get(); });
  });
  write_repeatedly(state, graph);
}
BENCHMARK(Reactive_Layered)->Unit(benchmark::kMicrosecond);

void Reactive_FanOut(benchmark::State& state) {
  Graph graph;
  graph.scope = reactive_scope([&] {
    for (int i = 0; i < 10000; ++i) effect([&sink = graph.sink, in = graph.input] { sink += in->get(); });
  });
  write_repeatedly(state, graph);
}
BENCHMARK(Reactive_FanOut)->Unit(benchmark::kMicrosecond);

void Reactive_DeepChain(benchmark::State& state) {
  Graph graph;
  graph.scope = reactive_scope([&] {
    std::shared_ptr<ProbeNode> last = graph.input;
    for (int i = 0; i < 1000; ++i) last = computed([before = last] { return before->get() + 1; });
    effect([&sink = graph.sink, last] { sink += last->get(); });
  });
  write_repeatedly(state, graph);
}
BENCHMARK(Reactive_DeepChain)->Unit(benchmark::kMicrosecond);

void Reactive_Diamond(benchmark::State& state) {
  Graph graph;
  graph.scope = reactive_scope([&] {
    auto left = computed([in = graph.input] { return in->get() + 1; });
    auto right = computed([in = graph.input] { return in->get() * 2; });
    effect([&sink = graph.sink, left, right] { sink += left->get() + right->get(); });
  });
  write_repeatedly(state, graph);
}
BENCHMARK(Reactive_Diamond);

// The limit: a list of observers told of the new value through one virtual call each.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void notify(int value) = 0;
};

class Summing final : public Observer {
 public:
  explicit Summing(std::int64_t& sink) : sink_(sink) {}
  void notify(int value) override { sink_ += value; }

 private:
  std::int64_t& sink_;
};

void PlainObserverList(benchmark::State& state) {
  std::int64_t sink = 0;
  std::vector<std::unique_ptr<Observer>> observers;
  for (std::int64_t i = 0; i < state.range(0); ++i) observers.push_back(std::make_unique<Summing>(sink));
  int value = 0;
  for (auto _ : state) {
    ++value;
    for (const auto& observer : observers) observer->notify(value);
    benchmark::DoNotOptimize(sink);
  }
}
// The nodes each graph above reaches per write: 10,000 (layered, fan-out), 1,001 (chain), 3.
BENCHMARK(PlainObserverList)->Arg(10000)->Arg(1001)->Arg(3);

}  // namespace
