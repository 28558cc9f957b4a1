// run_animator over a window whose page of 2,001 nodes (a page node, 40 groups of 49 leaves) hosts
// a screen with no transition running, beside the floor: the two LayoutNode::clone of that page
// that every frame takes for the screen's content and rendered snapshots. Items per second give
// page nodes per second.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/ui/layout/layout_node.h"
#include "framework/ui/motion/layout_animator.h"

namespace {

using namespace vesk_ui;

constexpr int kPageGroups = 40;
constexpr int kPageLeaves = 49;
constexpr std::int64_t kPageNodes = 1 + kPageGroups * (1 + kPageLeaves);

LayoutNode laid_without_style(std::string key, float y) {
  LayoutNode node;
  node.key = make_shared_text(std::move(key));
  node.x0 = 0.0f;
  node.y0 = y;
  node.x1 = 100.0f;
  node.y1 = y + 10.0f;
  return node;
}

LayoutNode hosting_page() {
  ElementMotion motion;
  motion.screen = ScreenSpec{"main", TransitionMode{}, MotionSpec{MotionSpec::Snap{}}};
  LayoutNode page = laid_without_style("page", 0.0f);
  put_entry<90>(page.style, ElementMotionBox(std::make_unique<ElementMotion>(std::move(motion))));
  for (int g = 0; g < kPageGroups; ++g) {
    LayoutNode group = laid_without_style("g" + std::to_string(g), 0.0f);
    for (int l = 0; l < kPageLeaves; ++l) {
      group.children.push_back(
          laid_without_style("g" + std::to_string(g) + "." + std::to_string(l), static_cast<float>(l)));
    }
    page.children.push_back(std::move(group));
  }
  return page;
}

void BM_ScreenHostWithoutTransition(benchmark::State& state) {
  LayoutAnimator animator;
  std::vector<LayoutNode> roots;
  roots.push_back(laid_without_style("window", 0.0f));
  roots[0].children.push_back(hosting_page());
  run_animator(animator, roots, 0.0f);  // the screen is seen; nothing animates from here on
  for (auto _ : state) run_animator(animator, roots, 1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * kPageNodes);
}

void BM_FloorTwoClonesOfThePage(benchmark::State& state) {
  const LayoutNode page = hosting_page();
  // Like the screen's two snapshot slots: each frame's copies replace the previous frame's.
  std::optional<LayoutNode> content = page.clone();
  std::optional<LayoutNode> rendered = page.clone();
  for (auto _ : state) {
    content = page.clone();
    rendered = page.clone();
    benchmark::DoNotOptimize(&*content);
    benchmark::DoNotOptimize(&*rendered);
  }
  state.SetItemsProcessed(state.iterations() * kPageNodes);
}

}  // namespace

BENCHMARK(BM_ScreenHostWithoutTransition);
BENCHMARK(BM_FloorTwoClonesOfThePage);
