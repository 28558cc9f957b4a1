/*
 * Orders particle indices for blending by computing one distance key per index, sorting the keys,
 * and writing the indices back over the input span.
 */
#include "framework/gpu_render/particle_pass/particle_order.h"

#include <algorithm>
#include <vector>

#include "framework/base/fatal.h"
#include "framework/gpu_render/scene_draws/float_order.h"

namespace vesk_render {

void sort_particles_back_to_front(std::span<std::uint64_t> indices, std::span<const scene::ParticleSprite> particles,
                                  vesk_math::Vec3 camera) {
  if (indices.size() < 2) return;
  struct Keyed {
    std::uint32_t key;
    std::uint64_t index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(indices.size());
  for (const std::uint64_t index : indices) {
    if (index >= particles.size()) vesk::fatal("a particle index lies past the particle list");
    const vesk_math::Vec3 d = particles[index].centre - camera;
    // Float addition is not associative, so regrouping this sum could change a key and swap
    // particles at nearly equal distances.
    const float distance = d.z * d.z + (d.y * d.y + d.x * d.x);
    keyed.push_back({order_key(distance), index});
  }
  // Larger keys come first; squared distances 1, 9 and 9 for particles 0, 1 and 2 give the order
  // 1, 2, 0.
  std::ranges::stable_sort(keyed, [](const Keyed& a, const Keyed& b) {
    return a.key != b.key ? a.key > b.key : a.index < b.index;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) indices[i] = keyed[i].index;
}

}  // namespace vesk_render
