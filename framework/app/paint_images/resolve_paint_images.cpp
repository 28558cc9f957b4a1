#include "framework/app/paint_images/resolve_paint_images.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include <fmt/format.h>

#include "framework/app/paint_images/image_names.h"
#include "framework/app/paint_images/image_overrides.h"

namespace vesk_app {
namespace {

constexpr double kFadeMs = 180.0;
constexpr double kSpinnerDelayMs = 500.0;

float smoothstep(float t) { return t * t * (3.0f - 2.0f * t); }

bool request_failed(const PaintImageState& state, std::string_view name) {
  const auto found = state.requests.find(name);
  return found != state.requests.end() &&
         (found->second.stage == RequestStage::failed || found->second.stage == RequestStage::texture_failed);
}

}  // namespace

bool report_image_failure(std::string_view name, std::string_view reason) {
  static std::mutex mutex;
  static std::set<std::string, std::less<>> reported;
  {
    std::lock_guard lock(mutex);
    if (!reported.emplace(name).second) return false;
  }
  std::fputs(fmt::format("error: vesk: asset {} failed to load: {}\n", name, reason).c_str(), stderr);
  return true;
}

void track_image_arrivals(PaintImageState& state, std::span<const std::string_view> names,
                          const vesk_paint::PaintImageSink& sink, double now_ms) {
  const bool still_motion = state.reduced_motion != 0;
  bool fading = false;
  for (auto& [key, appearance] : state.appearances) {
    if (appearance.stage != 1) continue;
    fading = true;
    if (still_motion || now_ms - appearance.since_ms >= kFadeMs) appearance.stage = 2;
  }
  if (fading) ++state.image_revision;
  state.fade_factors.clear();
  const auto previous_spinners = std::exchange(state.loading_phases, {});

  for (const std::string_view name : names) {
    if (request_failed(state, asset_relative_name(name))) continue;
    const bool present = sink.has_image(name);
    // Atlas page keys replace the names once the sprite table is known; until then the stripped
    // name is the key.
    const std::string_view key = asset_relative_name(name);
    auto entry = state.appearances.find(key);
    const bool added = entry == state.appearances.end();
    if (added) {
      entry = state.appearances.emplace(std::string(key), ImageAppearance{present ? std::uint8_t{2} : std::uint8_t{0}, now_ms})
                  .first;
    }
    ImageAppearance& appearance = entry->second;
    if (!added && appearance.stage == 0 && present) {
      appearance = {still_motion ? std::uint8_t{2} : std::uint8_t{1}, now_ms};
      ++state.image_revision;
    }
    if (appearance.stage == 1 && present) {
      const float t = std::clamp(static_cast<float>((now_ms - appearance.since_ms) / kFadeMs), 0.0f, 1.0f);
      const float alpha = smoothstep(t);
      if (alpha < 1.0f) state.fade_factors.insert_or_assign(std::string(name), alpha);
    } else if (appearance.stage == 0 && !present && now_ms - appearance.since_ms > kSpinnerDelayMs) {
      const double waited = now_ms - appearance.since_ms;
      double whole = 0.0;
      const float phase = still_motion ? 0.0f : static_cast<float>(std::modf((waited - kSpinnerDelayMs) / 1000.0, &whole));
      state.loading_phases.insert_or_assign(std::string(name), phase);
    }
  }
  if (state.loading_phases != previous_spinners) ++state.image_revision;
}

PaintImageResolution resolve_paint_images(PaintImageState& state, std::span<const vesk_ui::PaintOp> ops,
                                          vesk_paint::PaintImageSink& sink, const vesk::Clock& clock) {
  const double now_ms =
      std::chrono::duration<double, std::milli>(clock.now().time_since_epoch()).count();
  const std::vector<std::string_view> names = referenced_image_names(ops);
  if (!names.empty() || image_work_pending(state)) {
    // No process-wide asset source is installed in this build: every missing image says so, once.
    for (const std::string_view name : names) {
      if (!sink.has_image(name)) report_image_failure(asset_relative_name(name), "there is no asset server");
    }
  }
  track_image_arrivals(state, names, sink, now_ms);
  PaintImageResolution result{state.image_revision + state.delivered, std::nullopt};
  if (!state.fade_factors.empty() || !state.loading_phases.empty()) result.ops = apply_image_overrides(state, ops);
  return result;
}

}  // namespace vesk_app
