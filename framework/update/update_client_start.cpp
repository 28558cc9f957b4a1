#include "framework/update/update_client_start.h"

#include <fmt/format.h>

#include "framework/base/thread.h"
#include "framework/update/update_state_files.h"
#include "framework/update/update_worker.h"

namespace vesk_update {

std::expected<void, std::string> start_worker_thread(std::function<void()> body) {
  return vesk::spawn_named("vesk-update", std::move(body), vesk::kDefaultThreadStack);
}

std::shared_ptr<UpdateShared> start_update_client(std::expected<UpdateConfig, UpdateError> config,
                                                  UpdateClientStart start) {
  if (!config) {
    start.log(fmt::format("updates: off ({})", to_string(config.error())));
    return nullptr;
  }
  start.log(fmt::format("updates: version {} checks {}", config->version, config->feed_url));
  Saved saved = load_update_state(config->updates_dir);
  auto shared = std::make_shared<UpdateShared>(std::move(*config), std::move(saved), start.clock);
  shared->log = start.log;
  if (!start.start_thread) start.start_thread = start_worker_thread;
  UpdateWorker worker{shared, std::move(start.fetcher)};
  auto started = start.start_thread([worker = std::move(worker)]() mutable { update_worker_main(std::move(worker)); });
  if (!started) {
    report_update_error(*shared, UpdateError{UpdateError::Io{
                                     fmt::format("cannot start the update worker: {}", started.error()), "start"}});
  }
  return shared;
}

std::shared_ptr<UpdateShared> start_update_client(UpdateClientStart start) {
  return start_update_client(UpdateConfig::from_running_app(), std::move(start));
}

}  // namespace vesk_update
