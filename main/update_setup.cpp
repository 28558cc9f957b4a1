#include "main/update_setup.h"

#include "main/update_fetcher.h"

namespace murmel_main {

std::shared_ptr<vesk_update::UpdateShared> setup_updates(
    const LogLine& log, vesk_update::UpdateClientStart start,
    std::expected<vesk_update::UpdateConfig, vesk_update::UpdateError> config) {
  if (!start.log) start.log = log;
  if (!start.fetcher) start.fetcher = make_update_fetcher();
  return vesk_update::start_update_client(std::move(config), std::move(start));
}

std::shared_ptr<vesk_update::UpdateShared> setup_updates(const LogLine& log) {
  return setup_updates(log, {}, vesk_update::UpdateConfig::from_running_app());
}

}  // namespace murmel_main
