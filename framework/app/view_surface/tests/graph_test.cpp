/*
 * Checks graph validation, the match of a graph against a profile, and the merging of a view's
 * graph into an accumulated one. Small builder functions make resources, accesses and passes from
 * bare numbers, and the result of a call is reduced to a string, so most expectations compare the
 * exact error text as well as the rule that was broken. The two fixtures start from graphs that
 * pass, and each test then changes what it is about.
 */
#include "framework/app/view_surface/graph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vesk_app {
namespace {

// A resource that passes the format rules by itself unless the size is 0. The name is made from
// the id, which lets the merge tests see that an id changed while the name stayed.
SurfaceResource buffer(std::uint32_t id, std::uint64_t size = 64) {
  SurfaceResource resource;
  resource.name = "buffer-" + std::to_string(id);
  resource.size = size;
  resource.id = ResourceId{id};
  return resource;  // class 0, payload kind 0
}

// The stride matters for class 2, where it must be nonzero and divide the size: 12 bytes with
// stride 4 pass, 10 bytes with stride 4 do not.
SurfaceResource resource_of(std::uint32_t id, std::uint8_t resource_class, std::uint32_t kind, std::uint64_t size,
                            std::uint32_t stride = 0) {
  SurfaceResource resource = buffer(id, size);
  resource.resource_class = resource_class;
  resource.payload_kind = kind;
  resource.element_stride = stride;
  return resource;
}

// Takes its own copy of the resource, so the caller's is untouched. The bounds are pass ids, and
// nothing here checks that such passes exist or are in order.
SurfaceResource with_lifetime(SurfaceResource resource, std::uint32_t first, std::uint32_t last) {
  resource.lifetime = PassLifetime{PassId{first}, PassId{last}};
  return resource;
}

// The end is exclusive: 0 to 8 and 8 to 16 touch without overlapping, and an end of 64 still fits
// a 64-byte buffer.
PassAccess reads(std::uint32_t resource, std::uint64_t start, std::uint64_t end) {
  return PassAccess{start, end, ResourceId{resource}, 0, 0};
}

// Differs from reads() in the last field alone, which marks the access as a write.
PassAccess writes(std::uint32_t resource, std::uint64_t start, std::uint64_t end) {
  return PassAccess{start, end, ResourceId{resource}, 0, 1};
}

// Dependencies are taken as given, so a case can name the pass itself or a pass that does not
// exist.
SurfacePass pass(std::uint32_t id, std::vector<PassAccess> accesses = {}, std::vector<std::uint32_t> dependencies = {}) {
  SurfacePass result;
  result.name = "pass-" + std::to_string(id);
  result.accesses = std::move(accesses);
  for (const std::uint32_t dependency : dependencies) result.dependencies.push_back(PassId{dependency});
  result.id = PassId{id};
  return result;
}

// Success becomes "valid", which cannot be mistaken for an error, since error texts start with the
// error's type name.
std::string outcome(const std::expected<void, ViewGraphError>& result) {
  return result ? "valid" : to_string(result.error());
}

struct GraphCase {
  const char* what;
  ViewSurfaceGraph graph;
  const char* expected;
};

// Some graphs break several rules at once to pin which is reported. The second case has a repeated
// resource id, a zero size, a bad class and kind pairing, a self-dependency and a repeated pass
// id, and must still give DuplicateResource. Changing the order of the checks in the validator
// therefore changes these results.
TEST(ViewSurfaceGraphTest, ValidationFindsTheFirstBrokenRuleInItsOrder) {
  // Three cases worth tracing. With a window of 9 to 2, pass 2 depends on pass 9, so 9 runs first
  // and the window is not backwards. With writes at 20-30, 0-10 and 5-25, passes 1 and 2 are
  // apart, so 1 and 3, sharing 20-25, are the first hazard, ahead of 2 and 3. In the case with
  // ordered pairs, pass 3 reaches pass 1 through pass 2, so the first unordered pair is 1 and 4,
  // which share byte 9.
  const std::vector<GraphCase> cases = {
      {"empty", {}, "valid"},
      {"two resources with id 7 before any other fault",
       {{resource_of(7, 0, 0, 0), buffer(7), resource_of(8, 1, 0, 4)}, {pass(3, {}, {3}), pass(3)}, {}},
       "DuplicateResource(ResourceId(7))"},
      {"class 2 with stride 0", {{resource_of(1, 2, 3, 16, 0)}, {}, {}}, "InvalidFormat { resource: ResourceId(1) }"},
      {"class 2 with a size that is not a multiple of the stride",
       {{resource_of(1, 2, 3, 16, 4), resource_of(2, 2, 3, 10, 4)}, {}, {}},
       "InvalidFormat { resource: ResourceId(2) }"},
      {"a zero size", {{buffer(1), buffer(5, 0)}, {}, {}}, "InvalidFormat { resource: ResourceId(5) }"},
      {"class 1 with kind 0", {{resource_of(3, 1, 0, 8)}, {}, {}}, "InvalidFormat { resource: ResourceId(3) }"},
      {"a class beyond 3", {{resource_of(3, 4, 4, 8)}, {}, {}}, "InvalidFormat { resource: ResourceId(3) }"},
      {"every valid pairing",
       {{resource_of(1, 0, 0, 8), resource_of(2, 0, 1, 8), resource_of(3, 1, 2, 8), resource_of(4, 2, 3, 12, 4),
         resource_of(5, 3, 4, 8)},
        {pass(1, {reads(5, 0, 8), writes(4, 0, 12)})},
        {}},
       "valid"},
      {"a format fault comes before a pass fault",
       {{buffer(1), buffer(2, 0)}, {pass(3, {}, {3})}, {}},
       "InvalidFormat { resource: ResourceId(2) }"},
      {"a repeated pass id", {{}, {pass(4), pass(5), pass(4)}, {}}, "DuplicatePass(PassId(4))"},
      {"a pass that depends on itself", {{}, {pass(1), pass(3, {}, {1, 3})}, {}}, "SelfDependency(PassId(3))"},
      {"a pass that depends on a missing pass",
       {{}, {pass(1), pass(2, {}, {1, 9})}, {}},
       "UnknownDependency { pass: PassId(2), dependency: PassId(9) }"},
      {"an access to a missing resource",
       {{buffer(1)}, {pass(2, {reads(1, 0, 4), reads(5, 0, 4)})}, {}},
       "UnknownResource { pass: PassId(2), resource: ResourceId(5) }"},
      {"an access with start = end",
       {{buffer(1)}, {pass(2, {reads(1, 8, 8)})}, {}},
       "InvalidRange { pass: PassId(2), resource: ResourceId(1) }"},
      {"an access whose end is past the size",
       {{buffer(1, 64)}, {pass(2, {reads(1, 0, 64), reads(1, 60, 65)})}, {}},
       "InvalidRange { pass: PassId(2), resource: ResourceId(1) }"},
      {"a write to a class-3 resource",
       {{buffer(1), resource_of(2, 3, 4, 16)}, {pass(1, {writes(1, 0, 4), writes(2, 0, 4)})}, {}},
       "InvalidFormat { resource: ResourceId(2) }"},
      {"two overlapping accesses in one pass, one of them writing",
       {{buffer(1)}, {pass(1, {reads(1, 0, 8), writes(1, 7, 12)})}, {}},
       "IntraPassHazard { pass: PassId(1), resource: ResourceId(1) }"},
      {"touching ranges and overlapping reads in one pass",
       {{buffer(1)}, {pass(1, {writes(1, 0, 8), writes(1, 8, 16), reads(1, 16, 32), reads(1, 20, 40)})}, {}},
       "valid"},
      {"A <-> B", {{}, {pass(1, {}, {2}), pass(2, {}, {1})}, {}}, "DependencyCycle"},
      {"a longer cycle behind a valid pass",
       {{}, {pass(1), pass(2, {}, {1, 4}), pass(3, {}, {2}), pass(4, {}, {3})}, {}},
       "DependencyCycle"},
      {"a lifetime that names a missing pass",
       {{with_lifetime(buffer(1), 1, 9)}, {pass(1)}, {}},
       "InvalidLifetime { resource: ResourceId(1) }"},
      {"a last pass that comes before the first",
       {{buffer(1), with_lifetime(buffer(2), 2, 1)}, {pass(1), pass(2, {}, {1})}, {}},
       "InvalidLifetime { resource: ResourceId(2) }"},
      {"an access outside the lifetime window",
       {{with_lifetime(buffer(1), 1, 2)},
        {pass(1, {writes(1, 0, 8)}), pass(2, {reads(1, 0, 8)}, {1}), pass(3, {reads(1, 0, 8)}, {2})},
        {}},
       "AccessOutsideLifetime { pass: PassId(3), resource: ResourceId(1) }"},
      {"the window is positions in the walk, not ids",
       {{with_lifetime(buffer(1), 9, 2)}, {pass(2, {reads(1, 0, 8)}, {9}), pass(9, {writes(1, 0, 8)})}, {}},
       "valid"},
      {"two passes writing overlapping bytes with no path between them",
       {{buffer(1)}, {pass(4, {writes(1, 0, 16)}), pass(5), pass(6, {writes(1, 8, 24)})}, {}},
       "UnorderedHazard { resource: ResourceId(1), first: PassId(4), second: PassId(6) }"},
      {"the pair is named in collection order, not id order",
       {{buffer(1)}, {pass(6, {writes(1, 8, 24)}), pass(4, {reads(1, 0, 16)})}, {}},
       "UnorderedHazard { resource: ResourceId(1), first: PassId(6), second: PassId(4) }"},
      {"of several unordered pairs, the first in collection order",
       {{buffer(1)}, {pass(1, {writes(1, 20, 30)}), pass(2, {writes(1, 0, 10)}), pass(3, {writes(1, 5, 25)})}, {}},
       "UnorderedHazard { resource: ResourceId(1), first: PassId(1), second: PassId(3) }"},
      {"ordered pairs are passed over for a later unordered one",
       {{buffer(1)},
        {pass(1, {writes(1, 0, 10)}), pass(2, {writes(1, 0, 10)}, {1}), pass(3, {reads(1, 5, 6)}, {2}),
         pass(4, {reads(1, 9, 12)})},
        {}},
       "UnorderedHazard { resource: ResourceId(1), first: PassId(1), second: PassId(4) }"},
      {"the same, the later pass depending on the earlier",
       {{buffer(1)}, {pass(4, {writes(1, 0, 16)}), pass(6, {writes(1, 8, 24)}, {4})}, {}},
       "valid"},
      {"the same, the earlier pass depending on the later",
       {{buffer(1)}, {pass(4, {writes(1, 0, 16)}, {6}), pass(6, {writes(1, 8, 24)})}, {}},
       "valid"},
      {"the same, ordered through another pass",
       {{buffer(1)}, {pass(4, {writes(1, 0, 16)}), pass(5, {}, {4}), pass(6, {writes(1, 8, 24)}, {5})}, {}},
       "valid"},
      {"unordered passes that only read, or write apart",
       {{buffer(1)}, {pass(4, {reads(1, 0, 16), writes(1, 32, 40)}), pass(6, {reads(1, 8, 24), writes(1, 40, 48)})}, {}},
       "valid"},
  };
  for (const GraphCase& c : cases) {
    // Names the case in a failure message, since all cases share the one expectation below.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outcome(validate_view_graph(c.graph)), c.expected);
  }
}

// The numbers are written out so that a reordered variant shows up here. Adding or removing an
// alternative anywhere before the last moves UnsupportedCapability away from 14.
TEST(ViewSurfaceGraphTest, DiscriminantsFollowTheFixedOrder) {
  using namespace view_graph_error;
  EXPECT_EQ(ViewGraphError(StalePlan{}).index(), 0u);
  EXPECT_EQ(ViewGraphError(DependencyCycle{}).index(), 7u);
  EXPECT_EQ(ViewGraphError(InvalidFormat{}).index(), 9u);
  EXPECT_EQ(ViewGraphError(UnsupportedCapability{}).index(), 14u);
}

// Holds a profile with one capability and a graph that satisfies it: resource 1 requires the
// capability and the stamp is taken from the profile. Tests change one side and look for the error
// that follows.
class ProfileGraphTest : public ::testing::Test {
 protected:
  ProfileGraphTest() {
    profile.identity = SurfaceId{CoordinatorId{{{0xAB}}}, 1, 1};
    profile.digest[0] = 0x5A;
    profile.revision = 3;
    // Sixteen different byte values, so the expected error text also shows that the bytes are
    // printed in order.
    capability.id = CapabilityId{{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}};
    capability.digest[31] = 0x77;
    capability.name = "timestamp-queries";
    capability.encoded = {0xF5};
    // The map key has to equal the entry's own id, because a requirement carries an id to find its
    // entry by.
    profile.capabilities.emplace(capability.id, capability);

    SurfaceResource needs = buffer(1);
    // Copied from the capability itself, so the requirement is met until a test changes the
    // profile's entry.
    needs.capability = CapabilityRequirement{capability.name, capability.id, capability.digest};
    // Buffer 2 has no requirement, so a capability error has to name resource 1.
    graph.resources = {buffer(2), needs};
    graph.passes = {pass(1, {writes(1, 0, 8)})};
    // Must come after the profile's identity, digest and revision are set, because the stamp is a
    // copy and does not follow later changes.
    graph.stamp = GraphStamp{41, profile_stamp(profile)};
  }

