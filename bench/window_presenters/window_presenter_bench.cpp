// One 960 x 720 frame presented to a window of a private X server: the CPU presenter through
// MIT-SHM and through XPutImage, the RGBA-to-word copy alone, and the GPU presenter drawing the
// same kind of frame on lavapipe. Compare each per-frame time with the 16.67 ms of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "framework/app/present/cpu_present.h"
#include "framework/app/present/gpu_present.h"
#include "framework/app/shell_x11/x11_presenter_factory.h"
#include "framework/app/shell_x11/x11_shell.h"
#include "framework/gpu/entry_table.h"
#include "framework/testing/xvfb_server.h"

namespace {

using namespace vesk_app;

// The window, the pixels and the geometry share this size, so no benchmark scales its frame. It
// makes 691,200 pixels, or 2,764,800 bytes of RGBA.
constexpr std::uint32_t kWidth = 960;
constexpr std::uint32_t kHeight = 720;

struct BenchWindow {
  std::unique_ptr<vesk_testing::XvfbServer> xvfb;
  std::unique_ptr<ShellEventLoop> loop;
  NativeWindow window;
};

// One server and window for the whole run; none when Xvfb cannot start.
BenchWindow* bench_window() {
  // The initializer runs once, and its result is kept even when it is null: after a failure later
  // benchmarks skip without another attempt. Null also stands for an event loop or a window that
  // could not be made.
  static BenchWindow* made = [] () -> BenchWindow* {
    auto started = vesk_testing::XvfbServer::start();
    if (!started) return nullptr;
    auto* made_window = new BenchWindow{std::move(*started), nullptr, nullptr};
    auto opened = open_x11_event_loop(made_window->xvfb->display());
    if (!opened) return nullptr;
    made_window->loop = std::move(*opened);
    auto created = made_window->loop->create_window(ordinary_window_request("bench", {kWidth, kHeight}, false, false));
    if (!created) return nullptr;
    made_window->window = *created;
    made_window->window->set_visible(true);
    // Held by a plain pointer and never deleted, so the server, loop and window stay valid for
    // each benchmark that follows.
    return made_window;
  }();
  return made;
}

std::vector<std::uint8_t> frame_pixels() {
  std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
  // The cast keeps the low byte, so the values run 0, 7, 14 and wrap after 252: index 37 gives
  // 259, stored as 3. Neighbouring pixels therefore differ, and alpha varies as well.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7);
  return rgba;
}

// The body of both CPU benchmarks; they differ only in shared_memory, so the gap between their
// times is the cost of the transport.
void cpu_presenter(benchmark::State& state, bool shared_memory) {
  BenchWindow* d = bench_window();
  if (d == nullptr) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  x11_shell::X11PresenterFactory factory(d->loop->main_queue(), "");
  // Set before the presenter is created, so that the choice is in place when the factory makes it.
  factory.shared_memory = shared_memory;
  auto created = factory.create_window_presenter(d->window, false, 1, RateSettings{});
  if (!created) {
    state.SkipWithError("no CPU presenter");
    return;
  }
  // Kept across iterations, which leaves creating the presenter out of the timing and lets each
  // frame reuse its state.
  PresenterSlot slot = std::move(*created);
  const auto pixels = frame_pixels();
  const WindowGeometry geometry{1.0, 60.0, kWidth, kHeight, true};
  for (auto _ : state) {
    auto outcome = present_cpu_frame(slot, geometry, pixels, kWidth, kHeight, false);
    benchmark::DoNotOptimize(outcome);
  }
}

void BM_CpuPresenterSharedMemory(benchmark::State& state) { cpu_presenter(state, true); }
void BM_CpuPresenterPutImage(benchmark::State& state) { cpu_presenter(state, false); }

// Needs no X server, so it runs even when the presenter benchmarks skip. Set beside their times,
// it shows how much of a frame is the copy and how much is the hand-over.
void BM_PixelCopyAlone(benchmark::State& state) {
  const auto pixels = frame_pixels();
  // One 32-bit word per pixel, allocated outside the loop so that only the copy is timed.
  std::vector<std::uint32_t> words(std::size_t{kWidth} * kHeight);
  for (auto _ : state) {
    auto copied = scale_frame_into(pixels, kWidth, kHeight, words, kWidth, kHeight, 0);
    benchmark::DoNotOptimize(copied);
    // Passes the buffer's address on as used, so the compiler cannot drop the writes into it.
    benchmark::DoNotOptimize(words.data());
  }
}

void BM_GpuPresenterFrame(benchmark::State& state) {
  BenchWindow* d = bench_window();
  if (d == nullptr) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  x11_shell::X11PresenterFactory factory(d->loop->main_queue(), vesk_gpu::default_library_path());
  auto created = factory.create_window_presenter(d->window, true, 1, RateSettings{});
  if (!created) {
    state.SkipWithError(to_string(created.error()).c_str());
    return;
  }
  // std::get throws if the slot holds anything but the GPU state, so a CPU presenter can never be
  // timed here by mistake.
  auto presenter = std::get<GpuPresenterState>(*created).presenter;
  GpuFrameInput input;
  input.frame_width = kWidth;
  input.frame_height = kHeight;
  input.background = {1, 1, 1, 1};
  // A grid of 20 columns and 10 rows in steps of 48 x 72, which spans exactly 960 x 720.
  // Rectangles of 40 x 60 leave gaps, so none overlap: the last one, i = 199, starts at (912, 648)
  // and ends at (952, 708).
  for (int i = 0; i < 200; ++i) {
    const float x = static_cast<float>(i % 20) * 48.0F;
    const float y = static_cast<float>(i / 20) * 72.0F;
    input.ops.push_back(vesk_ui::PaintOp::FillRect{x, y, 40, 60, 4, {0.2F, 0.4F, 0.8F, 1}});
  }
  vesk::SystemClock clock;
  // The input is built once and drawn unchanged, so the loop times drawing and presenting, not
  // building the list.
  for (auto _ : state) {
    auto drawn = draw_gpu_host_frame(*presenter, input, clock);
    if (!drawn) {
      state.SkipWithError(to_string(drawn.error()).c_str());
      break;
    }
  }
}

// Wall time: the server and the driver work on other threads.
BENCHMARK(BM_CpuPresenterSharedMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuPresenterPutImage)->Unit(benchmark::kMillisecond)->UseRealTime();
// Keeps the default CPU time, since this copy does not wait for a server or driver.
BENCHMARK(BM_PixelCopyAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpuPresenterFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
