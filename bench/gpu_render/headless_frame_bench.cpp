// Headless GPU frames on lavapipe: a 960 × 720 settings-like UI with labels, changed every frame,
// rendered through render_headless_gpu_frame with capture off (frames per second), beside the
// software canvas drawing the same frames; then the capture of one frame (readback, PNG, file)
// beside libpng encoding the same pixels alone, to memory. Same run.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/gpu_render/bench_context.h"
#include "framework/gpu_render/headless_gpu_frame.h"
#include "framework/gpu_render/tests/png_capture_host.h"
#include "framework/gpu_render/tests/text_label.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/testing/scratch_dir.h"

namespace {

using namespace vesk_render;
using vesk_ui::PaintOp;

// These sizes feed the headless GPU, the software canvas and the background rectangle alike, so
// both renderers draw the same area.
constexpr std::uint32_t kWidth = 960;
constexpr std::uint32_t kHeight = 720;


// Sixteen settings rows (label, toggle, separator) on a window background; the toggle of row
// `frame % 16` is switched, so every frame differs from the one before.
std::vector<PaintOp> settings_rows(std::uint64_t frame) {
  std::vector<PaintOp> ops;
  ops.push_back(PaintOp::FillRect{0, 0, float(kWidth), float(kHeight), 0, {0.95f, 0.95f, 0.97f, 1}});
  ops.push_back(PaintOp::FillRect{24, 24, 912, 672, 12, {1, 1, 1, 1}});
  for (int row = 0; row < 16; ++row) {
    // Rows step by 40 pixels from y = 40, so row 15 starts at 640 and its separator lies at 678,
    // still inside the white panel that ends at 24 + 672 = 696.
    const float y = 40.0f + 40.0f * static_cast<float>(row);
    // The inequality acts as an exclusive or: every third row is on by default and the row picked
    // by the frame number is inverted. In frame 3, row 3 would be on and turns off; in frame 4 it
    // is on again and row 4, off by default, turns on. Two rows therefore change from one frame to
    // the next.
    const bool on = (row % 3 == 0) != (static_cast<std::uint64_t>(row) == frame % 16);
    ops.push_back(vesk_render_testing::text_label(48, y + 22, 13, "Setting number " + std::to_string(row + 1)));
    ops.push_back(PaintOp::FillRect{860, y + 8, 44, 22, 11, on ? vesk_math::Srgba{0.2f, 0.5f, 0.95f, 1}
                                                              : vesk_math::Srgba{0.8f, 0.8f, 0.82f, 1}});
    // The knob keeps a 2 pixel margin in the 860 to 904 track: it spans 884 to 902 when on and 862
    // to 880 when off.
    ops.push_back(PaintOp::FillRect{on ? 884.0f : 862.0f, y + 10, 18, 18, 9, {1, 1, 1, 1}});
    ops.push_back(PaintOp::FillRect{48, y + 38, 864, 1, 0, {0.9f, 0.9f, 0.92f, 1}});
  }
  return ops;
}

// The surface carries paint and no capture request, so rendering it involves no readback or PNG
// work.
SurfaceFrame main_surface(std::uint64_t frame) {
  return {"main", SurfacePaint{settings_rows(frame), {1, 1, 1, 1}, {}, {}}, std::nullopt};
}

// A headless run whose first frame has been rendered (the GPU objects made, the caches warm).
struct WarmRun {
  HeadlessGpu headless = headless_gpu_new(kWidth, kHeight, {});
  vesk_render_testing::PngCaptureHost host;

