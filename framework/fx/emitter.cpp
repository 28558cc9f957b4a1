#include "framework/fx/emitter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/base/saturating.h"
#include "framework/fx/random_stream.h"
#include "framework/fx/spawn.h"
#include "framework/fx/spawn_event_list.h"

namespace vesk_fx {
namespace {

void advance(Particle& p, float dt, vesk_math::Vec3 g, float drag_factor, const std::optional<Color>& end_color,
             float end_size_scale) {
  p.velocity.x = (g.x * dt + p.velocity.x) * drag_factor;
  p.velocity.y = (g.y * dt + p.velocity.y) * drag_factor;
  p.velocity.z = (g.z * dt + p.velocity.z) * drag_factor;
  p.position.x += p.velocity.x * dt;
  p.position.y += p.velocity.y * dt;
  p.position.z += p.velocity.z * dt;
  const float t = life_fraction(p);
  p.size = p.start_size * (1.0f + (end_size_scale - 1.0f) * t);
  p.color = lerp_color(p.start_color, end_color.value_or(p.start_color), t);
}

EmitterSettings death_burst_settings(const EmitterSettings& settings) {
  EmitterSettings child;
  if (settings.child) {
    child = *settings.child;
  } else {
    child = default_emitter_settings();
    child.start_speed = scale_scalar(settings.start_speed, 0.5f);
    child.start_lifetime = scale_scalar(settings.start_lifetime, 0.35f);
    child.start_size = scale_scalar(settings.start_size, 0.5f);
    child.start_color = settings.start_color;
  }
  child.rate = 0.0f;
  child.death_burst_count = 0;
  return child;
}

void spawn_death_bursts(Emitter& emitter, const std::vector<Particle>& dead) {
  const EmitterSettings& settings = emitter.settings;
  if (settings.death_burst_count == 0 || dead.empty()) return;
  EmitterSettings child = death_burst_settings(settings);
  for (const Particle& d : dead) {
    child.offset = d.position;
    for (std::uint32_t i = 0; i < settings.death_burst_count; ++i) {
      if (emitter.particles.size() >= emitter.max_particles) break;
      Particle p = spawn_particle(child, emitter.next_key, 0.0f);
      emitter.next_key += 1u;
      if (settings.inherit_velocity) {
        p.velocity.x += d.velocity.x;
        p.velocity.y += d.velocity.y;
        p.velocity.z += d.velocity.z;
      }
      if (settings.inherit_size) p.size = p.start_size = d.size * 0.5f;
      if (settings.inherit_color) p.color = p.start_color = d.color;
      emitter.particles.push_back(p);
    }
  }
}

std::uint64_t count_floor(float x) { return vesk::saturating_cast<std::uint64_t>(std::floor(x)); }
std::uint64_t count_ceil(float x) { return vesk::saturating_cast<std::uint64_t>(std::ceil(x)); }

std::uint32_t burst_count(const Burst& burst, std::uint64_t cycle, std::uint32_t index) {
  const float r = unit_of(hash_chain(1, static_cast<std::uint32_t>(cycle), {index}));
  const std::uint32_t spread = burst.max_count > burst.min_count ? burst.max_count - burst.min_count : 0u;
  const std::uint64_t extra = count_floor((static_cast<float>(spread) + 1.0f) * r);
  const std::uint64_t count = std::uint64_t{burst.min_count} + extra;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::max(burst.min_count, burst.max_count)));
}

// Whether some cycle can hold a spawn at all: a burst that fires, or rate spawns within a cycle.
bool cycles_can_spawn(const EmitterSettings& s, float C, std::uint64_t per_cycle, float rate) {
  if (rate > 0.0f && per_cycle > 0) return true;
  return std::any_of(s.bursts.begin(), s.bursts.end(), [&](const Burst& burst) {
    return burst.time <= C && std::max(burst.min_count, burst.max_count) > 0;
  });
}

