// What the render components own is given up exactly once, with the last row that holds it: asset
// handles (counted by the asset server's removal events), shared matrix blocks and shared effect
// definitions (counted by probes that their last owner destroys).
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/assets/asset_server.h"
#include "framework/ecs/column.h"
#include "framework/ecs/hierarchy.h"
#include "framework/ecs/world.h"
#include "framework/render/pick/pick_triangles.h"
#include "framework/render/scene/components.h"

namespace render_release_test {
// A minimal asset whose content does not matter: the cases count only slots being freed.
struct ProbeAsset {
  int value = 0;
};
}  // namespace render_release_test

template <>
struct vesk::TypeName<render_release_test::ProbeAsset> : vesk::NamedAs<"render_release_test::ProbeAsset"> {};

namespace render_release_test {
namespace {

using namespace vesk_render::scene;
using vesk_assets::AssetHandle;
using vesk_ecs::EntityId;
using vesk_ecs::World;
using vesk_ecs::hierarchy::GlobalMatrix;

// Counts how often the shared thing it stands for was destroyed.
struct FreeCounter {
  // Borrowed, so the counter must outlive the last owner of this object. A copy of the object
  // would add a count of its own when destroyed, which is why it is built in place by make_shared
  // below.
  int* frees;
  ~FreeCounter() { ++*frees; }
};

// Members are destroyed in reverse order, so the World and the handles in its rows go before the
// server that issued them. The World is optional so that a case can destroy it early and still ask
// the server what was freed.
struct Fixture {
  vesk_assets::AssetServer server;
  std::optional<World> world{std::in_place};

