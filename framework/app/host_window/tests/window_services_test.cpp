/*
 * Checks how a window lends the world of its hosted application to the host services. Messages
 * wait in the window's inbox until a tick builds a HostWindowServices, drains the inbox into a
 * HostFedServices resource and puts that resource back into the world. The application counts as
 * borrowed while the HostWindowServices object lives, so the tests keep that object in a narrow
 * scope or inside the rig's tick. A last test works on the resource map alone, without a window.
 */
#include "framework/app/host_window/window_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/product_root/tests/foreign_app.h"
#include "framework/host_services/uuid_v7.h"
#include "framework/identity/derive.h"

namespace vesk_app {
namespace {

using vesk_host_services::DeviceIdentity;
using vesk_host_services::HostFedServices;

using vesk_app::testing::ForeignApp;

// The returned reference points at the heap object owned by the entry's unique_ptr, so it stays
// valid when the vector grows, but not once the entry is removed. The cast is sound because the
// entry was just made with a HostApp.
HostApp& host_app(std::vector<RuntimeViewEntry>& entries, std::string name) {
  entries.push_back({std::make_unique<HostApp>(std::move(name)), {}});
  return static_cast<HostApp&>(*entries.back().app);
}

// The identity hook captures this, so a rig has to stay where it was constructed; a copied or
// moved rig would carry a hook that still writes to the old object.
struct ServicesRig {
  HostWindow window = new_host_window(WindowSpec{});
  // Records each application id the identity hook was called with, which shows both who was asked
  // for and how often.
  std::vector<std::string> identity_asked_for;
  vesk_host_services::DrainHooks hooks;

  ServicesRig() {
    hooks.establish_identity = [this](std::string_view id) -> std::expected<DeviceIdentity, std::string> {
      identity_asked_for.emplace_back(id);
      return DeviceIdentity{vesk_host_services::new_uuid_v7(), std::nullopt};
    };
    hooks.warn = [](std::string_view) {};
  }

  // The services object lives for one tick only, so the loan of the world has ended by the time a
  // test looks into it.
  bool tick() {
    HostWindowServices services(window);
    return vesk_host_services::host_services_tick(services, 0.016, hooks);
  }
};

TEST(HostWindowServicesTest, TheFirstWorldOfTheHostsTypeHoldsTheResourceThatTheWindowsInboxFeeds) {
  ServicesRig rig;
  ProductRoot& root = rig.window.product_root;
  // An application of another type comes first, to show that the search passes over it and goes on
  // into the region outputs.
  root.runtime_views.push_back({std::make_unique<ForeignApp>(), {}});
  root.region_outputs.resize(2);
  HostApp& notes = host_app(root.region_outputs[0].runtime_views, "notes");
  HostApp& later = host_app(root.region_outputs[1].runtime_views, "later");

  vesk_host_services::push_host_completion(*rig.window.services.inbox,
                                           vesk_host_services::completion::HostMessage{vesk_json::JsonValue("hello")});
  {
    // The scope ends the loan: borrowed() is true inside it and false right after the closing
    // brace.
    HostWindowServices services(rig.window);
    EXPECT_EQ(services.application_id(), "notes");
    EXPECT_EQ(&services.services_driver(), &rig.window.services);
    EXPECT_TRUE(notes.borrowed()) << "the application is held while its world is lent";
  }
  EXPECT_FALSE(notes.borrowed());

  EXPECT_FALSE(rig.tick()) << "identity established, the inbox drained and held by the window alone";
  EXPECT_EQ(rig.identity_asked_for, std::vector<std::string>{"notes"});
  EXPECT_TRUE(rig.window.services.identity.done);
  EXPECT_EQ(rig.window.services.inbox->size(), 0U);
  const HostFedServices* kept = notes.world().get_resource<HostFedServices>();
  ASSERT_NE(kept, nullptr) << "put back into the world after the drain";
  EXPECT_EQ(kept->host_messages, std::deque<vesk_json::JsonValue>{vesk_json::JsonValue("hello")});
  EXPECT_TRUE(kept->device_identity.has_value());
  // Only the first matching world is fed; the application in the second region gets no resource at
  // all.
  EXPECT_EQ(later.world().get_resource<HostFedServices>(), nullptr);

  // The next tick finds the same resource again rather than building a new one.
  rig.window.services.inbox->push(vesk_host_services::completion::HostMessage{vesk_json::JsonValue("again")});
  EXPECT_FALSE(rig.tick());
  // The tick appends to the messages already kept, so "hello" and "again" make 2; a newly built
  // resource would hold just 1.
  EXPECT_EQ(notes.world().get_resource<HostFedServices>()->host_messages.size(), 2U);
}

TEST(HostWindowServicesTest, AWindowWithoutAWorldLeavesItsInboxAlone) {
  ServicesRig rig;
  rig.window.product_root.runtime_views.push_back({std::make_unique<ForeignApp>(), {}});
  rig.window.services.inbox->push(vesk_host_services::completion::IncomingLink{"murmel://x"});
  // The only application is a foreign one, so there is no world to lend: the id is empty, no
  // identity is asked for, and the link stays queued instead of being lost.
  HostWindowServices services(rig.window);
  EXPECT_EQ(services.hosted_world(), nullptr);
  EXPECT_EQ(services.application_id(), "");
  EXPECT_FALSE(vesk_host_services::host_services_tick(services, 0.016, rig.hooks));
  EXPECT_TRUE(rig.identity_asked_for.empty());
  EXPECT_EQ(rig.window.services.inbox->size(), 1U);
}

TEST(HostWindowServicesTest, TheResourceMapReachesOnlyTheTypesTheServicesStore) {
  vesk_ecs::World world;
  HostedWorldResources resources(world);
  const auto services_id = vesk_host_services::host_fed_services_type_id();
  const auto other_id = vesk_identity::derive_id128("vesk.resource.type", {"other"});

  auto first = std::make_unique<HostFedServices>();
  // Marks the first value, so that the empty list found after the second insert proves that the
  // value was replaced.
  first->host_messages.emplace_back("first");
  resources.insert(services_id, vesk_host_services::kHostFedServicesTypeName, std::move(first));
  // The value has the right C++ type but comes under another id, so it is the id that decides what
  // the map accepts.
  resources.insert(other_id, "other", std::make_unique<HostFedServices>());
  EXPECT_EQ(resources.find(other_id), nullptr) << "another id is never found";
  EXPECT_EQ(resources.remove(other_id), nullptr);
  ASSERT_NE(resources.find(services_id), nullptr);
  // The world files the resource under the identity of its C++ type, not under the id given to
  // insert, which is why this lookup uses type_identity.
  EXPECT_EQ(world.resource_entry(vesk::type_identity<HostFedServices>())->type_name,
            vesk_host_services::kHostFedServicesTypeName);

  // A second insert replaces the value already there.
  resources.insert(services_id, vesk_host_services::kHostFedServicesTypeName, std::make_unique<HostFedServices>());
  // Removing hands ownership to the caller, so the value can still be read after the world has let
  // go of it.
  std::unique_ptr<vesk_host_services::WorldResource> taken = resources.remove(services_id);
  ASSERT_NE(taken, nullptr);
  EXPECT_TRUE(static_cast<HostFedServices&>(*taken).host_messages.empty());
  EXPECT_EQ(resources.find(services_id), nullptr) << "removed from the world";
}

}  // namespace
}  // namespace vesk_app