// Bursts and rate spawns of the cycles the step touches, when there is a duration or a burst.
void cycle_spawns(const EmitterSettings& s, float local_old, float local_new, float rate, SpawnEventList& events) {
  const bool finite = s.duration > 0.0f;
  const float C = finite ? s.duration : std::numeric_limits<float>::infinity();
  const std::uint64_t first = count_floor(std::fmax(local_old, 0.0f) / C);
  const std::uint64_t last = s.looping ? count_floor(local_new / C) : 0;
  if (first > last) return;
  const std::uint64_t per_cycle = count_floor((finite ? C : local_new) * rate);
  // Cycles far shorter than the step are many; visiting them only pays when one can spawn.
  if (!cycles_can_spawn(s, C, per_cycle, rate)) return;
  for (std::uint64_t d = first;; ++d) {
    if (!events.take_step()) return;
    const float start = finite ? static_cast<float>(d) * C : 0.0f;
    const auto cycle = static_cast<std::uint32_t>(d);
    std::uint32_t n = 0;
    for (std::uint32_t k = 0; k < s.bursts.size(); ++k) {
      if (!events.take_step()) return;
      const Burst& burst = s.bursts[k];
      const std::uint32_t count = burst_count(burst, d, k);
      const float at = start + burst.time;
      // Every burst particle takes its spawn number whether or not it falls in this step.
      if (burst.time <= C && local_old <= at && at < local_new) {
        const float fraction = finite ? burst.time / C : 0.0f;
        const float time = at + s.start_delay;
        for (std::uint32_t i = 0; i < count; ++i) {
          if (!events.would_keep(time)) {
            // This one and the rest of the burst sort after every kept event: keys only.
            while (i < count && events.leave_out(hash_chain(cycle, n + i))) ++i;
            break;
          }
          if (!events.take_step()) return;
          events.offer({time, fraction, hash_chain(cycle, n + i)});
        }
      }
      n += count;
    }
    if (rate > 0.0f) {
      const std::uint32_t bursts_total = n;
      const std::uint64_t j0 = std::max<std::uint64_t>(count_ceil(std::fmax(local_old - start, 0.0f) * rate), 1);
      for (std::uint64_t j = j0; j <= per_cycle; ++j) {
        const float L = static_cast<float>(j) / rate;
        const float T = start + L;
        if (T >= local_new) break;
        if (L <= C && T >= local_old) {
          const auto spawn_number = static_cast<std::uint32_t>(bursts_total + j - 1);
          const SpawnEvent event{T + s.start_delay, finite ? L / C : 0.0f, hash_chain(cycle, spawn_number)};
          if (events.would_keep(event.time)) {
            if (!events.take_step()) return;
            events.offer(event);
          } else if (!events.leave_out(event.key)) {
            break;  // later rate spawns of the cycle sort later still
          }
        } else if (!events.take_step()) {
          return;
        }
        if (j == per_cycle) break;  // the largest count would wrap
      }
    }
    if (d == last) break;
  }
}

// The longest life a continuous spawn can be given. Its fraction is always 0, and the lifetime
// moves monotonically with the random value, so the largest sits at one of its two ends.
float continuous_lifetime_bound(const ScalarSpec& lifetime) {
  const float low = evaluate_scalar(lifetime, 0.0f, 0.0f);
  const float high = evaluate_scalar(lifetime, 0.0f, unit_of(0xFFFFFFFFu));
  return std::fmax(std::fmax(low, high), kMinLifetime);
}

