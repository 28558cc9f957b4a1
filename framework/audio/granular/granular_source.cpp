/*
 * Plays a sample as a cloud of short, overlapping, windowed grains. For each block render_granular
 * starts the grains that fall due, mixes the active ones into left and right, and moves the scan
 * position from which new grains take their start. Grains, countdown, random state and scan
 * position live in the GranularSource and carry over from block to block. The window is a lookup
 * table, rebuilt by set_grain only when its shape changes.
 */
#include "framework/audio/granular/granular_source.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "framework/audio/engine/render/interpolate.h"

namespace vesk_audio {

namespace {

// fmod keeps the sign of x, so a negative remainder is lifted by one period: -1 with period 10
// gives 9.
double wrap(double x, double period) {
  const double m = std::fmod(x, period);
  return m < 0.0 ? m + period : m;
}

struct SampleView {
  const SampleData* data;
  std::int64_t frames;
  std::size_t channels;
  bool looping;

  // Frames outside the sample read as silence unless looping, when they wrap: frame -1 of 10
  // becomes 9. A channel beyond the last reads the last one.
  float fetch(std::int64_t k, std::size_t c) const {
    if (data == nullptr || data->samples.size() < channels || frames <= 0) return 0.0f;
    if (looping) k = ((k % frames) + frames) % frames;
    if (k < 0 || k >= frames) return 0.0f;
    return data->samples[channels * static_cast<std::size_t>(k) + std::min(c, channels - 1)];
  }
  float at(double position, std::size_t c) const {
    // Floor, not truncation, keeps the fraction between 0 and 1 for negative positions as well.
    // Position 2.25 reads frames 1 to 4 with t = 0.25.
    const double floor = std::floor(position);
    const auto n = static_cast<std::int64_t>(floor);
    const auto t = static_cast<float>(position - floor);
    return catmull_rom(fetch(n - 1, c), fetch(n, c), fetch(n + 1, c), fetch(n + 2, c), t);
  }
};

}  // namespace

// An incomplete last frame is not counted, and 0 channels count as 1.
std::uint64_t granular_frames(const GranularSource& source) {
  if (!source.sample) return 0;
  return source.sample->samples.size() / std::max<std::size_t>(1, source.sample->channels);
}

void build_window(std::array<float, kWindowPoints>& window, std::uint32_t shape, float taper) {
  // h is the length of each Tukey slope; the lower bound keeps it from being a zero divisor. Taper
  // 0.5 gives 0.25: a rise over the first quarter, flat to 0.75, then a fall.
  const double h = std::clamp(static_cast<double>(taper), 0.001, 1.0) * 0.5;
  for (std::size_t k = 0; k < kWindowPoints; ++k) {
    const double x = static_cast<double>(k) / 1024.0;
    double w;
    if (shape == static_cast<std::uint32_t>(GrainWindow::Hann)) {
      w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * x);
    } else if (shape == static_cast<std::uint32_t>(GrainWindow::Tukey)) {
      if (x < h) {
        w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * x / (2.0 * h));
      } else if (x > 1.0 - h) {
        w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (1.0 - x) / (2.0 * h));
      } else {
        w = 1.0;
      }
    } else {
      // Any other shape value gives a triangle that peaks in the middle.
      w = 1.0 - std::fabs(2.0 * x - 1.0);
    }
    window[k] = static_cast<float>(w);
  }
}

void GranularDelete::operator()(GranularSource* source) const { delete source; }

GranularHandle GranularSource::create(std::shared_ptr<const SampleData> sample, double output_rate,
                                      std::uint64_t seed) {
  GranularHandle source(new GranularSource());
  source->sample = std::move(sample);
  source->output_rate = output_rate;
  source->rng = Xoshiro256::from_seed(seed);
  // Fills the table from the default shape, so the source can render before any set_grain.
  build_window(source->window, source->window_shape, source->taper);
  return source;
}

void set_grain(GranularSource& source, const command::SetGrain& c) {
  // Compared before the fields are overwritten. Taper matters only to Tukey; a taper sent with
  // another shape is stored and applies once the shape changes to Tukey.
  const bool rebuild = c.window_shape != source.window_shape ||
                       (c.window_shape == static_cast<std::uint32_t>(GrainWindow::Tukey) && c.taper != source.taper);
  source.window_shape = c.window_shape;
  source.taper = c.taper;
  source.params = c.params;
  if (rebuild) build_window(source.window, source.window_shape, source.taper);
}

