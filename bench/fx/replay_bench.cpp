// A frame's replay of one effect against the floor of the same work: stepping the same number of
// particles over the same steps with nothing else (no spawning, no removal, no forces).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/fx/effect_replay.h"
#include "framework/fx/emitter.h"

namespace {

using namespace vesk_fx;

constexpr float kEffectTime = 100.0f;

// With a rate of 200 and a lifetime of 2, about 400 particles are alive at once if both use the
// same time unit, far below the cap of 10000.
ParticleEffectDefinition benchmark_effect() {
  ParticleEffectDefinition d;
  d.emitter.rate = 200.0f;
  d.emitter.start_lifetime = scalar_spec::Constant{2.0f};
  d.emitter.shape = {ShapeKind::Cone, false, 0.4f, 0.2f, 0, 0};
  d.modules = {forces_module({{ForceKind::Uniform, {0.5f, 0, 0, 0, 0, 0, 0, 0}},
                              {ForceKind::Noise, {1.5f, 2.0f, 0, 0, 0, 0, 0, 0}},
                              {ForceKind::Drag, {0.4f, 0, 0, 0, 0, 0, 0, 0}}})};
  d.max_particles = 10000;
  return d;
}

// How many particles each step of the replay's window starts with, and one step's length.
struct Workload {
  std::vector<std::size_t> particles_per_step;
  std::vector<float> step_lengths;
  std::vector<Particle> sample;
  std::uint64_t particle_steps = 0;
};

// Walks the replay's window once, untimed, and records how many particles each step had to move.
// Both benchmarks take their item count from this walk, so their items per second compare
// directly, as long as it makes the same steps as replay_effect.
Workload replay_workload(const ParticleEffectDefinition& d) {
  const ReplayWindow window = replay_window(lifetime_upper_bound(d.emitter.start_lifetime), kEffectTime);
  Emitter emitter = make_emitter(d.emitter, d.max_particles);
  emitter.time = window.start_time;
  Workload w;
  // The count is taken before update_emitter, so particles which that call adds or removes show up
  // from the next step on.
  const auto step = [&](float dt) {
    w.particles_per_step.push_back(emitter.particles.size());
    w.step_lengths.push_back(dt);
    w.particle_steps += emitter.particles.size();
    update_emitter(emitter, dt);
    apply_particle_modules(d.modules, emitter.particles, dt);
  };
  for (std::uint64_t s = window.first_step + 1; s <= window.last_step; ++s) step(replay_step_length(s, emitter.time));
  // Time left between the last numbered step and the effect's time becomes one more step; with
  // nothing left, no zero-length step is recorded.
  if (window.effect_time - emitter.time > 0.0f) step(window.effect_time - emitter.time);
  w.sample = emitter.particles;
  for (Particle& p : w.sample) p.life = p.lifetime = 1e9f;  // alive through every step of the floor
  return w;
}

void BM_ReplayEffect(benchmark::State& state) {
  const ParticleEffectDefinition d = benchmark_effect();
  const Workload w = replay_workload(d);
  for (auto _ : state) {
    std::vector<Particle> particles = replay_effect(d, kEffectTime);
    benchmark::DoNotOptimize(particles.data());
  }
  state.counters["particle_steps_per_frame"] = static_cast<double>(w.particle_steps);
  state.counters["steps_per_frame"] = static_cast<double>(w.step_lengths.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * w.particle_steps));
}
BENCHMARK(BM_ReplayEffect);

void BM_StepParticleFloor(benchmark::State& state) {
  const ParticleEffectDefinition d = benchmark_effect();
  const Workload w = replay_workload(d);
  const EmitterSettings& s = d.emitter;
  for (auto _ : state) {
    // Copying and resizing are timed too, so the floor includes its own allocation, and each
    // iteration starts from the same particles.
    std::vector<Particle> particles = w.sample;
    // The sample is what was alive after the last step, but the peak may lie earlier: with 390
    // left and a peak of 400, ten copies of the first particle fill the gap.
    particles.resize(*std::max_element(w.particles_per_step.begin(), w.particles_per_step.end()),
                     w.sample.empty() ? Particle{} : w.sample.front());
    for (std::size_t step = 0; step < w.step_lengths.size(); ++step) {
      const float dt = w.step_lengths[step];
      const float drag = drag_factor_for(dt, s.drag);
      // Counts of 3, 5 and 4 would give 12 calls, the same sum as particle_steps. Keeping each
      // result stops the compiler from dropping the call.
      for (std::size_t i = 0; i < w.particles_per_step[step]; ++i) {
        benchmark::DoNotOptimize(step_particle(particles[i], dt, s.gravity, drag, s.end_color, s.end_size_scale));
      }
    }
    benchmark::DoNotOptimize(particles.data());
  }
  state.counters["particle_steps_per_frame"] = static_cast<double>(w.particle_steps);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * w.particle_steps));
}
BENCHMARK(BM_StepParticleFloor);

}  // namespace
