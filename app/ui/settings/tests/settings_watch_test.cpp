/*
 * Checks how edits made in the window become saved settings. A stored record seeds one signal per
 * editable field, the watch composes a record from those signals, and it sends a save when the
 * result differs from the one sent last. Reading the watch is what runs it, so the tests read it
 * once after seeding and once after each edit, then drain the inbox. The language merge is tested
 * separately, since it alone can change the record without an edit.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "app/service/service_event.h"
#include "app/service/ui_handle.h"
#include "app/ui/settings/settings_edits.h"
#include "app/ui/settings/settings_watch.h"
#include "core/settings/languages.h"

namespace murmel_app::ui::settings {
namespace {

// Looks up a position by tag so the table below does not depend on the catalogue's order. A
// missing tag is recorded as a failure and yields 0, so the test runs on but cannot pass.
std::size_t catalogue_index(std::string_view tag) {
  for (std::size_t index = 0; index < murmel::SPEECH_LANGUAGES.size(); ++index) {
    if (murmel::SPEECH_LANGUAGES[index].tag == tag) return index;
  }
  ADD_FAILURE() << "no catalogue entry " << tag;
  return 0;
}

// Drains the saves the watch sent.
std::vector<murmel::Settings> saves(ServiceInbox& inbox) {
  // Taking the events out leaves the inbox empty, so saves are never counted twice across calls.
  std::vector<murmel::Settings> sent;
  while (auto event = inbox.try_recv()) {
    if (auto* save = std::get_if<ServiceEvent::SaveSettings>(&event->kind)) sent.push_back(save->settings);
  }
  return sent;
}

// Used both for the edit and for the expected record, so the fields left at their defaults agree
// on the two sides.
murmel::VocabEntry murmel_entry() {
  murmel::VocabEntry entry;
  entry.term = "Murmel";
  return entry;
}

TEST(SettingsEdits, AreSeededFromTheStoredRecord) {
  murmel::Settings stored;
  stored.appearance = murmel::Appearance::Dark;
  stored.interface_language = murmel::InterfaceLanguage::ZhHk;
  stored.languages = {"de-DE", "yue-Hant-HK"};
  stored.cleanup.enabled = false;
  const SettingsEdits edits = seed_settings_edits(stored);
  EXPECT_EQ(edits.appearance.get_untracked(), "dark");
  EXPECT_EQ(edits.interface_language.get_untracked(), "zh-HK");
  EXPECT_EQ(edits.microphone.get_untracked(), "") << "no chosen device is the empty text";
  EXPECT_FALSE(edits.tidy_up.get_untracked());
  // Flags exist for catalogue entries and not for stored codes. A stored code without an entry
  // turns no flag on and is lost when the list is composed again.
  for (std::size_t index = 0; index < SPOKEN_LANGUAGE_COUNT; ++index) {
    const std::string& tag = murmel::SPEECH_LANGUAGES[index].tag;
    EXPECT_EQ(edits.languages[index].get_untracked(), tag == "de-DE" || tag == "yue-Hant-HK") << tag;
  }
  // Holds the record as stored, not as the edits would compose it. The first run of the watch can
  // therefore already find a difference.
  EXPECT_EQ(*edits.last_sent, stored);

  // Goes through the text and back for the three values; a text that did not return to its value
  // would change the setting without an edit.
  for (const auto appearance : {murmel::Appearance::System, murmel::Appearance::Light, murmel::Appearance::Dark}) {
    EXPECT_EQ(appearance_from_text(appearance_text(appearance)), appearance);
  }
}

TEST(MergedLanguages, KeepsTheBaseOrderThenAddsInCatalogueOrder) {
  const std::string first = murmel::SPEECH_LANGUAGES[0].tag;
  const std::string second = murmel::SPEECH_LANGUAGES[1].tag;
  const std::string third = murmel::SPEECH_LANGUAGES[2].tag;
  // The order of the indexes is lost in the flags: {2, 0} gives the same array as {0, 2}, which is
  // why the last case expects catalogue order.
  const auto flags_for = [](std::initializer_list<std::size_t> on) {
    std::array<bool, SPOKEN_LANGUAGE_COUNT> flags{};
    for (const std::size_t index : on) flags[index] = true;
    return flags;
  };
  struct Case {
    std::vector<std::string> base;
    std::array<bool, SPOKEN_LANGUAGE_COUNT> flags;
    std::vector<std::string> expected;
  };
  // In the first case the base {third, first} stays in front as it is, and second, newly on, is
  // appended. In the last one the base is empty, so the flags alone decide.
  const std::vector<Case> cases = {
      {{third, first}, flags_for({0, 1, 2}), {third, first, second}},
      {{third, "xx-XX", first}, flags_for({0}), {first}},  // switched off and unknown codes go
      {{third, first}, flags_for({}), {third, first}},      // all off keeps the base list
      {{}, flags_for({2, 0}), {first, third}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(merged_languages(test.base, test.flags), test.expected);
  }
}

TEST(SettingsWatch, SendsOneSaveWhenTheComposedRecordChanged) {
  using Change = std::function<void(murmel::Settings&)>;
  using Edit = std::function<void(const SettingsEdits&)>;
  // Stored changes a default record into the starting one. The expected saves are changes of that
  // starting record as well, so a case names just the fields that matter to it.
  struct Case {
    const char* what;
    Change stored;
    std::vector<Edit> edits;  // each followed by one run of the watch, as a frame would run it
    std::vector<Change> saves;  // one per expected save, as a change of the stored record
  };
  const Change nothing = [](murmel::Settings&) {};
  const std::vector<Case> cases = {
      {"opened and closed untouched", nothing, {}, {}},
      {"launch at login on", [](murmel::Settings& s) { s.launch_at_login = false; },
       {[](const SettingsEdits& e) { e.launch_at_login.set(true); }},
       {[](murmel::Settings& s) { s.launch_at_login = true; }}},
      // "de-DE" is not in the catalogue, so the first run drops it with no edit at all.
      {"a saved code the catalogue lacks", [](murmel::Settings& s) { s.languages = {"de-DE", "en-US"}; },
       {},
       {[](murmel::Settings& s) { s.languages = {"en-US"}; }}},
      {"every spoken language off", [](murmel::Settings& s) { s.languages = {"en-GB", "en-US"}; },
       {[](const SettingsEdits& e) {
         // The flags are cleared before the watch runs again, so it sees them off together. The
         // merge then keeps {"en-GB", "en-US"}, the record equals the last one sent, and no save
         // follows.
         for (const auto& flag : e.languages) flag.set(false);
       }},
       {}},
      {"an appearance text other than light or dark", [](murmel::Settings& s) { s.appearance = murmel::Appearance::Dark; },
       {[](const SettingsEdits& e) { e.appearance.set("auto"); }},
       {[](murmel::Settings& s) { s.appearance = murmel::Appearance::System; }}},
      {"show in dock on, then off", nothing,
       {[](const SettingsEdits& e) { e.show_in_dock.set(true); },
        [](const SettingsEdits& e) { e.show_in_dock.set(false); }},
       {[](murmel::Settings& s) { s.show_in_dock = true; }, nothing}},
      {"an edit that composes the record sent last", nothing,
       {[](const SettingsEdits& e) { e.shortcuts.set(murmel::Shortcuts::defaults()); }},
       {}},
      {"the other watched fields", nothing,
       {[](const SettingsEdits& e) {
         // Several signals change before a single run, and one save must carry them together.
         e.microphone.set("usb-mic");
         e.interface_language.set("zh-TW");
         e.tidy_up.set(false);
         e.translate_targets.set({"zh", "en"});
         e.vocabulary.set({murmel_entry()});
         // The default list keeps its place and the new tag goes behind it, giving {"en-US",
         // "fr-FR"}.
         e.languages[catalogue_index("fr-FR")].set(true);
       }},
       {[](murmel::Settings& s) {
         s.microphone = "usb-mic";
         s.interface_language = murmel::InterfaceLanguage::ZhTw;
         s.cleanup.enabled = false;
         s.translate_targets = {"zh", "en"};
         s.vocabulary = {murmel_entry()};
         s.languages = {"en-US", "fr-FR"};
       }}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    murmel::Settings stored;
    test.stored(stored);
    // A new channel for each case, so no save left over from one case reaches the next.
    auto [sender, inbox] = service_inbox();
    UiHandle handle;
    handle.inbox = sender;
    const SettingsEdits edits = seed_settings_edits(stored);
    const auto watch = settings_watch(stored, edits, handle);
    // The value is a constant and says nothing about the outcome; reading it is what makes the
    // watch compare and send.
    EXPECT_EQ(watch.get_untracked(), SETTINGS_WATCH_VALUE);
    // Starts with the saves of the first run, which is where the case with no edits and one
    // expected save gets it from.
    std::vector<murmel::Settings> sent = saves(inbox);
    for (const Edit& edit : test.edits) {
      edit(edits);
      EXPECT_EQ(watch.get_untracked(), SETTINGS_WATCH_VALUE);
      for (murmel::Settings& save : saves(inbox)) sent.push_back(std::move(save));
    }
    // Has to stop the test on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(sent.size(), test.saves.size());
    for (std::size_t index = 0; index < sent.size(); ++index) {
      // Starts from the stored record each time and not from the save before. That is why
      // switching the dock icon on and off again expects "nothing" as its second change.
      murmel::Settings expected = stored;
      test.saves[index](expected);
      EXPECT_EQ(sent[index], expected) << "save " << index;
    }
    if (!sent.empty()) {
      // The next comparison is made against this record, so it must move along with each save. If
      // it stayed at the seed, switching a setting on and off would send one save instead of two.
      EXPECT_EQ(*edits.last_sent, sent.back());
    }
  }
}

}  // namespace
}  // namespace murmel_app::ui::settings
