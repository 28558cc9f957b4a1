/*
 * Runs the shared handlers against a UiHandle with a real inbox and recording callbacks. What a
 * handler sends or calls ends up as lines in one effects list, which a test drains and compares as
 * a whole, so an extra event or callback fails as surely as a missing one. Tables of cases cover
 * the permission choice and the quit key.
 */
#include "app/ui/host/shared_handlers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace murmel_app::ui {
namespace {

using state::MicCheck;
using state::OverlayPhase;
using state::UiState;

std::string describe(const ServiceEvent& event) {
  if (std::holds_alternative<ServiceEvent::Quit>(event.kind)) return "Quit";
  if (std::holds_alternative<ServiceEvent::NextTranslateTarget>(event.kind)) return "NextTranslateTarget";
  if (const auto* ask = std::get_if<ServiceEvent::RequestPermission>(&event.kind)) {
    return "RequestPermission " + std::to_string(ask->permission);
  }
  // Kinds without a text of their own still leave a line, so an unexpected event shows up in the
  // comparison.
  return "other";
}

// A handle over a fresh inbox whose callbacks record their calls.
struct HandleRig {
  explicit HandleRig(UiState initial = {}) {
    auto [sender, receiver] = service_inbox();
    inbox = std::move(receiver);
    handle = {sender, std::make_shared<state::SharedUiState>(std::move(initial)), {}, {}, {}};
    // The callbacks hold this, so a rig has to stay where it was built while its handle is in use.
    handle.quit.replace([this] { effects.push_back("quit callback"); });
    handle.show_main_window.replace([this] { effects.push_back("show_main_window"); });
  }

  // What the handler did since the last call: log lines, callbacks, then events sent.
  std::vector<std::string> drain() {
    // Events wait in the inbox until now, so they follow the callbacks in the list even if they
    // were sent first.
    for (auto event = inbox.try_recv(); event; event = inbox.try_recv()) effects.push_back("sent " + describe(*event));
    return std::exchange(effects, {});
  }

  UiHandle handle;
  ServiceInbox inbox;
  std::vector<std::string> effects;
};

TEST(OverlayPermissionRequest, AsksForWhatKeepsDictationFromWorking) {
  struct Case {
    OverlayPhase phase;
    bool accessibility;
    MicCheck microphone;
    std::vector<std::string> effects;
  };
  // With both missing in the Error phase, accessibility (1) wins. In Listening the same
  // permissions ask for the microphone (0), as accessibility counts only in the Error phase.
  const std::vector<Case> cases = {
      {OverlayPhase::Error, false, MicCheck::Denied, {"sent RequestPermission 1"}},
      {OverlayPhase::Error, true, MicCheck::Denied, {"sent RequestPermission 0"}},
      {OverlayPhase::Listening, false, MicCheck::Denied, {"sent RequestPermission 0"}},
      {OverlayPhase::Error, true, MicCheck::Working, {}},
      {OverlayPhase::Hidden, false, MicCheck::Unknown, {}},
  };
  for (const Case& c : cases) {
    UiState initial;
    initial.phase = c.phase;
    initial.permissions.accessibility = c.accessibility;
    initial.permissions.microphone = c.microphone;
    HandleRig rig(initial);
    EXPECT_TRUE(request_overlay_permission(rig.handle));
    EXPECT_EQ(rig.drain(), c.effects) << static_cast<int>(c.phase) << c.accessibility;
  }
}

TEST(SharedHandlers, OpenAccountAndNextLanguage) {
  HandleRig rig;
  EXPECT_TRUE(open_account(rig.handle));
  EXPECT_EQ(rig.handle.state->snapshot().page, 6U);
  EXPECT_EQ(rig.drain(), std::vector<std::string>{"show_main_window"});

  EXPECT_TRUE(next_translation_language(rig.handle));
  EXPECT_EQ(rig.drain(), std::vector<std::string>{"sent NextTranslateTarget"});
}

TEST(QuitKey, MetaWithQInEitherCaseQuitsAndNothingElseIsHandled) {
  using vesk_input::Modifiers;
  const std::vector<std::string> quits = {"log quit: requested", "quit callback", "sent Quit"};
  struct Case {
    std::string text;
    Modifiers modifiers;
    bool handled;
  };
  // The text must be exactly q or Q, so qq is refused. Meta has to be among the modifiers but need
  // not be alone, as the row with Shift shows.
  const std::vector<Case> cases = {
      {"Q", Modifiers::META, true},          {"q", Modifiers::META, true},
      {"q", Modifiers::META | Modifiers::SHIFT, true},
      {"q", Modifiers::NONE, false},         {"Q", Modifiers::CONTROL, false},
      {"w", Modifiers::META, false},         {"qq", Modifiers::META, false},
  };
  for (const Case& c : cases) {
    HandleRig rig;
    const bool handled = quit_key(rig.handle, c.text, c.modifiers,
                                  [&](std::string_view line) { rig.effects.push_back("log " + std::string(line)); });
    EXPECT_EQ(handled, c.handled) << c.text;
    EXPECT_EQ(rig.drain(), c.handled ? quits : std::vector<std::string>{}) << c.text;
  }
}

}  // namespace
}  // namespace murmel_app::ui
