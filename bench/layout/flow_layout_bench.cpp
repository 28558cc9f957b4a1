// A window-sized tree of rows, columns, wrap rows and stacks laid out by the real flex, wrap and
// stack passes: once with a fresh cache (a first frame), and once more at a new position served
// by the cache (a frame where nothing changed). Each reports µs per node beside the whole frame's
// budget of 16.67 ms, which the tree must stay well inside.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/layout/layout_cache.h"
#include "framework/ui/layout/layout_driver.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;

// 1 root column and 40 groups of 100 nodes: a column holding a row of 33 boxes, a wrap row of
// 33 boxes and a stack of 30 boxes. 4,001 nodes.
constexpr int kGroups = 40;
constexpr int kRowItems = 33;
constexpr int kStackItems = 30;
constexpr int kNodes = 1 + kGroups * (1 + (1 + kRowItems) * 2 + (1 + kStackItems));
constexpr double kFrameBudgetMs = 16.67;

Element box(const std::string& name, float width, float height, float flex) {
  Element element = Element::new_element(ElementKind{ElementKind::Box{}}, name);
  element.style.set_width(width);
  element.style.set_height(height);
  if (flex > 0.0f) element.style.set_flex_one();
  return element;
}

Element line(Axis axis, const std::string& name, std::vector<Element> children) {
  return Element::append_children(
      Element::new_element(ElementKind{ElementKind::Flex{axis, Justify::SpaceBetween, AlignItems::Center}}, name),
      std::move(children));
}

Element tree() {
  std::vector<Element> groups;
  for (int g = 0; g < kGroups; ++g) {
    // Appended piece by piece: g++ 12 at -O3 misreads `"g" + std::to_string(g)` as an overlapping copy.
    std::string prefix = "g";
    prefix += std::to_string(g);
    prefix += "-";
    std::vector<Element> row;
    std::vector<Element> wrapped;
    std::vector<Element> stacked;
    for (int i = 0; i < kRowItems; ++i) {
      row.push_back(box(prefix + "r" + std::to_string(i), 20.0f, 12.0f, i % 3 == 0 ? 1.0f : 0.0f));
      wrapped.push_back(box(prefix + "w" + std::to_string(i), 30.0f + static_cast<float>(i % 5), 14.0f, 0.0f));
    }
    for (int i = 0; i < kStackItems; ++i) stacked.push_back(box(prefix + "s" + std::to_string(i), 40.0f, 20.0f, 0.0f));
    Element wrap_row = line(Axis::Horizontal, prefix + "wrap", std::move(wrapped));
    wrap_row.style.set_wrap(true);
    wrap_row.style.set_gap(4.0f);
    std::vector<Element> parts;
    parts.push_back(line(Axis::Horizontal, prefix + "row", std::move(row)));
    parts.push_back(std::move(wrap_row));
    parts.push_back(Element::append_children(Element::new_element(ElementKind{ElementKind::Stack{}}, prefix + "stack"),
                                             std::move(stacked)));
    groups.push_back(line(Axis::Vertical, prefix + "group", std::move(parts)));
  }
  return line(Axis::Vertical, "root", std::move(groups));
}

std::size_t count_nodes(const LayoutNode& node) {
  std::size_t count = 1;
  for (const LayoutNode& child : node.children) count += count_nodes(child);
  return count;
}

const LayoutConstraint kWindow{800.0f, 800.0f, 0.0f, 100000.0f};

void report(benchmark::State& state) {
  // The inverted rate of nodes per iteration: the time per node, printed with its unit.
  state.counters["per_node"] =
      benchmark::Counter(kNodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // What a node may take for the whole tree to fit one frame, and the frame itself.
  state.counters["budget_per_node_us"] = kFrameBudgetMs * 1000.0 / kNodes;
  state.counters["frame_budget_us"] = kFrameBudgetMs * 1000.0;
  state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_FlowLayoutFreshCache(benchmark::State& state) {
  const Element root = tree();
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  for (auto _ : state) {
    LayoutCache cache;
    LayoutNode laid = layout_dispatch(root, root.style, theme, cache, kWindow, 0.0f, 0.0f);
    benchmark::DoNotOptimize(laid);
    if (count_nodes(laid) != kNodes) state.SkipWithError("the tree was not laid out whole");
  }
  report(state);
}
BENCHMARK(BM_FlowLayoutFreshCache)->Unit(benchmark::kMicrosecond);

void BM_FlowLayoutServedByTheCache(benchmark::State& state) {
  const Element root = tree();
  const ThemeHandle theme = std::make_shared<const theme::Theme>();
  LayoutCache cache;
  benchmark::DoNotOptimize(layout_dispatch(root, root.style, theme, cache, kWindow, 0.0f, 0.0f));
  float x = 0.0f;
  for (auto _ : state) {
    x += 1.0f;
    LayoutNode laid = layout_dispatch(root, root.style, theme, cache, kWindow, x, 0.0f);
    benchmark::DoNotOptimize(laid);
    if (count_nodes(laid) != kNodes) state.SkipWithError("the tree was not laid out whole");
  }
  report(state);
}
BENCHMARK(BM_FlowLayoutServedByTheCache)->Unit(benchmark::kMicrosecond);

}  // namespace
