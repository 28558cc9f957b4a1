/*
 * Builds a render configuration from a table of tiers and then steers its quality step by measured
 * frame times. Once per frame quality_ladder_update reads the clock and the pass timer and passes
 * both to quality_ladder_update_at, which picks a sample, smooths it, counts frames over and under
 * budget and moves the step through ladder_set_step. The smoothing, the counters and the step all
 * live in RenderConfig, so the functions keep nothing of their own between frames.
 * quality_active_tier turns the current step into the tier to render at.
 */
#include "framework/gpu_render/render_config.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/gpu_render/gpu_context.h"

namespace vesk_render {

namespace {

struct TierRow {
  QualityTier tier;
  std::uint32_t scene_level;
  std::uint8_t switch_a, switch_b, switch_c;
};
// The position of a row is its tier number, so rows must not be reordered. Tier 2, for example,
// gives scale 1.0, shadow map size 2048, MSAA level 2, scene level 2 and all three switches at 1.
constexpr std::array<TierRow, 4> tier_table = {{
    {{0.75f, 512, 0}, 0, 2, 0, 0},
    {{1.0f, 1024, 2}, 2, 0, 0, 1},
    {{1.0f, 2048, 2}, 2, 1, 1, 1},
    {{1.0f, 4096, 0}, 4, 1, 1, 1},
}};

// The ladder steps down after this many consecutive over-budget frames.
constexpr std::uint32_t frames_over_budget_to_step_down = 20;
// With GPU timings, frames well under budget needed to step up.
constexpr std::uint32_t frames_under_budget_to_step_up = 120;
// A step down this soon after a step up doubles the CPU wait, up to the longest wait.
constexpr std::uint32_t step_up_regret_frames = 140;
// From the initial wait of 300 frames, four doublings reach this limit: 600, 1200, 2400, 4800.
constexpr std::uint32_t longest_step_up_wait = 4800;
// Each sample moves the average by a tenth of the difference: an average of 16 ms and a sample of
// 26 ms give 17 ms.
constexpr float smoothing = 0.1f;
// At 60 fps the budget is about 16.7 ms, so over budget starts above about 18.3 ms and well under
// budget below 12.5 ms. The gap between the two keeps the step from swinging back and forth.
constexpr float over_budget_factor = 1.1f;
constexpr float well_under_budget_factor = 0.75f;

// A target below 1, or one that is not a number, counts as 1 fps, so the division never sees zero
// and the budget is at most 1000 ms.
float budget_for(float target_fps) { return 1000.0f / std::fmax(target_fps, 1.0f); }

// Stops at the maximum; wrapping to 0 would make a step taken long ago look recent to the regret
// test.
std::uint32_t saturating_increment(std::uint32_t value) {
  return value == std::numeric_limits<std::uint32_t>::max() ? value : value + 1;
}

// The lowest step index, and so the highest quality, that the mode allows. Mode 3 rounds towards
// lower quality: with last = 5 it gives 5 - 2 = 3.
std::uint64_t ladder_floor(std::uint8_t mode, std::uint64_t last) {
  switch (mode) {
    case 2: return last != 0 ? 1 : 0;
    case 3: return last - last / 2;
    case 4: return last;
    default: return 0;
  }
}

}  // namespace

void FrameTimeRing::push(float milliseconds) {
  if (size_ == capacity) {
    // Once the ring is full, start_ marks the oldest sample, which is also the slot to overwrite;
    // moving it on makes the next oldest the first.
    samples_[start_] = milliseconds;
    start_ = (start_ + 1) % capacity;
    return;
  }
  samples_[(start_ + size_) % capacity] = milliseconds;
  ++size_;
}

QualityTier base_tier(const RenderConfig& config) {
  return {config.scene.render_scale, config.scene.shadow_map_size, config.scene.msaa_level};
}

std::uint8_t tier_for_device_type(vesk_gpu::DeviceType type) {
  switch (type) {
    case vesk_gpu::DeviceType::cpu: return 0;
    case vesk_gpu::DeviceType::discrete: return 3;
    default: return 1;
  }
}

RenderConfig render_config_of(std::uint8_t tier, const PresenterSettings& settings) {
  const std::uint8_t row_index = std::min<std::uint8_t>(tier, 3);
  const TierRow& row = tier_table[row_index];
  RenderConfig config;
  config.scene = SceneSettings{row.tier.render_scale, row.tier.shadow_map_size, row.scene_level, row_index,
                               row.tier.msaa_level, row_index, row.switch_a, row.switch_b, row.switch_c};
  // Without the ladder budget_ms stays 0 and nothing steps; frame_budget_ms is set either way.
  if (settings.ladder) {
    config.ladder = quality_ladder_of(row.tier);
    config.budget_ms = budget_for(settings.target_fps);
  }
  config.frame_budget_ms = budget_for(settings.target_fps);
  return config;
}

RenderConfig compositor_render_config(const GpuContext& gpu, const PresenterSettings& settings,
                                      bool gpu_pass_timing) {
  std::uint8_t tier = settings.tier;
  if (tier == tier_from_adapter) {
    const auto info = gpu.adapter.info();
    // An adapter that gives no information is treated as type `other`, which leads to tier 1.
    tier = tier_for_device_type(info ? info->device_type : vesk_gpu::DeviceType::other);
  }
  RenderConfig config = render_config_of(tier, settings);
  if (settings.ladder || gpu_pass_timing) config.pass_timer = GpuPassTimer::create(gpu.device);
  return config;
}

QualityTier ladder_set_step(RenderConfig& config, std::uint64_t index) {
  if (!config.ladder || index >= config.ladder->size()) {
    vesk::fatal(fmt::format("quality ladder: step {} is out of range for {} steps", index,
                            config.ladder ? config.ladder->size() : 0));
  }
  // Must be compared before step is overwritten. Setting the same index again does not count as a
  // step up.
  config.last_step_was_up = index < config.step;
  config.step = index;
  // Times measured at the old step say nothing about the new one, so the next sample starts the
  // average afresh.
  config.smoothed_valid = false;
  config.smoothed_ms = 0;
  config.over_budget_frames = 0;
  config.under_budget_frames = 0;
  config.frames_since_step = 0;
  return (*config.ladder)[index];
}

void quality_ladder_update_at(RenderConfig& config, double now_ms, const std::optional<PassTimings>& gpu_results) {
  const double cpu_interval = now_ms - config.last_instant_ms;
  const bool had_previous = config.has_last_instant;
  // The time is stored even when GPU results supply the sample, so a later return to CPU intervals
  // measures one frame and not the whole span since the last CPU sample.
  config.has_last_instant = true;
  config.last_instant_ms = now_ms;

  float sample = 0;
  if (gpu_results) {
    config.last_pass_timings = gpu_results;
    sample = gpu_results->total_ms;
    config.sample_source = SampleSource::gpu_pass_timings;
  } else {
    config.last_pass_timings.reset();
    // The first update has no earlier time to subtract, so it leaves the history and the ladder
    // untouched.
    if (!had_previous) {
      config.sample_source = SampleSource::none;
      return;
    }
    sample = static_cast<float>(cpu_interval);
    config.sample_source = SampleSource::cpu_frame_interval;
  }
  config.last_sample_ms = sample;
  config.frame_ms_history.push(sample);
  if (!config.ladder) return;

  config.smoothed_ms = config.smoothed_valid ? config.smoothed_ms + smoothing * (sample - config.smoothed_ms) : sample;
  config.smoothed_valid = true;
  config.frames_since_step = saturating_increment(config.frames_since_step);

  const std::uint64_t last = config.ladder->size() - 1;
  const std::uint64_t floor = ladder_floor(config.ladder_floor_mode, last);
  // A raised floor takes effect at once, without waiting for any frame count.
  if (config.step < floor) {
    config.last_step_was_up = false;
    ladder_set_step(config, floor);
    return;
  }
  if (config.smoothed_ms > over_budget_factor * config.budget_ms) {
    config.over_budget_frames = saturating_increment(config.over_budget_frames);
    config.under_budget_frames = 0;
    if (config.over_budget_frames >= frames_over_budget_to_step_down && config.step < last) {
      // This test has to run before ladder_set_step, which clears frames_since_step.
      if (config.last_step_was_up && config.frames_since_step <= step_up_regret_frames) {
        config.step_up_wait = std::min(config.step_up_wait * 2, longest_step_up_wait);
      }
      config.last_step_was_up = false;
      ladder_set_step(config, config.step + 1);
    }
    return;
  }
  config.over_budget_frames = 0;
  const bool gpu_timed = config.sample_source == SampleSource::gpu_pass_timings;
  // With CPU intervals, every frame that is not over budget counts towards a step up. With GPU
  // timings, a frame between the two limits restarts the count.
  if (!gpu_timed || config.smoothed_ms < well_under_budget_factor * config.budget_ms) {
    config.under_budget_frames = saturating_increment(config.under_budget_frames);
  } else {
    config.under_budget_frames = 0;
  }
  const std::uint32_t wait = gpu_timed ? frames_under_budget_to_step_up : config.step_up_wait;
  // Requiring a step above the floor also keeps the unsigned step from going below 0.
  if (config.step > floor && config.under_budget_frames >= wait) ladder_set_step(config, config.step - 1);
}

void quality_ladder_update(RenderConfig& config, const vesk_gpu::Device& device, const vesk::Clock& clock) {
  const auto since_epoch = clock.now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  const double now_ms =
      (static_cast<double>(seconds.count()) + static_cast<double>(nanoseconds.count()) / 1e9) * 1000.0;
  // Gives the reference below an empty value that outlives the statement when there is no timer.
  static const std::optional<PassTimings> no_results;
  const std::optional<PassTimings>& results = config.pass_timer ? config.pass_timer->results(device) : no_results;
  quality_ladder_update_at(config, now_ms, results);
}

QualityTier quality_active_tier(const RenderConfig& config) {
  // Step 1 selects entry 0. A step past the end of the override ladder is ignored and the adaptive
  // ladder decides.
  if (config.override_ladder && config.override_step != 0 && config.override_step <= config.override_ladder->size()) {
    return (*config.override_ladder)[config.override_step - 1];
  }
  if (config.ladder && config.step < config.ladder->size()) return (*config.ladder)[config.step];
  return base_tier(config);
}

void record_pass_timing(RenderConfig& config, vesk_gpu::CommandEncoder& encoder, bool enabled, std::uint32_t slot,
                        std::string_view pass_name) {
  if (config.pass_timer && enabled) config.pass_timer->write(encoder, slot, pass_name);
}

std::vector<PassTiming> clone_pass_timings(std::span<const PassTiming> timings) {
  return {timings.begin(), timings.end()};
}

}  // namespace vesk_render
