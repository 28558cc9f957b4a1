/*
 * Checks how clip names and indexes resolve against a source, and how blend spaces turn parameters
 * into clip weights. Most tests share one static clip library and compare the weights in order,
 * entry by entry. A one-dimensional space picks neighbouring samples; a two-dimensional one looks
 * for a triangle first and falls back to its hull edges. The normalisation of raw candidates and
 * the weighted duration are tested separately. Names that don't resolve drop out quietly, while
 * indexes outside their list stop the process.
 */
#include "framework/anim/blend_space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace blend_space_test {

using vesk_anim::AnimatorSource;
using vesk_anim::BlendCandidate;
using vesk_anim::BlendWeight;
using vesk_anim::BlendWeights;

namespace model = vesk_assets::gltf::model;

// idle 0 (1 s), walk 1 (2 s), run 2 (4 s), jump 3 (1 s), and a second "walk" 4 that never wins.
const std::vector<vesk_anim::AnimClip>& library_clips() {
  // Static, so the clips live until the program ends and a source may refer to them for as long as
  // a test needs. There are six, so 5 is the last valid index and 6 the first invalid one.
  static const std::vector<vesk_anim::AnimClip> clips = {
      {.name = "idle", .duration = 1.0f}, {.name = "walk", .duration = 2.0f}, {.name = "run", .duration = 4.0f},
      {.name = "jump", .duration = 1.0f}, {.name = "walk", .duration = 8.0f}, {.name = "", .duration = 1.0f},
  };
  return clips;
}

// The skeleton stays empty, since these tests need only the names and durations of clips.
AnimatorSource library() { return vesk_anim::LibrarySource{.skeleton = {}, .clips = library_clips()}; }

std::vector<BlendWeight> as_list(const BlendWeights& w) { return {w.begin(), w.end()}; }

void expect_weights(const BlendWeights& actual, const std::vector<BlendWeight>& expected) {
  // Indexing below needs equal sizes. The assertion returns from this helper only, so the calling
  // test goes on with its next case.
  ASSERT_EQ(actual.size(), expected.size()) << testing::PrintToString(as_list(actual));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].clip, expected[i].clip) << i;
    EXPECT_NEAR(actual[i].weight, expected[i].weight, 1e-6f) << i;
  }
}

