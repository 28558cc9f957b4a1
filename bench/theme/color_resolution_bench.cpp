// Colour resolution beside its floor, same run: a palette token is one array read; a built-in
// token's fill builds the token's whole role style per lookup; a theme-map token's fill is a map
// find. Items per second give ns per lookup.
#include <benchmark/benchmark.h>

#include "framework/ui/theme/color_resolution.h"
#include "framework/ui/theme/theme.h"

namespace {

using namespace vesk_ui;
using namespace vesk_ui::theme;

void run(benchmark::State& state, const ColorValue& value, const Theme& theme) {
  for (auto _ : state) {
    Rgba color = resolve_color_value(value, theme);
    benchmark::DoNotOptimize(color);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ResolveToken(benchmark::State& state) {
  const Theme theme;
  run(state, ColorValue::token(ColorRole::Surface), theme);
}

void BM_ResolveBuiltInSurfaceFill(benchmark::State& state) {
  const Theme theme;
  run(state, ColorValue::surface_fill(RoleId::owned("card")), theme);
}

void BM_ResolveThemeMapSurfaceFill(benchmark::State& state) {
  Theme theme;
  RoleStyle own;
  own.fill = Rgba{0.1f, 0.2f, 0.3f, 1.0f};
  theme.role_styles.emplace("brand-card", own);
  run(state, ColorValue::surface_fill(RoleId::owned("brand-card")), theme);
}

BENCHMARK(BM_ResolveToken);
BENCHMARK(BM_ResolveBuiltInSurfaceFill);
BENCHMARK(BM_ResolveThemeMapSurfaceFill);

}  // namespace