  SurfaceCapability capability;
  SurfaceProfile profile;
  ViewSurfaceGraph graph;
};

TEST_F(ProfileGraphTest, TheStampMustNameTheProfileButNotItsEpoch) {
  EXPECT_EQ(outcome(validate_against_profile(graph, profile)), "valid");
  // The epoch goes from 41 to 99 and the graph still matches: this check compares the profile part
  // of the stamp and leaves the epoch out.
  graph.stamp.epoch = 99;
  EXPECT_EQ(outcome(validate_against_profile(graph, profile)), "valid");

  // Each copy from here on differs from the graph's stamp in one field: revision, then identity,
  // then digest. Any one of them is enough for StalePlan.
  SurfaceProfile moved_on = profile;
  moved_on.revision = 4;
  EXPECT_EQ(outcome(validate_against_profile(graph, moved_on)), "StalePlan");
  SurfaceProfile regenerated = profile;
  regenerated.identity.generation = 2;
  EXPECT_EQ(outcome(validate_against_profile(graph, regenerated)), "StalePlan");
  SurfaceProfile other_digest = profile;
  other_digest.digest[5] = 1;
  EXPECT_EQ(outcome(validate_against_profile(graph, other_digest)), "StalePlan");
}

// The entry is looked up by id, which stays the same in the loop, so these failures come from
// comparing the digest and the name of an entry that is present.
TEST_F(ProfileGraphTest, ARequirementNeedsAnEntryWithTheSameDigestAndName) {
  const std::string unsupported =
      "UnsupportedCapability { resource: ResourceId(1), capability: CapabilityId([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, "
      "12, 13, 14, 15, 16]) }";
  struct Change {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*apply)(SurfaceCapability&);
  };
  const Change changes[] = {
      {"another digest", [](SurfaceCapability& c) { c.digest[31] = 0x78; }},
      {"another name", [](SurfaceCapability& c) { c.name = "timestamp-query"; }},
      {"a name that differs only in case", [](SurfaceCapability& c) { c.name = "Timestamp-queries"; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    SurfaceProfile changed = profile;
    change.apply(changed.capabilities.begin()->second);
    // Stamps the graph from the changed profile, which rules out StalePlan and leaves the
    // capability entry as the one thing that can fail.
    graph.stamp.profile = profile_stamp(changed);
    EXPECT_EQ(outcome(validate_against_profile(graph, changed)), unsupported);
    // Passing a profile to the general validation runs the same capability check and gives the
    // same text.
    EXPECT_EQ(outcome(validate_view_graph(graph, &changed)), unsupported);
    // Without a profile the requirement is not checked.
    EXPECT_EQ(outcome(validate_view_graph(graph)), "valid");
  }
  // A missing entry is reported just like one that does not match.
  SurfaceProfile without = profile;
  without.capabilities.clear();
  EXPECT_EQ(outcome(validate_view_graph(graph, &without)), unsupported);
}

TEST_F(ProfileGraphTest, ProfilesCompareEveryFieldAndCopyTheirCapabilities) {
  SurfaceProfile copy = profile;
  EXPECT_EQ(copy, profile);
  // The map is copied with the profile, so renaming the copy's entry must not reach the original,
  // yet must make the two unequal.
  copy.capabilities.begin()->second.name = "other";
  EXPECT_EQ(profile.capabilities.begin()->second.name, "timestamp-queries");
  EXPECT_NE(copy, profile);

  // Starts again from an equal copy; otherwise the changed name would already explain the
  // difference.
  copy = profile;
  copy.capabilities.begin()->second.encoded = {0xF4};
  EXPECT_NE(copy, profile);

  // The typed value reads the encoded bytes; two handles made apart do not make profiles differ.
  copy = profile;
  // The capability's operator== leaves typed_value out, so setting it in one profile alone keeps
  // the two equal.
  copy.capabilities.begin()->second.typed_value = std::make_shared<const std::any>(true);
  EXPECT_EQ(copy, profile);
}

// Holds two graphs with equal stamps that merge without error. Their ids are deliberately out of
// order, so numbering by position or by the last id would give other results than numbering from
// the largest.
class MergeTest : public ::testing::Test {
 protected:
  MergeTest() {
    accumulated.stamp = GraphStamp{7, ProfileStamp{SurfaceId{CoordinatorId{{{1}}}, 2, 3}, {}, 1}};
    // The largest resource id, 3, is not the last one. The next free id is 4; counting on from the
    // last entry would give 3 again.
    accumulated.resources = {buffer(1), buffer(3), buffer(2)};
    // The largest pass id, 7, comes first, so new passes start at 8.
    accumulated.passes = {pass(7, {writes(1, 0, 8)}), pass(2, {reads(1, 0, 8)}, {7})};

    // The merge refuses a view whose stamp differs, epoch included.
    view.stamp = accumulated.stamp;
    view.resources = {buffer(30), with_lifetime(buffer(10), 5, 9), buffer(20)};
    // Pass 9 depends on pass 5, which stands after it in the list, so the merge must know all the
    // new ids before it rewrites references.
    view.passes = {pass(9, {writes(10, 0, 8), reads(30, 0, 4)}, {5}), pass(5, {writes(10, 8, 16), writes(20, 0, 8)})};
  }

  ViewSurfaceGraph accumulated;
  ViewSurfaceGraph view;
};

// New ids go out in list order, not in order of the old ids. Resources 30, 10 and 20 become 4, 5
// and 6, and passes 9 and 5 become 8 and 9. Accesses, dependencies and lifetimes must be rewritten
// to match.
TEST_F(MergeTest, ViewIdsFollowTheLargestIdsAndEveryReferenceFollowsThem) {
  ViewSurfaceGraph expected = accumulated;
  expected.resources.push_back(buffer(30));
  expected.resources.back().id = ResourceId{4};
  // The lifetime 5 to 9 becomes 9 to 8. It looks reversed but holds, because the new pass 8
  // depends on pass 9 and so runs after it.
  expected.resources.push_back(with_lifetime(buffer(10), 9, 8));
  expected.resources.back().id = ResourceId{5};
  expected.resources.push_back(buffer(20));
  expected.resources.back().id = ResourceId{6};
  SurfacePass first = pass(8, {writes(5, 0, 8), reads(4, 0, 4)}, {9});
  // pass() named it "pass-8" after its new id, but a merge keeps the name the view gave it.
  first.name = "pass-9";
  SurfacePass second = pass(9, {writes(5, 8, 16), writes(6, 0, 8)});
  second.name = "pass-5";
  expected.passes.push_back(first);
  expected.passes.push_back(second);

  // Kept to show that the merge renumbers copies and leaves the view as it was.
  const ViewSurfaceGraph view_before = view;
  ASSERT_EQ(outcome(merge_view_plan(accumulated, view)), "valid");
  EXPECT_EQ(accumulated, expected);
  EXPECT_EQ(view, view_before);
  EXPECT_EQ(outcome(validate_view_graph(accumulated)), "valid");
}

TEST_F(MergeTest, AnEmptyGraphHandsOutIdsFromOne) {
  ViewSurfaceGraph empty;
  // Even an empty graph needs the view's stamp, or the merge would end in StalePlan.
  empty.stamp = view.stamp;
  ASSERT_EQ(outcome(merge_view_plan(empty, view)), "valid");
  ASSERT_EQ(empty.resources.size(), 3u);
  // Numbering starts at 1, not 0. Passes 9 and 5 become 1 and 2, so the dependency on 5 becomes 2
  // and the lifetime 5 to 9 becomes 2 to 1.
  EXPECT_EQ(empty.resources[0].id, ResourceId{1});
  EXPECT_EQ(empty.resources[2].id, ResourceId{3});
  EXPECT_EQ(empty.passes[0].id, PassId{1});
  EXPECT_EQ(empty.passes[0].dependencies, std::vector<PassId>{PassId{2}});
  EXPECT_EQ(empty.resources[1].lifetime, (PassLifetime{PassId{2}, PassId{1}}));
}

TEST_F(MergeTest, FailuresLeaveTheAccumulatedGraphAsItWas) {
  const ViewSurfaceGraph before = accumulated;
  struct Failure {
    const char* what;
    // Gets both graphs, since some failures come from the view and others from ids already used in
    // the accumulated graph.
    void (*prepare)(ViewSurfaceGraph& accumulated, ViewSurfaceGraph& view);
    const char* expected;
  };
  // The view brings three resources and two passes. After 0xFFFFFFFC the third resource would get
  // 0xFFFFFFFF, which is refused, and after pass 0xFFFFFFFE the very first new pass would.
  const Failure failures[] = {
      {"another epoch", [](ViewSurfaceGraph&, ViewSurfaceGraph& v) { v.stamp.epoch = 8; }, "StalePlan"},
      {"another profile revision", [](ViewSurfaceGraph&, ViewSurfaceGraph& v) { v.stamp.profile.revision = 2; },
       "StalePlan"},
      {"an invalid view",
       [](ViewSurfaceGraph&, ViewSurfaceGraph& v) {
         // The accumulated graph has no part in this failure: the view is validated itself, and
         // its error comes back unchanged.
         v.resources.push_back(buffer(7));
         v.resources.push_back(buffer(7));
       },
       "DuplicateResource(ResourceId(7))"},
      {"a resource id that would be 0xFFFFFFFF",
       [](ViewSurfaceGraph& g, ViewSurfaceGraph&) { g.resources.push_back(buffer(0xFFFFFFFC)); }, "IdSpaceExhausted"},
      {"the largest resource id already 0xFFFFFFFF",
       [](ViewSurfaceGraph& g, ViewSurfaceGraph&) { g.resources.push_back(buffer(0xFFFFFFFF)); }, "IdSpaceExhausted"},
      {"resources fit but a pass id would be 0xFFFFFFFF",
       [](ViewSurfaceGraph& g, ViewSurfaceGraph&) { g.passes.push_back(pass(0xFFFFFFFE)); }, "IdSpaceExhausted"},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.what);
    ViewSurfaceGraph target = before;
    ViewSurfaceGraph incoming = view;
    failure.prepare(target, incoming);
    // Taken after prepare, which may have added to the target, so that the comparison below sees
    // changes made by the merge alone.
    const ViewSurfaceGraph prepared = target;
    EXPECT_EQ(outcome(merge_view_plan(target, incoming)), failure.expected);
    // In the last case the resources would fit and the passes fail, so this also catches a merge
    // that adds resources before it has checked the pass ids.
    EXPECT_EQ(target, prepared);
  }

  // The last id below 0xFFFFFFFF is still handed out.
  ViewSurfaceGraph target = before;
  // One lower than the failing case: the three resources get 0xFFFFFFFC, 0xFFFFFFFD and
  // 0xFFFFFFFE.
  target.resources.push_back(buffer(0xFFFFFFFB));
  ASSERT_EQ(outcome(merge_view_plan(target, view)), "valid");
  EXPECT_EQ(target.resources.back().id, ResourceId{0xFFFFFFFE});
}

TEST_F(MergeTest, TheMergeMessageCarriesTheErrorsTextForm) {
  // The passes still refer to resources 10, 20 and 30, which are now gone, but the duplicate id is
  // found first.
  view.resources = {buffer(7), buffer(7)};
  const auto merged = merge_view_plan(accumulated, view);
  ASSERT_FALSE(merged);
  // The prefix is put on by the test; the error supplies the text after it.
  EXPECT_EQ("RenderGraph merge: " + to_string(merged.error()), "RenderGraph merge: DuplicateResource(ResourceId(7))");
}

}  // namespace
}  // namespace vesk_app
