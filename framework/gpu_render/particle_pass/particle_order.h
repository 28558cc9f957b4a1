#pragma once
// Particle billboards blend over the scene, so each effect's particles are drawn from the farthest
// to the nearest. The order is a list of indices sorted in place; the particle list itself is left
// as it is, and the frame encode writes the particles' instance data in index order.
#include <cstdint>
#include <span>

#include "framework/math/vector.h"
#include "framework/render/scene/frame.h"

namespace vesk_render {

// Sorts `indices` (0..n-1, ascending, into `particles`) far to near by the squared distance
// dz^2 + (dy^2 + dx^2) from `camera`, in f32, keyed by `order_key`: a NaN with its sign bit clear
// counts as farther than every finite distance. Equal distances keep particle order.
void sort_particles_back_to_front(std::span<std::uint64_t> indices, std::span<const scene::ParticleSprite> particles,
                                  vesk_math::Vec3 camera);

}  // namespace vesk_render
