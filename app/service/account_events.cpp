#include "app/service/account_events.h"

#include "app/service/dictation_service.h"

// Filled by the account change.
namespace murmel_app {

void handle_account_event(DictationService&, ServiceEvent) {}
void check_permissions(DictationService&) {}
void sign_out(DictationService&, std::optional<std::string>) {}
void refresh_account_info(DictationService&) {}
void open_privacy_pane(DictationService&, std::uint8_t) {}
void start_token_refresh(DictationService&) {}
std::uint8_t overlay_phase(const state::SharedUiState&) { return 0; }
std::string_view microphone_check_name(std::uint8_t) { return "Unknown"; }

}  // namespace murmel_app
