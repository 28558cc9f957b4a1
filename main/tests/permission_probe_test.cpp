/*
 * Runs PermissionProbe over scripted system answers, so no real permission is read or prompted
 * for. Each test hands the probe a ScriptedProbes and a LineRecorder's sink, calls it, then
 * compares the returned answer, the logged lines and last_seen(). The first test goes through
 * probe_permission, which answers yes or no; the second calls the single reads directly. Both
 * compare the whole last_seen() map, so an extra entry fails as surely as a missing one.
 */
#include <gtest/gtest.h>

#include <map>

#include "framework/testing/line_recorder.h"
#include "main/permission_probe.h"

namespace murmel_main {
namespace {

using vesk_platform::Permission;
using vesk_platform::PermissionState;

// The system's answers, as the test sets them.
class ScriptedProbes final : public vesk_platform::PermissionProbes {
 public:
  explicit ScriptedProbes(std::map<Permission, PermissionState> states) : states_(std::move(states)) {}
  PermissionState accessibility() override { return state(Permission::Accessibility); }
  PermissionState input_monitoring() override { return state(Permission::InputMonitoring); }
  std::optional<PermissionState> media_authorization(Permission permission) override {
    // Location ends here with no value, so a state scripted for it never reaches the probe.
    if (permission != Permission::Microphone && permission != Permission::Camera) return std::nullopt;
    return state(permission);
  }

 private:
  PermissionState state(Permission p) const {
    auto it = states_.find(p);
    // A kind the test did not script reads as NotDetermined; the second test relies on this for
    // Microphone.
    return it == states_.end() ? PermissionState::NotDetermined : it->second;
  }
  std::map<Permission, PermissionState> states_;
};

TEST(PermissionProbe, AnswersWhetherAPermissionIsRefusedAndLogsOnlyWhatCannotBeAskedFor) {
  struct Case {
    const char* name;
    Permission kind;
    PermissionState state;
    // True asks for the permission, false only reads it; the two Location rows differ in this
    // alone, and only the asking one logs.
    bool request;
    bool answer;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"microphone not yet decided, asked", Permission::Microphone, PermissionState::NotDetermined, true, true, {}},
      {"microphone denied, asked", Permission::Microphone, PermissionState::Denied, true, false, {}},
      {"accessibility granted, read", Permission::Accessibility, PermissionState::Granted, false, true, {}},
      {"input monitoring denied, asked", Permission::InputMonitoring, PermissionState::Denied, true, false, {}},
      {"location, asked",
       Permission::Location,
       PermissionState::NotDetermined,
       true,
       true,
       {"permissions: asking for Location: permissions: Location is not supported by this adapter"}},
      {"location, read", Permission::Location, PermissionState::NotDetermined, false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so lines and states cannot carry over, and declared before the probe
    // so that it outlives it.
    vesk_testing::LineRecorder log;
    PermissionProbe probe(std::make_unique<ScriptedProbes>(std::map<Permission, PermissionState>{{c.kind, c.state}}),
                          log.sink());
    EXPECT_EQ(probe.probe_permission(c.kind, c.request), c.answer);
    EXPECT_EQ(log.lines(), c.lines);
    // The Location rows expect NotDetermined here although the script gave no value for that kind.
    EXPECT_EQ(probe.last_seen(), (std::map<Permission, PermissionState>{{c.kind, c.state}}));
  }
}

TEST(PermissionProbe, TheServicesReadsAreRecordedToo) {
  vesk_testing::LineRecorder log;
  PermissionProbe probe(std::make_unique<ScriptedProbes>(std::map<Permission, PermissionState>{
                            {Permission::Accessibility, PermissionState::Granted},
                            {Permission::InputMonitoring, PermissionState::Denied}}),
                        log.sink());
  EXPECT_EQ(probe.accessibility(), PermissionState::Granted);
  EXPECT_EQ(probe.input_monitoring(), PermissionState::Denied);
  EXPECT_EQ(probe.media_authorization(Permission::Microphone), PermissionState::NotDetermined);
  // Read directly, a kind without a value stays out of last_seen(): the map below has three
  // entries after four reads.
  EXPECT_EQ(probe.media_authorization(Permission::Location), std::nullopt);
  EXPECT_EQ(probe.last_seen(), (std::map<Permission, PermissionState>{
                                   {Permission::Microphone, PermissionState::NotDetermined},
                                   {Permission::Accessibility, PermissionState::Granted},
                                   {Permission::InputMonitoring, PermissionState::Denied}}));
}

}  // namespace
}  // namespace murmel_main
