/*
 * Runs the per-frame image pass. It reads the clock once, collects the names the ops use, moves
 * loads along, then compares what the sink has with what was recorded earlier to decide on fades
 * and spinners. Loading comes before tracking, so an image inserted now begins its fade in the
 * same frame. Appearances are moved to atlas page keys between the two, because tracking looks
 * them up by page as soon as the table is known. The revision changes with deliveries and with
 * visible changes in the overrides.
 */
#include "framework/app/paint_images/resolve_paint_images.h"

#include <chrono>
#include <cmath>
#include <algorithm>
#include <utility>
#include <string>

#include <fmt/format.h>

#include "framework/app/paint_images/image_names.h"
#include "framework/app/paint_images/image_overrides.h"

namespace vesk_app {
namespace {

constexpr double kFadeMs = 180.0;
constexpr double kSpinnerDelayMs = 500.0;

// Eases both ends of the fade: 0.25 gives 0.15625, 0.5 gives 0.5, and 0 and 1 map to themselves.
float smoothstep(float t) { return t * t * (3.0f - 2.0f * t); }

// Expects a request key, so callers pass the name through image_key first.
bool request_failed(const PaintImageState& state, std::string_view name) {
  const auto found = state.requests.find(name);
  return found != state.requests.end() &&
         (found->second.stage == RequestStage::failed || found->second.stage == RequestStage::texture_failed);
}

// Every named image the sink lacks, on its way to the sink: asked for, stepped, and inserted.
void load_images(PaintImageState& state, std::span<const std::string_view> names, vesk_paint::PaintImageSink& sink) {
  if (!state.assets) state.assets = global_paint_image_assets();
  if (!state.assets) {
    for (const std::string_view name : names) {
      if (!sink.has_image(name)) report_image_failure(asset_relative_name(name), "there is no asset server");
    }
    return;
  }
  // Read before ensure_sprite_atlas, which may switch the state to ready; the frame in which that
  // happens still pumps below.
  const bool atlas_was_requested = !std::holds_alternative<AtlasReady>(state.atlas);
  if (!ensure_sprite_atlas(state)) {
    // Until the sprite table is known a name cannot be told from a sprite: keep the names.
    state.pending_names.clear();
    // The list is rebuilt on each waiting frame, so it holds the names of the latest one only.
    for (const std::string_view name : names) {
      if (!sink.has_image(name)) state.pending_names.emplace_back(asset_relative_name(name));
    }
    return;
  }
  for (const std::string_view name : names) {
    if (!sink.has_image(name)) request_image(state, image_key(state, name));
  }
  const bool in_flight = std::ranges::any_of(state.requests, [](const auto& entry) {
    return entry.second.stage == RequestStage::loading || entry.second.stage == RequestStage::decoded;
  });
  if (in_flight || atlas_was_requested) state.assets->pump();
  // Names kept from the last waiting frame are requested even if this frame no longer draws them;
  // the exchange empties the list so this happens once.
  for (const std::string& name : std::exchange(state.pending_names, {})) request_image(state, image_key(state, name));
  advance_image_requests(state);
  resolve_frame_images(state, names, sink);
}

// Once the sprite table is known, appearances recorded under sprite names move to their pages:
// of two that meet, the further stage stays, and of equal stages the earlier one.
void rekey_appearances(PaintImageState& state) {
  const vesk_assets::atlas::SpriteTable* table = ready_sprite_table(state);
  if (state.atlas_keyed || !table) return;
  NameMap<ImageAppearance> rekeyed;
  for (auto& [name, appearance] : state.appearances) {
    // Keys are stripped already: only the sprite lookup remains.
    const auto sprite = table->lookup(name);
    const std::string key(sprite ? sprite->page : std::string_view(name));
    // Two sprites on one page collide here: waiting since 100 and fading since 300 leaves the
    // fading entry, while waiting since 100 and since 200 leaves the one from 100.
    const auto [slot, added] = rekeyed.try_emplace(key, appearance);
    if (added) continue;
    ImageAppearance& kept = slot->second;
    if (appearance.stage > kept.stage || (appearance.stage == kept.stage && appearance.since_ms < kept.since_ms)) {
      kept = appearance;
    }
  }
  state.appearances = std::move(rekeyed);
  state.atlas_keyed = true;
}

}  // namespace

void track_image_arrivals(PaintImageState& state, std::span<const std::string_view> names,
                          const vesk_paint::PaintImageSink& sink, double now_ms) {
  const bool still_motion = state.reduced_motion != 0;
  bool fading = false;
  for (auto& [key, appearance] : state.appearances) {
    if (appearance.stage != 1) continue;
    // Set before the stage may change to shown, so the frame that ends a fade also bumps the
    // revision and is redrawn at full opacity.
    fading = true;
    if (still_motion || now_ms - appearance.since_ms >= kFadeMs) appearance.stage = 2;
  }
  if (fading) ++state.image_revision;
  state.fade_factors.clear();
  // The old phases are kept for the comparison at the end, which bumps the revision only if a
  // spinner appeared, moved or went away.
  const auto previous_spinners = std::exchange(state.loading_phases, {});

  for (const std::string_view name : names) {
    // Atlas page keys replace the names once the sprite table is known; until then the stripped
    // name is the key.
    const std::string_view key = image_key(state, name);
    // A failed image gets neither spinner nor fade.
    if (request_failed(state, key)) continue;
    const bool present = sink.has_image(name);
    auto entry = state.appearances.find(key);
    const bool added = entry == state.appearances.end();
    if (added) {
      // An image already in the sink when first seen starts as shown and does not fade; only one
      // that was seen missing does.
      entry = state.appearances.emplace(std::string(key), ImageAppearance{present ? std::uint8_t{2} : std::uint8_t{0}, now_ms})
                  .first;
    }
    ImageAppearance& appearance = entry->second;
    if (!added && appearance.stage == 0 && present) {
      appearance = {still_motion ? std::uint8_t{2} : std::uint8_t{1}, now_ms};
      ++state.image_revision;
    }
    if (appearance.stage == 1 && present) {
      // At 45 ms t is 0.25 and the factor about 0.16; at 90 ms both are 0.5. On the arrival frame
      // the factor is 0, so the image starts invisible.
      const float t = std::clamp(static_cast<float>((now_ms - appearance.since_ms) / kFadeMs), 0.0f, 1.0f);
      const float alpha = smoothstep(t);
      if (alpha < 1.0f) state.fade_factors.insert_or_assign(std::string(name), alpha);
    } else if (appearance.stage == 0 && !present && now_ms - appearance.since_ms > kSpinnerDelayMs) {
      const double waited = now_ms - appearance.since_ms;
      double whole = 0.0;
      // One turn per second, counted from the end of the delay: after 1750 ms of waiting, 1.25
      // turns have passed and the phase is 0.25.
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
  // Work in flight is stepped even when the frame names no images, so a load started earlier can
  // still finish.
  if (!names.empty() || image_work_pending(state)) load_images(state, names, sink);
  rekey_appearances(state);
  track_image_arrivals(state, names, sink, now_ms);
  PaintImageResolution result{state.image_revision + state.delivered, std::nullopt};
  if (!state.fade_factors.empty() || !state.loading_phases.empty()) result.ops = apply_image_overrides(state, ops);
  return result;
}

}  // namespace vesk_app