// Returns true when the source has finished: not looping, scanned past the end at positive speed,
// and no grain still sounding.
bool render_granular(GranularSource& s, double r0, double r1, bool looping, std::span<float, kQuantumFrames> left,
                     std::span<float, kQuantumFrames> right) {
  std::fill(left.begin(), left.end(), 0.0f);
  std::fill(right.begin(), right.end(), 0.0f);
  const std::uint64_t frames = granular_frames(s);
  const double F = static_cast<double>(frames);
  const double sample_rate = s.sample ? static_cast<double>(s.sample->sample_rate) : 0.0;
  const double sr = sample_rate / s.output_rate;
  const command::GrainParams& p = s.params;
  const bool exhausted = p.speed > 0.0f && !looping && s.scan_position >= F;

  if (!exhausted) {
    for (std::size_t k = 0; k < kQuantumFrames; ++k) {
      // Counts output frames to the next grain. The interval is added to what is left, not
      // assigned, so fractions carry over and the average rate holds.
      s.countdown -= 1.0;
      if (s.countdown > 0.0) continue;
      auto free = std::find_if(s.grains.begin(), s.grains.end(), [](const Grain& g) { return !g.active; });
      if (free != s.grains.end()) {
        // Drawn in a fixed order, so a given seed repeats the same cloud for the same parameters
        // and timing.
        const float r_len = s.rng.signed_unit();
        const float r_pos = s.rng.signed_unit();
        const float r_pitch = s.rng.signed_unit();
        const float r_pan = s.rng.signed_unit();
        const double nominal = (1.0 + static_cast<double>(r_len) * p.length_jitter) * p.grain_seconds * s.output_rate;
        const double clamped = std::clamp(nominal, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
        Grain& g = *free;
        // clamp lets NaN through, and converting NaN to an integer is undefined, so it is caught
        // before the cast.
        g.length = std::max(kMinGrainFrames, std::isnan(clamped) ? 0u : static_cast<std::uint32_t>(clamped));
        double start = sample_rate * r_pos * p.position_jitter + s.scan_position;
        start = looping && frames >= 1 ? wrap(start, F) : std::clamp(start, 0.0, F);
        g.position = start;
        // The voice's rate moves from r0 to r1 across the block, and a grain keeps the value of
        // its starting frame. Jitter is in semitones: 12 at a draw of 1 doubles the rate.
        g.rate = (r0 + (r1 - r0) * static_cast<double>(k) / kQuantumFrames) * sr * p.pitch *
                 std::exp2(static_cast<double>(r_pitch) * p.pitch_jitter / 12.0);
        // Seconds times density is the average number of overlapping grains. An overlap of 4
        // halves the gain, and the factor of root 2 makes up for the 0.7071 of a centred pan.
        const float gain = 1.41421354f / std::sqrt(std::max(1.0f, p.grain_seconds * p.density));
        const float phi = (r_pan * std::clamp(p.pan_spread, 0.0f, 1.0f) + 1.0f) * 0.7853982f;
        g.gain_left = std::cos(phi) * gain;
        g.gain_right = std::sin(phi) * gain;
        g.age = 0;
        g.offset = static_cast<std::uint32_t>(k);
        g.active = true;
      }
      // Scheduled whether or not a slot was free, so a full cloud does not bunch up its grains.
      const float r_int = s.rng.signed_unit();
      s.countdown += std::max(
          1.0, (1.0 + static_cast<double>(r_int) * std::clamp(p.interval_jitter, 0.0f, 1.0f)) * s.output_rate / p.density);
    }
  }

  const SampleView view{s.sample.get(), static_cast<std::int64_t>(frames),
                        s.sample ? std::max<std::size_t>(1, s.sample->channels) : 1, looping};
  bool any_active = false;
  for (Grain& g : s.grains) {
    if (!g.active) continue;
    // A new grain begins at the frame where it fell due; later blocks start it at 0 because offset
    // is reset below.
    for (std::size_t frame = g.offset; frame < kQuantumFrames && g.age < g.length; ++frame) {
      const double at = static_cast<double>(g.age) / g.length * 1024.0;
      const auto i = static_cast<std::size_t>(at);
      // Interpolates between two window points; the cap keeps the second index at 1024 or below.
      const float w = s.window[i] + (s.window[std::min<std::size_t>(i, 1023) + 1] - s.window[i]) *
                                        static_cast<float>(at - static_cast<double>(i));
      const float c0 = view.at(g.position, 0);
      // Only two-channel samples feed the right side separately; otherwise channel 0 goes to both.
      const float c1 = view.channels == 2 ? view.at(g.position, 1) : c0;
      left[frame] += c0 * w * g.gain_left;
      right[frame] += c1 * w * g.gain_right;
      g.position += g.rate;
      ++g.age;
    }
    if (g.age >= g.length) g.active = false;
    g.offset = 0;
    any_active = any_active || g.active;
  }

  // Moves once per block, so all grains started in one block scatter around the same position.
  s.scan_position += sr * p.speed * static_cast<double>(kQuantumFrames);
  if (looping && frames >= 1) s.scan_position = wrap(s.scan_position, F);
  return exhausted && !any_active;
}

}  // namespace vesk_audio
