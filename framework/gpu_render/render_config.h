#pragma once
// Every compositor's render configuration: the tier its 3D parts render at, the scene settings
// that follow from it, the adaptive quality ladder that steps the quality down when frames are
// slow and back up when they are fast, the pass timer that measures them, and a short history of
// frame times.
//
// Built from the presenter settings and the adapter when a compositor is made or reconfigured
// (which drops the old ladder position, timer, history and timings), and updated once per frame,
// after the frame was submitted and presented, by quality_ladder_update. The update allocates
// nothing but the copy of the timer's results; the history is a fixed ring.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/base/clock.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/gpu_pass_timer.h"
#include "framework/gpu_render/memory_ladder.h"
#include "framework/gpu_render/quality_tier.h"

namespace vesk_render {

struct GpuContext;

inline constexpr std::uint8_t tier_from_adapter = 255;

// What the creator of a presenter passes.
struct PresenterSettings {
  float target_fps = 60;
  bool ladder = false;                    // whether the adaptive ladder runs
  std::uint8_t tier = tier_from_adapter;  // 0..3, or 255: chosen from the adapter's type
};

// The frame times of the last 120 updates; when full, the oldest goes first.
class FrameTimeRing {
 public:
  static constexpr std::size_t capacity = 120;
  void push(float milliseconds);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Oldest first.
  float operator[](std::size_t i) const { return samples_[(start_ + i) % capacity]; }

 private:
  std::array<float, capacity> samples_{};
  std::size_t start_ = 0;
  std::size_t size_ = 0;
};

// The block the prepare hands the scene renderer, 20 bytes laid out in this order.
struct SceneSettings {
  float render_scale = 1;
  std::uint32_t shadow_map_size = 1024;
  std::uint32_t scene_level = 0;
  std::uint8_t tier = 0;
  std::uint8_t msaa_level = 0;
  std::uint8_t tier_again = 0;  // the tier once more, where the scene renderer reads it a second time
  std::uint8_t scene_switch_a = 0;
  std::uint8_t scene_switch_b = 0;
  std::uint8_t scene_switch_c = 0;
  bool operator==(const SceneSettings&) const = default;
};
static_assert(sizeof(SceneSettings) == 20);

enum class SampleSource : std::uint8_t { gpu_pass_timings = 0, cpu_frame_interval = 1, none = 2 };

struct RenderConfig {
  bool has_last_instant = false;
  double last_instant_ms = 0;  // the previous update's monotonic time
  FrameTimeRing frame_ms_history;
  std::optional<std::vector<QualityTier>> ladder;  // 0 is the base tier, higher is lower quality
  bool smoothed_valid = false;
  float smoothed_ms = 0;  // the exponentially smoothed frame time
  std::uint64_t step = 0;  // the ladder index in use
  float budget_ms = 0;     // the ladder's frame budget
  std::uint32_t over_budget_frames = 0;
  std::uint32_t under_budget_frames = 0;
  std::uint32_t frames_since_step = 0;  // saturating
  // Frames of headroom needed before a step up when only CPU frame times are known.
  std::uint32_t step_up_wait = 300;
  bool last_step_was_up = false;
  std::optional<GpuPassTimer> pass_timer;
  std::optional<PassTimings> last_pass_timings;
  // A ladder set from outside that wins over the adaptive one while `override_step` (1-based)
  // selects a step; 0 selects none.
  std::optional<std::vector<QualityTier>> override_ladder;
  std::uint64_t override_step = 0;
  // The memory ladder's rungs once an out-of-memory failure built them (memory_ladder.h); their
  // tiers are the override ladder above.
  std::optional<std::vector<MemoryLadderStep>> memory_ladder;
  float last_sample_ms = 0;
  SampleSource sample_source = SampleSource::none;
  SceneSettings scene;
  float frame_budget_ms = 0;
  // 0 or 1: adaptive down to the base tier; 2: never above step 1 (with more than one step);
  // 3: never above the middle step; 4: always the last step. Set by the window's present path.
  std::uint8_t ladder_floor_mode = 0;
  // Whether the frame's emissive side layers run; off in product frames.
  bool emissive_layers = false;
  // The byte the prepare maps to the UI render mode: 0 is mode 2, any other value mode 1.
  std::uint8_t ui_render_selector = 1;
};

// The tier the settings chose, before any step, as the scene block holds it.
QualityTier base_tier(const RenderConfig& config);

// The tier 255 stands for on an adapter of this type: 0 on a CPU, 3 on a discrete GPU, else 1.
std::uint8_t tier_for_device_type(vesk_gpu::DeviceType type);
// The configuration of `tier` (0..3; a larger value is taken as 3) without a timer.
RenderConfig render_config_of(std::uint8_t tier, const PresenterSettings& settings);
// The configuration of a compositor on `gpu`: the tier from the settings or the adapter, and the
// pass timer when the ladder runs or GPU pass timing is asked for (absent on a device without
// timestamp queries).
RenderConfig compositor_render_config(const GpuContext& gpu, const PresenterSettings& settings,
                                      bool gpu_pass_timing);

// Goes to ladder step `index`: notes whether it is a step up, clears the smoothing, both budget
// counters and the frames since the last step; the tier at that index. An index beyond the
// ladder (or a configuration without one) stops the program.
QualityTier ladder_set_step(RenderConfig& config, std::uint64_t index);

// One frame's update: the sample from the timer's results (when a timer has some) or from the
// CPU interval since the previous update on `clock`, then the ladder's stepping.
void quality_ladder_update(RenderConfig& config, const vesk_gpu::Device& device, const vesk::Clock& clock);
// The same update at `now_ms` with the timer's results already taken (absent: no timer, or none
// yet).
void quality_ladder_update_at(RenderConfig& config, double now_ms, const std::optional<PassTimings>& gpu_results);

// The override ladder's selected step, else the ladder's current step, else the base tier.
QualityTier quality_active_tier(const RenderConfig& config);

// With a timer and `enabled`, the timer's next timestamp of slot `slot`, under the pass name.
void record_pass_timing(RenderConfig& config, vesk_gpu::CommandEncoder& encoder, bool enabled, std::uint32_t slot,
                        std::string_view pass_name);

std::vector<PassTiming> clone_pass_timings(std::span<const PassTiming> timings);

}  // namespace vesk_render
