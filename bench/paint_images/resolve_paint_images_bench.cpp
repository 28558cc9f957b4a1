/*
 * Times resolve_paint_images on a frame whose images are all in the canvas already, beside a floor
 * that collects the image names and asks the canvas for them. SettledFrame inserts the images
 * before its own first resolve, and both benchmarks build it outside the timed loop. Items per
 * second count ops on both sides, so the two figures compare directly.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/app/paint_images/image_names.h"
#include "framework/app/paint_images/resolve_paint_images.h"
#include "framework/paint/software/software_canvas.h"

namespace {

constexpr int kOps = 10'000;
// Op i draws icon i % 50, so 10,000 ops repeat each name 200 times.
constexpr int kImages = 50;

struct SettledFrame {
  std::vector<vesk_ui::PaintOp> ops;
  vesk_paint::software::SoftwareCanvas canvas = vesk_paint::software::SoftwareCanvas::make(1, 1);
  vesk_app::PaintImageState state;
  vesk::ManualClock clock;

  SettledFrame() {
    for (int i = 0; i < kOps; ++i) {
      vesk_ui::PaintOp::ImageRect rect;
      rect.w = rect.h = 8.0f;
      rect.opacity = 1.0f;
      rect.src = "icons/icon-" + std::to_string(i % kImages) + ".png";
      ops.emplace_back(std::move(rect));
    }
    for (int i = 0; i < kImages; ++i) {
      auto texture = vesk_assets::texture::Texture::new_rgba8(1, 1, {1, 2, 3, 4}, false);
      (void)canvas.insert_image("icons/icon-" + std::to_string(i) + ".png", *texture);
    }
    // Every image present from its first frame: nothing fades, nothing spins.
    (void)vesk_app::resolve_paint_images(state, ops, canvas, clock);
  }
};

void BM_ResolveSettledFrame(benchmark::State& bench) {
  SettledFrame frame;
  for (auto _ : bench) {
    auto result = vesk_app::resolve_paint_images(frame.state, frame.ops, frame.canvas, frame.clock);
    benchmark::DoNotOptimize(result);
  }
  bench.SetItemsProcessed(bench.iterations() * kOps);
}
BENCHMARK(BM_ResolveSettledFrame);

// The floor: the names collected and the sink asked once per name.
void BM_CollectAndAskOnce(benchmark::State& bench) {
  SettledFrame frame;
  for (auto _ : bench) {
    bool all = true;
    // &= does not short-circuit, so the lookups go on after a miss and the floor's work stays the
    // same.
    for (const std::string_view name : vesk_app::collect_image_names(frame.ops)) all &= frame.canvas.has_image(name);
    benchmark::DoNotOptimize(all);
  }
  bench.SetItemsProcessed(bench.iterations() * kOps);
}
BENCHMARK(BM_CollectAndAskOnce);

}  // namespace