// Spawns at 1/R, 2/R, ... after the delay, keys 0, 1, ... Those older than any life they could be
// given die at birth and take no slot, and those past the list's room are later than every kept
// one: both only count their keys.
void continuous_spawns(const EmitterSettings& s, float local_old, float local_new, float new_time, float rate,
                       SpawnEventList& events) {
  const std::uint64_t first = std::max<std::uint64_t>(count_ceil(std::fmax(local_old, 0.0f) * rate), 1);
  const std::uint64_t last = count_ceil(local_new * rate);
  if (first >= last) return;
  const auto spawn_time = [&](std::uint64_t n) { return static_cast<float>(n) / rate + s.start_delay; };
  // The age at birth only falls as n grows, so the spawns that surely die form a prefix.
  const float longest_life = continuous_lifetime_bound(s.start_lifetime);
  std::uint64_t live_first = first;
  for (std::uint64_t end = last; live_first < end;) {
    const std::uint64_t mid = live_first + (end - live_first) / 2;
    if (std::fmax(new_time - spawn_time(mid), 0.0f) > longest_life) {
      live_first = mid + 1;
    } else {
      end = mid;
    }
  }
  events.leave_out_sequence(first, live_first);
  const std::uint64_t kept_end = live_first + std::min(last - live_first, events.room());
  for (std::uint64_t n = live_first; n < kept_end; ++n) {
    events.offer({spawn_time(n), 0.0f, static_cast<std::uint32_t>(n - 1)});
  }
  events.leave_out_sequence(kept_end, last);
}

}  // namespace

Emitter make_emitter(const EmitterSettings& settings, std::uint32_t max_particles) {
  Emitter emitter;
  emitter.settings = settings;
  emitter.max_particles = max_particles;
  return emitter;
}

float drag_factor_for(float dt, float drag) { return drag > 0.0f ? std::fmax(1.0f - dt * drag, 0.0f) : 1.0f; }

bool step_particle(Particle& particle, float dt, vesk_math::Vec3 gravity, float drag_factor,
                   const std::optional<Color>& end_color, float end_size_scale) {
  particle.life -= dt;
  if (particle.life <= 0.0f) return false;
  advance(particle, dt, gravity, drag_factor, end_color, end_size_scale);
  return true;
}

void update_emitter(Emitter& emitter, float dt) {
  const EmitterSettings& s = emitter.settings;
  const float drag_factor = drag_factor_for(dt, s.drag);

  // Phase 1: step, keeping the survivors in order by compaction in place.
  std::vector<Particle> dead;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < emitter.particles.size(); ++i) {
    Particle& p = emitter.particles[i];
    if (step_particle(p, dt, s.gravity, drag_factor, s.end_color, s.end_size_scale)) {
      if (kept != i) emitter.particles[kept] = p;
      ++kept;
    } else {
      dead.push_back(p);
    }
  }
  emitter.particles.resize(kept);

  // Phase 2: deaths.
  for (const Particle& d : dead) emitter.death_events.push_back({d.position, d.velocity, 0.0f, 0});

  // Phase 3: death bursts, not stepped in this update.
  spawn_death_bursts(emitter, dead);

  // Phase 4: spawns within the step.
  const float new_time = emitter.time + dt;
  const float local_old = emitter.time - s.start_delay;
  const float local_new = new_time - s.start_delay;
  const float rate = std::fmax(s.rate, 0.0f);
  if (local_new > 0.0f && local_old < local_new) {
    const std::uint64_t free_slots =
        emitter.max_particles - std::min<std::uint64_t>(emitter.particles.size(), emitter.max_particles);
    SpawnEventList list(free_slots);
    if (s.duration > 0.0f || !s.bursts.empty()) {
      cycle_spawns(s, local_old, local_new, rate, list);
    } else if (rate > 0.0f) {
      continuous_spawns(s, local_old, local_new, new_time, rate, list);
    }
    // Equal times keep generation order: cycle by cycle, bursts before rate spawns.
    for (const SpawnEvent& event : list.take_sorted()) {
      emitter.next_key = std::max(emitter.next_key, event.key + 1u);
      if (emitter.particles.size() >= emitter.max_particles) continue;
      Particle p = spawn_particle(s, event.key, event.fraction);
      // Born inside the step: aged and moved by what is left of it.
      const float age = std::fmax(new_time - event.time, 0.0f);
      if (step_particle(p, age, s.gravity, drag_factor, s.end_color, s.end_size_scale)) emitter.particles.push_back(p);
    }
    emitter.next_key = list.next_key_after_left_out(emitter.next_key);
  }
  emitter.time = new_time;
}

}  // namespace vesk_fx
