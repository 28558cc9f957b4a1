/*
 * Runs save_settings and learn_from_edits on an opened service and checks each place a change can
 * reach: the settings file, the service's own settings, the published UI state, the shortcut
 * channel, the engine and the host. Most tests copy service.settings, edit the copy and save it,
 * so that the service still holds the old values to compare with. Failures to write the file or to
 * register the login item are expected as notices. Whatever start-up should meet, such as a
 * damaged file or a login item's state, is set up before the service is opened.
 */
#include "app/service/settings_save.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/service/tests/service_harness.h"
#include "app/state/ui_changes.h"
#include "core/settings/settings_file.h"
#include "framework/testing/file_bytes.h"

namespace murmel_app {
namespace {

namespace fs = std::filesystem;
using testing::MemoryKeyboardStore;
using testing::ServiceFixture;
using vesk_platform::LoginItemStatus;

using vesk_testing::read_file;
using vesk_testing::write_file;

// The host calls apart from the `attached` questions.
std::vector<HostCall> host_changes(const InProcessHostControl& host) {
  // A copy, so filtering it leaves the host's own record complete.
  std::vector<HostCall> calls = host.calls();
  std::erase_if(calls, [](const HostCall& call) { return std::holds_alternative<HostCall::Attached>(call.kind); });
  return calls;
}

// Reads the settings back from disk rather than from the service, so a save that only changed
// memory is noticed. If loading fails, the test is marked failed and goes on with default
// settings.
murmel::Settings saved(const ServiceFixture& f) {
  auto loaded = murmel::load_settings(f.settings_path());
  EXPECT_TRUE(loaded.has_value());
  return loaded ? *loaded : murmel::Settings{};
}

TEST(SettingsSave, AtMostThreeTranslateTargetsAreWrittenAndApplied) {
  ServiceFixture f;
  DictationService& service = f.open();
  // Index 2 would still be valid among the three targets that are kept, so the 0 expected below
  // shows that the index is reset, not just limited to the new length.
  service.translate_index = 2;
  murmel::Settings next = service.settings;
  // One more than is kept: "ko", the fourth, is dropped and the order of the others stays.
  next.translate_targets = {"de", "fr", "ja", "ko"};
  save_settings(service, next);
  const std::vector<std::string> three{"de", "fr", "ja"};
  EXPECT_EQ(saved(f).translate_targets, three);
  EXPECT_EQ(service.settings.translate_targets, three);
  EXPECT_EQ(f.shared->snapshot().settings.translate_targets, three);
  EXPECT_EQ(service.translate_index, 0u);
  EXPECT_FALSE(f.shortcuts.second.try_recv().has_value());  // the shortcuts did not change
}

TEST(SettingsSave, AnUnchangedSaveRewritesTheFileAndRebuildsTheEngineWithoutPublishing) {
  ServiceFixture f;
  DictationService& service = f.open();
  const auto engine_before = service.engine;
  // The revision is the evidence for publishing: if it has not moved after the save, the interface
  // was told nothing.
  const auto revision = f.shared->revision();
  save_settings(service, service.settings);
  // Opening the service writes no settings file, so its presence shows that this save wrote one
  // although no value changed.
  EXPECT_TRUE(fs::exists(f.settings_path()));
  EXPECT_EQ(saved(f), service.settings);
  EXPECT_EQ(f.shared->revision(), revision);
  ASSERT_NE(service.engine, nullptr);
  EXPECT_NE(service.engine, engine_before);
  EXPECT_TRUE(host_changes(*f.host).empty());
}

TEST(SettingsSave, ASingleModeChangeSendsAllFourLists) {
  ServiceFixture f;
  DictationService& service = f.open();
  murmel::Settings next = service.settings;
  // Only one trigger in one list changes, but the listener must get the complete shortcuts, since
  // the message is compared with all of next.shortcuts.
  next.shortcuts.ask[0].trigger = murmel::Trigger::Toggle;
  save_settings(service, next);
  auto sent = f.shortcuts.second.try_recv();
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(*sent, next.shortcuts);
  // One save sends one message, not one for each list.
  EXPECT_FALSE(f.shortcuts.second.try_recv().has_value());
}

TEST(SettingsSave, AFileThatCannotBeWrittenIsANoticeAndTheSettingsStillApply) {
  ServiceFixture f;
  DictationService& service = f.open();
  // A folder with the temporary file's name makes the write fail before settings.json is touched.
  // That is why the notice says "Is a directory" and no settings file exists afterwards.
  fs::create_directory(f.data.path() / "settings.json.tmp");
  const auto engine_before = service.engine;
  murmel::Settings next = service.settings;
  // Two settings that reach the host are changed together, so the calls below also fix their
  // order: language, then menu, then Dock icon. The menu refresh already carries the new language.
  next.show_in_dock = !next.show_in_dock;
  next.interface_language = murmel::InterfaceLanguage::ZhHk;
  save_settings(service, next);
  EXPECT_EQ(f.notices(), std::vector<std::string>{"settings not saved: settings file I/O: Is a directory"});
  EXPECT_FALSE(fs::exists(f.settings_path()));
  EXPECT_EQ(service.settings, next);
  EXPECT_EQ(f.shared->snapshot().settings, next);
  EXPECT_NE(service.engine, engine_before);
  EXPECT_EQ(host_changes(*f.host),
            (std::vector<HostCall>{{HostCall::SetInterfaceLanguage{murmel::InterfaceLanguage::ZhHk}},
                                   {HostCall::RefreshMenu{false, murmel::InterfaceLanguage::ZhHk}},
                                   {HostCall::SetDockIconVisible{next.show_in_dock}}}));
}

TEST(SettingsSave, AChangedMicrophoneClosesAnIdleOneAndEndsAKeyboardSession) {
  struct Case {
    // Empty stands for the default microphone, so going from a named device to empty is a change
    // too.
    std::optional<std::string> before;
    std::optional<std::string> after;
    bool keyboard_session;
    bool changed;
  };
  const Case cases[] = {
      {"Desk microphone", std::nullopt, false, true},
      {"Desk microphone", std::nullopt, true, true},
      {std::nullopt, "Desk microphone", false, true},
      {"Desk microphone", "Headset", false, true},
      {"Desk microphone", "Desk microphone", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.value_or("default") + " -> " + c.after.value_or("default"));
    // A new fixture for each case, because notices and log lines would otherwise carry over into
    // the next one.
    ServiceFixture f;
    murmel::Settings settings;
    settings.microphone = c.before;
    DictationService& service = f.open(settings);
    // Marks the microphone open with no dictation running, which is the idle state in which a
    // change of device may close it.
    service.microphone.open = true;
    auto store = std::make_shared<MemoryKeyboardStore>();
    if (c.keyboard_session) {
      service.keyboard = testing::keyboard_session(store, "kb", "client");
      start_keyboard_session(service);
      // Without this check, a session that never started would pass the later expectation that its
      // lease has ended.
      ASSERT_TRUE(keyboard_lease_live(service));
    }
    murmel::Settings next = service.settings;
    next.microphone = c.after;
    save_settings(service, next);
    EXPECT_EQ(service.microphone.open, !c.changed);
    EXPECT_EQ(f.log.has("microphone: selected"), c.changed);
    // The notice needs both conditions. The first row changes the device with no session, so the
    // microphone closes silently; the last row has a session but the same device, so the lease
    // stays live.
    const bool ended = c.keyboard_session && c.changed;
    EXPECT_EQ(f.notices(), ended ? std::vector<std::string>{"Microphone changed. Start a new keyboard session."}
                                 : std::vector<std::string>{});
    EXPECT_EQ(keyboard_lease_live(service), c.keyboard_session && !c.changed);
    if (c.changed) {
      EXPECT_EQ(service.microphone.device, c.after);
    }
  }
}

TEST(SettingsSave, LaunchAtLoginShowsTheStatusAndTheApprovalAboveEarlierNotices) {
  struct Case {
    std::optional<vesk_platform::PortError> failure;
    LoginItemStatus status_after;
    std::vector<std::string> notices;
  };
  const vesk_platform::PortError refused = vesk_platform::os_call_failed("the session bus is gone");
  const std::string approval(LOGIN_ITEM_APPROVAL);
  // New notices go on top. In the second row the refusal is reported first and the approval
  // request after it, so the approval ends up above the refusal, and both stand above the earlier
  // notice.
  const Case cases[] = {
      {std::nullopt, LoginItemStatus::RequiresApproval, {approval, "an earlier notice"}},
      {refused, LoginItemStatus::RequiresApproval,
       {approval, "launch at login: " + vesk_platform::to_string(refused), "an earlier notice"}},
      {refused, LoginItemStatus::NotRegistered,
       {"launch at login: " + vesk_platform::to_string(refused), "an earlier notice"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notices.front());
    ServiceFixture f;
    murmel::Settings settings;
    settings.launch_at_login = false;
    DictationService& service = f.open(settings);
    // Pushed after start-up and before the save, so it must come last in each expected list.
    state::push_notice(*f.shared, "an earlier notice");
    f.login_item->failure = c.failure;
    // A refusing login item returns before it applies its answer, so the status it should report
    // afterwards has to be set by hand. Otherwise the second row would never show
    // RequiresApproval.
    if (c.failure) f.login_item->status = c.status_after;
    f.login_item->answer = c.status_after;
    murmel::Settings next = service.settings;
    next.launch_at_login = true;
    save_settings(service, next);
    EXPECT_EQ(f.notices(), c.notices);
    EXPECT_EQ(f.shared->snapshot().login_item, login_item_text(c.status_after));
  }
}

// The switch shows what the login item is: a first run registers it when launch at login is on,
// and every later run takes the item's state over the file's.
TEST(SettingsSave, TheStartTakesTheLoginItemsStateAndAFirstRunRegistersIt) {
  struct Case {
    const char* name;
    bool first_run;
    bool wanted;  // the settings' launch_at_login
    LoginItemStatus before;
    bool refused;
    // Whether launch at login is on once the service has started, in its own settings and in the
    // published ones alike.
    bool starts;
    LoginItemStatus shown;
  };
  const vesk_platform::PortError refused = vesk_platform::os_call_failed("Permission denied");
  const std::string problem = "launch at login: " + vesk_platform::to_string(refused);
  // The login item decides, not the file. In the fifth row the file says on but the entry is gone,
  // so the switch starts off; in the sixth the file says off but the entry is there, so it starts
  // on. Where login items are unavailable, the switch goes off without a problem being reported.
  const Case cases[] = {
      {"a first run registers", true, true, LoginItemStatus::NotRegistered, false, true, LoginItemStatus::Enabled},
      {"a first run that cannot register", true, true, LoginItemStatus::NotRegistered, true, false,
       LoginItemStatus::NotRegistered},
      {"a first run with it off", true, false, LoginItemStatus::NotRegistered, false, false, LoginItemStatus::NotRegistered},
      {"a first run where it is registered", true, true, LoginItemStatus::Enabled, false, true, LoginItemStatus::Enabled},
      {"a later run whose entry is gone", false, true, LoginItemStatus::NotRegistered, false, false,
       LoginItemStatus::NotRegistered},
      {"a later run whose entry is there", false, false, LoginItemStatus::Enabled, false, true, LoginItemStatus::Enabled},
      {"no login item on this desktop", true, true, LoginItemStatus::Unavailable, false, false, LoginItemStatus::Unavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceFixture f;
    murmel::Settings settings;
    settings.launch_at_login = c.wanted;
    // The login item is asked during start-up, so its state has to be in place before open
    // returns; changing it afterwards would be too late.
    f.login_item_setup = [&](testing::ScriptedLoginItem& item) {
      item.status = c.before;
      // Any registration that is not refused would turn the status to Enabled. The later run whose
      // entry is gone must still show NotRegistered, which proves that start-up did not try to
      // register it.
      item.answer = LoginItemStatus::Enabled;
      if (c.refused) item.failure = refused;
    };
    DictationService& service = f.open(settings, false, c.first_run);
    const state::UiState shown = f.shared->snapshot();
    EXPECT_EQ(service.settings.launch_at_login, c.starts);
    EXPECT_EQ(shown.settings.launch_at_login, c.starts);
    EXPECT_EQ(shown.login_item, login_item_text(c.shown));
    EXPECT_EQ(shown.login_item_problem, c.refused ? std::optional<std::string>(problem) : std::nullopt);
    EXPECT_EQ(f.notices(), c.refused ? std::vector<std::string>{problem} : std::vector<std::string>{});
    // Start-up already counts as an answer from the login item, so tests that follow this counter
    // must compare with a value read after opening.
    EXPECT_GT(shown.login_item_answers, 0U);
  }
}

// A press the login item refuses leaves the switch off with the reason beside it; the next press
// is a change again and is tried again, and its success clears the reason.
TEST(SettingsSave, ARefusedLaunchAtLoginTurnsTheSwitchBackAndSaysWhy) {
  ServiceFixture f;
  murmel::Settings settings;
  settings.launch_at_login = false;
  DictationService& service = f.open(settings);
  const vesk_platform::PortError refused = vesk_platform::os_call_failed("Read-only file system");
  // Set after opening, so that only the save below is refused and start-up is not.
  f.login_item->failure = refused;
  murmel::Settings next = service.settings;
  next.launch_at_login = true;
  const std::uint32_t answers = f.shared->snapshot().login_item_answers;
  save_settings(service, next);
  state::UiState shown = f.shared->snapshot();
  EXPECT_FALSE(service.settings.launch_at_login);
  EXPECT_FALSE(shown.settings.launch_at_login);
  EXPECT_EQ(shown.login_item, "Disabled");
  EXPECT_EQ(shown.login_item_problem, "launch at login: " + vesk_platform::to_string(refused));
  // A refusal counts as an answer too. The counter moves even though the switch ends up where it
  // was.
  EXPECT_EQ(shown.login_item_answers, answers + 1);

  // The failure has to go first, because while it is set the answer is not looked at.
  f.login_item->failure.reset();
  f.login_item->answer = LoginItemStatus::Enabled;
  // Saves the same `next` again. It still differs from the service's settings only because the
  // refusal put launch_at_login back to false.
  save_settings(service, next);
  shown = f.shared->snapshot();
  EXPECT_TRUE(service.settings.launch_at_login);
  EXPECT_TRUE(shown.settings.launch_at_login);
  EXPECT_EQ(shown.login_item, "Enabled");
  EXPECT_EQ(shown.login_item_problem, std::nullopt);
  EXPECT_EQ(shown.login_item_answers, answers + 2);
}

// The file start-up could neither read nor move aside is kept before the first save replaces it.
TEST(SettingsSave, AnUnreadableFileLeftInPlaceIsCopiedAsideBeforeTheFirstSave) {
  ServiceFixture f;
  // The doubled comma and the text after the closing brace make this invalid JSON, and the words
  // give the copy something recognisable to be compared with.
  const std::string unreadable = "{\"version\": 7,,} the user's vocabulary";
  write_file(f.settings_path(), unreadable);
  // What made start-up's rename fail: a folder in the way of the set-aside name.
  fs::create_directories(f.data.path() / "settings.json.unreadable" / "inside");
  DictationService& service = f.open({}, true);
  murmel::Settings next = service.settings;
  next.show_in_dock = true;
  save_settings(service, next);
  EXPECT_TRUE(f.notices().empty());
  // The plain .unreadable name is taken by the folder, so the copy goes to the first numbered name
  // and the folder is left alone.
  EXPECT_EQ(read_file(f.data.path() / "settings.json.unreadable.1"), unreadable);
  EXPECT_EQ(saved(f), next);
  // Cleared once the copy exists, so that later saves replace the file without copying it again.
  EXPECT_FALSE(service.unreadable_settings_in_place);
  // Only the first save keeps a copy.
  save_settings(service, service.settings);
  // The plain name and .1 are both taken by now, so a second copy would have appeared as .2.
  EXPECT_FALSE(fs::exists(f.data.path() / "settings.json.unreadable.2"));
}

TEST(SettingsSave, AnUnreadableEntryThatCannotBeCopiedStopsTheWriteButNotTheChange) {
  ServiceFixture f;
  // The settings path is itself a folder with something in it, so it can be neither read as
  // settings nor copied as a file.
  fs::create_directories(f.settings_path() / "inside");
  fs::create_directories(f.data.path() / "settings.json.unreadable" / "inside");
  DictationService& service = f.open({}, true);
  murmel::Settings next = service.settings;
  next.show_in_dock = true;
  save_settings(service, next);
  EXPECT_EQ(f.notices(), std::vector<std::string>{"settings not saved: settings file I/O: Is a directory"});
  EXPECT_TRUE(fs::is_directory(f.settings_path() / "inside"));
  // The write stopped before the temporary file was made: while the old entry has no copy, nothing
  // may replace it.
  EXPECT_FALSE(fs::exists(f.data.path() / "settings.json.tmp"));
  EXPECT_EQ(service.settings, next);
  EXPECT_TRUE(service.unreadable_settings_in_place);  // the next save tries again
}

// Learning: the comparison itself is the learning module's; here the service's part of it.
struct Learning : ::testing::Test {
  ServiceFixture f;
  DictationService* service = nullptr;

  void SetUp() override { service = &f.open(); }

  // Sets the scene for one learn_from_edits call: the text the service inserted and what the field
  // holds now, in the same app and at the current clock time. Call it again before each further
  // attempt, because learn_from_edits uses up the candidate.
  void dictated(std::string inserted, std::string field_now) {
    service->learn_candidate = murmel::PendingLearn{"org.example.notes", std::move(inserted), f.clock->now()};
    f.inserter->set_focus(testing::focused_field("org.example.notes", std::move(field_now)));
  }
};

TEST_F(Learning, TheSecondSameCorrectionIsAnnouncedAndSaved) {
  dictated("meet at the cafe", "meet at the café");
  learn_from_edits(*service);
  EXPECT_FALSE(service->learn_candidate.has_value());
  EXPECT_TRUE(f.notices().empty());
  // The first correction is already stored, silently, so that the second can be recognised as a
  // repeat.
  ASSERT_EQ(saved(f).vocabulary.size(), 1u);

  // Another sentence with the same change of "cafe" to "café". It must raise the existing entry's
  // count to 2 rather than add a second entry.
  dictated("see you at the cafe", "see you at the café");
  learn_from_edits(*service);
  EXPECT_EQ(f.notices(), std::vector<std::string>{"learned \"café\" from your edits"});
  const auto vocabulary = saved(f).vocabulary;
  ASSERT_EQ(vocabulary.size(), 1u);
  EXPECT_EQ(vocabulary[0].term, "café");
  EXPECT_EQ(vocabulary[0].spoken, std::vector<std::string>{"cafe"});
  EXPECT_EQ(vocabulary[0].occurrences, 2u);
  // The learned word must be in the running service as well as in the file, or the next save from
  // memory would lose it.
  EXPECT_EQ(service->settings.vocabulary, vocabulary);
}

// The last two cases hold a real correction, so only the field's secure state can be what prevents
// learning; an undetermined field is treated like a secure one.
TEST_F(Learning, NothingLearnedSavesNothingAndTheCandidateIsReadOnce) {
  struct Case {
    const char* name;
    vesk_platform::SecureState secure;
    std::string field;
  };
  const Case cases[] = {
      {"unchanged", vesk_platform::SecureState::Clear, "meet at the cafe"},
      {"secure field", vesk_platform::SecureState::SecureTextField, "meet at the café"},
      {"undetermined field", vesk_platform::SecureState::Undetermined, "meet at the café"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dictated("meet at the cafe", c.field);
    // Takes a copy of the focused field, since dictated() has no parameter for the secure state,
    // and focuses it again with that state changed.
    auto field = *f.inserter->field();
    field.secure = c.secure;
    f.inserter->set_focus(field);
    const auto engine_before = service->engine;
    learn_from_edits(*service);
    EXPECT_FALSE(service->learn_candidate.has_value());
    EXPECT_FALSE(fs::exists(f.settings_path()));
    // A save builds a new engine even when nothing changed, so the same engine here means that no
    // save was made.
    EXPECT_EQ(service->engine, engine_before);
  }
  // The candidate is gone: a field corrected later teaches nothing.
  f.inserter->set_focus(testing::focused_field("org.example.notes", "meet at the café"));
  // This is the correction that is learned in the test above, so the used-up candidate is the only
  // reason that nothing is written.
  learn_from_edits(*service);
  EXPECT_FALSE(fs::exists(f.settings_path()));
}

}  // namespace
}  // namespace murmel_app
