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
#include <variant>
#include <vector>

#include "app/service/engine_update.h"

namespace murmel_app {

struct KeyboardLease {
  std::string session_id;
  std::string client_id;
  std::uint64_t expires_at_ms = 0;  // wall clock
  bool operator==(const KeyboardLease&) const = default;
};

// What a request carries besides its ids; a later start of the same key must match it.
struct KeyboardRequestDetails {
  std::array<std::string, 3> texts;
  std::string main_text;
  bool operator==(const KeyboardRequestDetails&) const = default;
};

struct KeyboardRequest {
  struct Withdrawn {};
  struct Ask {
    std::string session_id;
    std::string client_id;
    std::string request_id;
    KeyboardRequestDetails details;
    std::uint64_t sequence = 0;
    std::uint8_t kind = 0;  // 1 stop, 2 cancel, otherwise start
  };
  std::variant<Withdrawn, Ask> kind;
};

// The session record as written to the store.
struct KeyboardRecord {
  std::uint8_t kind = 0;  // 0 and 1 in progress; see keyboard_session.cpp for the rest
  std::string session_id;
  std::string client_id;
  std::string request_id;
  KeyboardRequestDetails details;
  std::uint64_t sequence = 0;
  bool stopped = false;
  bool final = false;
  std::optional<std::string> result;
  bool operator==(const KeyboardRecord&) const = default;
};

class KeyboardStore {
 public:
  virtual ~KeyboardStore() = default;
  virtual std::vector<KeyboardRequest> pending_requests() = 0;
  // Writes `record`; none writes the empty record.
  virtual std::expected<void, std::string> write_record(const std::optional<KeyboardRecord>& record) = 0;
};

enum class KeyboardState : std::uint8_t { Working = 0, Recording = 1, Idle = 2 };

struct KeyboardSession {
  std::shared_ptr<KeyboardStore> store;
  KeyboardState state = KeyboardState::Idle;
  std::int64_t utterance = 0;
  std::optional<KeyboardRecord> record;
  std::string base_id;
  std::string client_id;
  std::uint64_t counter = 0;
  std::optional<KeyboardLease> lease;
  std::optional<std::chrono::steady_clock::time_point> valid_until;
  std::deque<std::string> seen_requests;  // newest last, at most 64
  std::map<std::string, std::pair<std::uint64_t, KeyboardRequestDetails>> sequences;
};

struct DictationService;

bool keyboard_lease_live(const DictationService& service);
void start_keyboard_session(DictationService& service);
void drive_keyboard_session(DictationService& service);
// A Finished update for the session's own utterance, handed over by the dispatcher.
void finish_keyboard_utterance(DictationService& service, const EngineUpdate::Finished& finished);
// The fast start for a keyboard request: the prepared device, checked available and prepared.
std::expected<void, std::string> resume_microphone(DictationService& service);

}  // namespace murmel_app
