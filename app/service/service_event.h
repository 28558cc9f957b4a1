#pragma once
// The one message type of the dictation service's inbox. The shortcut thread, the windows, the
// menu, the engine's tasks and the account tasks each send one; the inbox is an unbounded channel
// with any number of senders and the service thread as its only receiver.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/service/engine_update.h"
#include "app/service/keyboard/shortcut_session.h"
#include "core/account/account_update.h"
#include "core/settings/settings.h"
#include "framework/base/channel.h"
#include "framework/platform/global_shortcuts.h"

namespace murmel_app {

// The reply a Deactivate waits for.
struct Acknowledgement {};

struct ServiceEvent {
  struct StartKeyboardSession {};
  struct StopKeyboardSession {};
  struct Activate {};
  struct StartDictation {};
  struct StopDictation {};
  struct CancelDictation {};
  struct Deactivate {
    vesk::Sender<Acknowledgement> acknowledge;
  };
  // What the shortcut listener reported: a chord's press, release or tap, or its failure.
  struct Shortcut {
    vesk_platform::ListenerEvent event;
  };
  // The listener's chords (keyed by its ids) with the lists and trigger of each, the refusals, and
  // the key lists of the settings' shortcuts that the listener took, so that the windows can name
  // only chords that work.
  struct ShortcutsRegistered {
    ChordTable chords;
    std::vector<std::string> status_lines;
    std::vector<std::vector<murmel::ShortcutKey>> registered_keys;
  };
  struct EngineReport {
    EngineUpdate update;
  };
  struct DictationFailed {
    std::string message;
  };
  struct RecordingFailed {
    std::int64_t utterance = 0;
    std::string message;
  };
  struct SaveSettings {
    murmel::Settings settings;
  };
  struct StartSignIn {};
  // Carries the password as typed; it is never logged.
  struct PasswordSignIn {
    std::string email;
    std::string password;
  };
  struct ReopenSignInPage {};
  struct CancelSignIn {};
  struct SignOut {};
  struct ConfirmAccountDeletion {};
  struct DismissAccountDeletion {};
  struct DeleteAccount {};
  struct AccountReport {
    murmel::AccountUpdate update;
    // The account generation the reporting task was started in.
    std::uint64_t generation = 0;
  };
  struct ShareWeek {};
  struct SearchHistory {
    std::string query;
  };
  struct CopyText {
    std::int64_t utterance = 0;
  };
  struct Retry {
    std::int64_t utterance = 0;
  };
  struct NextTranslateTarget {};
  // 0 microphone, 1 Accessibility, 2 Input Monitoring.
  struct RequestPermission {
    std::uint8_t permission = 0;
  };
  struct RefreshMicrophones {};
  struct FinishWelcome {};
  // Handled by the service loop itself, never by the dispatcher.
  struct Quit {};

  using Kind = std::variant<StartKeyboardSession, StopKeyboardSession, Activate, StartDictation, StopDictation,
                            CancelDictation, Deactivate, Shortcut, ShortcutsRegistered, EngineReport, DictationFailed,
                            RecordingFailed, SaveSettings, StartSignIn, PasswordSignIn, ReopenSignInPage, CancelSignIn,
                            SignOut, ConfirmAccountDeletion, DismissAccountDeletion, DeleteAccount, AccountReport, ShareWeek,
                            SearchHistory, CopyText, Retry, NextTranslateTarget, RequestPermission, RefreshMicrophones,
                            FinishWelcome, Quit>;
  Kind kind;
};

using ServiceSender = vesk::Sender<ServiceEvent>;
using ServiceInbox = vesk::Receiver<ServiceEvent>;

inline std::pair<ServiceSender, ServiceInbox> service_inbox() { return vesk::unbounded_channel<ServiceEvent>(); }

// Sends `event` to the service; when the inbox is gone the event is dropped without a word.
void send_service_event(const ServiceSender& inbox, ServiceEvent event);

// What the account tasks report through: each update goes to the inbox as an AccountReport of
// `generation`.
murmel::AccountReporter account_reporter(ServiceSender inbox, std::uint64_t generation = 0);

}  // namespace murmel_app
