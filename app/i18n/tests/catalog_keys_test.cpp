/*
 * Checks the compiled-in catalog against a hand-kept list of interface texts and against a list of
 * Mac words. The first test asks catalog_lookup for each listed text and expects a translation or
 * none, according to its flag. The second searches the listed English texts, then parses the
 * catalog JSON itself and searches its keys and translations, so it also covers entries that the
 * list lacks. Both use the catalog embedded in the build, so a change to it shows only once it has
 * been compiled in.
 */
#include <string_view>

#include <gtest/gtest.h>

#include "app/i18n/embedded_catalog.h"
#include "app/i18n/interface_language.h"
#include "framework/json/parse.h"

namespace murmel_app::i18n {
namespace {

// The fixed English texts of the windows, the overlay, the menu bar and the tray menu. A text
// marked `false` reads the same in Chinese and must have no entry. Add a text here when a view
// shows one that is missing.
struct InterfaceText {
  // Must match the catalog key byte for byte, with the single character … rather than three dots.
  std::string_view english;
  // Defaults to true, so an ordinary entry gives only its English text and the exceptions stand
  // out.
  bool translated = true;
};

// A placeholder is part of the key: "{n} min ago" is looked up with its braces, before any number
// is filled in. "Remove " keeps its trailing blank and is a different key from "Remove", so both
// are listed.
constexpr InterfaceText INTERFACE_TEXTS[] = {
    {"Settings…"},
    {"How to dictate…"},
    {"Quit Murmel"},
    {"Edit"},
    {"Window"},
    {"Dictate"},
    {"Translate"},
    {"Ask"},
    {"Copy last result"},
    {"Account…"},
    {"Sign in…"},
    {"History…"},
    {"Not signed in"},
    {"Sign in to start dictating"},
    {"Speech isn't set up"},
    {"Needs microphone access"},
    {"Needs Accessibility access"},
    {"Needs Input Monitoring access"},
    {"Ready"},
    {"Next translation language"},
    {"On the clipboard"},
    {"Something went wrong"},
    {"Finishing…"},
    {"Ask anything…"},
    {"Say what to change…"},
    {"Translating…"},
    {"Listening…"},
    {"Closing this window keeps Murmel in the menu bar."},
    {"Welcome to Murmel"},
    {"Murmel needs three permissions to type for you."},
    {"Sign in"},
    {"Sign in to use Murmel's speech service."},
    {"Try it"},
    {"Hold your shortcut, speak, and let go. The text appears where your cursor is."},
    {"Back"},
    {"You're ready"},
    {"Murmel lives in the menu bar. Hold a shortcut in any app."},
    {"Murmel runs while this window is open. Hold a shortcut in any app."},
    {"Closing this window quits Murmel. Start it again from your desktop's menu or by running murmel."},
    {"Done"},
    {"Later"},
    {"Continue"},
    {"Each step ticks itself once allowed."},
    {"Signed in"},
    {"Sign in to continue."},
    {"Click here, hold your shortcut, and say something."},
    {"Try it here"},
    {"Microphone"},
    {"Only silence: allow the microphone, then test again"},
    {"Hears you only while you hold your shortcut."},
    {"Accessibility"},
    {"Types the text where your cursor is."},
    {"Input Monitoring"},
    {"Notices when you hold your shortcut."},
    {"Allowed"},
    {"Waiting"},
    {"Test again"},
    {"Allow"},
    {"Open the page again"},
    {"Cancel"},
    {"Sign out"},
    {"Delete account…"},
    {"Delete my account"},
    {"Starting sign-in…"},
    {"Confirm this code in your browser:"},
    {"Delete account"},
    {"Permanently delete your account and usage history."},
    {"Delete your account?"},
    {"This cannot be undone."},
    {"Your usage history on our servers is deleted."},
    {"Your sign-in is deleted and you are signed out."},
    {"Your dictation history on this computer is kept."},
    {"Deleting your account…"},
    {"General"},
    {"Shortcuts"},
    {"Languages"},
    {"Dictionary"},
    {"History"},
    {"Insights"},
    {"Account"},
    {"Hold a shortcut in any app to start."},
    {"Hold and speak; let go to insert."},
    {"Speak in one language, insert another."},
    {"Ask anything"},
    {"Ask a question; the answer is inserted."},
    {"Command"},
    {"Select text and say how to change it."},
    {"Turn on every language you dictate in; you can mix them."},
    {"Interface language"},
    {"Languages you speak"},
    {"Measured on this computer."},
    {"Tidy up with AI"},
    {"Removes filler words and fixes punctuation."},
    {"How Murmel starts, sounds and looks."},
    {"Launch at login"},
    {"Show in taskbar"},
    {"Interaction sounds"},
    {"Mute other audio while dictating"},
    {"Appearance"},
    {"Auto"},
    {"Light"},
    {"Dark"},
    {"Quit"},
    {"{n} ms"},
    {"Newest first, kept on this computer only."},
    {"Search"},
    {"Nothing yet"},
    {"Hold your shortcut in any app and speak."},
    {"(no words)"},
    {"Copy"},
    {"Retry"},
    {"just now"},
    {"{n} min ago"},
    {"{n} h ago"},
    {"{n} d ago"},
    {"System default"},
    {"Permissions"},
    {"Notices"},
    {"Share"},
    {"Release to text, median"},
    {"Words per minute"},
    {"Words"},
    {"Minutes saved"},
    {"Words kept this week"},
    {"Minutes saved (estimate)"},
    {"This week"},
    {"Nothing from last week to compare with yet"},
    {"Same as last week"},
    {"Up"},
    {"on last week"},
    {"Down"},
    {"Compared with the same point last week. Time saved assumes typing at"},
    {"words a minute, less the time you spent speaking."},
    {"A link showing your word count only."},
    {"Share this week"},
    {"You kept over"},
    {"words this week"},
    {"1 day streak"},
    {"day streak"},
    {"dictations"},
    {"Streak"},
    {"today"},
    {"Heard as"},
    {"Words Murmel should always spell your way."},
    {"Add a word"},
    {"Word"},
    {"Add"},
    {"Learned, waiting for a yes"},
    {"No words yet"},
    {"Names, products and jargon you add here are spelled right."},
    {"added"},
    {"learned"},
    {"Remove"},
    {"Not now"},
    {"Keep"},
    {"Translate into"},
    {"Cantonese (Hong Kong), colloquial"},
    {"Chinese (Hong Kong), standard written"},
    {"Chinese (Taiwan)"},
    {"Chinese (Simplified)"},
    {"Portuguese (Brazil)"},
    {"Portuguese (Portugal)"},
    {"Spanish (Spain)"},
    {"Spanish (Latin America)"},
    {"French (France)"},
    {"French (Canada)"},
    {"English"},
    {"No languages yet"},
    {"Remove "},
    {"Add a language"},
    {"These shortcuts cannot be used yet:"},
    {"Hold to talk"},
    {"Tap to toggle"},
    {"Add another"},
    {"No working shortcut"},
    {"Choose one on the Shortcuts page of Settings."},
    {"Murmel", false},
    {"{} — {}", false},
    {"{}    {}", false},
    {"English (UK)", false},
    {"English (US)", false},
    {"繁體中文（香港）", false},
    {"繁體中文（台灣）", false},
    {"简体中文", false},
};

TEST(EmbeddedCatalog, TranslatesEveryInterfaceText) {
  // EXPECT rather than ASSERT lets the loop run to its end, so one run names every text that is
  // out of step.
  for (const auto& text : INTERFACE_TEXTS) {
    const auto translation = catalog_lookup(text.english);
    if (text.translated) {
      // An entry that only repeats the English fails here too, because the lookup reports it as
      // nothing.
      EXPECT_TRUE(translation.has_value()) << "no translation for \"" << text.english << '"';
    } else {
      // Holds while the catalog offers no wording that differs from the source: "Murmel" has to
      // stay "Murmel".
      EXPECT_FALSE(translation.has_value()) << "an entry for \"" << text.english << '"';
    }
  }
}

// Words of a Mac that a Linux desktop does not have: its name, its Dock, the fn key X11 never
// delivers and the modifier glyphs a PC keyboard does not print.
bool names_a_mac_thing(std::string_view text) {
  // Plain, case-sensitive substrings: "Mac" is found in "Machine" but not in "machine". The blank
  // beside "fn" keeps words that merely have these letters inside from matching, and trying it on
  // either side finds the key name at the start or the end of a longer text.
  for (const std::string_view word : {"Mac", "Dock", "fn ", " fn", "\u2318", "\u2325", "\u2303", "\u21e7"}) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

TEST(EmbeddedCatalog, NamesTheComputerNotTheMac) {
  // The streamed text names the offender, which the failed condition alone would not show.
  for (const auto& text : INTERFACE_TEXTS) EXPECT_FALSE(names_a_mac_thing(text.english)) << text.english;
  // The catalog's own texts in both languages, including any that no view lists above.
  const auto catalog = vesk_json::parse_tree(embedded_catalog_text());
  // ASSERT ends the test here, since the next line dereferences the parsed tree.
  ASSERT_TRUE(catalog.has_value());
  const vesk_json::JsonObject* messages = catalog->as_object()->at("messages").as_object();
  // A null pointer here means that "messages" is not an object; the size check and the loop below
  // would dereference it.
  ASSERT_NE(messages, nullptr);
  // Keeps the loop from passing by checking next to nothing. It is a floor, not the expected
  // count, so new entries need no change here.
  EXPECT_GT(messages->size(), 100u);
  for (const auto& [english, entry] : *messages) {
    EXPECT_FALSE(names_a_mac_thing(english)) << english;
    const std::string* translated = entry.as_object()->at("text").as_string();
    // An entry must hold its translation as a string under "text". The first that does not ends
    // the whole test, because the next line dereferences the pointer.
    ASSERT_NE(translated, nullptr) << english;
    EXPECT_FALSE(names_a_mac_thing(*translated)) << english << " → " << *translated;
  }
}

}  // namespace
}  // namespace murmel_app::i18n
