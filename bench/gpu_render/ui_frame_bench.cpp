// A whole UI frame of 960 × 720 and about 400 mixed ops (rectangles, strokes, gradients, lines,
// paths, clips, a blurred group and a backdrop blur) on lavapipe: encoded, uploaded, executed,
// submitted and waited for; beside the software canvas drawing the same list. Same run; ms per
// frame for both, and the share of the GPU frame spent encoding on the CPU.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/gpu_render/bench_context.h"
#include "bench/gpu_render/ui_bench_gpu.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/ui_effect_encode.h"
#include "framework/gpu_render/ui_frame_execute.h"
#include "framework/paint/software/software_canvas.h"
#include "framework/vector/path_builder.h"

namespace {

using namespace vesk_render;
using vesk_ui::PaintOp;

// Times one op list through two renderers of the same size. The GPU side builds a fresh encoder
// each iteration, turns the ops into a frame, records and submits that, then waits on the target
// texture before it takes the last time stamp. The software side makes a canvas and draws the ops
// straight into it. Both get their list from the same function, so a change to the scene reaches
// both figures.
constexpr std::uint32_t frame_width = 960;
constexpr std::uint32_t frame_height = 720;

std::vector<PaintOp> mixed_list() {
  std::vector<PaintOp> ops;
  const std::vector<vesk_ui::GradientStop> stops{{0.0f, {1, 0, 0, 1}}, {1.0f, {0, 0, 1, 0.5f}}};
  ops.push_back(PaintOp::FillRect{0, 0, 960, 720, 0, {0.95f, 0.95f, 0.97f, 1}});
  // Each row adds 30 ops: a clip push and pop, three ops in each of 8 columns, and one more stroke
  // in the 4 even columns. Twelve rows give 360; with the background and the four ops after the
  // loop the list holds 365.
  for (int row = 0; row < 12; ++row) {
    // The grid stays inside the frame: the last row starts at y = 648 and its clip ends at 702,
    // and the last column starts at x = 833 and ends at 933, within the clip's right edge at 950.
    const float y = 10.0f + static_cast<float>(row) * 58.0f;
    // Rows 0, 3, 6 and 9 get a rounded clip and the others a square one, so the list holds both
    // forms.
    ops.push_back(PaintOp::ClipPush{10, y, 940, 54, row % 3 == 0 ? 8.0f : 0.0f});
    for (int col = 0; col < 8; ++col) {
      const float x = 14.0f + static_cast<float>(col) * 117.0f;
      const vesk_math::Srgba colour{0.1f * static_cast<float>(col % 10), 0.4f, 0.08f * static_cast<float>(row), 0.9f};
      // Adding the row shifts the pattern by one column per row, so neighbours differ both across
      // and down. Eight columns hold each of the four kinds twice, which makes 24 of each over the
      // grid.
      switch ((row + col) % 4) {
        case 0:
          ops.push_back(PaintOp::FillRect{x, y + 4, 100, 44, 6, colour});
          break;
        case 1:
          ops.push_back(PaintOp::StrokeRect{x, y + 4, 100, 44, 4, 2, colour});
          break;
        case 2:
          ops.push_back(PaintOp::GradientRect{x, y + 4, 100, 44, 3, x, y, x + 100, y + 44, 0, stops});
          break;
        default: {
          vesk_ui::PathDraw draw;
          draw.path = vesk_vector::rounded_rect_path(x, y + 6, 90, 40, 12);
          draw.style = vesk_ui::PathStyle{vesk_ui::PathStyle::Fill{vesk_ui::FillRule::NonZero}};
          draw.paint = vesk_ui::PathPaint{vesk_ui::PathPaint::Solid{colour}};
          ops.push_back(PaintOp::path(draw));
        }
      }
      ops.push_back(PaintOp::Line{x, y + 50, x + 100, y + 50, 1, {0, 0, 0, 0.5f}, {}});
      ops.push_back(PaintOp::FillRect{x + 20, y + 16, 12, 12, 6, {1, 1, 1, 0.8f}});
      if (col % 2 == 0) ops.push_back(PaintOp::StrokeRect{x + 60, y + 12, 30, 24, 12, 1.5f, {0, 0, 0, 0.6f}});
    }
    ops.push_back(PaintOp::ClipPop{});
  }
  // The push and the pop below must stay paired around the rectangle they group.
  ops.push_back(PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 960, 720, 4)));
  ops.push_back(PaintOp::FillRect{300, 250, 360, 200, 20, {0.2f, 0.3f, 0.9f, 0.7f}});
  ops.push_back(PaintOp::EffectPop{});
  // Comes after everything else so that there is drawn content behind it; its area also overlaps
  // the corner of the grouped rectangle, from (600, 400) to (660, 450).
  ops.push_back(PaintOp::BackdropBlur{600, 400, 300, 200, 16, 6});
  return ops;
}

