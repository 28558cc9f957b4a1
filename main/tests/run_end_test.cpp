#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <thread>

#include "framework/testing/line_recorder.h"
#include "main/run_app.h"
#include "main/run_end.h"

namespace murmel_main {
namespace {

using namespace std::chrono_literals;
using Reason = RunEnd::Reason;

// Each case runs on a thread of its own that blocks the quit signals, as the program's main
// thread does, and signals only itself: the test process's other threads never see them.
TEST(RunEnd, TheWaitEndsOnTheServicesExitOrOnAQuitSignal) {
  struct Case {
    const char* name;
    int signal;  // 0: the service's exit through the host control
    Reason reason;
  };
  const Case cases[] = {{"exit", 0, Reason::HostExit}, {"SIGTERM", SIGTERM, Reason::SystemQuit},
                        {"SIGINT", SIGINT, Reason::SystemQuit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Reason> reason;
    std::thread([&] {
      block_quit_signals();
      auto end = RunEnd::create();
      ASSERT_TRUE(end.has_value()) << end.error();
      HeadlessHostControl host(*end);
      EXPECT_TRUE(host.attached());
      host.show_overlay();
      host.open_main_window();
      host.set_dock_icon_visible(true);
      if (c.signal == 0) {
        host.service_ended();
      } else {
        pthread_kill(pthread_self(), c.signal);
      }
      reason = (*end)->wait();
    }).join();
    EXPECT_EQ(reason, c.reason);
  }
}

TEST(SystemQuit, TellsTheServiceAndWaitsABoundedTimeForItToFinish) {
  // The service finishes when it takes the Quit.
  {
    auto [sender, inbox] = murmel_app::service_inbox();
    ServiceFinished finished;
    std::thread service([&, inbox = std::move(inbox)]() mutable {
      while (auto event = inbox.recv()) {
        if (std::holds_alternative<murmel_app::ServiceEvent::Quit>(event->kind)) break;
      }
      finished.mark();
    });
    vesk_testing::LineRecorder log;
    quit_requested_by_system(sender, finished, log.sink());
    service.join();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"quit: requested by the system", "quit: service stopped"}));
  }
  // The service ended long ago and its inbox is gone: nothing to wait for.
  {
    auto [sender, inbox] = murmel_app::service_inbox();
    inbox.close();
    ServiceFinished finished;
    finished.mark();
    vesk_testing::LineRecorder log;
    quit_requested_by_system(sender, finished, log.sink(), std::chrono::hours(1));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"quit: requested by the system", "quit: service stopped"}));
  }
  // A service that does not stop is left behind once the limit has passed.
  {
    auto [sender, inbox] = murmel_app::service_inbox();
    ServiceFinished finished;
    vesk_testing::LineRecorder log;
    quit_requested_by_system(sender, finished, log.sink(), 10ms);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"quit: requested by the system",
                                                     "quit: service still running after 2 s; ending anyway"}));
    EXPECT_TRUE(std::holds_alternative<murmel_app::ServiceEvent::Quit>(inbox.try_recv()->kind));
  }
}

TEST(InitialUiState, CarriesTheSettingsTheNoticesAsCollectedAndTheWelcomeFlag) {
  StartupState state;
  state.notices = {"data folder unavailable (no home directory); using /tmp/x for now",
                   "settings could not be read (boom); defaults are in use"};
  state.settings.interaction_sounds = false;
  state.first_run = true;
  const auto ui = initial_ui_state(state);
  EXPECT_EQ(ui.settings, state.settings);
  EXPECT_EQ(ui.notices, state.notices);
  EXPECT_TRUE(ui.welcome);
  murmel_app::state::UiState rest = ui;
  rest.settings = {};
  rest.notices = {};
  rest.welcome = false;
  EXPECT_EQ(rest, murmel_app::state::UiState{});
}

// Start-up's findings reach the service, the unreadable settings file left in place among them:
// without it the service's first save would write over the only copy of the user's settings.
TEST(ServiceStart, CarriesStartUpsFindingsToTheServiceThread) {
  for (const bool in_place : {false, true}) {
    StartupState state;
    state.data_folder = "/tmp/murmel-data";
    state.settings.interaction_sounds = false;
    const murmel::Settings settings = state.settings;
    state.first_run = !in_place;
    state.unreadable_settings_in_place = in_place;
    auto [sender, inbox] = murmel_app::service_inbox();
    const auto finished = std::make_shared<ServiceFinished>();
    const ServiceThreadStart start =
        service_start(state, nullptr, std::move(inbox), sender, nullptr, finished, UpdateClientAccessor());
    EXPECT_EQ(start.unreadable_settings_in_place, in_place);
    EXPECT_EQ(start.first_run, !in_place);
    EXPECT_EQ(start.data_folder, std::filesystem::path("/tmp/murmel-data"));
    EXPECT_EQ(start.settings, settings);
    EXPECT_EQ(start.finished, finished);
  }
}

}  // namespace
}  // namespace murmel_main
