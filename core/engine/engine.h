#pragma once
// The dictation engine: what every utterance runs on. Built by the dictation service and built
// again after every settings or account change; shared by reference count with the tasks it
// starts.
#include <memory>
#include <string>

#include "core/dictation/engine_event.h"
#include "core/engine/delivery.h"
#include "core/engine/speech_services.h"
#include "core/history/journal.h"
#include "core/settings/settings.h"
#include "core/speech/health.h"
#include "framework/base/clock.h"
#include "framework/runtime/runtime.h"

namespace murmel {

struct Engine {
  Settings settings;
  std::shared_ptr<Journal> journal;
  SpeechServices services;
  std::shared_ptr<InsertionPort> inserter;
  std::shared_ptr<ClipboardPort> clipboard;
  bool insertion_disabled = false;  // fixed for the engine's lifetime
  bool headless = false;            // no user interface is attached to the service
  EngineEventSender events;
  std::string label;  // names this engine in every dictation header
  std::shared_ptr<ServiceHealth> health;
  vesk_runtime::Handle runtime;  // where sessions, segment tasks and pre-cleanings run
  std::shared_ptr<const vesk::Clock> clock = vesk::system_clock();
};

// What the service hands over to build an engine; the label and the service health are made new.
struct EngineParts {
  Settings settings;
  std::shared_ptr<Journal> journal;
  SpeechServices services;
  std::shared_ptr<InsertionPort> inserter;
  std::shared_ptr<ClipboardPort> clipboard;
  bool insertion_disabled = false;
  bool headless = false;
  EngineEventSender events;
  vesk_runtime::Handle runtime;
  std::shared_ptr<const vesk::Clock> clock = vesk::system_clock();
};

// A fresh label and a fresh ServiceHealth; the Hong Kong script converter is made ready so that
// the first dictation does not pay for it.
std::shared_ptr<Engine> build_engine(EngineParts parts);

}  // namespace murmel
