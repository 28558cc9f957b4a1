#pragma once
// The client's start at application start-up: the configuration, one log line, the saved state,
// the shared record and the worker thread "vesk-update".
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/base/clock.h"
#include "framework/update/fetcher.h"
#include "framework/update/update_config.h"
#include "framework/update/update_shared.h"

namespace vesk_update {

struct UpdateClientStart {
  std::function<void(std::string_view line)> log;
  Fetcher fetcher;
  std::shared_ptr<const vesk::Clock> clock = std::make_shared<vesk::SystemClock>();
  // Starts the detached worker thread with the given body; the system's message on failure.
  std::function<std::expected<void, std::string>(std::function<void()> body)> start_thread;
};

// Starts the worker thread "vesk-update" with the project's default stack, detached.
std::expected<void, std::string> start_worker_thread(std::function<void()> body);

// With a configuration: "updates: version {} checks {}", the client, and its worker started (a
// start failure is the client's Failed status, and the client is still returned). Without one:
// "updates: off ({})" and no client.
std::shared_ptr<UpdateShared> start_update_client(std::expected<UpdateConfig, UpdateError> config,
                                                  UpdateClientStart start);

// The same over the running executable's configuration.
std::shared_ptr<UpdateShared> start_update_client(UpdateClientStart start);

}  // namespace vesk_update
