// Validation runs for every material the renderer uploads, every frame one changes: it must not
// allocate. This file replaces the program's operator new to count; operator delete is replaced
// beside it, so every block is freed the way it was taken.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "framework/render/material/validation.h"

namespace {
std::atomic<long> allocations_made{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations_made.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// The non-throwing form too (std::stable_sort's buffer takes one): left to the runtime, its blocks
// would reach the free() above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations_made.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace vesk_render::material {
namespace {

TEST(MaterialValidationAllocation, NoneOnSuccessOrOnAFailureWithTexturesInEverySlotKind) {
  Material m;
  m.base_color_texture = MaterialTexture{AssetLease{1, 1}};
  m.clearcoat = Clearcoat{};
  m.clearcoat->normal_texture = MaterialTexture{AssetLease{2, 1}};
  m.transmission = Transmission{};
  m.volume = Volume{};
  m.toon = Toon{};
  m.toon->highlight = ToonHighlight{};
  m.toon->highlight->texture = MaterialTexture{AssetLease{3, 1}};
  m.lightmap = Lightmap{MaterialTexture{AssetLease{4, 1}}};

  const long before = allocations_made.load();
  const bool passed = validate_material(m).has_value();
  m.lightmap->texture.transform.offset[1] = std::numeric_limits<float>::infinity();
  const bool refused = !validate_material(m).has_value();
  const long made = allocations_made.load() - before;

  EXPECT_TRUE(passed);
  EXPECT_TRUE(refused);
  EXPECT_EQ(made, 0);
}

}  // namespace
}  // namespace vesk_render::material
