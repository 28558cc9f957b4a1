/*
 * Pins down how a surface profile is hashed, recorded in the registry and bound to a ProductRoot.
 * The digest tests rebuild the hash input by hand; the fixture tests follow a surface through its
 * life, where create_view_surface leases an entry by label, release_view_surface marks it lost and
 * a later create with that label takes the next generation. Binding then checks the profile's
 * revision, digest and coordinator. Errors are values compared whole, so a reworded message fails
 * here too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/surface_capabilities.h"
#include "framework/app/product_root/surface_registry.h"
#include "framework/identity/blake3_hash.h"
#include "framework/identity/derive.h"

namespace vesk_app {
namespace {

TEST(ProductRoot, CoordinatorIsDerivedFromTheName) {
  const ProductRoot first = product_root_new("Murmel");
  const ProductRoot second = product_root_new("Murmel");
  const ProductRoot other = product_root_new("Murmal");
  EXPECT_EQ(first.coordinator, second.coordinator);
  EXPECT_NE(first.coordinator, other.coordinator);
  const std::string part = "product-root:Murmel";
  EXPECT_EQ(first.coordinator.id, vesk_identity::derive_id128("vesk.coordinator", {std::string_view(part)}));
  EXPECT_EQ(first.registry->coordinator(), first.coordinator);

  EXPECT_EQ(first.logical_width, 960.0F);
  EXPECT_EQ(first.logical_height, 720.0F);
  EXPECT_EQ(first.fixed_step, 1.0 / 60.0);
  EXPECT_EQ(first.control.stop->load(), 0);
  EXPECT_FALSE(first.bound_profile.has_value());
  EXPECT_FALSE(first.runtime_view_mounted);
  EXPECT_TRUE(first.runtime_views.empty() && first.runtime_child_owners.empty() && first.region_outputs.empty());
}

TEST(SurfaceCapabilities, HeadlessHoldsThePresenterAndAWindowAddsItsHost) {
  const CapabilityMap headless = headless_capabilities();
  ASSERT_EQ(headless.size(), 1U);
  EXPECT_EQ(headless.begin()->second.encoded, std::vector<std::uint8_t>{0xF5});
  const CapabilityMap window = window_capabilities();
  ASSERT_EQ(window.size(), 2U);
  EXPECT_TRUE(window.contains(headless.begin()->first));
  EXPECT_NE(presenter_capability().id, window_host_capability().id);
}

// The digest's byte layout written out by hand: each tag with its zero byte, integers 8-byte
// little-endian.
TEST(SurfaceProfileDigest, HashesTheDocumentedBytes) {
  // Shifts out the lowest byte first, so the result does not depend on the machine's own byte
  // order: 3 becomes the byte 3 followed by seven zero bytes.
  const auto le64 = [](std::uint64_t v) {
    std::string out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
  };
  const auto raw = [](const auto& array) { return std::string(array.begin(), array.end()); };
  const CapabilityMap capabilities = window_capabilities();
  // The zero byte is added as a char, because a string built from a literal stops at the first
  // zero and would drop it.
  std::string inner = std::string("vesk.surface.capabilities.v1") + '\0';
  // The encoded value can have any size, so its length goes in before it and keeps the boundary to
  // the next entry fixed. The bytes follow the map's own order, which the digest under test has to
  // share.
  for (const auto& [id, capability] : capabilities) {
    inner += raw(capability.id.id.bytes) + raw(capability.digest) + le64(capability.encoded.size()) +
             raw(capability.encoded);
  }
  // Index 3, generation 7 and the revision 2 used below all differ, so swapping any two of them in
  // the hash input fails the test.
  const SurfaceId identity{product_root_new("App").coordinator, 3, 7};
  // The capabilities enter as the digest of the inner bytes, so the outer input has the same
  // length however many capabilities there are.
  const std::string outer = std::string("vesk.surface.profile.v1") + '\0' + raw(identity.coordinator.id.bytes) +
                            le64(3) + le64(7) + le64(2) + raw(vesk_identity::blake3_digest(inner));
  EXPECT_EQ(surface_profile_digest(identity, 2, capabilities), vesk_identity::blake3_digest(outer));
}

TEST(SurfaceProfileDigest, EveryInputChangesIt) {
  const SurfaceId identity{product_root_new("App").coordinator, 1, 1};
  const CapabilityMap base = headless_capabilities();
  const auto digest = surface_profile_digest(identity, 1, base);
  const CapabilityId key = base.begin()->first;
  struct Case {
    const char* what;
    // Recomputes the digest with one input changed. The cases that alter the map work on a copy of
    // base, so no case sees another's change.
    std::function<vesk_identity::Blake3Digest()> changed;
  };
  const std::vector<Case> cases = {
      {"encoded value",
       [&] {
         CapabilityMap map = base;
         map.at(key).encoded = {0xF6};
         return surface_profile_digest(identity, 1, map);
       }},
      {"capability id",
       [&] {
         CapabilityMap map = base;
         // Only the id inside the entry changes while the map key stays, so the digest has to read
         // the capability's own id and not the key.
         map.at(key).id.id.bytes[0] ^= 1;
         return surface_profile_digest(identity, 1, map);
       }},
      {"capability digest",
       [&] {
         CapabilityMap map = base;
         map.at(key).digest[31] ^= 1;
         return surface_profile_digest(identity, 1, map);
       }},
      {"index", [&] { return surface_profile_digest({identity.coordinator, 2, 1}, 1, base); }},
      {"generation", [&] { return surface_profile_digest({identity.coordinator, 1, 2}, 1, base); }},
      {"revision", [&] { return surface_profile_digest(identity, 2, base); }},
  };
  for (const Case& c : cases) EXPECT_NE(c.changed(), digest) << c.what;
}

// GoogleTest makes a new fixture object for each test, so each one starts with an empty registry
// and its first surface gets index 1.
class SurfaceFixture : public ::testing::Test {
 protected:
  ProductRoot root = product_root_new("Murmel");

  // For creates that must succeed; a failure is reported with its error text. EXPECT is used
  // because ASSERT returns without a value, which a function returning a ViewSurface cannot do.
  ViewSurface create(std::string_view label) {
    auto surface = create_view_surface(root.registry, label, headless_capabilities());
    EXPECT_TRUE(surface.has_value()) << (surface ? "" : debug_text(surface.error()));
    return std::move(*surface);
  }
};

TEST_F(SurfaceFixture, CreateTwiceWithOneLabelIsRefused) {
  ViewSurface first = create("headless");
  EXPECT_EQ(first.profile.identity, (SurfaceId{root.coordinator, 1, 1}));
  EXPECT_EQ(first.profile.revision, 1U);
  auto second = create_view_surface(root.registry, "headless", headless_capabilities());
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), SurfaceError{surface_error::RegistryAuthority{"Surface already has a concrete driver"}});
  // Another label gets the next index.
  EXPECT_EQ(create("null-embedder").profile.identity.index, 2U);
}

TEST_F(SurfaceFixture, ReleaseMarksLostAndTheNextCreateRecoversWithTheNextGeneration) {
  ViewSurface first = create("headless");
  const SurfaceId kept = first.profile.identity;
  release_view_surface(std::move(first));
  // Releasing keeps the entry, which is how the next create with this label finds the same index
  // and raises the generation from 1 to 2.
  ASSERT_EQ(root.registry->entries().size(), 1U);
  const SurfaceEntry& entry = root.registry->entries().at(kept.index);
  EXPECT_TRUE(entry.lost);
  EXPECT_FALSE(entry.driver_leased);
  EXPECT_FALSE(root.registry->is_live(kept));

  ViewSurface again = create("headless");
  EXPECT_EQ(again.profile.identity, (SurfaceId{root.coordinator, kept.index, 2}));
  // The index alone does not identify a surface: index 1 is live again, but the id with generation
  // 1 stays dead.
  EXPECT_FALSE(root.registry->is_live(kept));
  EXPECT_TRUE(root.registry->is_live(again.profile.identity));
  EXPECT_EQ(root.registry->next_index(), 2U);
}

// The registry's limits and inconsistencies, reached by writing through a borrow as only a fault
// elsewhere could.
TEST_F(SurfaceFixture, RegistryFailuresCarryTheirFixedMessages) {
  // The largest 64-bit value has no successor, so an index or generation standing there cannot go
  // up without wrapping to 0.
  constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* message;
    std::function<void(const SurfaceRegistry::Borrow&)> damage;
  };
  // Clearing the entries leaves the label pointing at an index with nothing behind it. The at(1)
  // in the last two cases is the entry made by the first create.
  const std::vector<Case> cases = {
      {"SurfaceId space exhausted", [](const SurfaceRegistry::Borrow& b) { b.next_index() = kLast; }},
      {"Surface label index is corrupt", [](const SurfaceRegistry::Borrow& b) { b.entries().clear(); }},
      {"Surface generation exhausted", [](const SurfaceRegistry::Borrow& b) { b.entries().at(1).generation = kLast; }},
      {"cross-Coordinator SurfaceId forbidden",
       [](const SurfaceRegistry::Borrow& b) { b.entries().at(1).coordinator = product_root_new("Other").coordinator; }},
  };
  for (const Case& c : cases) {
    ProductRoot fresh = product_root_new("Murmel");
    auto first = create_view_surface(fresh.registry, "headless", headless_capabilities());
    ASSERT_TRUE(first.has_value());
    // Released first, so that a driver still leased is not what refuses the second create; the
    // damage has to be the cause.
    release_view_surface(std::move(*first));
    {
      // The inner scope ends the borrow before the next create, since two borrows at once stop the
      // program.
      const SurfaceRegistry::Borrow borrow(*fresh.registry);
      c.damage(borrow);
    }
    // A used-up index space is met only by a label that needs a new index; the other cases need
    // the known label, whose entry they damaged.
    const std::string_view label = std::string_view(c.message) == "SurfaceId space exhausted" ? "new" : "headless";
    auto again = create_view_surface(fresh.registry, label, headless_capabilities());
    ASSERT_FALSE(again.has_value()) << c.message;
    EXPECT_EQ(again.error(), SurfaceError{surface_error::RegistryAuthority{c.message}});
  }
}

TEST_F(SurfaceFixture, ADetachedSurfaceLeavesTheRegistryAlone) {
  ViewSurface surface = create("headless");
  const SurfaceId id = surface.profile.identity;
  surface.detached = true;
  release_view_surface(std::move(surface));
  EXPECT_TRUE(root.registry->is_live(id));
}

TEST_F(SurfaceFixture, BindingChecksTheProfileInOrder) {
  ViewSurface surface = create("headless");
  struct Case {
    const char* what;
    std::function<void(SurfaceProfile&)> change;
    std::string error;
  };
  // The first case breaks two rules and expects the revision message, which shows that the
  // revision is checked before the digest. The last recomputes the digest after changing the
  // coordinator, or the digest check would refuse it first.
  const std::vector<Case> cases = {
      {"revision 0 with a wrong digest",
       [](SurfaceProfile& p) {
         p.revision = 0;
         p.digest[0] ^= 1;
       },
       "InvalidProfile(\"Surface profile revision starts at one\")"},
      {"wrong digest", [](SurfaceProfile& p) { p.digest[0] ^= 1; },
       "InvalidProfile(\"Surface profile digest does not match its identity revision and capabilities\")"},
      {"another Coordinator",
       [](SurfaceProfile& p) {
         p.identity.coordinator = product_root_new("Other").coordinator;
         p.digest = surface_profile_digest(p.identity, p.revision, p.capabilities);
       },
       "Surface profile belongs to a different ProductRoot Coordinator"},
  };
  for (const Case& c : cases) {
    SurfaceProfile profile = surface.profile;
    c.change(profile);
    const auto bound = bind_surface_profile(root, profile);
    ASSERT_FALSE(bound.has_value()) << c.what;
    EXPECT_EQ(bound.error(), c.error) << c.what;
    EXPECT_FALSE(root.bound_profile.has_value()) << c.what;
  }
  ASSERT_TRUE(bind_surface_profile(root, surface.profile).has_value());
  EXPECT_EQ(root.bound_profile, surface.profile);
}

TEST_F(SurfaceFixture, AMountedRuntimeViewKeepsItsProfile) {
  ViewSurface surface = create("headless");
  ASSERT_TRUE(bind_surface_profile(root, surface.profile).has_value());
  root.runtime_view_mounted = true;
  root.mounted_runtime_view = MountedRuntimeView{4};

  ASSERT_TRUE(bind_surface_profile(root, surface.profile).has_value());
  EXPECT_TRUE(root.mounted_runtime_view.has_value());

  SurfaceProfile other = surface.profile;
  // The digest is recomputed for revision 2, so the profile is valid in itself and only the
  // mounted view can be the reason for the refusal.
  other.revision = 2;
  other.digest = surface_profile_digest(other.identity, 2, other.capabilities);
  const auto refused = bind_surface_profile(root, other);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "cannot replace a mounted Runtime View Surface profile");
  EXPECT_EQ(root.bound_profile, surface.profile);
  EXPECT_TRUE(root.mounted_runtime_view.has_value());

  // Without a mounted Runtime View a different profile replaces the old one and drops the state.
  root.runtime_view_mounted = false;
  ASSERT_TRUE(bind_surface_profile(root, other).has_value());
  EXPECT_EQ(root.bound_profile, other);
  EXPECT_FALSE(root.mounted_runtime_view.has_value());
}

TEST(SurfaceRegistryDeathTest, ASecondBorrowStopsTheProgram) {
  SurfaceRegistry registry(product_root_new("Murmel").coordinator);
  // EXPECT_DEATH runs the block in a child process and matches its error output, so the stop does
  // not end the test run. Both borrows are named variables in one block, which keeps the first
  // alive while the second is made.
  EXPECT_DEATH(
      {
        const SurfaceRegistry::Borrow first(registry);
        const SurfaceRegistry::Borrow second(registry);
      },
      "SurfaceRegistry already borrowed");
}

}  // namespace
}  // namespace vesk_app
