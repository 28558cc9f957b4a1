#pragma once
// The account side of the service: sign-in, sign-out, deletion and the account tasks' results,
// the permission watch and the token refresh.
//
// Every account task reports with the account generation it was started in; the generation moves
// at each sign-in and each sign-out, so a result that belongs to an account session that has
// ended (a refresh that completes after the sign-out, a deletion or account information of the
// previous account) is dropped instead of signing the user back in or showing stale details.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/service/service_event.h"
#include "app/state/shared_ui_state.h"
#include "core/account/account_error.h"
#include "core/account/account_messages.h"

namespace murmel_app {

struct DictationService;

inline constexpr std::string_view SIGN_IN_UNAVAILABLE = "sign-in is unavailable in this build";
inline constexpr std::string_view SIGN_IN_AGAIN = "signed out: sign in again to dictate";
inline constexpr std::string_view ACCOUNT_DELETED = "Your account was deleted. Your history on this computer was kept.";
inline constexpr std::string_view SIGN_OUT_KEYBOARD_MESSAGE = "Keyboard session ended after sign-out. Your History is safe.";
inline constexpr std::string_view KEYRING_NOT_CLEARED =
    "Murmel could not remove your sign-in from this computer's keyring. Sign out again, or remove it in your keyring app.";
inline constexpr std::string_view DELETION_UNAVAILABLE = "Account deletion is not available right now. Nothing was deleted.";
inline constexpr std::string_view DELETION_SIGN_IN_AGAIN = "Sign in again, then try once more.";
inline constexpr std::string_view SUPPORT_EMAIL = "support@murmel.ai";

inline constexpr std::chrono::seconds ACCOUNT_INFO_INTERVAL{15};
inline constexpr std::chrono::seconds REFRESH_RETRY_DELAY{30};

// StartSignIn to DeleteAccount and AccountReport; other kinds are not this file's and do nothing.
void handle_account_event(DictationService& service, ServiceEvent event);

// Forgets the sign-in in progress: a new attempt number, no pending page, the task aborted.
void cancel_sign_in(DictationService& service);
// The bearer token, the stored refresh token, the next refresh and the signed-in view; the menu
// and the engine follow only on the first sign-in.
void accept_tokens(DictationService& service, const murmel::TokenResponse& tokens);
// Opens `url` in the browser; a failure tells the user the address to open by hand.
void open_sign_in_page(DictationService& service, std::string_view url);
// The failure class the account page shows for a failed password sign-in.
state::PasswordProblem classify_sign_in_failure(const murmel::AccountError& error);
// How long an accepted bearer token is used before it is refreshed.
std::chrono::seconds token_refresh_delay(std::uint64_t expires_in);

void check_permissions(DictationService& service);
void sign_out(DictationService& service, std::optional<std::string> notice);
// At most every 15 s while signed in.
void refresh_account_info(DictationService& service);
// 0 microphone, 1 Accessibility, 2 Input Monitoring; another byte is misuse.
void open_privacy_pane(DictationService& service, std::uint8_t pane);
// "Microphone", "Accessibility", "InputMonitoring".
std::string_view privacy_pane_name(std::uint8_t pane);
// The loop's due refresh: the refresh task when a refresh credential is stored, else a sign-out.
void start_token_refresh(DictationService& service);

std::uint8_t overlay_phase(const state::SharedUiState& shared);
// "Unknown", "Working", "SilenceSeen", "Denied"; another byte is misuse.
std::string_view microphone_check_name(std::uint8_t check);

}  // namespace murmel_app
