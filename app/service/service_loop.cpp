#include "app/service/service_loop.h"

#include "app/service/dictation_service.h"

// Filled by the loop change.
namespace murmel_app {

void service_loop(std::unique_ptr<DictationService>, ServiceInbox) {}
void start_microphone_test(DictationService&) {}
void end_microphone_test(DictationService&) {}

}  // namespace murmel_app
