#pragma once
// The account side of the service: sign-in, sign-out, deletion and the account tasks' results,
// the permission watch and the token refresh.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/service/service_event.h"
#include "app/state/shared_ui_state.h"

namespace murmel_app {

struct DictationService;

// StartSignIn to DeleteAccount and AccountReport; other kinds are not this file's.
void handle_account_event(DictationService& service, ServiceEvent event);

void check_permissions(DictationService& service);
void sign_out(DictationService& service, std::optional<std::string> notice);
// At most every 15 s while signed in.
void refresh_account_info(DictationService& service);
// 0 microphone, 1 Accessibility, 2 Input Monitoring.
void open_privacy_pane(DictationService& service, std::uint8_t pane);
// The loop's due refresh: the refresh task when a refresh credential is stored, else a sign-out.
void start_token_refresh(DictationService& service);

std::uint8_t overlay_phase(const state::SharedUiState& shared);
std::string_view microphone_check_name(std::uint8_t check);

}  // namespace murmel_app
