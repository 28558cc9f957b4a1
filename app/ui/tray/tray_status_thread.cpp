/*
 * Carries changes of the shared state to the live tray menu as host requests, one pass per
 * wake-up, with TrayStatusMemory as the only thing kept between passes.
 */
#include "app/ui/tray/tray_status_thread.h"

#include "app/i18n/interface_language.h"
#include "framework/app/app_loop/host_event_adapter.h"

namespace murmel_app::ui::tray {

void tray_status_pass(const state::SharedUiState& shared, const vesk_app::AppEventSink& sink,
                      TrayStatusMemory& memory) {
  memory.seen_revision = shared.wait_for_change(memory.seen_revision);
  // Taken after the revision, so it may already hold a newer change. The next pass then returns
  // from its wait at once, finds equal rows and posts nothing; the reverse order could miss a
  // change.
  const auto snapshot = shared.snapshot();
  auto model = tray_menu_model(snapshot);
  if (model == memory.previous) return;
  const auto language = static_cast<std::uint8_t>(snapshot.settings.interface_language);
  vesk_app::post_host_request(sink, vesk_app::SetTrayTooltipRequest{i18n::localize_ui_text(language, PRODUCT_NAME)});
  for (const auto& row : model) {
    if (row.is_separator()) continue;
    const auto& action = tray_menu_action(row.command);
    vesk_app::post_host_request(sink, vesk_app::SetMenuItemLabelRequest{*row.label, action});
    vesk_app::post_host_request(sink, vesk_app::SetMenuItemEnabledRequest{action, row.enabled});
  }
  memory.previous = std::move(model);
}

void tray_status_thread(std::shared_ptr<const state::SharedUiState> shared, vesk_app::AppEventSink sink) {
  TrayStatusMemory memory;
  for (;;) tray_status_pass(*shared, sink, memory);
}

}  // namespace murmel_app::ui::tray