  // Renders frame 0 outside any timed loop. On false the benchmark must return at once. It has to
  // succeed before other code reads headless.renderer, because wait dereferences that pointer
  // without a check.
  bool start(benchmark::State& state) {
    host.surfaces = {main_surface(0)};
    if (auto first = render_headless_gpu_frame(headless, host); !first) {
      state.SkipWithError(first.error().message.c_str());
      return false;
    }
    return wait(state);
  }
  // Waits on the compositor's own target, the texture the frame was drawn to, so the time of a
  // frame covers its GPU work and not just its submission.
  bool wait(benchmark::State& state) {
    const HeadlessRenderer& renderer = *headless.renderer;
    return vesk_render_bench::wait_for_gpu(state, *renderer.gpu, renderer.compositor.target.texture);
  }
};

void BM_HeadlessFrame(benchmark::State& state) {
  // The shared context is only tested here, so that a machine without a usable GPU skips the
  // benchmark; the run below does not take it as an argument.
  if (const auto& made = vesk_render_bench::bench_context(); !made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  WarmRun run;
  if (!run.start(state)) return;
  std::uint64_t frame = 0;
  for (auto _ : state) {
    // The increment comes first, so the loop begins at frame 1 and differs from the frame 0 that
    // start drew. Building the op list is inside the timed loop here and in the software
    // benchmark, which keeps the two comparable.
    run.host.surfaces = {main_surface(++frame)};
    if (auto rendered = render_headless_gpu_frame(run.headless, run.host); !rendered) {
      state.SkipWithError(rendered.error().message.c_str());
      return;
    }
    if (!run.wait(state)) return;
  }
  // A rate counter divides by the elapsed time: 200 iterations in 2 seconds give 100 fps.
  // UseRealTime makes that wall time, which matters because time spent waiting for the GPU is not
  // CPU time of this thread.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeadlessFrameSoftwareCanvas(benchmark::State& state) {
  std::uint64_t frame = 0;
  for (auto _ : state) {
    const std::vector<PaintOp> ops = settings_rows(++frame);
    // The canvas is made anew for each frame, so its allocation is part of the figure.
    auto canvas = vesk_paint::software::SoftwareCanvas::make(kWidth, kHeight);
    canvas.draw_ops(ops);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrameSoftwareCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeadlessCapture(benchmark::State& state) {
  if (const auto& made = vesk_render_bench::bench_context(); !made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  WarmRun run;
  if (!run.start(state)) return;
  vesk_testing::ScratchDir dir("headless-capture-bench");
  // There is no paint, only a capture request, so each iteration captures the frame that start
  // rendered and names the same file again.
  const SurfaceFrame captured{"main", std::nullopt, CaptureRequest{(dir.path() / "main.png").string()}};
  for (auto _ : state) {
    if (auto done = run.host.capture_surface_frame(run.headless.renderer->compositor, captured); !done) {
      state.SkipWithError(done.error().message.c_str());
      return;
    }
  }
}
BENCHMARK(BM_HeadlessCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeadlessCapturePngEncodeOnly(benchmark::State& state) {
  if (const auto& made = vesk_render_bench::bench_context(); !made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  WarmRun run;
  if (!run.start(state)) return;
  // The pixels are read back once, before the loop, which leaves only the encoding to be timed.
  auto pixels = read_host_frame(run.headless.renderer->compositor);
  if (!pixels) {
    state.SkipWithError(to_string(pixels.error()).c_str());
    return;
  }
  // libpng's simplified API needs the structure zeroed and its version set before any other use.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = pixels->width;
  image.height = pixels->height;
  image.format = PNG_FORMAT_RGBA;
  // The macro gives an upper bound for the encoded size, so the buffer never has to grow inside
  // the loop.
  std::vector<std::uint8_t> encoded(PNG_IMAGE_PNG_SIZE_MAX(image));
  png_alloc_size_t size = 0;
  for (auto _ : state) {
    // libpng takes the capacity in this variable and overwrites it with the bytes written, so it
    // must be reset before each call. After the loop it holds the encoded size for the counter.
    size = encoded.size();
    // A row stride of 0 means tightly packed rows, here 960 × 4 = 3,840 bytes. A return of 0 means
    // failure, with the reason in image.message.
    if (png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels->rgba.data(), 0, nullptr) == 0) {
      state.SkipWithError(image.message);
      return;
    }
    benchmark::DoNotOptimize(encoded.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_HeadlessCapturePngEncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
