#pragma once
// The body of the dictation-service thread: wait for an event or the next timed duty, dispatch,
// then run the periodic work.
#include <memory>

#include "app/service/service_event.h"

namespace murmel_app {

struct DictationService;

// Runs until the quit event or until every sender of the inbox is gone; consumes both.
void service_loop(std::unique_ptr<DictationService> service, ServiceInbox inbox);

void start_microphone_test(DictationService& service);
void end_microphone_test(DictationService& service);

}  // namespace murmel_app