void BM_UiFrameGpu(benchmark::State& state) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) {
    state.SkipWithError(made.error().c_str());
    return;
  }
  const GpuContext& context = **made;
  auto gpu = vesk_render_bench::make_ui_gpu(state, context, frame_width, frame_height);
  if (!gpu) return;
  const std::vector<PaintOp> ops = mixed_list();
  // The benchmark library reports only the whole iteration, so the two parts are summed by hand
  // from the time stamps.
  double encode_seconds = 0.0, total_seconds = 0.0;
  UiFrameStats stats;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    UiEncoderSetup setup;
    setup.target_w = frame_width, setup.target_h = frame_height;
    setup.device_limit = static_cast<std::int32_t>(context.limits.device.max_texture_dimension_2d);
    setup.regions = {{0, 0, static_cast<std::int32_t>(frame_width), static_cast<std::int32_t>(frame_height)}};
    // Made anew inside the timed loop, so its construction counts towards the encoding share.
    UiEncoder encoder(setup);
    UiOpSources sources{gpu->ramps.rows};
    encode_op_list(encoder, sources, ops);
    EncodedUiFrame frame = encoder.finish();
    const auto encoded = std::chrono::steady_clock::now();
    UiFrameRenderer renderer = gpu->renderer();
    vesk_gpu::CommandEncoder commands = context.device.create_command_encoder("bench-ui-frame");
    // Counts the frames added into stats, which lives outside the loop; the counters at the end
    // divide by it.
    ++frames;
    const UiFrameTarget target{.target = gpu->target,
                               .width = frame_width,
                               .height = frame_height,
                               .page_width = frame_width,
                               .clear = vesk_math::Srgba{1, 1, 1, 1}};
    if (!ui_encode_frame(renderer, commands, gpu->layer, gpu->textures, frame, target, stats)) {
      state.SkipWithError("the frame could not be recorded");
      return;
    }
    context.device.submit_one(commands.finish("bench-ui-frame"));
    // The wait has to come before the last time stamp, or the total would leave out work still
    // running after the submit.
    if (!vesk_render_bench::wait_for_gpu(state, context, gpu->target.texture)) return;
    const auto done = std::chrono::steady_clock::now();
    encode_seconds += std::chrono::duration<double>(encoded - start).count();
    total_seconds += std::chrono::duration<double>(done - start).count();
  }
  state.counters["encode_share"] = total_seconds > 0.0 ? encode_seconds / total_seconds : 0.0;
  state.counters["ops"] = static_cast<double>(ops.size());
  if (frames > 0) {
    // Whole-number division, so a fraction of an instance per frame is dropped before the
    // conversion to double.
    state.counters["instances"] = static_cast<double>(stats.instances / frames);
    state.counters["render_passes"] = static_cast<double>(stats.render_passes / frames);
  }
}
// Wall time is what counts here: while the thread waits for the GPU it uses little CPU time of its
// own.
BENCHMARK(BM_UiFrameGpu)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UiFrameSoftwareCanvas(benchmark::State& state) {
  const std::vector<PaintOp> ops = mixed_list();
  for (auto _ : state) {
    // A new canvas per iteration, so its creation is part of the measured frame.
    auto canvas = vesk_paint::software::SoftwareCanvas::make(frame_width, frame_height);
    canvas.draw_ops(ops);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  state.counters["ops"] = static_cast<double>(ops.size());
}
BENCHMARK(BM_UiFrameSoftwareCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
