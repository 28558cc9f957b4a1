// The float text form beside the bare shortest digits of std::to_chars on the same values (the
// difference is the range test, the forced fraction and the exponent rewrite), then whole records:
// a BoxStyle with a few fields set and a three-effect list. Items per second are values written.
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "framework/ui/style/effect.h"
#include "framework/ui/style/records.h"
#include "framework/ui/style/text_form.h"

namespace {

std::vector<float> sample_floats() {
  // Layout-like values: mostly small lengths, some fractions, a few tiny and huge magnitudes.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> length(0.0f, 2000.0f);
  std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
  std::vector<float> values;
  for (int i = 0; i < 1024; ++i) {
    if (i % 16 == 0) {
      values.push_back(fraction(random) * 1e-6f);
    } else if (i % 16 == 1) {
      values.push_back(fraction(random) * 1e20f);
    } else if (i % 2 == 0) {
      values.push_back(length(random));
    } else {
      values.push_back(fraction(random));
    }
  }
  return values;
}

void FloatTextForm(benchmark::State& state) {
  const auto values = sample_floats();
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (const float v : values) vesk_ui::append_float_text(out, v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(FloatTextForm);

void ToCharsShortest(benchmark::State& state) {
  const auto values = sample_floats();
  std::string out;
  char buffer[64];
  for (auto _ : state) {
    out.clear();
    for (const float v : values) {
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
      out.append(buffer, result.ptr);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(ToCharsShortest);

void BoxStyleTextForm(benchmark::State& state) {
  vesk_ui::BoxStyle box;
  box.width_percent = 50.0f;
  box.min_width = 120.0f;
  box.border_sides = vesk_ui::Sides{true, false, true, false};
  box.overflow = vesk_ui::Overflow::Hidden;
  box.order = 2;
  box.scrollbar = vesk_ui::Scrollbar{vesk_ui::ScrollbarWidth::Thin, vesk_ui::Srgba{1, 1, 1, 0.5f}, std::nullopt};
  std::string out;
  for (auto _ : state) {
    out.clear();
    vesk_ui::text_form(box, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BoxStyleTextForm);

void EffectListTextForm(benchmark::State& state) {
  using namespace vesk_ui;
  DecorationLayer layer;
  layer.paint.value = DecorationPaint::Linear{45.0f, {{Srgba{1, 1, 1, 1}, 0.0f}, {Srgba{0, 0, 0, 1}, 1.0f}}};
  layer.inset = {1, 2, 3, 4};
  layer.opacity = 0.6f;
  const std::vector<Effect> effects{Effect{Effect::DropShadow{Shadow{0.0f, 2.0f, 8.0f, Srgba{0, 0, 0, 0.25f}}}},
                                    Effect{Effect::Blur{4.0f}}, Effect{Effect::Decoration{layer}}};
  std::string out;
  for (auto _ : state) {
    out.clear();
    text_form(effects, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EffectListTextForm);

}  // namespace
