/*
 * Runs capture_selection against a scripted desk and checks both the answer and what was done to
 * get it. A test arranges the focused element, the clipboard or the strategy list, and can play
 * the other application through the on_chord and on_pause hooks, which fire while the capture is
 * running. The counts of key chords and pauses show how far a capture went, and the clipboard is
 * compared because a capture may borrow it but has to give it back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/platform/tests/in_process_desk.h"

namespace vesk_platform {
namespace {

using E = InsertionError;

// The element shows "Hello world" with "world" selected but does not say what the selection is,
// so only a copy can get it.
void hide_selected_text(Desk& d) {
  d.desktop->element->set_text("Hello world");
  // Offset 6 and length 5: "Hello " takes the first six places.
  d.desktop->element->selection = {6, 5};
  d.desktop->element->selected_text.reset();
}

// The user's clipboard holds more than text, so a restore must bring back every type.
std::vector<PasteboardItem> users_items() {
  return {{{"UTF8_STRING", {'m', 'i', 'n', 'e'}}, {"image/png", {0x89, 'P', 'N', 'G'}}}};
}

TEST(SelectionCapture, AccessibilityReadsTheSelectionWithoutTouchingTheClipboard) {
  Desk d;
  d.desktop->element->set_text("Hello w\xF0\x9F\x98\x80rld");
  // The length is in UTF-16 units: one for w, two for the emoji and three for r, l and d make 6,
  // where code points would give 5 and bytes 8.
  d.desktop->element->selection = {6, 6};
  d.desktop->element->selected_text = "w\xF0\x9F\x98\x80rld";
  // The change count is compared and not the contents, because a write followed by a restore would
  // leave the contents equal.
  const long count = d.clipboard->pasteboard_change_count();
  EXPECT_EQ(d.inserter().capture_selection(),
            (SelectionCapture{"w\xF0\x9F\x98\x80rld", kNotes, SelectionStrategy::Accessibility}));
  EXPECT_EQ(d.clipboard->pasteboard_change_count(), count);
  EXPECT_EQ(d.desktop->chords, 0);
}

TEST(SelectionCapture, ACopyGivesTheSelectionAndPutsTheUsersClipboardBack) {
  Desk d;
  hide_selected_text(d);
  d.clipboard->other_app_writes(users_items());
  std::vector<bool> chords;
  // The hook answers on the fourth pause, and only if exactly one chord was sent and it was a
  // copy. An answer given at once would not show that the capture keeps polling.
  d.desktop->on_pause = [&](int pauses) {
    // The target answers the copy a few polls late.
    if (pauses == 4 && chords == std::vector<bool>{true}) d.clipboard->other_app_writes({text_item("world", false)});
  };
  d.desktop->on_chord = [&](bool copy) { chords.push_back(copy); };
  EXPECT_EQ(d.inserter().capture_selection(), (SelectionCapture{"world", kNotes, SelectionStrategy::ClipboardCopy}));
  EXPECT_EQ(d.desktop->pauses, 4);
  EXPECT_EQ(d.clipboard->items(), users_items());
}

TEST(SelectionCapture, NothingSelectedEndsTheCaptureAndLeavesTheClipboardAsItWas) {
  struct Case {
    const char* name;
    std::function<void(Desk&)> arrange;
    int chords;
    int pauses;
  };
  // The two numbers are the chords sent and the pauses made. A copy that changes nothing is polled
  // for 30 pauses before the capture gives up, while an empty text that arrives with the chord
  // ends it after one.
  const std::vector<Case> cases = {
      // Copy follows in the list, but an empty selection is an answer, not a failure.
      {"empty accessibility selection", [](Desk& d) { d.desktop->element->selection = {3, 0}; }, 0, 0},
      {"copy ignored", [](Desk& d) { hide_selected_text(d); }, 1, 30},
      {"copy of an empty text",
       [](Desk& d) {
         hide_selected_text(d);
         d.desktop->on_chord = [&d](bool) { d.clipboard->other_app_writes({text_item("", false)}); };
       },
       1, 1},
  };
  for (const auto& c : cases) {
    Desk d;
    d.clipboard->other_app_writes(users_items());
    c.arrange(d);
    EXPECT_EQ(d.inserter().capture_selection(), std::unexpected(E{E::NothingSelected{}})) << c.name;
    EXPECT_EQ(d.desktop->chords, c.chords) << c.name;
    EXPECT_EQ(d.desktop->pauses, c.pauses) << c.name;
    // In the last case the application overwrote the clipboard with an empty text, so equal
    // contents mean that a restore took place.
    EXPECT_EQ(d.clipboard->items(), users_items()) << c.name;
  }
}

TEST(SelectionCapture, AnUndeterminedFieldIsNotReadByAnyStrategy) {
  Desk d;
  d.desktop->focused_failure = StepFailure{std::string("the application exposes no focused accessibility element")};
  d.clipboard->other_app_writes(users_items());
  EXPECT_EQ(d.inserter().capture_selection(), std::unexpected(E{E::SecureStateUnknown{kNotes}}));
  // The same desk with an explicit list: PrimarySelection fails for a reason of its own, and the
  // result is now AllFailed with one entry per strategy, not SecureStateUnknown.
  d.config.select_strategies = {SelectionStrategy::Accessibility, SelectionStrategy::PrimarySelection,
                                SelectionStrategy::ClipboardCopy};
  EXPECT_EQ(d.inserter().capture_selection(),
            std::unexpected(E{E::AllFailed{{
                {SelectionStrategy::Accessibility, "the focused field may be a password field"},
                {SelectionStrategy::PrimarySelection, "the PRIMARY selection is not available on this platform"},
                {SelectionStrategy::ClipboardCopy, "the focused field may be a password field"},
            }}}));
  // These counts cover both captures, as d is shared: no copy chord may be sent to a field that
  // might hold a password.
  EXPECT_EQ(d.desktop->chords, 0);
  EXPECT_EQ(d.desktop->pauses, 0);
  EXPECT_EQ(d.clipboard->items(), users_items());
}

TEST(SelectionCapture, ReasonsOfEachStrategyAreKeptInOrder) {
  const ClipboardError refused = ClipboardError::platform("failed", "the pasteboard rejected the items");
  struct Case {
    const char* name;
    std::vector<SelectionStrategy> strategies;
    std::function<void(Desk&)> arrange;
    std::vector<StrategyAttempt> attempts;
  };
  const std::vector<Case> cases = {
      {"no keyboard event",
       {SelectionStrategy::Accessibility, SelectionStrategy::ClipboardCopy},
       [](Desk& d) { d.desktop->chord_failure = StepFailure{std::string("could not create a keyboard event")}; },
       {{SelectionStrategy::Accessibility, "the focused element does not expose its selected text"},
        {SelectionStrategy::ClipboardCopy, "could not create a keyboard event"}}},
      // The copied text is dropped when the user's clipboard cannot be put back.
      {"failed restore",
       {SelectionStrategy::ClipboardCopy},
       [refused](Desk& d) {
         // The refusal starts after the copied text has arrived, so the copy itself works and the
         // capture fails when it puts the old contents back.
         d.desktop->on_chord = [&d, refused](bool) {
           d.clipboard->other_app_writes({text_item("world", false)});
           d.clipboard->refuse_writes(refused);
         };
       },
       {{SelectionStrategy::ClipboardCopy, "clipboard: the pasteboard rejected the items"}}},
      {"primary", {SelectionStrategy::PrimarySelection}, [](Desk&) {},
       {{SelectionStrategy::PrimarySelection, "the PRIMARY selection is not available on this platform"}}},
      // Any byte past the last strategy counts as the copy.
      {"unknown byte",
       {static_cast<SelectionStrategy>(7)},
       [](Desk& d) { d.desktop->chord_failure = StepFailure{std::string("could not create a keyboard event")}; },
       {{SelectionStrategy::ClipboardCopy, "could not create a keyboard event"}}},
  };
  for (const auto& c : cases) {
    Desk d;
    hide_selected_text(d);
    d.config.select_strategies = c.strategies;
    c.arrange(d);
    EXPECT_EQ(d.inserter().capture_selection(), std::unexpected(E{E::AllFailed{c.attempts}})) << c.name;
  }
}

TEST(SelectionCapture, ErrorsEndTheCaptureBeforeAnythingIsCopied) {
  std::vector<Refusal> cases = refusals();
  cases.insert(cases.end(), {
      {"modifiers held", [](InProcessDesktop& d) { d.modifiers = true; }, E{E::ModifiersHeld{}}},
      {"focus moved while waiting",
       [](InProcessDesktop& d) {
         // The modifiers are down at first, which makes the capture pause. During that pause they
         // go up, but another process comes to the front. The capture has to look at the front
         // application again after waiting, or it would copy from the wrong one.
         d.modifiers = true;
         d.on_pause = [&d](int) {
           d.modifiers = false;
           d.front = FrontmostApp{"org.example.Other", "Other", kTargetPid + 1};
         };
       },
       E{E::FocusMoved{}}},
  });
  for (const auto& c : cases) {
    Desk d;
    hide_selected_text(d);
    c.arrange(*d.desktop);
    // Taken after arrange, so the comparison below sees changes made by the capture and not by the
    // setup.
    const long count = d.clipboard->pasteboard_change_count();
    EXPECT_EQ(d.inserter().capture_selection(), std::unexpected(c.expected)) << c.name;
    EXPECT_EQ(d.desktop->chords, 0) << c.name;
    EXPECT_EQ(d.clipboard->pasteboard_change_count(), count) << c.name;
  }
}

}  // namespace
}  // namespace vesk_platform
