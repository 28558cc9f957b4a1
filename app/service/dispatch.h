#pragma once
// The dispatcher: what the service does with each event of its inbox but the quit event.
#include "app/service/service_event.h"

namespace murmel_app {

struct DictationService;

void handle_command(DictationService& service, ServiceEvent event);

}  // namespace murmel_app
