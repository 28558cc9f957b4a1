/*
 * Checks how languages are picked, added and removed, from parsing a picker id up to the mounted
 * page. The translate targets sit in one Signal of language codes, which the add and remove
 * helpers write and from which the page draws its chips and its picker. The spoken languages
 * instead have one bool Signal for each known language, and compose_settings turns these back into
 * a list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ui/settings/add_picker.h"
#include "app/ui/settings/languages_page.h"
#include "app/ui/settings/settings_watch.h"
#include "app/ui/widgets/tests/view_fixture.h"

namespace murmel_app::ui::settings {
namespace {

using vesk_ui::Element;
using widgets::testing::MountedView;
using widgets::testing::texts_of;
using Targets = std::vector<std::string>;

// Returns the codes the add picker still offers for the given targets, in the picker's own order.
std::vector<std::string> option_codes(const Targets& shown) {
  std::vector<std::string> codes;
  for (const SelectOption& option : translate_options(shown, 0)) codes.push_back(option.value);
  return codes;
}

class LanguagesTest : public ::testing::Test {
 protected:
  PageContext context{{}, vesk_ui::Signal<state::UiState>{state::UiState{}}, view::LIGHT_PALETTE, 0,
                      seed_settings_edits(murmel::Settings{})};
  // A reference into `context`, so writes through it reach the page built from that context; it
  // must be declared after `context`.
  vesk_ui::Signal<Targets>& targets = context.edits.translate_targets;
};

// With three options the last valid id is "o2". Everything after the "o" must be digits, so a sign
// or a trailing letter picks nothing, and neither does a number too large for std::size_t, which
// must not wrap round to a valid index.
TEST(AddPicker, OnlyAnOAndAnIndexOfTheListPicksAnOption) {
  struct Case {
    const char* id;
    std::optional<std::size_t> picked;
  };
  for (const Case& c : {Case{"o0", 0}, Case{"o2", 2}, Case{"o3", std::nullopt}, Case{"o", std::nullopt},
                        Case{"0", std::nullopt}, Case{"x1", std::nullopt}, Case{"o1x", std::nullopt},
                        Case{"o-1", std::nullopt}, Case{"o99999999999999999999999", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(picked_option(c.id, 3), c.picked) << c.id;
  }
}

TEST(TranslateTargets, ChipsNamesAndThePickerFollowTheList) {
  const vesk_ui::Signal<Targets> edit{Targets{}};
  struct Case {
    Targets shown;
    std::vector<std::string> texts;
    std::vector<std::string> offered;
  };
  // With three targets the "Add a language" text is gone, although the options are still worked
  // out as the six codes left of nine. The code "pt" is not among the nine, so its chip shows the
  // code itself and all nine stay on offer.
  const std::vector<Case> cases{
      {{"ja", "ko", "fr"}, {"日本語", "한국어", "Français"}, {"en", "zh-Hant-HK", "zh-Hant-TW", "zh-Hans", "de", "es"}},
      {{"ja", "ko"},
       {"日本語", "한국어", "Add a language"},
       {"en", "zh-Hant-HK", "zh-Hant-TW", "zh-Hans", "fr", "de", "es"}},
      {{"pt"}, {"pt", "Add a language"}, {"en", "zh-Hant-HK", "zh-Hant-TW", "zh-Hans", "ja", "ko", "fr", "de", "es"}},
      {{},
       {"No languages yet", "Add a language"},
       {"en", "zh-Hant-HK", "zh-Hant-TW", "zh-Hans", "ja", "ko", "fr", "de", "es"}},
  };
  for (const Case& c : cases) {
    const Element block = translate_targets_block(c.shown, edit, view::LIGHT_PALETTE, 0);
    EXPECT_EQ(texts_of(block), c.texts) << c.shown.size();
    EXPECT_EQ(option_codes(c.shown), c.offered) << c.shown.size();
  }
  // The remove button names its language in its label, and for an unknown code this too falls back
  // to the code.
  const Element unknown = translate_targets_block({"pt"}, edit, view::LIGHT_PALETTE, 0);
  EXPECT_EQ(widgets::testing::element_named(unknown, "translate.remove.pt").style.label(),
            vesk_ui::OptionalText(std::string("Remove pt")));
}

TEST(TranslateTargets, AddKeepsCodesUniqueAndAtMostThreeAndEveryCallNotifies) {
  const vesk_ui::Signal<Targets> edit{Targets{"ja"}};
  // Taken as a baseline, so the check does not depend on what creating the Signal counted.
  const std::uint64_t writes = edit.cell()->write_count;
  add_translate_target(edit, "ja");
  add_translate_target(edit, "ko");
  add_translate_target(edit, "fr");
  add_translate_target(edit, "de");
  EXPECT_EQ(edit.get_untracked(), (Targets{"ja", "ko", "fr"}));
  remove_translate_target(edit, "gone");
  // Four adds and one remove make five writes, though only "ko" and "fr" changed the list: "ja"
  // was a duplicate, "de" would have been a fourth, and "gone" was not there.
  EXPECT_EQ(edit.cell()->write_count, writes + 5);
}

TEST_F(LanguagesTest, RemovingTheMiddleChipKeepsTheOthersAndBringsThePickerBack) {
  targets.set({"ja", "ko", "fr"});
  MountedView view(view::LIGHT_PALETTE, languages_page(context), 720.0f, 1200.0f);
  EXPECT_FALSE(view.has("translate.add"));
  EXPECT_TRUE(view.has("interface-language"));
  EXPECT_TRUE(view.has("spoken-yue-Hant-HK"));
  view.press("translate.remove.ko");
  // No frame is run between the press and these checks, so the press itself has to leave both the
  // Signal and the tree up to date.
  EXPECT_EQ(targets.get_untracked(), (Targets{"ja", "fr"}));
  EXPECT_TRUE(view.has("translate.add"));
  EXPECT_TRUE(view.has("translate.add.row"));
}

TEST_F(LanguagesTest, SpokenSwitchesKeepTheSavedOrderAndNeverEmptyTheList) {
  murmel::Settings saved;
  saved.languages = {"en-US", "yue-Hant-HK"};
  SettingsEdits edits = seed_settings_edits(saved);
  // The flags in edits.languages run parallel to SPEECH_LANGUAGES, so a tag's index there is also
  // the index of its switch. The tag must be in the table: the size returned otherwise is no valid
  // index.
  const auto index_of = [](std::string_view tag) {
    for (std::size_t index = 0; index < murmel::SPEECH_LANGUAGES.size(); ++index) {
      if (murmel::SPEECH_LANGUAGES[index].tag == tag) return index;
    }
    return murmel::SPEECH_LANGUAGES.size();
  };
  edits.languages[index_of("fr-CA")].set(true);
  // Saved languages keep their places and the newly switched one is added after them.
  EXPECT_EQ(compose_settings(saved, edits).languages, (std::vector<std::string>{"en-US", "yue-Hant-HK", "fr-CA"}));
  for (const vesk_ui::Signal<bool>& flag : edits.languages) flag.set(false);
  // With every switch off, the saved list is kept, so the settings never end up without a spoken
  // language.
  EXPECT_EQ(compose_settings(saved, edits).languages, saved.languages);
}

}  // namespace
}  // namespace murmel_app::ui::settings
