/*
 * Presses the Accessibility and Microphone permission rows as commands and checks the log, the
 * help text on the row and what reaches the link opener. The desktop behind the service is a
 * ScriptedDesktop that reads its answers from a DesktopAnswers the test keeps, so a test can
 * change an answer between two presses. The last test runs recorded samples through the service
 * loop instead, and checks that heard sound updates the microphone row.
 */
#include "app/service/permission_requests.h"

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/service/dispatch.h"
#include "app/service/service_loop.h"
#include "app/service/tests/service_harness.h"
#include "app/service/tests/service_loop_fixture.h"
#include "app/state/ui_changes.h"

namespace murmel_app {
namespace {

using vesk_platform::Permission;
using vesk_platform::PermissionState;

// The number a press carries for its row, and also the row's index in `permissions.help`.
constexpr std::uint8_t MICROPHONE = 0;
constexpr std::uint8_t ACCESSIBILITY = 1;

// A desktop whose answers to the user's requests the test sets: whether asking for Accessibility
// is taken and turns it on, and what opening a kind's settings answers.
struct DesktopAnswers {
  PermissionState accessibility = PermissionState::Denied;
  bool request_taken = true;
  bool request_turns_on = true;
  // Three answers are possible: empty means the desktop offers no settings program and the address
  // goes to the link opener, a text names the program that was started, and an error says what the
  // user can do.
  std::optional<std::expected<std::string, std::string>> settings{};
  int requests = 0;
  std::vector<Permission> settings_asked{};
};

// Replaces the service's permission probes. Input monitoring is always granted, so only
// Accessibility and the settings answers vary between cases.
class ScriptedDesktop final : public vesk_platform::PermissionProbes {
 public:
  explicit ScriptedDesktop(DesktopAnswers& answers) : answers_(answers) {}
  PermissionState accessibility() override { return answers_.accessibility; }
  PermissionState input_monitoring() override { return PermissionState::Granted; }
  std::optional<PermissionState> media_authorization(Permission) override { return std::nullopt; }
  std::expected<void, std::string> request(Permission) override {
    // Counted before the refusal, so a refused request counts as well.
    ++answers_.requests;
    if (!answers_.request_taken) return std::unexpected(std::string("the name org.a11y.Bus was not provided"));
    // A request can be taken without effect: it succeeds, and accessibility() still answers
    // Denied.
    if (answers_.request_turns_on) answers_.accessibility = PermissionState::Granted;
    return {};
  }
  std::optional<std::expected<std::string, std::string>> open_settings(Permission permission) override {
    answers_.settings_asked.push_back(permission);
    return answers_.settings;
  }

