#pragma once
// Everything the windows, the overlay and the menu-bar item show, in one value. The dictation
// service writes it; the windows read copies (shared_ui_state.h).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/history/history_item.h"
#include "core/history/insights.h"
#include "core/settings/settings.h"
#include "framework/audio/capture/device_info.h"
#include "framework/base/type_identity.h"

namespace murmel_app::state {

enum class OverlayPhase : std::uint8_t { Hidden, Listening, Finishing, Inserted, Kept, Error };

enum class MicCheck : std::uint8_t { Unknown, Working, SilenceSeen, Denied };

// Why the last password sign-in failed; the account page shows one text per value.
enum class PasswordProblem : std::uint8_t {
  Credentials,
  EmailVerificationRequired,
  RateLimited,
  Connection,
  BrowserRequired,
  Unavailable,
};

// The byte the service keeps for "no password problem".
inline constexpr std::uint8_t NO_PASSWORD_PROBLEM = 255;

enum class DeletionPrompt : std::uint8_t { Idle, Confirm, Deleting };

struct SignedOut {
  bool operator==(const SignedOut&) const = default;
};
// A browser sign-in under way; both texts stay empty until the account service has answered.
struct SigningIn {
  std::string user_code;
  std::string url;
  bool operator==(const SigningIn&) const = default;
};
struct SignedIn {
  bool operator==(const SignedIn&) const = default;
};
using AccountStatus = std::variant<SignedOut, SigningIn, SignedIn>;

// What the account information answer tells about the signed-in account.
struct AccountDetails {
  std::string user_id;
  bool operator==(const AccountDetails&) const = default;
};

struct AccountView {
  AccountStatus status = SignedOut{};
  std::optional<std::string> problem;
  bool password_pending = false;
  std::optional<PasswordProblem> password_problem;
  DeletionPrompt deletion = DeletionPrompt::Idle;
  std::optional<std::string> delete_problem;
  bool sign_in_busy = false;
  std::optional<AccountDetails> details;

  bool operator==(const AccountView&) const = default;
};

struct Permissions {
  bool accessibility = false;
  bool input_monitoring = false;
  MicCheck microphone = MicCheck::Unknown;
  // What a row says once its button could not do its work on this desktop (the command to run,
  // the program to install), by the byte `RequestPermission` carries: 0 the microphone,
  // 1 Accessibility, 2 Input Monitoring. Cleared when the permission is allowed or a press works.
  std::array<std::optional<std::string>, 3> help{};

  bool operator==(const Permissions&) const = default;
};

// The settings window's pages, in sidebar order.
inline constexpr std::uint8_t SETTINGS_PAGE_COUNT = 7;

struct UiState {
  AccountView account;
  float level = 0.0f;  // compared by value: a NaN always counts as a change
  OverlayPhase phase = OverlayPhase::Hidden;
  std::string mode;
  std::optional<std::string> translate_target;
  std::string live_text;
  std::optional<std::string> outcome_text;
  murmel::Settings settings;
  std::vector<murmel::HistoryItem> history;
  std::string history_query;
  murmel::AllTimeInsights totals;
  murmel::WeeklyInsights week;
  std::vector<vesk_audio::CaptureDeviceInfo> microphones;
  Permissions permissions;
  std::vector<std::string> shortcut_problems;
  // The key lists of the shortcuts the listener took in its last pass; none before its first.
  std::optional<std::vector<std::vector<murmel::ShortcutKey>>> registered_shortcut_keys;
  std::vector<std::string> notices;  // newest first, at most MAX_NOTICES, no two equal
  std::string login_item;
  // Why the last change of the login item failed; absent once one succeeds.
  std::optional<std::string> login_item_problem;
  // Counts the service's answers about the login item, so that the switch takes the entry's state
  // back even when an answer leaves every other field as it was.
  std::uint32_t login_item_answers = 0;
  // The notice saying why there is no menu-bar item; absent while there is one.
  std::optional<std::string> no_menu_bar_item;
  std::optional<std::string> blocked;
  bool welcome = false;
  bool microphone_test_running = false;
  std::uint8_t page = 0;
  // Written by the service, read by no window.
  std::optional<std::uint64_t> keyboard_session_expiry;  // wall-clock milliseconds
  bool stored_credential = false;
  std::uint64_t live_dictation_field = 0;

  bool operator==(const UiState&) const = default;
};

// The settings' interface language as the byte the localising functions take.
inline std::uint8_t language_of(const UiState& state) {
  return static_cast<std::uint8_t>(state.settings.interface_language);
}

// The service's names for what it writes and the UiState field that holds each. Later service
// code writes through the mutators of ui_changes.h, which follow this table.
struct UiFieldName {
  const char* service_name;
  const char* field;
};
inline constexpr UiFieldName UI_FIELD_NAMES[] = {
    {"notices", "notices"},
    {"microphone list", "microphones"},
    {"overlay phase (5 failed)", "phase (OverlayPhase::Error)"},
    {"overlay message", "outcome_text"},
    {"live text", "live_text"},
    {"mode name of the live dictation", "mode"},
    {"translation language of the live dictation", "translate_target"},
    {"current translation target", "translate_target"},
    {"64-bit live-dictation field", "live_dictation_field"},
    {"MicrophoneCheck", "permissions.microphone"},
    {"microphone test flag", "microphone_test_running"},
    {"input level", "level"},
    {"keyboard-session expiry", "keyboard_session_expiry"},
    {"sign-in section: user code", "account.status (SigningIn::user_code)"},
    {"sign-in section: verification link", "account.status (SigningIn::url)"},
    {"sign-in error text", "account.problem"},
    {"SignInFailureClass (255 none)", "account.password_problem (absent)"},
    {"password sign-in flag", "account.password_pending"},
    {"sign-in busy flag", "account.sign_in_busy"},
    {"deletion prompt (0 none, 1 asking, 2 deleting)", "account.deletion (Idle, Confirm, Deleting)"},
    {"account message", "account.delete_problem"},
    {"account details", "account.details"},
    {"engine status text", "blocked"},
    {"settings copy", "settings"},
    {"welcome flag", "welcome"},
    {"Accessibility flag", "permissions.accessibility"},
    {"Input Monitoring flag", "permissions.input_monitoring"},
    {"stored-credential flag", "stored_credential"},
    {"launch-at-login status text", "login_item"},
    {"history query", "history_query"},
    {"history list", "history"},
    {"statistics (all time)", "totals"},
    {"statistics (this week; week's word count, second weekly figure)", "week (week_units, week_minutes_saved)"},
    {"shortcut status lines", "shortcut_problems"},
};

}  // namespace murmel_app::state

// The windows hold the state in reactive Signals, which name their value type in diagnostics.
template <>
struct vesk::TypeName<murmel_app::state::UiState> : vesk::NamedAs<"murmel_app::state::UiState"> {};
