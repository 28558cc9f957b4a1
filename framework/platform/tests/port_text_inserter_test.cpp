/*
 * These tests run PortTextInserter against the in-process desktop and clipboard that a Desk
 * bundles. An insertion checks the text, the session and the focused field, waits for modifier
 * keys to be released, and then tries its strategies in order. A paste puts the text on the
 * clipboard, sends a chord, waits for the target process to read it and then restores the old
 * contents. Tests hook into that path through on_chord and on_pause, which have to be set before
 * insert is called. No real time is measured: the desktop's pause counter shows how long each wait
 * lasted.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/platform/in_process_inserter.h"
#include "framework/platform/tests/in_process_desk.h"

namespace vesk_platform {
namespace {

TEST(PollSteps, WholeMillisecondsOverTenWithAFloorOfOneWhereAsked) {
  using namespace std::chrono;
  // The duration is first cut to whole milliseconds and then divided by ten, dropping the
  // remainder: 19 ms gives 1 and 1005 ms gives 100. 9,999,999 ns is cut to 9 ms and so to 0 steps,
  // which the floor lifts to 1. Without the floor a short duration gives no step at all.
  const std::vector<std::tuple<nanoseconds, bool, std::int64_t>> cases = {
      {milliseconds(300), false, 30}, {milliseconds(500), true, 50}, {milliseconds(200), true, 20},
      {milliseconds(19), false, 1},   {milliseconds(5), false, 0},   {milliseconds(5), true, 1},
      {nanoseconds(9'999'999), true, 1}, {seconds(1) + milliseconds(5), false, 100}, {seconds(2), true, 200},
  };
  for (const auto& [duration, floor, steps] : cases) EXPECT_EQ(poll_steps(duration, floor), steps) << duration.count();
}

TEST(PortTextInserter, EmptyTextIsRefusedBeforeAnythingIsProbed) {
  Desk d;
  // Without trust a later check would answer PermissionMissing, so getting EmptyText shows that
  // the text is checked first.
  d.desktop->trusted_ = false;
  EXPECT_EQ(d.inserter().insert(""), std::unexpected(InsertionError{InsertionError::EmptyText{}}));
  EXPECT_EQ(d.desktop->focus_reads, 0);
}

TEST(PortTextInserter, RefusalsLeaveTheClipboardAndTheFieldAlone) {
  const std::vector<Refusal> cases = refusals();
  for (const auto& c : cases) {
    Desk d;
    c.arrange(*d.desktop);
    // The count is read after Desk has made its own first write. Comparing counts instead of text
    // also catches a write that was followed by a restore, which would leave the same text behind.
    const long count = d.clipboard->pasteboard_change_count();
    EXPECT_EQ(d.inserter().insert("hello"), std::unexpected(c.expected)) << c.name;
    EXPECT_EQ(d.clipboard->pasteboard_change_count(), count) << c.name;
    EXPECT_EQ(d.desktop->chords, 0) << c.name;
    EXPECT_TRUE(d.desktop->set_texts.empty()) << c.name;
  }
}

TEST(PortTextInserter, FocusTargetNamesAClasslessWindowByItsProcess) {
  Desk d;
  d.desktop->front = FrontmostApp{std::nullopt, std::nullopt, 4321};
  d.desktop->secure_entry = true;  // not consulted
  // Without an application id the process number takes its place. In the second case below, a pid
  // of -1 stands for an unknown process and becomes an unset value.
  EXPECT_EQ(d.inserter().focus_target(), (FocusTarget{"pid:4321", std::nullopt, 4321}));
  d.desktop->front = FrontmostApp{"org.example.Notes", "Notes", -1};
  EXPECT_EQ(d.inserter().focus_target(), (FocusTarget{"org.example.Notes", "Notes", std::nullopt}));
}

TEST(PortTextInserter, AccessibilityReplacesTheSelectionAndVerifies) {
  Desk d;
  d.desktop->element->character_count = 10;
  d.desktop->element->selection = {2, 3};
  // Three units replace the three selected at 2, so the reported range is {2, 3} and the length
  // stays 10 - 3 + 3 = 10. A check by length alone could not confirm this insertion.
  auto outcome = d.inserter().insert("a\xF0\x9F\x98\x80");  // 'a' and one emoji: 3 UTF-16 units
  ASSERT_TRUE(outcome.has_value()) << to_string(outcome.error());
  EXPECT_EQ(outcome->strategy, InsertionStrategy::Accessibility);
  EXPECT_TRUE(outcome->verified);
  EXPECT_EQ(outcome->inserted_range, (Utf16Range{2, 3}));
  EXPECT_EQ(outcome->clipboard_restore, ClipboardRestore{ClipboardRestore::NotUsed{}});
  EXPECT_EQ(d.clipboard->text(), "the user's own");
  // Same length as the selection: the count cannot change, the caret shows it.
  EXPECT_EQ(d.desktop->element->character_count, 10);
}

TEST(PortTextInserter, AccessibilityReasonsFallThroughToThePaste) {
  struct Case {
    const char* reason;
    std::function<void(InProcessElement&)> arrange;
  };
  // Each arrangement breaks one thing the accessibility strategy relies on. The last one is an
  // element that reports success without changing, so success from the call alone is not taken as
  // proof.
  const std::vector<Case> cases = {
      {"the focused element's selected text is not settable", [](InProcessElement& e) { e.settable = false; }},
      {"the focused element does not report its length", [](InProcessElement& e) { e.reports_count = false; }},
      {"the focused element does not report its selection", [](InProcessElement& e) { e.reports_selection = false; }},
      {"the focused element accepted the text but did not change", [](InProcessElement& e) { e.accepts = false; }},
  };
  for (const auto& c : cases) {
    Desk d;
    c.arrange(*d.desktop->element);
    // Refusing clipboard writes makes the paste fail as well. The insertion then ends in
    // AllFailed, whose text exposes the accessibility reason that a successful paste would have
    // hidden.
    d.clipboard->refuse_writes(ClipboardError::platform("failed", "the pasteboard rejected the text"));
    auto outcome = d.inserter().insert("hi");
    EXPECT_EQ(to_string(outcome.error()),
              fmt::format("every strategy failed: [StrategyAttempt {{ strategy: Insert(Accessibility), reason: \"{}\" }}, "
                          "StrategyAttempt {{ strategy: Insert(ClipboardPaste), reason: \"clipboard: the pasteboard "
                          "rejected the text\" }}]",
                          c.reason));
  }
}

TEST(PortTextInserter, UnknownSecureStatePastesUnverified) {
  Desk d;
  // With no focused element to inspect, the secure state cannot be determined. The accessibility
  // strategy is passed over, the paste goes in, and there is no element whose length could verify
  // it.
  d.desktop->focused_failure = StepFailure{std::string("the application exposes no focused accessibility element")};
  d.target_pastes();
  auto outcome = d.inserter().insert("hello");
  ASSERT_TRUE(outcome.has_value()) << to_string(outcome.error());
  EXPECT_EQ(outcome->strategy, InsertionStrategy::ClipboardPaste);
  EXPECT_TRUE(outcome->secure_state_unknown);
  EXPECT_FALSE(outcome->verified);
  EXPECT_EQ(outcome->inserted_range, std::nullopt);
  EXPECT_EQ(outcome->clipboard_restore, ClipboardRestore{ClipboardRestore::Restored{}});
  EXPECT_EQ(d.clipboard->text(), "the user's own");
}

TEST(PortTextInserter, PasteVerifiesByCountInUtf16Units) {
  Desk d;
  // An element whose text cannot be set makes the accessibility strategy fail, which leads the
  // insertion to the paste. Other tests below use the same switch.
  d.desktop->element->settable = false;
  d.desktop->element->selection = {1, 2};
  d.target_pastes();
  auto outcome = d.inserter().insert("\xF0\x9F\x98\x80\xF0\x9F\x98\x80x");  // 5 units
  ASSERT_TRUE(outcome.has_value()) << to_string(outcome.error());
  EXPECT_EQ(outcome->strategy, InsertionStrategy::ClipboardPaste);
  EXPECT_TRUE(outcome->verified);
  EXPECT_EQ(outcome->inserted_range, (Utf16Range{1, 5}));
  // Five units replaced the two selected: 5 - 2 + 5 = 8. That change in length is what verifies
  // the paste, and the range begins at the old selection start, 1.
  EXPECT_EQ(d.desktop->element->character_count, 8);
  EXPECT_EQ(outcome->clipboard_restore, ClipboardRestore{ClipboardRestore::Restored{}});
  EXPECT_EQ(d.clipboard->text(), "the user's own");
}

TEST(PortTextInserter, AnElementThatNeverShowsThePasteStaysUnverifiedAfterTwentyPolls) {
  Desk d;
  d.desktop->element->settable = false;
  // The target reads the clipboard, but nothing lands in the element. The wait for the read ends
  // without a pause, so the twenty pauses counted below all belong to the verification.
  d.desktop->on_chord = [&](bool) { d.requests->record(kTargetPid, "UTF8_STRING"); };
  auto outcome = d.inserter().insert("hello");
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(outcome->verified);
  EXPECT_EQ(outcome->inserted_range, std::nullopt);
  EXPECT_EQ(d.desktop->pauses, 20);
}

TEST(PortTextInserter, AnotherWriterDuringThePasteKeepsItsContents) {
  // The two rounds take the two ways of waiting: for a read by the known process, or for a fixed
  // time when the pid is -1. In both the other program's write has to survive.
  for (const bool pid_known : {true, false}) {
    Desk d;
    d.desktop->element->settable = false;
    if (!pid_known) d.desktop->front->pid = -1;
    d.desktop->on_chord = [&](bool) {
      d.requests->record(kTargetPid, "UTF8_STRING");
      // This write comes after the dictation was placed and before the restore. Restoring then
      // would overwrite contents that belong to someone else.
      d.clipboard->other_app_writes({text_item("theirs", false)});
    };
    auto outcome = d.inserter().insert("hello");
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->clipboard_restore, ClipboardRestore{ClipboardRestore::LeftAlone{}}) << pid_known;
    EXPECT_EQ(d.clipboard->text(), "theirs");
  }
}

TEST(PortTextInserter, TheClipboardIsRestoredOnlyAfterTheTargetReadThePaste) {
  Desk d;
  d.desktop->element->settable = false;
  // A clipboard manager reads at once; the target reads 1 s late, when the dictation must still be there.
  std::optional<std::string> seen_by_target;
  // This read comes from another process than the one in front, so it must not end the wait.
  d.desktop->on_chord = [&](bool) { d.requests->record(kManagerPid, "UTF8_STRING"); };
  d.desktop->on_pause = [&](int pauses) {
    // The pause hook plays the late target: it notes what the clipboard holds, records its read
    // and adds the five units of "hello". Had the restore come earlier, seen_by_target would hold
    // the user's own text.
    if (pauses == 100) {
      seen_by_target = d.clipboard->text();
      d.requests->record(kTargetPid, "UTF8_STRING");
      d.desktop->paste_units(5);
    }
  };
  auto outcome = d.inserter().insert("hello");
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(seen_by_target, "hello");
  EXPECT_EQ(outcome->clipboard_restore, ClipboardRestore{ClipboardRestore::Restored{}});
  EXPECT_TRUE(outcome->verified);
  EXPECT_EQ(d.clipboard->text(), "the user's own");
}

TEST(PortTextInserter, ATargetThatNeverReadsKeepsTheDictationOnTheClipboard) {
  Desk d;
  d.desktop->element->settable = false;
  auto outcome = d.inserter().insert("hello");
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->clipboard_restore, ClipboardRestore{ClipboardRestore::LeftAlone{}});
  EXPECT_FALSE(outcome->verified);
  // Restoring now could make a target that reads later paste the user's old text, so the dictation
  // stays.
  EXPECT_EQ(d.clipboard->text(), "hello");
  // The wait gives up after 200 pauses. The total also shows that no verification polls follow,
  // which would have added to it.
  EXPECT_EQ(d.desktop->pauses, 200);
}

TEST(PortTextInserter, WithoutAKnownProcessThePasteSettlesForTheFixedTime) {
  Desk d;
  d.desktop->element->settable = false;
  d.desktop->front->pid = -1;
  d.target_pastes();
  auto outcome = d.inserter().insert("hello");
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->clipboard_restore, ClipboardRestore{ClipboardRestore::Restored{}});
  EXPECT_TRUE(outcome->verified);
  // With no process to match reads against, the log cannot end the wait, even though target_pastes
  // records a read under kTargetPid. The paste makes a single settling pause instead, and
  // verification needs none because the length has already changed.
  EXPECT_EQ(d.desktop->pauses, 1);
}

TEST(PortTextInserter, AFailedChordPutsTheClipboardBack) {
  Desk d;
  d.desktop->element->settable = false;
  // The chord fails after the dictation was placed on the clipboard. No paste was triggered, so
  // the old text can go back at once.
  d.desktop->chord_failure = StepFailure{std::string("could not create a keyboard event")};
  auto outcome = d.inserter().insert("hello");
  ASSERT_FALSE(outcome.has_value());
  EXPECT_NE(to_string(outcome.error()).find("reason: \"could not create a keyboard event\""), std::string::npos);
  EXPECT_EQ(d.clipboard->text(), "the user's own");
}

TEST(PortTextInserter, TheKeyboardWaitEndsOnReleaseOrGivesUp) {
  {
    Desk d;
    d.desktop->modifiers = true;
    d.desktop->on_pause = [&](int pauses) {
      // The keys are released during the third pause, and the insertion goes on without further
      // ones.
      if (pauses == 3) d.desktop->modifiers = false;
    };
    EXPECT_TRUE(d.inserter().insert("hi").has_value());
    EXPECT_EQ(d.desktop->pauses, 3);
  }
  {
    Desk d;
    d.desktop->modifiers = true;
    d.desktop->element->settable = false;  // the paste strategy must not be tried either
    EXPECT_EQ(d.inserter().insert("hi"), std::unexpected(InsertionError{InsertionError::ModifiersHeld{}}));
    // The wait is bounded at 50 pauses. Running out ends the whole insertion with ModifiersHeld
    // instead of counting as one failed strategy, so the clipboard is left untouched.
    EXPECT_EQ(d.desktop->pauses, 50);
    EXPECT_EQ(d.desktop->chords, 0);
    EXPECT_EQ(d.clipboard->text(), "the user's own");
  }
  {
    Desk d;
    d.desktop->modifiers = true;
    d.desktop->on_pause = [&](int) {
      d.desktop->modifiers = false;
      // Another application comes to the front while the keys are held. The focus has to be
      // compared again after the wait, or the text would land in a window the user did not dictate
      // into.
      d.desktop->front = FrontmostApp{"org.example.Other", "Other", kTargetPid + 1};
    };
    EXPECT_EQ(d.inserter().insert("hi"), std::unexpected(InsertionError{InsertionError::FocusMoved{}}));
    EXPECT_TRUE(d.desktop->set_texts.empty());
  }
}

TEST(PortTextInserter, KeystrokesAreRefusedWithTheirReasons) {
  Desk d;
  d.config.insert_strategies = {InsertionStrategy::UnicodeKeystrokes};
  d.config.max_keystroke_chars = 2;
  // The limit counts characters, not bytes: this text has three characters in four bytes, one over
  // the limit of 2. The next text has two characters in three bytes, so it passes the limit and
  // meets the other reason.
  EXPECT_EQ(d.inserter().insert("h\xC3\xA9y"), std::unexpected(InsertionError{InsertionError::AllFailed{
                                                   {{InsertionStrategy::UnicodeKeystrokes, "text is longer than 2 characters"}}}}));
  EXPECT_EQ(d.inserter().insert("h\xC3\xA9"),
            std::unexpected(InsertionError{InsertionError::AllFailed{
                {{InsertionStrategy::UnicodeKeystrokes, "keystroke synthesis is not available on this platform"}}}}));
  // inserter() builds a new inserter from the current config, so this change takes effect on the
  // next call. An empty strategy list fails with no attempts to report.
  d.config.insert_strategies = {};
  EXPECT_EQ(d.inserter().insert("x"), std::unexpected(InsertionError{InsertionError::AllFailed{}}));
}

TEST(PasteRequestLog, CountsDataRequestsByProcessOnly) {
  PasteRequestLog log;
  log.record(7, "TARGETS");
  log.record(7, "UTF8_STRING");
  log.record(std::nullopt, "UTF8_STRING");
  log.record(8, "text/plain");
  // Process 7 made two requests, but TARGETS only asks which formats exist and is not counted. The
  // request without a process is credited to nobody.
  EXPECT_EQ(log.requests_from(7), 1u);
  EXPECT_EQ(log.requests_from(8), 1u);
  EXPECT_EQ(log.requests_from(9), 0u);
}

}  // namespace
}  // namespace vesk_platform

namespace vesk_platform {
namespace {

TEST(PortTextInserterDeathTest, AMissingPortIsMisuse) {
  auto desktop = std::make_shared<InProcessDesktop>();
  // Leaving out the clipboard and the request log ends the process rather than returning an error,
  // so the construction has to run inside a death test. The message must contain "every port".
  EXPECT_DEATH(PortTextInserter({}, InserterPorts{desktop, desktop, desktop, nullptr, nullptr, desktop}), "every port");
}

}  // namespace
}  // namespace vesk_platform