TEST(ClipResolution, ByIndexBelowTheCountAndByFirstExactName) {
  std::vector<model::GltfAnimation> animations(2);
  // Animation 0 is left unnamed, so it can be reached by its index only.
  animations[1].name = "wave";
  const AnimatorSource gltf = vesk_anim::GltfSource{.animations = animations};
  struct Case {
    const char* name;
    AnimatorSource source;
    vesk_anim::ClipRef ref;
    std::optional<std::uint64_t> expected;
  };
  // "walk" names both clip 1 and clip 4, and the first one wins. Case matters, so "Walk" finds
  // nothing. An index is valid only below the clip count.
  const std::vector<Case> cases = {
      {"index 0", library(), vesk_anim::ClipIndex{0}, 0},
      {"last index", library(), vesk_anim::ClipIndex{5}, 5},
      {"index equal to the length", library(), vesk_anim::ClipIndex{6}, std::nullopt},
      {"first of two equal names", library(), vesk_anim::ClipName{"walk"}, 1},
      {"names compare exactly", library(), vesk_anim::ClipName{"Walk"}, std::nullopt},
      {"an empty library name matches", library(), vesk_anim::ClipName{""}, 5},
      {"unnamed animations never match", gltf, vesk_anim::ClipName{""}, std::nullopt},
      {"named animation", gltf, vesk_anim::ClipName{"wave"}, 1},
      {"animation index", gltf, vesk_anim::ClipIndex{0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vesk_anim::resolve_clip_ref(c.source, c.ref), c.expected);
  }
}

TEST(ClipResolution, BlendEntriesKeepTheOrderOfThoseThatResolve) {
  const std::vector<vesk_anim::BlendEntry> entries = {{"run", 0.2f}, {"missing", 0.3f}, {"idle", 0.5f}};
  // The missing entry is dropped and the weights are not scaled up: 0.2 and 0.5 stay as they are
  // and sum to 0.7. The order is that of the entries, not of the clip indexes.
  expect_weights(vesk_anim::resolve_blend_entries(entries, library()), {{2, 0.2f}, {0, 0.5f}});
}

vesk_anim::AnimMotion space_1d(std::vector<std::pair<std::string, float>> samples) {
  vesk_anim::BlendSpace1d space;
  // Samples are stored in the order given, which lets a case pass them unsorted.
  for (auto& [name, position] : samples) space.samples.push_back({name, position});
  return space;
}

TEST(BlendSpace1d, PicksTheBracketingPairOrAnEnd) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto idle_walk_run = space_1d({{"idle", 0.0f}, {"walk", 1.0f}, {"run", 2.0f}});
  struct Case {
    const char* name;
    vesk_anim::AnimMotion motion;
    float h;
    std::vector<BlendWeight> expected;
  };
  // Expected numbers are clip indexes in the library. At 1.5, halfway from walk at 1 to run at 2,
  // each gets 0.5. Exactly on walk the pair below it is chosen, so idle is listed with weight 0
  // and not left out. A dropped name doesn't raise the other weight: walk stays at 0.5. Samples
  // are taken by position, and one at NaN goes to the end, leaving idle and run to share.
  const std::vector<Case> cases = {
      {"between 1 and 2", idle_walk_run, 1.5f, {{1, 0.5f}, {2, 0.5f}}},
      {"below the first", idle_walk_run, -3.0f, {{0, 1.0f}}},
      {"above the last", idle_walk_run, 5.0f, {{2, 1.0f}}},
      {"on a sample lists both neighbours", idle_walk_run, 1.0f, {{0, 0.0f}, {1, 1.0f}}},
      {"NaN takes the first", idle_walk_run, nan, {{0, 1.0f}}},
      {"stored out of order", space_1d({{"run", 2.0f}, {"idle", 0.0f}, {"walk", 1.0f}}), 0.25f, {{0, 0.75f}, {1, 0.25f}}},
      {"two samples at one position give the first", space_1d({{"walk", 1.0f}, {"run", 1.0f}}), 1.0f, {{1, 1.0f}}},
      {"an unknown name drops its entry only", space_1d({{"walk", 0.0f}, {"missing", 1.0f}}), 0.5f, {{1, 0.5f}}},
      {"every name unknown", space_1d({{"a", 0.0f}, {"b", 1.0f}}), 0.5f, {}},
      {"no samples", space_1d({}), 0.5f, {}},
      {"a NaN position sorts last", space_1d({{"walk", nan}, {"idle", 0.0f}, {"run", 2.0f}}), 1.0f, {{0, 0.5f}, {2, 0.5f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_weights(vesk_anim::sample_blend_space(c.motion, library(), {c.h, 0.0f}), c.expected);
  }
}

struct Point {
  std::string name;
  float x, y;
};

// Stores the inverse of the matrix made by the two edges from p0. For a parameter point, its
// offset from p0 times this matrix gives the weights of p1 and p2, and p0 gets the remainder. The
// three points must not lie on one line, or the determinant is zero and the division fails to give
// finite numbers.
vesk_anim::BlendTriangle triangle(const std::vector<Point>& points, std::uint64_t p0, std::uint64_t p1, std::uint64_t p2) {
  const float e1x = points[p1].x - points[p0].x, e1y = points[p1].y - points[p0].y;
  const float e2x = points[p2].x - points[p0].x, e2y = points[p2].y - points[p0].y;
  // The sign follows the winding, which cancels out in the inverse, so either direction round the
  // triangle works.
  const float det = e1x * e2y - e2x * e1y;
  return {.m00 = e2y / det, .m01 = -e2x / det, .m10 = -e1y / det, .m11 = e1x / det,
          .p0 = p0, .p1 = p1, .p2 = p2, .ox = points[p0].x, .oy = points[p0].y};
}

vesk_anim::BlendSpace2d space_2d(const std::vector<Point>& points) {
  // Triangles and hull edges are left empty for the test to fill in.
  vesk_anim::BlendSpace2d space;
  for (const Point& p : points) space.points.push_back({p.name, p.x, p.y});
  return space;
}

TEST(BlendSpace2d, BarycentricInsideTrianglesElseTheNearestHullEdge) {
  // The unit square split along the diagonal walk–run; the second triangle lists its points so
  // that a point on the shared edge would come out in the other order.
  const std::vector<Point> square = {{"idle", 0, 0}, {"walk", 1, 0}, {"run", 0, 1}, {"jump", 1, 1}};
  // The square lists its names in library order, so a point number and its clip index are the same
  // in these cases.
  vesk_anim::BlendSpace2d split = space_2d(square);
  split.triangles = {triangle(square, 0, 1, 2), triangle(square, 3, 2, 1)};
  // The four outer sides by point number, once round the square; the diagonal is inside and is not
  // among them.
  split.hull_edges = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
  vesk_anim::BlendSpace2d no_hull = split;
  no_hull.hull_edges.clear();
  vesk_anim::BlendSpace2d degenerate_first = split;
  // An edge from point 0 to itself has no length to project onto. From (0.5, -1) it is about 1.118
  // away, against 1 for the real edge, so the real one must win.
  degenerate_first.hull_edges = {{0, 0}, {0, 1}};
  // One point, with neither triangles nor edges. It is point 0 but names clip 2.
  const vesk_anim::BlendSpace2d single = space_2d({{"run", 5, 5}});
  vesk_anim::BlendSpace2d unknown = space_2d({{"x", 0, 0}, {"y", 1, 0}, {"z", 0, 1}});
  unknown.triangles = {triangle({{"x", 0, 0}, {"y", 1, 0}, {"z", 0, 1}}, 0, 1, 2)};

  struct Case {
    const char* name;
    vesk_anim::BlendSpace2d space;
    vesk_anim::BlendParams p;
    std::vector<BlendWeight> expected;
  };
  // At (0.75, 0.75) the offset from point 3 is (-0.25, -0.25), which gives points 2 and 1 a
  // quarter each and leaves 0.5 for point 3, in the triangle's own order. At (0.5, -5e-7) the
  // third weight is slightly negative; it is clamped to 0 and the other two are divided by their
  // sum, 1.0000005. At (2, 1.5) the nearest place on the hull is the corner at point 3, which
  // takes everything.
  const std::vector<Case> cases = {
      {"inside the first triangle", split, {0.25f, 0.25f}, {{0, 0.5f}, {1, 0.25f}, {2, 0.25f}}},
      {"inside the second triangle", split, {0.75f, 0.75f}, {{3, 0.5f}, {2, 0.25f}, {1, 0.25f}}},
      {"on the shared edge the first triangle wins", split, {0.5f, 0.5f}, {{1, 0.5f}, {2, 0.5f}}},
      {"5e-7 outside still counts as inside, clamped and renormalised", split, {0.5f, -5e-7f},
       {{0, 0.5000005f / 1.0000005f}, {1, 0.5f / 1.0000005f}}},
      {"outside goes to the nearest hull edge", split, {0.5f, -1.0f}, {{0, 0.5f}, {1, 0.5f}}},
      {"outside beyond an end of the edge", split, {2.0f, 1.5f}, {{3, 1.0f}}},
      {"no hull gives point 0", no_hull, {0.5f, -1.0f}, {{0, 1.0f}}},
      {"a degenerate edge is measured from its first point", degenerate_first, {0.5f, -1.0f}, {{0, 0.5f}, {1, 0.5f}}},
      {"a single point", single, {-9.0f, 9.0f}, {{2, 1.0f}}},
      {"every name unknown", unknown, {0.25f, 0.25f}, {}},
      {"no points", vesk_anim::BlendSpace2d{}, {0.0f, 0.0f}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_weights(vesk_anim::sample_blend_space(c.space, library(), c.p), c.expected);
  }
}

TEST(BlendSpace2dDeathTest, ATriangleNamingAMissingPointStops) {
  const std::vector<Point> points = {{"idle", 0, 0}, {"walk", 1, 0}, {"run", 0, 1}};
  vesk_anim::BlendSpace2d space = space_2d(points);
  space.triangles = {triangle(points, 0, 1, 2)};
  // The index is changed after the matrix is built, so the parameter point still falls inside the
  // triangle and the missing corner has to be looked up.
  space.triangles[0].p2 = 3;
  EXPECT_DEATH(vesk_anim::sample_blend_space(space, library(), {0.25f, 0.25f}), "blend space names point 3 of its 3 points");
}

TEST(BlendWeightsNormalisation, DropsNegligibleCandidatesAndSnapsNearlyWholeOnes) {
  struct Case {
    const char* name;
    std::vector<BlendCandidate> input;
    std::vector<BlendCandidate> expected;
  };
  // A candidate counts if its weight is above 1e-6, and the kept ones are divided by their sum: 1
  // and 3 become 0.25 and 0.75. If none is kept, the first input gets the whole weight. In the
  // last case 0.00002 passes that floor, but the other share is then about 0.9999998, near enough
  // to one to stand alone.
  const std::vector<Case> cases = {
      {"middle candidate not above 1e-6", {{0, 0.6f}, {1, 0.0000005f}, {2, 0.4f}}, {{0, 0.6f}, {2, 0.4f}}},
      {"edge result nearly whole", {{4, 0.9999996f}, {7, 0.0000004f}}, {{4, 1.0f}}},
      {"none kept gives the first input", {{3, 0.0f}, {5, 1e-7f}}, {{3, 1.0f}}},
      {"one kept stands alone", {{3, 0.0f}, {5, 0.2f}}, {{5, 1.0f}}},
      {"renormalised to sum one", {{0, 1.0f}, {1, 3.0f}}, {{0, 0.25f}, {1, 0.75f}}},
      {"a share of 0.999999 after renormalising stands alone", {{0, 100.0f}, {1, 0.00002f}}, {{0, 1.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = vesk_anim::normalise_blend_weights(c.input);
    // A wrong count must end the test before the loop reads past the shorter list.
    ASSERT_EQ(result.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(result[i].point, c.expected[i].point);
      EXPECT_NEAR(result[i].weight, c.expected[i].weight, 1e-6f);
    }
  }
}

TEST(BlendWeightsNormalisationDeathTest, MoreThanThreeWeightedCandidatesStop) {
  // Three is the most a triangle can yield, so a fourth candidate with real weight breaks a
  // precondition and is not trimmed away.
  const std::vector<BlendCandidate> four = {{0, 0.25f}, {1, 0.25f}, {2, 0.25f}, {3, 0.25f}};
  EXPECT_DEATH(vesk_anim::normalise_blend_weights(four), "more than three blend candidates carry weight");
}

TEST(WeightedDuration, SumsDurationTimesWeight) {
  BlendWeights half_walk_half_run;
  // Half of walk's 2 seconds plus half of run's 4 seconds makes 3.
  half_walk_half_run.push_back({1, 0.5f});
  half_walk_half_run.push_back({2, 0.5f});
  EXPECT_FLOAT_EQ(vesk_anim::weighted_duration(half_walk_half_run, library()), 3.0f);
  // With no weights the sum is exactly 0, so a caller that divides a time by it has to deal with
  // that case first.
  EXPECT_EQ(vesk_anim::weighted_duration(BlendWeights{}, library()), 0.0f);
}

TEST(WeightedDurationDeathTest, AnUnresolvedIndexStops) {
  BlendWeights past_the_end;
  // Writing the index by hand goes round the name and index lookup, which would have returned
  // nothing for 6.
  past_the_end.push_back({6, 1.0f});
  EXPECT_DEATH(vesk_anim::weighted_duration(past_the_end, library()), "clip 6 is past the 6 clips");
}

}  // namespace blend_space_test
