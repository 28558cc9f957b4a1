#pragma once
// The keyboard session: a keyboard client that shares a store with the service asks it to
// dictate; the service leases it 300 s, polls the store while the lease lives and writes its
// answers back. The windowed application never starts one.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/service/engine_update.h"
#include "framework/audio/capture/capture_error.h"

namespace murmel_app {

inline constexpr std::chrono::seconds KEYBOARD_LEASE_LENGTH{300};
inline constexpr std::size_t KEYBOARD_SEEN_REQUESTS = 64;
inline constexpr std::size_t KEYBOARD_MAX_KEYS = 255;
inline constexpr std::size_t KEYBOARD_MAX_TEXT_BYTES = 256;

struct KeyboardLease {
  std::string session_id;
  std::string client_id;
  std::uint64_t expires_at_ms = 0;  // wall clock
  bool operator==(const KeyboardLease&) const = default;
};

// The texts of a request. The first of `texts` is the request's key: sequence numbers count per
// key, and a later start of the same key must carry the same other two texts.
struct KeyboardRequestTexts {
  std::array<std::string, 3> texts;
  std::string main_text;
  const std::string& key() const { return texts[0]; }
  bool operator==(const KeyboardRequestTexts&) const = default;
};

enum class KeyboardRequestKind : std::uint8_t { Stop = 1, Cancel = 2 };
// A start for a key not seen before must not have this kind.
inline constexpr std::uint8_t KEYBOARD_CONTINUE_KIND = 3;

struct KeyboardRequest {
  // The client gave the session up.
  struct Withdrawn {
    bool operator==(const Withdrawn&) const = default;
  };
  struct Ask {
    std::string session_id;
    std::string client_id;
    std::string request_id;
    KeyboardRequestTexts texts;
    std::uint64_t sequence = 0;
    std::uint8_t kind = 0;  // 1 stop, 2 cancel, any other value start
    bool operator==(const Ask&) const = default;
  };
  std::variant<Withdrawn, Ask> kind;
  bool operator==(const KeyboardRequest&) const = default;
};

// What the record in the store says; Listening and Transcribing are the two in-progress values.
enum class KeyboardRecordKind : std::uint8_t {
  Listening = 0,     // a start was accepted and is recording
  Transcribing = 1,  // stopped; the text is on its way
  Answered = 2,      // `result` holds the text or why there is none
  Cancelled = 3,
  Ended = 4,
  Open = 5,  // the lease is granted, no request yet
};

// The session record as written to the store.
struct KeyboardRecord {
  KeyboardRecordKind kind = KeyboardRecordKind::Open;
  std::string session_id;
  std::string client_id;
  std::uint64_t expires_at_ms = 0;
  // The start request this record answers (empty texts and sequence 0 for an open session).
  std::string request_id;
  KeyboardRequestTexts texts;
  std::uint64_t sequence = 0;
  std::optional<std::string> result;
  bool operator==(const KeyboardRecord&) const = default;
};

// The storage area shared with the keyboard client; its format is the store's own.
class KeyboardStore {
 public:
  virtual ~KeyboardStore() = default;
  // The requests written since the last read, oldest first; reading takes them.
  virtual std::vector<KeyboardRequest> take_requests() = 0;
  // Replaces the session record; none writes the empty record. The error is the store's text.
  virtual std::expected<void, std::string> write_record(const std::optional<KeyboardRecord>& record) = 0;
};

enum class KeyboardState : std::uint8_t { Working = 0, Recording = 1, Idle = 2 };

struct KeyboardSession {
  std::shared_ptr<KeyboardStore> store;
  KeyboardState state = KeyboardState::Idle;
  std::int64_t utterance = 0;  // while recording
  KeyboardRecord record;       // the last one written
  std::string base_id;
  std::string client_id;
  std::uint64_t counter = 0;
  std::optional<KeyboardLease> lease;
  std::optional<std::chrono::steady_clock::time_point> valid_until;
  std::deque<std::string> seen_requests;  // newest last, at most KEYBOARD_SEEN_REQUESTS
  struct KeyHistory {
    std::uint64_t sequence = 0;
    std::array<std::string, 2> details;  // the request's texts after the key
  };
  std::map<std::string, KeyHistory> sequences;  // at most KEYBOARD_MAX_KEYS keys
};

// The user's texts of a session that ends.
inline constexpr std::string_view KEYBOARD_SESSION_ENDED = "Keyboard session ended. Open Murmel to start again.";
inline constexpr std::string_view KEYBOARD_STORAGE_UNAVAILABLE =
    "Keyboard storage is unavailable. Open Murmel to start again.";
inline constexpr std::string_view KEYBOARD_MICROPHONE_CHANGED = "Microphone changed. Start a new keyboard session.";

struct DictationService;

bool keyboard_lease_live(const DictationService& service);
void start_keyboard_session(DictationService& service);
void drive_keyboard_session(DictationService& service);
// A Finished update for the session's own utterance, handed over by the dispatcher; anything
// else (another utterance, no live lease, a record not stopped) is ignored.
void finish_keyboard_utterance(DictationService& service, const EngineUpdate::Finished& finished);
// The fast start for a keyboard request: pending events discarded (a lost device is an error),
// the device checked available and prepared, then streaming.
std::expected<void, vesk_audio::CaptureError> resume_microphone(DictationService& service);

}  // namespace murmel_app
