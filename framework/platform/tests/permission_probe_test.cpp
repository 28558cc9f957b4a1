#include <gtest/gtest.h>

#include <vector>

#include "framework/platform/permission_probe.h"

namespace vesk_platform {
namespace {

// Answers what the test sets.
struct SetProbes final : PermissionProbes {
  PermissionState accessibility_state = PermissionState::Denied;
  PermissionState input_state = PermissionState::Denied;
  // With no value here, permission_status falls back to NotDetermined for the kinds that go
  // through this probe.
  std::optional<PermissionState> media = std::nullopt;
  PermissionState accessibility() override { return accessibility_state; }
  PermissionState input_monitoring() override { return input_state; }
  std::optional<PermissionState> media_authorization(Permission) override { return media; }
};

TEST(PermissionStatus, RecordsEachKindAndKeepsOnlyTheNewerAnswer) {
  SetProbes probes;
  PermissionTable table;
  EXPECT_EQ(permission_status(probes, table, Permission::Accessibility), PermissionState::Denied);
  probes.accessibility_state = PermissionState::Granted;  // granted in between
  EXPECT_EQ(permission_status(probes, table, Permission::Accessibility), PermissionState::Granted);
  EXPECT_EQ(table.get(Permission::Accessibility), PermissionState::Granted);

  // Kinds without a media answer read NotDetermined, and are recorded too.
  for (auto kind : {Permission::Notifications, Permission::Location, Permission::NearbyDevices}) {
    EXPECT_EQ(permission_status(probes, table, kind), PermissionState::NotDetermined);
  }
  // Accessibility was asked twice but takes one entry, as the newer answer replaced the older; the
  // three kinds of the loop make four.
  EXPECT_EQ(table.entries().size(), 4u);
  // A kind that was not asked about has no entry, which differs from a recorded NotDetermined.
  EXPECT_EQ(table.get(Permission::Camera), std::nullopt);
}

TEST(PermissionStatus, MicrophoneAccessBytes) {
  // Only 1 grants access. The 255 row shows that a value outside the listed 0 to 3 reads as
  // Denied, so an unexpected byte cannot turn into a grant.
  const std::vector<std::pair<std::uint8_t, PermissionState>> cases = {
      {0, PermissionState::NotDetermined}, {1, PermissionState::Granted},
      {2, PermissionState::Denied},        {3, PermissionState::Denied},
      {255, PermissionState::Denied},
  };
  for (const auto& [access, state] : cases) EXPECT_EQ(microphone_state_from_access(access), state) << int(access);
}

}  // namespace
}  // namespace vesk_platform