  AssetHandle asset() { return server.add(ProbeAsset{}); }
  // Slots freed since the last call: the state lock acts on the drop notices first.
  std::size_t released() {
    { const auto state = server.lock_state(); }
    std::size_t removed = 0;
    // Taking the events empties the queue, so a removal is reported by one call only. Results are
    // therefore steps and not totals: 1 and then 2 means three slots freed.
    for (const vesk_assets::AssetEvent& event : server.take_events()) {
      // Other kinds are passed over, so adding assets does not disturb the count.
      if (event.kind == vesk_assets::AssetEventKind::Removed) ++removed;
    }
    return removed;
  }
};

void last_row_releases_the_handle(Fixture& f) {
  EntityId first;
  EntityId second;
  {
    // These local handles end with the block, leaving the rows as the only owners. Still alive,
    // they would keep both slots occupied after the second despawn.
    const AssetHandle mesh = f.asset();
    const AssetHandle material = f.asset();
    first = f.world->spawn(Mesh3d{mesh}, MeshMaterial3d{material}, MeshMorphs{f.asset()});
    second = f.world->spawn(Mesh3d{mesh}, MeshMaterial3d{material});
  }
  EXPECT_EQ(f.released(), 0u);
  ASSERT_TRUE(f.world->despawn(first));
  EXPECT_EQ(f.released(), 1u);  // only the morphs were the first row's alone
  ASSERT_TRUE(f.world->despawn(second));
  // The mesh and the material go now, each once, although two rows held them.
  EXPECT_EQ(f.released(), 2u);
}

void moved_row_releases_once_in_total(Fixture& f) {
  const EntityId entity = f.world->spawn(Mesh3d{f.asset()});
  // Each insert gives the entity a new set of components, so the values it already has must be
  // carried over to a new row. A copy left behind would raise a strong count, and a handle dropped
  // on the way would free a slot early.
  ASSERT_TRUE(f.world->insert(entity, GlobalMatrix{}));
  ASSERT_TRUE(f.world->insert(entity, MeshMaterial3d{f.asset()}));
  // No effect definition is given, so the texture is the only thing owned here.
  ASSERT_TRUE(f.world->insert(entity, ParticleEffect3d{nullptr, f.asset(), 0.5f}));
  EXPECT_EQ(f.world->get<Mesh3d>(entity)->mesh.strong_count(), 1u);
  EXPECT_EQ(f.world->get<MeshMaterial3d>(entity)->material.strong_count(), 1u);
  EXPECT_EQ(f.world->get<ParticleEffect3d>(entity)->texture.strong_count(), 1u);
  EXPECT_EQ(f.released(), 0u);
  ASSERT_TRUE(f.world->despawn(entity));
  // One slot each for mesh, material and effect texture, despite the moves in between.
  EXPECT_EQ(f.released(), 3u);
}

void clearing_releases_every_row(Fixture& f) {
  const auto erased = vesk_ecs::new_column<Mesh3d>();
  // Typed view of the same column: rows go in through this reference and are cleared through the
  // erased one, so the erased call must still destroy real Mesh3d values.
  auto& column = vesk_ecs::column_cast<Mesh3d>(*erased);
  for (std::size_t row = 0; row < 300; ++row) column.push_row(Mesh3d{f.asset()}, 1, 1, 1);
  EXPECT_EQ(f.released(), 0u);
  erased->clear();
  EXPECT_EQ(erased->len(), 0u);
  EXPECT_EQ(f.released(), 300u);
}

void dropped_table_frees_the_shared_matrix_block_with_its_last_row(Fixture& f) {
  // The deleter writes to this local by reference, so the block has to be freed before the
  // function returns; resetting the World below does that.
  int frees = 0;
  std::vector<EntityId> entities;
  {
    // An array made with new[] needs delete[], and counting in the deleter shows exactly when the
    // last owner lets go.
    const std::shared_ptr<const vesk_math::Mat4[]> block(new vesk_math::Mat4[2]{}, [&frees](const vesk_math::Mat4* m) {
      ++frees;
      delete[] m;
    });
    for (int row = 0; row < 3; ++row) {
      // The three rows share the one block, but each gets an asset of its own, so the two kinds of
      // ownership can be told apart.
      entities.push_back(
          f.world->spawn(SkinnedMesh3d{{EntityId{1, 0}, EntityId{2, 0}}, f.asset(), block, 2}, GlobalMatrix{}));
    }
  }
  ASSERT_TRUE(f.world->despawn(entities[0]));
  EXPECT_EQ(frees, 0);
  EXPECT_EQ(f.released(), 1u);
  // Destroys the World with two rows still in it: one release of the shared block, two of the
  // separate assets.
  f.world.reset();
  EXPECT_EQ(frees, 1);
  EXPECT_EQ(f.released(), 2u);
}

void shared_effect_definition_is_freed_after_the_last_row(Fixture& f) {
  int frees = 0;
  std::vector<EntityId> entities;
  {
    const auto probe = std::make_shared<FreeCounter>(&frees);
    // The aliasing constructor shares ownership with the probe while pointing at nothing. Copies
    // keep the probe alive although get() returns null, so no real definition has to be built.
    const std::shared_ptr<const vesk_fx::ParticleEffectDefinition> effect(probe, nullptr);
    for (int row = 0; row < 3; ++row) entities.push_back(f.world->spawn(ParticleEffect3d{effect, f.asset(), 0.0f}));
  }
  // The middle row goes first, so the rows do not leave in the order they came.
  ASSERT_TRUE(f.world->despawn(entities[1]));
  ASSERT_TRUE(f.world->despawn(entities[0]));
  EXPECT_EQ(frees, 0);
  EXPECT_EQ(f.released(), 2u);
  ASSERT_TRUE(f.world->despawn(entities[2]));
  EXPECT_EQ(frees, 1);
  EXPECT_EQ(f.released(), 1u);
}

void marker_column_holds_no_values(Fixture& f) {
  const auto erased = vesk_ecs::new_column<vesk_render::pick::PickTriangles>();
  auto& column = vesk_ecs::column_cast<vesk_render::pick::PickTriangles>(*erased);
  // A marker has no value to pass, so push_row takes only the three numbers that follow the value
  // in the Mesh3d case.
  for (int row = 0; row < 5; ++row) column.push_row(1, 1, 1);
  ASSERT_EQ(erased->len(), 5u);
  for (std::size_t row = 0; row < 5; ++row) {
    const vesk_ecs::ErasedRef value = erased->get(row);
    EXPECT_EQ(value.type, vesk::type_identity<vesk_render::pick::PickTriangles>());
    // Even without stored values a row must yield a usable reference: the right type and an
    // address that is not null.
    EXPECT_NE(value.address, nullptr);
  }
  erased->clear();
  EXPECT_EQ(erased->len(), 0u);
  EXPECT_EQ(f.released(), 0u);
}

struct ReleaseCase {
  std::string_view name;
  void (*run)(Fixture&);
};

constexpr ReleaseCase kCases[] = {
    {"last row", &last_row_releases_the_handle},
    {"moved row", &moved_row_releases_once_in_total},
    {"cleared column", &clearing_releases_every_row},
    {"dropped table", &dropped_table_frees_the_shared_matrix_block_with_its_last_row},
    {"shared definition", &shared_effect_definition_is_freed_after_the_last_row},
    {"marker column", &marker_column_holds_no_values},
};

TEST(RenderRelease, EachOwnedResourceGoesOnceWithItsLastRow) {
  for (const ReleaseCase& release : kCases) {
    SCOPED_TRACE(release.name);
    // A new fixture for each case keeps events and live handles of one from being counted in the
    // next. A failed assertion inside a case returns from that case only, and the loop continues.
    Fixture fixture;
    release.run(fixture);
  }
}

}  // namespace
}  // namespace render_release_test
