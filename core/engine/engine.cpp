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
  engine->events = std::move(parts.events);
  engine->label = fresh_engine_label();
  engine->health = std::make_shared<ServiceHealth>();
  engine->runtime = std::move(parts.runtime);
  engine->clock = std::move(parts.clock);
  (void)convert_script_and_spelling("預熱", ChineseVariant::Hk, EnglishSpelling::None);
  return engine;
}

}  // namespace murmel
