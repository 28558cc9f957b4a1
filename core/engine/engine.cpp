#include "core/engine/engine.h"

#include "core/engine/engine_label.h"
#include "core/spelling/spelling.h"

namespace murmel {

std::shared_ptr<Engine> build_engine(EngineParts parts) {
  auto engine = std::make_shared<Engine>();
  engine->settings = std::move(parts.settings);
  engine->journal = std::move(parts.journal);
  engine->services = std::move(parts.services);
  engine->inserter = std::move(parts.inserter);
  engine->clipboard = std::move(parts.clipboard);
  engine->insertion_disabled = parts.insertion_disabled;
  engine->headless = parts.headless;
  engine->events = std::move(parts.events);
  engine->label = fresh_engine_label();
  engine->health = std::make_shared<ServiceHealth>();
  engine->runtime = std::move(parts.runtime);
  engine->clock = std::move(parts.clock);
  // The newest engine is the one whose events the service reads; a set-aside found at open is
  // handed over here. The journal holds the engine weakly, so that it keeps no event sender alive.
  if (engine->journal) {
    engine->journal->on_set_aside([weak = std::weak_ptr<Engine>(engine)](const JournalSetAside& set_aside) {
      const auto live = weak.lock();
      if (!live) return false;
      live->events.send(
          EngineEvent{EngineNotice{EngineNotice::HistorySetAside{set_aside.moved_to.string(), to_string(set_aside)}}});
      return true;
    });
  }
  (void)convert_script_and_spelling("預熱", ChineseVariant::Hk, EnglishSpelling::None);
  return engine;
}

}  // namespace murmel
