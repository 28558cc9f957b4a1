#pragma once
// The named changes of the shared UI state, each one publication (shared_ui_state.h). The
// service's names map onto UiState fields as UI_FIELD_NAMES lists.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/shared_ui_state.h"
#include "core/account/account_error.h"

namespace murmel_app::state {

// Inserts `text` at the front of the notices and keeps the first MAX_NOTICES; an older equal
// notice is then dropped (when published), so the text moves to the front instead of appearing
// twice. For a change that publishes a notice together with other fields.
void add_notice(UiState& state, std::string text);
// add_notice as one publication; the text also goes to the notice log, every time it is pushed.
void push_notice(SharedUiState& shared, std::string text);
// Puts `text` first as one publication without cutting the list, so a notice about the whole
// run (a failed start, a missing menu-bar item) stands first whatever the list held; publishing
// still drops an older equal copy.
void publish_leading_notice(SharedUiState& shared, std::string text);
// The menu bar has no item for the run (`reason` says why): its notice leads the list, and the
// windows say what stands in for the item, in one publication.
void publish_no_menu_bar_item(SharedUiState& shared, std::string_view reason);

// The capture backend's input devices, in its order (an empty list when listing failed).
void set_microphone_list(SharedUiState& shared, std::vector<vesk_audio::CaptureDeviceInfo> devices);

// Overlay.
void begin_listening(SharedUiState& shared);  // Listening, live text emptied, outcome text cleared
void set_overlay_result(SharedUiState& shared, OverlayPhase phase, std::optional<std::string> message);
void set_overlay_finishing(SharedUiState& shared);
void hide_overlay_phase(SharedUiState& shared);
void set_live_text(SharedUiState& shared, std::string text);

// Microphone.
void mark_microphone_working(SharedUiState& shared);
void mark_microphone_denied(SharedUiState& shared);
void set_microphone_check(SharedUiState& shared, MicCheck check);
void show_keyboard_session(SharedUiState& shared, std::uint64_t expiry_ms);  // also marks the microphone working
void set_microphone_test_running(SharedUiState& shared);
void clear_microphone_test(SharedUiState& shared);

// Sign-in and account.
void show_device_code(SharedUiState& shared, std::string user_code, std::string verification_url);
void reset_sign_in_for_browser(SharedUiState& shared);   // signing in, no code yet, no problems
void reset_sign_in_for_password(SharedUiState& shared);  // no device code, password sign-in pending
void set_sign_in_failure_wrong_input(SharedUiState& shared);
void set_sign_in_failure_other(SharedUiState& shared);
void clear_password_sign_in(SharedUiState& shared);
// Signed in: no device code, no sign-in problem, no password sign-in pending.
void show_signed_in(SharedUiState& shared);
// Signed out with every sign-in, deletion and details field cleared.
void reset_account_section(SharedUiState& shared);
void reset_account_with_class(SharedUiState& shared, std::optional<PasswordProblem> problem);
void reset_account_with_error(SharedUiState& shared, const murmel::AccountError& error);
void set_account_details(SharedUiState& shared, AccountDetails details);
void ask_account_deletion(SharedUiState& shared);
// Only from the confirmation prompt: Deleting, message cleared. Returns whether that happened.
bool begin_account_deletion(SharedUiState& shared);
void show_deletion_error(SharedUiState& shared, std::string message);

// Window-side changes.
void set_ui_page(SharedUiState& shared, std::uint8_t page);
void select_settings_page(SharedUiState& shared, std::uint8_t page);  // 0 to 6; any other value is misuse
void open_dictation_guide(SharedUiState& shared);

// The byte a failure class travels as (255: none) and back; a byte past the known classes is none.
std::uint8_t password_problem_byte(std::optional<PasswordProblem> problem);
std::optional<PasswordProblem> password_problem_from_byte(std::uint8_t byte);

}  // namespace murmel_app::state
