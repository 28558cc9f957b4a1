#include "app/ui/tray/tray_status_thread.h"

#include "app/i18n/interface_language.h"

namespace murmel_app::ui::tray {

void tray_status_pass(const state::SharedUiState& shared, TrayEventSink& sink, TrayStatusMemory& memory) {
  memory.seen_revision = shared.wait_for_change(memory.seen_revision);
  const auto snapshot = shared.snapshot();
  auto model = tray_menu_model(snapshot);
  if (model == memory.previous) return;
  const auto language = static_cast<std::uint8_t>(snapshot.settings.interface_language);
  sink.post(SetTrayTooltip{i18n::localize_ui_text(language, PRODUCT_NAME)});
  for (const auto& row : model) {
    if (row.is_separator()) continue;
    const auto& action = tray_menu_action(row.command);
    sink.post(SetMenuItemLabel{*row.label, action});
    sink.post(SetMenuItemEnabled{action, row.enabled});
  }
  memory.previous = std::move(model);
}

void tray_status_thread(std::shared_ptr<const state::SharedUiState> shared, std::shared_ptr<TrayEventSink> sink) {
  TrayStatusMemory memory;
  for (;;) tray_status_pass(*shared, *sink, memory);
}

}  // namespace murmel_app::ui::tray
