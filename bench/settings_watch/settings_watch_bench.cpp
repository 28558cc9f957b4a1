#include <benchmark/benchmark.h>

#include <string>

#include "app/service/service_event.h"
#include "app/service/ui_handle.h"
#include "app/ui/settings/settings_edits.h"
#include "app/ui/settings/settings_watch.h"

namespace {

using namespace murmel_app;

// A record of the size a real user's holds: a few languages, a vocabulary and some snippets.
murmel::Settings sample_settings() {
  murmel::Settings settings;
  settings.languages = {"en-US", "fr-FR"};
  for (int index = 0; index < 40; ++index) {
    murmel::VocabEntry entry;
    entry.term = "term " + std::to_string(index);
    entry.spoken = {"spoken " + std::to_string(index)};
    settings.vocabulary.push_back(entry);
    settings.snippets.push_back(murmel::Snippet{"trigger " + std::to_string(index), "expansion text"});
  }
  return settings;
}

// Each edit toggles the microphone text by one character, so every run composes a record that
// differs from the one sent last and sends it (the inbox is drained outside the timing).
void BM_SettingsWatchRunAfterEdit(benchmark::State& state) {
  const murmel::Settings base = sample_settings();
  auto [sender, inbox] = service_inbox();
  UiHandle handle;
  handle.inbox = sender;
  const ui::settings::SettingsEdits edits = ui::settings::seed_settings_edits(base);
  const auto watch = ui::settings::settings_watch(base, edits, handle);
  (void)watch.get_untracked();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    edits.microphone.set(flip ? "a" : "b");
    benchmark::DoNotOptimize(watch.get_untracked());
    state.PauseTiming();
    while (inbox.try_recv()) {
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SettingsWatchRunAfterEdit);

// The limit of the rule: one copy of the record and one full comparison.
void BM_SettingsCopyAndCompare(benchmark::State& state) {
  const murmel::Settings base = sample_settings();
  murmel::Settings last = base;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    murmel::Settings composed = base;
    composed.microphone = flip ? "a" : "b";
    benchmark::DoNotOptimize(composed == last);
    benchmark::DoNotOptimize(composed);
  }
}
BENCHMARK(BM_SettingsCopyAndCompare);

}  // namespace
