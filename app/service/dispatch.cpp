#include "app/service/dispatch.h"

#include "app/service/dictation_service.h"

// Filled by the dispatch change.
namespace murmel_app {

void handle_command(DictationService&, ServiceEvent) {}

}  // namespace murmel_app