 private:
  // A reference, not a copy: the service owns this object, and the test still changes the answers
  // and reads the counts from outside.
  DesktopAnswers& answers_;
};

DictationService& open_with(ServiceHarness& h, DesktopAnswers& answers) {
  // The start reads the harness's probes; they agree with the desktop's until it is swapped in.
  h.permissions->accessibility = answers.accessibility;
  DictationService& service = h.open();
  service.permissions = std::make_unique<ScriptedDesktop>(answers);
  return service;
}

// Sends the press in as a command event, so the tests cover the dispatch as well as the request
// itself.
void press(DictationService& service, std::uint8_t permission) {
  handle_command(service, ServiceEvent{ServiceEvent::RequestPermission{permission}});
}

TEST(AllowAccessibility, EveryPressAsksTheDesktopAndARowThatStaysOffShowsTheCommand) {
  const std::string command = "Run: gsettings set org.gnome.desktop.interface toolkit-accessibility true";
  struct Case {
    const char* name;
    // `taken` is whether the request succeeds, `turns_on` whether the probe then reads Granted,
    // and `allowed` what the row must show. A request that is taken but changes nothing must not
    // show the row as allowed.
    bool taken;
    bool turns_on;
    bool allowed;
    std::optional<std::string> help;
    std::vector<std::string> lines;  // after "permissions: asking for Accessibility"
  };
  const std::vector<Case> cases = {
      {"the switch turns it on", true, true, true, std::nullopt,
       {"permissions: asked the desktop to turn Accessibility on", "permissions: accessibility granted"}},
      {"the switch is taken, the probe still reads it off", true, false, false, command,
       {"permissions: asked the desktop to turn Accessibility on"}},
      {"the desktop refuses the switch", false, false, false, command,
       {"permissions: Accessibility was not turned on: the name org.a11y.Bus was not provided"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceHarness h;
    // Fields not named keep their defaults: Accessibility starts out denied, and there is no
    // settings answer until the second press.
    DesktopAnswers answers{.request_taken = c.taken, .request_turns_on = c.turns_on};
    DictationService& service = open_with(h, answers);
    // Marks the end of the start-up lines, so that only what the press logged is compared.
    const std::size_t before = h.log.lines().size();
    press(service, ACCESSIBILITY);
    const auto lines = h.log.lines();
    std::vector<std::string> expected = {"permissions: asking for Accessibility"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    // Compares everything up to the end of the log, so an extra line fails as well as a missing
    // one.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()), expected);
    const state::Permissions shown = h.ui().permissions;
    EXPECT_EQ(shown.accessibility, c.allowed);
    EXPECT_EQ(shown.help[ACCESSIBILITY], c.help);

    // A second press asks again rather than sending the user to a pane this desktop lacks; a
    // refusal then asks the desktop's settings, which answer with what to do, and the row keeps
    // the command. Neither press hands the System Settings address to the link opener.
    if (!c.allowed) {
      // Set only now, so that the text on the row after the first press cannot have come from
      // here. The row must go on showing the command rather than this text.
      answers.settings = std::unexpected(std::string("no settings program turns accessibility on here"));
      press(service, ACCESSIBILITY);
      EXPECT_EQ(answers.requests, 2);
      // The total over both presses. A desktop that takes the request is never asked for its
      // settings; one that refuses is asked once, on the second press and not on the first.
      EXPECT_EQ(answers.settings_asked.size(), c.taken ? 0u : 1u);
      EXPECT_EQ(h.ui().permissions.help[ACCESSIBILITY], command);
    }
    EXPECT_TRUE(h.opener->opened().empty());
    EXPECT_TRUE(h.notices().empty());

    // Turned on by hand afterwards: the next check clears what the row said.
    answers.accessibility = PermissionState::Granted;
    // No press is involved: the check reads the probe again, finds it granted and clears the help.
    // For the case already allowed there is nothing left to clear.
    check_permissions(service);
    EXPECT_EQ(h.ui().permissions.help[ACCESSIBILITY], std::nullopt);
  }
}

// Starting from a check that heard silence, the first press only repeats the test and the second
// opens the settings. The desktop's answer then decides the row: a started program leaves no help,
// an error becomes the help text.
TEST(TestTheMicrophoneAgain, ASecondPressStartsTheSoundSettingsOrTheRowSaysWhatToInstall) {
  const std::string install = "Install pavucontrol (PulseAudio Volume Control) to allow the microphone";
  struct Case {
    const char* name;
    std::expected<std::string, std::string> settings;
    std::string line;
    std::optional<std::string> help;
  };
  const std::vector<Case> cases = {
      {"a settings program is installed", std::string("pavucontrol"), "permissions: started pavucontrol",
       std::nullopt},
      {"none is", std::unexpected(install), "permissions: the Microphone settings could not be opened: " + install,
       install},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceHarness h;
    DesktopAnswers answers{.settings = c.settings};
    DictationService& service = open_with(h, answers);
    state::set_microphone_check(*h.shared, state::MicCheck::SilenceSeen);
    // An old piece of advice is replaced by what this press found.
    set_permission_help(*h.shared, MICROPHONE, std::string("older advice"));
    press(service, MICROPHONE);
    EXPECT_TRUE(answers.settings_asked.empty()) << "the first press only tests";
    press(service, MICROPHONE);
    // Exactly one entry after two presses, and it is for the microphone.
    EXPECT_EQ(answers.settings_asked, std::vector<Permission>{Permission::Microphone});
    EXPECT_TRUE(h.log.has("permissions: opening the Microphone pane"));
    EXPECT_TRUE(h.log.has(c.line));
    EXPECT_EQ(h.ui().permissions.help[MICROPHONE], c.help);
    EXPECT_TRUE(h.opener->opened().empty()) << "no address is handed to the link opener";
    EXPECT_TRUE(h.notices().empty());
  }
}

// The probes of a system whose settings have an address of their own keep the address: the link
// opener gets it and a refusal is a notice.
TEST(TestTheMicrophoneAgain, ProbesWithoutASettingsProgramOpenTheSettingsAddress) {
  ServiceHarness h;
  // The defaults leave `settings` empty, which is what selects the address instead of a program.
  DesktopAnswers answers;
  DictationService& service = open_with(h, answers);
  state::set_microphone_check(*h.shared, state::MicCheck::SilenceSeen);
  press(service, MICROPHONE);
  press(service, MICROPHONE);
  // Ends the test on a wrong count, because the next line reads the first entry.
  ASSERT_EQ(h.opener->opened().size(), 1u);
  EXPECT_EQ(h.opener->opened()[0], "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone");
  EXPECT_EQ(h.ui().permissions.help[MICROPHONE], std::nullopt);
}

// Silence except for one sample in the middle: for 640 samples, number 320 is 0.125. A single
// sample that is not zero has to be enough to count as sound. `count` must be at least 1.
std::vector<float> with_sound(std::size_t count) {
  std::vector<float> samples(count, 0.0f);
  samples[count / 2] = 0.125f;
  return samples;
}

TEST(MicrophoneRow, ADictationThatHearsTheUserOutdatesAnOlderSilence) {
  struct Case {
    const char* name;
    state::MicCheck before;
    // Queues a report of a silent start ahead of the samples.
    bool silent_start;
    std::vector<float> samples;
    state::MicCheck after;
  };
  const std::vector<Case> cases = {
      {"sound after an old test's silence", state::MicCheck::SilenceSeen, false, with_sound(640),
       state::MicCheck::Working},
      {"a silent start, then sound in the same pass", state::MicCheck::Working, true, with_sound(640),
       state::MicCheck::Working},
      {"a silent start and nothing else", state::MicCheck::Working, true, std::vector<float>(640, 0.0f),
       state::MicCheck::SilenceSeen},
      {"sound while the microphone was refused", state::MicCheck::Denied, false, with_sound(640),
       state::MicCheck::Working},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loop_test::LoopHarness h;
    state::set_microphone_check(*h.shared, c.before);
    // Every case starts with advice on the row, so the test sees both when it is removed and when
    // it is kept.
    set_permission_help(*h.shared, MICROPHONE, std::string("Install pavucontrol"));
    // The microphone has to be running before the recording begins; if it does not start, the
    // checks after it would mean nothing.
    ASSERT_TRUE(start_microphone(h.s().microphone, h.clock->now()));
    h.begin_recording(false);
    // Queued before the samples and handled in the same pass, so the silence is seen first and the
    // sound after it has the last word.
    if (c.silent_start) h.capture->queue(vesk_audio::SilentStart{1});
    h.capture->queue_samples(c.samples);
    h.pass();
    ASSERT_TRUE(h.s().recording);
    EXPECT_EQ(h.ui().permissions.microphone, c.after);
    // The advice goes exactly when the row ends as Working. After a silent start and 640 zeros the
    // row ends as SilenceSeen, and the advice stays.
    EXPECT_EQ(h.ui().permissions.help[MICROPHONE].has_value(), c.after != state::MicCheck::Working);
  }
}

}  // namespace
}  // namespace murmel_app
