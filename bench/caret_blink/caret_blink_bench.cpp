// A caret blink on the General page of the main window (1280 x 800) against a whole frame of the
// same page, on both presenters, same run. CPU: the retained raster and the present's conversion
// of the frame into the surface's words (the put on the window is left out: it needs a server),
// the whole frame forced by a background that changes every frame. GPU: headless frames on the
// software Vulkan driver, waited for, the whole frame forced the same way. The blink's counter
// `blink_over_full` is its time over the whole frame's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/service/service_event.h"
#include "app/state/shared_ui_state.h"
#include "app/ui/settings/settings_body.h"
#include "app/ui/settings/settings_edits.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/theme/control_skin.h"
#include "bench/gpu_render/bench_context.h"
#include "framework/app/present/cpu_present.h"
#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/root_shutdown.h"
#include "framework/app/product_root/ui_host.h"
#include "framework/app/surface_frame/window_raster.h"
#include "framework/base/type_identity.h"
#include "framework/gpu_render/compositor_layers.h"
#include "framework/gpu_render/headless_gpu_frame.h"
#include "framework/gpu_render/tests/png_capture_host.h"
#include "framework/text/fonts/tests/font_fixtures.h"
#include "framework/ui/kit/kit_context.h"

namespace {

using vesk_ui::PaintOp;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;

struct Page {
  std::vector<PaintOp> ops;
  vesk_text::FontStack fonts;
  std::array<float, 4> background{};
  std::string error;
};

// The General page laid out as the main window lays it out, in the installed UI face.
const Page& general_page() {
  static const Page page = [] {
    Page made;
    namespace ui = murmel_app::ui;
    std::pair<murmel_app::ServiceSender, murmel_app::ServiceInbox> channel = murmel_app::service_inbox();
    const murmel_app::UiHandle handle{channel.first, std::make_shared<murmel_app::state::SharedUiState>(), {}, {}, {}};
    const murmel_app::state::UiState shown;
    const vesk_ui::Signal<murmel_app::state::UiState> ui_state{shown};
    const ui::view::WindowPalette& palette = ui::view::LIGHT_PALETTE;
    const ui::settings::PageContext context{handle, ui_state, palette, 0,
                                            ui::settings::seed_settings_edits(shown.settings)};
    vesk_app::ProductRoot root = vesk_app::product_root_new("caret-blink-bench");
    auto theme = std::make_shared<const vesk_ui::theme::Theme>(ui::theme::app_theme(palette));
    root.context_providers.push_back([theme, palette](vesk_ui::ContextFrame& frame) {
      frame[vesk::type_identity<vesk_ui::theme::Theme>()] = theme;
      vesk_ui::kit::provide_recipe(
          frame, std::make_shared<const ui::theme::ControlSkin>(ui::theme::ControlSkinRecord{0, 0.0f, 0.0f, palette}));
    });
    vesk_ui::Element window = vesk_ui::Element::with_name("main");
    window.style.set_width(static_cast<float>(kWidth));
    window.style.set_height(static_cast<float>(kHeight));
    window.style.set_theme(theme);
    window.children.push_back(ui::settings::settings_sidebar(context, "General"));
    window.children.push_back(ui::settings::build_settings_page("General", context));
    root.logical_width = static_cast<float>(kWidth);
    root.logical_height = static_cast<float>(kHeight);
    root.root_element = std::move(window);
    auto face = vesk_text_test::installed_face(vesk_text_test::kNotoSans);
    if (!face) {
      made.error = face.error();
      return made;
    }
    root.fonts = vesk_text::FontStack::make(vesk_text::FaceList{*face});
    vesk_app::ui_host_ensure_built(root);
    auto frame = vesk_app::UiHost::build_frame(root.ui_host);
    if (!frame) {
      made.error = "the General page built no frame";
      return made;
    }
    made.ops = std::move(frame->ops);
    made.fonts = root.ui_host.text_context;
    const ui::view::Colour& back = palette.background;
    made.background = {back.r, back.g, back.b, back.a};
    (void)vesk_app::shutdown_product_root(root);
    return made;
  }();
  return page;
}

// The caret of a focused field, as the host's overlay draws it, in the page's first text field
// area; `shown` false is the blink's dark half.
std::vector<PaintOp> with_caret(std::vector<PaintOp> ops, bool shown) {
  if (shown) ops.push_back(PaintOp::FillRect{520, 180, 2, 18, 1, {0.2f, 0.4f, 1.0f, 1.0f}});
  return ops;
}

double full_cpu_ms = 0.0;
double full_gpu_ms = 0.0;

// One CPU frame: raster, then the present's conversion into a surface that puts nothing.
class CountingSurface final : public vesk_app::SoftwareSurface {
 public:
  std::expected<void, std::string> resize(std::uint32_t, std::uint32_t) override { return {}; }
  std::expected<void, std::string> show(std::span<const std::uint32_t> words) override {
    benchmark::DoNotOptimize(words.data());
    return {};
  }
  std::uint32_t alpha_bits() const override { return 0; }
};

struct CpuWindow {
  vesk_app::SurfaceFrameState state;
  vesk_app::PresenterSlot slot;
  std::uint64_t sequence = 0;
  CpuWindow() {
    auto presenter = std::make_shared<vesk_app::CpuPresenter>();
    presenter->surface = std::make_unique<CountingSurface>();
    slot = vesk_app::CpuPresenterUnsized{presenter};
  }
  bool frame(benchmark::State& bench, std::vector<PaintOp> ops, std::array<float, 4> background) {
    const Page& page = general_page();
    const vesk_app::RasterKey key{background, 1, 0, kWidth, kHeight, 1.0f};
    const vesk_app::PixelDamage damage = vesk_app::raster_window_ops(state, std::move(ops), key, page.fonts);
    const auto& canvas = state.canvas;
    const auto shown = vesk_app::present_cpu_frame(slot, {1.0, 60.0, kWidth, kHeight, true}, canvas.pixels,
                                                   canvas.width, canvas.height, false,
                                                   vesk_app::CpuFrameChange{++sequence, damage});
    if (!shown) bench.SkipWithError(vesk_app::to_string(shown.error()).c_str());
    return shown.has_value();
  }
};

// Milliseconds per iteration of the loop it times.
class LoopTimer {
 public:
  LoopTimer() : start_(std::chrono::steady_clock::now()) {}
  double per_iteration_ms(const benchmark::State& bench) const {
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start_;
    return bench.iterations() > 0 ? spent.count() / static_cast<double>(bench.iterations()) : 0.0;
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

void report_ratio(benchmark::State& bench, double blink_ms, double whole_ms) {
  bench.counters["blink_ms"] = blink_ms;
  if (whole_ms > 0.0) bench.counters["blink_over_full"] = blink_ms / whole_ms;
}

// Headless GPU frames of the page; the first is drawn (and waited for) before the loop.
struct GpuWindow {
  vesk_render::HeadlessGpu headless = vesk_render::headless_gpu_new(kWidth, kHeight, {});
  vesk_render_testing::PngCaptureHost host;
  bool frame(benchmark::State& bench, const std::vector<PaintOp>& ops, std::array<float, 4> background) {
    // The page's face, as the window's presenter is given the host's fonts; the renderer exists
    // from the first frame on.
    if (headless.renderer) {
      vesk_render::CompositorLayers& layers = headless.renderer->compositor.parts.layers;
      const vesk_text::FontStack& fonts = general_page().fonts;
      if (layers.font_stack.fingerprint() != fonts.fingerprint()) {
        layers.glyph_caches = {};
        layers.text_runs = {};
        layers.font_stack = fonts;
      }
    }
    host.surfaces = {vesk_render::SurfaceFrame{"main", vesk_render::SurfacePaint{ops, background, {}, {}}, std::nullopt}};
    if (auto rendered = vesk_render::render_headless_gpu_frame(headless, host); !rendered) {
      bench.SkipWithError(rendered.error().message.c_str());
      return false;
    }
    const vesk_render::HeadlessRenderer& renderer = *headless.renderer;
    return vesk_render_bench::wait_for_gpu(bench, *renderer.gpu, renderer.compositor.target.texture);
  }
};

bool gpu_there(benchmark::State& bench) {
  const auto& made = vesk_render_bench::bench_context();
  if (!made) bench.SkipWithError(made.error().c_str());
  return made.has_value();
}

// Whole frames of the page with the caret shown, a background that changes each frame forcing the
// whole redraw; milliseconds per frame.
template <class Window>
double whole_frames(benchmark::State& bench, Window& window) {
  const Page& page = general_page();
  const std::vector<PaintOp> on = with_caret(page.ops, true);
  // Two frames before the loop: the first makes the renderer, the second draws in the page's face.
  if (!window.frame(bench, on, page.background) || !window.frame(bench, on, page.background)) return 0.0;
  bool odd = false;
  const LoopTimer timer;
  for (auto _ : bench) {
    std::array<float, 4> background = page.background;
    background[2] = (odd = !odd) ? 0.99f : 0.98f;
    if (!window.frame(bench, on, background)) return 0.0;
  }
  return timer.per_iteration_ms(bench);
}

// The caret shown and hidden in turn over the unchanged page; milliseconds per frame.
template <class Window>
double blink_frames(benchmark::State& bench, Window& window) {
  const Page& page = general_page();
  const std::vector<PaintOp> on = with_caret(page.ops, true), off = with_caret(page.ops, false);
  if (!window.frame(bench, on, page.background) || !window.frame(bench, on, page.background)) return 0.0;
  bool shown = true;
  const LoopTimer timer;
  for (auto _ : bench) {
    shown = !shown;
    if (!window.frame(bench, shown ? on : off, page.background)) return 0.0;
  }
  return timer.per_iteration_ms(bench);
}

bool page_there(benchmark::State& bench) {
  const Page& page = general_page();
  if (!page.error.empty()) bench.SkipWithError(page.error.c_str());
  return page.error.empty();
}

void BM_CpuWholeFrame(benchmark::State& bench) {
  if (!page_there(bench)) return;
  CpuWindow window;
  full_cpu_ms = whole_frames(bench, window);
  bench.counters["ops"] = static_cast<double>(general_page().ops.size());
}
BENCHMARK(BM_CpuWholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpuCaretBlink(benchmark::State& bench) {
  if (!page_there(bench)) return;
  CpuWindow window;
  report_ratio(bench, blink_frames(bench, window), full_cpu_ms);
  bench.counters["partial_frames"] = static_cast<double>(window.state.partial_rasters);
}
BENCHMARK(BM_CpuCaretBlink)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GpuWholeFrame(benchmark::State& bench) {
  if (!page_there(bench) || !gpu_there(bench)) return;
  GpuWindow window;
  full_gpu_ms = whole_frames(bench, window);
}
BENCHMARK(BM_GpuWholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GpuCaretBlink(benchmark::State& bench) {
  if (!page_there(bench) || !gpu_there(bench)) return;
  GpuWindow window;
  report_ratio(bench, blink_frames(bench, window), full_gpu_ms);
}
BENCHMARK(BM_GpuCaretBlink)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
