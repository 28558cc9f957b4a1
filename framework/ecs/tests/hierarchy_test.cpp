// World-space matrices along ChildOf: insertion of missing matrices, parent-times-local products,
// nearest ancestors, change-only writes and chunk skipping, and the installed system.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "framework/ecs/hierarchy.h"
#include "framework/ecs/schedule/executor.h"
#include "framework/ecs/tests/test_fragments.h"

namespace vesk_ecs {
namespace {

using hierarchy::GlobalMatrix;
using vesk_math::Mat4;
using vesk_math::Quat;
using vesk_math::Transform3d;
using vesk_math::Vec3;

// The product written out by hand, independent of the system's own.
Mat4 product(const Mat4& p, const Mat4& l) {
  // Storage is column-major: m[c * 4 + r] is row r of column c. Each element is row r of p times
  // column c of l.
  Mat4 g;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      // For c = 3 and r = 1 this is p.m[1] * l.m[12] + p.m[5] * l.m[13] + p.m[9] * l.m[14] +
      // p.m[13] * l.m[15]. Float addition is not associative, so reordering the four terms could
      // change the last bits and break the bitwise comparison below.
      g.m[c * 4 + r] = p.m[0 * 4 + r] * l.m[c * 4 + 0] + p.m[1 * 4 + r] * l.m[c * 4 + 1] +
                       p.m[2 * 4 + r] * l.m[c * 4 + 2] + p.m[3 * 4 + r] * l.m[c * 4 + 3];
    }
  }
  return g;
}

// Uses the library's own conversion, so the tests check how matrices are combined, not how a
// transform becomes a matrix.
Mat4 local(const Transform3d& t) { return vesk_math::transform3d_to_mat4(t); }
// Only the translation is given; rotation and scale keep the defaults of Transform3d.
Transform3d at(float x, float y = 0.0f, float z = 0.0f) { return Transform3d{{x, y, z}}; }

// A missing matrix is recorded as a failure and replaced by Mat4{}, so the caller's comparison
// goes on without a null dereference. ASSERT_NE cannot be used here because it needs a function
// returning void.
Mat4 matrix_of(const World& world, EntityId entity) {
  const GlobalMatrix* found = world.get<GlobalMatrix>(entity);
  EXPECT_NE(found, nullptr);
  return found == nullptr ? Mat4{} : found->matrix;
}

// Every GlobalMatrix column's changed ticks, archetype by archetype.
std::vector<std::vector<Tick>> matrix_ticks(const World& world) {
  // The fragment id is dereferenced unchecked, so GlobalMatrix must already be registered; the
  // tests call this after a propagation. Ticks stay grouped by archetype, so a row that moves to
  // another archetype changes the shape of the result even when its tick is the same.
  std::vector<std::vector<Tick>> out;
  const FragmentId id = *world.fragment_id<GlobalMatrix>();
  for (const Archetype& archetype : world.archetypes().archetypes()) {
    for (std::size_t i = 0; i < archetype.signature.size(); ++i) {
      if (archetype.signature[i] != id) continue;
      const auto ticks = archetype.columns[i]->changed_ticks();
      out.emplace_back(ticks.begin(), ticks.end());
    }
  }
  return out;
}

