// The dictation service's real loop with the windowed run's activity over an update client: a
// staged release waits for the dictation to end, however it ends.
// g++ 12 reports moves of std::variant values inlined from the service's headers as "may be used
// uninitialised"; every variant here is initialised, so the warning is off for this file only.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "app/service/dispatch.h"
#include "app/service/recording_control.h"
#include "app/service/service_loop.h"
#include "app/service/tests/service_loop_fixture.h"
#include "app/state/ui_changes.h"
#include "framework/testing/scratch_dir.h"
#include "framework/update/tests/update_test_support.h"
#include "framework/update/update_worker.h"
#include "main/update_setup.h"

namespace murmel_main {
namespace {

// The real service loop with the run's activity over a client that has 1.3.0 staged for an install
// "now": the worker asks for it only once the dictation has ended, however it ended.
TEST(UpdateHoldingActivity, TheWorkerAsksForAnInstallOnlyOnceTheDictationHasEnded) {
  using murmel_app::loop_test::LoopHarness;
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    bool finishes;  // the engine still reports on the audio heard
    std::function<void(murmel_app::DictationService&)> end;
  };
  const std::vector<Case> cases = {
      {"finished", true, [](murmel_app::DictationService& s) { murmel_app::release_recording(s); }},
      {"cancelled", false, [](murmel_app::DictationService& s) { murmel_app::cancel_recording(s, false); }},
      {"failed", false,
       [](murmel_app::DictationService& s) {
         murmel_app::cancel_recording(s, true);
         murmel_app::show_failure(s, "words may not be saved: disk full");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vesk_testing::ScratchDir dir;
    vesk_update::Saved saved;
    saved.staged = vesk_update::Staged{"1.3.0", {}, vesk_update::ArtifactKind::bundle, (dir.path() / "1.3.0").string()};
    saved.install = vesk_update::InstallPolicy::Now;
    auto config = vesk_update_testing::test_config(vesk_update_testing::key_pair().public_key);
    config.updates_dir = dir.path();
    const auto client = vesk_update_testing::make_shared_state(std::move(config), saved);
    auto flag = std::make_shared<std::atomic<bool>>(false);
    client->set_notifier(vesk_update::make_listener_notifier(flag, std::make_shared<vesk_update::ListenerSlot>()));

    LoopHarness h;
    h.s().activity = std::make_shared<UpdateHoldingActivity>(h.activity, vesk_update::hold_updates(client));
    const std::int64_t id = h.begin_recording(true).utterance->id;
    h.s().current_utterance = id;
    murmel_app::state::begin_listening(*h.shared);
    h.pass();
    vesk_update::decide_install(*client);
    EXPECT_FALSE(flag->load()) << "recording";

    c.end(h.s());
    h.pass();
    vesk_update::decide_install(*client);
    if (c.finishes) {
      EXPECT_FALSE(flag->load()) << "finishing";
      const murmel_app::FinishedOutcome done{murmel::UtteranceStage::Done, murmel::Outcome::Inserted, "Hi.",
                                             std::nullopt, 40, 900};
      murmel_app::handle_command(h.s(), murmel_app::ServiceEvent{murmel_app::ServiceEvent::EngineReport{
                                            murmel_app::EngineUpdate{murmel_app::EngineUpdate::Finished{id, done}}}});
    }
    for (int step = 0; step < 6 && client->activity_holds.load() != 0; ++step) {
      h.clock->advance(2s);
      h.pass();
    }
    vesk_update::decide_install(*client);
    EXPECT_TRUE(flag->load()) << "asked once the dictation has ended";
  }
}

}  // namespace
}  // namespace murmel_main