// One propagation does two steps for a new root: it inserts the identity, which fires the added
// hook, then writes the local matrix into the existing fragment. The second step is no insertion,
// so the hook sees exactly one value, the identity.
TEST(GlobalMatrices, RootGetsTheIdentityFirstThenItsLocalMatrix) {
  World world;
  const Transform3d placed{{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {2.0f, 2.0f, 2.0f}};
  const EntityId root = world.spawn(placed);
  std::vector<Mat4> seen;
  world.add_hook<GlobalMatrix>(
      HookEvent::added, HookHandler::callback([&](World& w, std::uint32_t index, std::uint32_t generation) {
        seen.push_back(w.get<GlobalMatrix>(EntityId{index, generation})->matrix);
      }));
  hierarchy::GlobalMatrixPropagation propagation;
  hierarchy::propagate_global_matrices(world, propagation);
  EXPECT_EQ(seen, std::vector<Mat4>{Mat4::identity()});
  EXPECT_EQ(matrix_of(world, root), local(placed));
}

// The parent turns a quarter about z, scales by 2 and moves by (1, 2, 3). The child's offset (1,
// 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (1, 4, 3), which the last three checks expect.
TEST(GlobalMatrices, ChildIsParentTimesLocalBitForBit) {
  World world;
  const Transform3d parent_local{{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.70710677f, 0.70710677f}, {2.0f, 2.0f, 2.0f}};
  const Transform3d child_local = at(1.0f);
  const EntityId root = world.spawn(parent_local);
  const EntityId child = world.spawn(child_local);
  ASSERT_TRUE(world.set_parent(child, root));
  hierarchy::GlobalMatrixPropagation propagation;
  hierarchy::propagate_global_matrices(world, propagation);
  const Mat4 expected = product(local(parent_local), local(child_local));
  const Mat4 got = matrix_of(world, child);
  for (int i = 0; i < 16; ++i) {
    // Comparing bits is stricter than comparing floats, where 0.0f equals -0.0f.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got.m[i]), std::bit_cast<std::uint32_t>(expected.m[i])) << i;
  }
  // Column 3 holds the translation.
  EXPECT_NEAR(got.at(3, 0), 1.0f, 1e-5f);
  EXPECT_NEAR(got.at(3, 1), 4.0f, 1e-5f);
  EXPECT_NEAR(got.at(3, 2), 3.0f, 1e-5f);
}

// A parent without a transform gets no matrix and is passed over. The child at y = 1 takes the
// grandparent's x = 5 and ends at (5, 1, 0). The orphan's only ancestor has no matrix, so its
// local matrix is multiplied by the identity.
TEST(GlobalMatrices, NearestAncestorWithAMatrixOrTheIdentity) {
  World world;
  const EntityId grandparent = world.spawn(at(5.0f));
  const EntityId bare_parent = world.spawn(tests::Slot<0>{});
  const EntityId child = world.spawn(at(0.0f, 1.0f));
  ASSERT_TRUE(world.set_parent(bare_parent, grandparent));
  ASSERT_TRUE(world.set_parent(child, bare_parent));
  const EntityId orphan_parent = world.spawn(tests::Slot<1>{});
  const EntityId orphan = world.spawn(at(0.0f, 0.0f, 7.0f));
  ASSERT_TRUE(world.set_parent(orphan, orphan_parent));
  hierarchy::GlobalMatrixPropagation propagation;
  hierarchy::propagate_global_matrices(world, propagation);
  EXPECT_EQ(world.get<GlobalMatrix>(bare_parent), nullptr);
  EXPECT_EQ(matrix_of(world, child), product(local(at(5.0f)), local(at(0.0f, 1.0f))));
  EXPECT_EQ(matrix_of(world, orphan), product(Mat4::identity(), local(at(0.0f, 0.0f, 7.0f))));
}

// A chain of three plus one unrelated root. The grandchild starts at (1, 2, 3); moving the root to
// x = 10 puts it at (10, 2, 3) although its own transform was never touched.
TEST(GlobalMatrices, MovingAParentMovesItsSubtreeAndNothingElseIsWritten) {
  World world;
  const EntityId root = world.spawn(at(1.0f));
  const EntityId child = world.spawn(at(0.0f, 2.0f));
  const EntityId grandchild = world.spawn(at(0.0f, 0.0f, 3.0f));
  const EntityId other = world.spawn(at(9.0f));
  ASSERT_TRUE(world.set_parent(child, root));
  ASSERT_TRUE(world.set_parent(grandchild, child));
  hierarchy::GlobalMatrixPropagation propagation;
  hierarchy::propagate_global_matrices(world, propagation);

  // Unchanged: no matrix written, no tick raised.
  const std::vector<std::vector<Tick>> ticks = matrix_ticks(world);
  const Mat4 before = matrix_of(world, grandchild);
  hierarchy::propagate_global_matrices(world, propagation);
  EXPECT_EQ(matrix_ticks(world), ticks);
  EXPECT_EQ(propagation.last_stats.matrices_written, 0u);
  EXPECT_EQ(propagation.last_stats.chunks_recomputed, 0u);
  EXPECT_EQ(matrix_of(world, grandchild), before);

  world.get_mut<Transform3d>(root)->translation.x = 10.0f;
  hierarchy::propagate_global_matrices(world, propagation);
  const Mat4 root_matrix = local(at(10.0f));
  const Mat4 child_matrix = product(root_matrix, local(at(0.0f, 2.0f)));
  EXPECT_EQ(matrix_of(world, root), root_matrix);
  EXPECT_EQ(matrix_of(world, child), child_matrix);
  EXPECT_EQ(matrix_of(world, grandchild), product(child_matrix, local(at(0.0f, 0.0f, 3.0f))));
  EXPECT_EQ(matrix_of(world, other), local(at(9.0f)));
  // Root, child and grandchild; the unrelated root at x = 9 is not counted.
  EXPECT_EQ(propagation.last_stats.matrices_written, 3u);
}

// NaN compares unequal to itself, so a recomputed NaN matrix never matches the stored one and is
// written again, where an ordinary unchanged matrix would not be.
TEST(GlobalMatrices, ANanTransformIsRewrittenEveryRun) {
  World world;
  const EntityId broken = world.spawn(at(std::numeric_limits<float>::quiet_NaN()));
  hierarchy::GlobalMatrixPropagation propagation;
  hierarchy::propagate_global_matrices(world, propagation);
  // The result is dropped on purpose: asking for mutable access marks the transform as changed
  // without altering it, which gives the second run a reason to recompute the row.
  world.get_mut<Transform3d>(broken);
  hierarchy::propagate_global_matrices(world, propagation);
  EXPECT_EQ(propagation.last_stats.matrices_written, 1u);
  EXPECT_TRUE(std::isnan(matrix_of(world, broken).at(3, 0)));
}

// Covers two moves of one child: from x = 1 to x = 2, which changes its matrix, and then to a twin
// parent also at x = 2, which does not.
TEST(GlobalMatrices, ReparentingRecomputesAndSameResultsWriteNothing) {
  World world;
  const EntityId first = world.spawn(at(1.0f));
  const EntityId second = world.spawn(at(2.0f));
  const EntityId twin = world.spawn(at(2.0f));
  const EntityId sibling = world.spawn(at(0.0f, 1.0f));
  const EntityId child = world.spawn(at(0.0f, 1.0f));
  ASSERT_TRUE(world.set_parent(child, first));
  // The new parent's archetype already exists and is cached: the arriving row still counts.
  ASSERT_TRUE(world.set_parent(sibling, second));
  hierarchy::GlobalMatrixPropagation propagation;
  hierarchy::propagate_global_matrices(world, propagation);
  EXPECT_EQ(matrix_of(world, child), product(local(at(1.0f)), local(at(0.0f, 1.0f))));

  // The parent is part of the archetype, so set_parent moves the row. After the move, child and
  // sibling share one archetype because they hold the same fragments and the same parent.
  const std::uint32_t before = world.entities().slots()[child.index].archetype;
  ASSERT_TRUE(world.set_parent(child, second));
  EXPECT_NE(world.entities().slots()[child.index].archetype, before);
  EXPECT_EQ(world.entities().slots()[child.index].archetype, world.entities().slots()[sibling.index].archetype);
  hierarchy::propagate_global_matrices(world, propagation);
  EXPECT_EQ(matrix_of(world, child), product(local(at(2.0f)), local(at(0.0f, 1.0f))));

  // Taken after the write caused by the first move, so the second move is compared with up-to-date
  // ticks.
  const std::vector<std::vector<Tick>> ticks = matrix_ticks(world);
  ASSERT_TRUE(world.set_parent(child, twin));
  hierarchy::propagate_global_matrices(world, propagation);
  EXPECT_EQ(matrix_of(world, child), product(local(at(2.0f)), local(at(0.0f, 1.0f))));
  EXPECT_EQ(propagation.last_stats.matrices_written, 0u);
  // The row moved to another archetype and kept the tick of its last write.
  const std::vector<std::vector<Tick>> after = matrix_ticks(world);
  // Grouping by archetype differs after the move, so only the sorted collection of ticks is
  // compared.
  auto flatten = [](const std::vector<std::vector<Tick>>& all) {
    std::vector<Tick> out;
    for (const auto& one : all) out.insert(out.end(), one.begin(), one.end());
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(flatten(after), flatten(ticks));
}

// Each entity is the other's parent, so a walk upwards never meets a root. The depth still comes
// back as a finite number and propagation returns; the test asks only that both entities get a
// matrix, not which one.
TEST(GlobalMatrices, ALoopFinishes) {
  World world;
  const EntityId x = world.spawn(at(1.0f));
  const EntityId y = world.spawn(at(2.0f));
  ASSERT_TRUE(world.set_parent(x, y));
  ASSERT_TRUE(world.set_parent(y, x));
  const FragmentId child_of = world.register_child_of();
  EXPECT_EQ(world.relation_depth(world.entities().slots()[x.index].archetype, child_of), 4097u);
  hierarchy::GlobalMatrixPropagation propagation;
  hierarchy::propagate_global_matrices(world, propagation);
  EXPECT_NE(world.get<GlobalMatrix>(x), nullptr);
  EXPECT_NE(world.get<GlobalMatrix>(y), nullptr);
}

TEST(GlobalMatrices, OldChunksAreSkippedWithoutReadingRows) {
  World world;
  std::vector<EntityId> roots;
  for (int i = 0; i < 1000; ++i) roots.push_back(world.spawn(at(float(i + 1))));
  hierarchy::GlobalMatrixPropagation propagation;
  hierarchy::propagate_global_matrices(world, propagation);
  // Chunks hold 256 rows, so 1000 rows fill three chunks and part of a fourth.
  EXPECT_EQ(propagation.last_stats.chunks_recomputed, 4u);
  EXPECT_EQ(propagation.last_stats.matrices_written, 1000u);
  hierarchy::propagate_global_matrices(world, propagation);
  // Visited chunks include those that are looked at and then skipped, so this stays 4 while the
  // recomputed count drops to 0.
  EXPECT_EQ(propagation.last_stats.chunks_visited, 4u);
  EXPECT_EQ(propagation.last_stats.chunks_recomputed, 0u);

  // Row 600 lies in chunk 2, rows 512 to 767. That whole chunk is recomputed, but only the one row
  // whose matrix differs is written. Its x is 601 because the rows were spawned at i + 1.
  world.get_mut<Transform3d>(roots[600])->translation.y = 1.0f;
  hierarchy::propagate_global_matrices(world, propagation);
  EXPECT_EQ(propagation.last_stats.chunks_recomputed, 1u);
  EXPECT_EQ(propagation.last_stats.matrices_written, 1u);
  EXPECT_EQ(matrix_of(world, roots[600]), local(at(601.0f, 1.0f)));
}

// Two worlds go through the same operations in the same order, so their ticks can be compared as
// plain numbers. Round 0 inserts the matrices, round 1 finds nothing changed, and round 2 follows
// a moved root.
TEST(GlobalMatrices, TheInstalledSystemMatchesDirectCalls) {
  auto build = [](World& world) {
    const EntityId root = world.spawn(at(1.0f));
    const EntityId child = world.spawn(at(0.0f, 1.0f));
    EXPECT_TRUE(world.set_parent(child, root));
    return root;
  };
  World direct;
  World stepped;
  const EntityId direct_root = build(direct);
  const EntityId stepped_root = build(stepped);
  hierarchy::install_global_matrix_propagation(stepped, Phase::Late);
  hierarchy::GlobalMatrixPropagation propagation;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round == 2) {
      direct.get_mut<Transform3d>(direct_root)->translation.z = 4.0f;
      stepped.get_mut<Transform3d>(stepped_root)->translation.z = 4.0f;
    }
    // The same propagation object is used in all rounds, so the later ones are repeat runs and not
    // first runs.
    hierarchy::propagate_global_matrices(direct, propagation);
    run_schedule_step(stepped, Phase::Late);
    EXPECT_EQ(matrix_ticks(direct), matrix_ticks(stepped));
    EXPECT_EQ(direct.change_tick(), stepped.change_tick());
    // In a fresh world the root has index 0 and the child index 1, both with the root's
    // generation.
    for (std::uint32_t index = 0; index < 2; ++index) {
      const EntityId d{index, direct_root.generation};
      const EntityId s{index, stepped_root.generation};
      EXPECT_EQ(matrix_of(direct, d), matrix_of(stepped, s));
    }
  }
}

}  // namespace
}  // namespace vesk_ecs
