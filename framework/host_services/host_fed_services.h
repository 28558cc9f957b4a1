#pragma once
// The per-world resource through which hosted UI code asks the host for links, shares, review
// prompts, consent, downloads, clipboard text, notifications and HTTP fetches, and reads back
// what came of them. UI code only appends requests and takes results; once per frame the window's
// services drain performs every request and files every result (drain.h).
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/base/waker.h"
#include "framework/host_services/completion.h"
#include "framework/host_services/jobs.h"
#include "framework/host_services/receipts.h"
#include "framework/host_services/wire_records.h"
#include "framework/identity/device_identity.h"
#include "framework/json/value.h"
#include "framework/platform/link_event.h"

namespace vesk_host_services {

// ---- statuses, as bytes ----
enum class PermissionStatus : std::uint8_t { unknown, granted, denied, restricted };
enum class ReviewStatus : std::uint8_t { requested, unavailable, deferred };  // 1 is also "failed"
enum class ConsentStatus : std::uint8_t { unknown, required, granted, denied };

namespace share_outcome {
struct Copied {
  bool operator==(const Copied&) const = default;
};
struct Completed {
  bool success = false;
  bool operator==(const Completed&) const = default;
};
struct Cancelled {
  bool operator==(const Cancelled&) const = default;
};
struct InputCancelled {
  bool operator==(const InputCancelled&) const = default;
};
struct Unavailable {
  bool operator==(const Unavailable&) const = default;
};
struct Failed {
  std::string reason;
  bool operator==(const Failed&) const = default;
};
}  // namespace share_outcome
using ShareOutcome = std::variant<share_outcome::Copied, share_outcome::Completed, share_outcome::Cancelled,
                                  share_outcome::InputCancelled, share_outcome::Unavailable, share_outcome::Failed>;

// ---- clipboard text ----
inline constexpr std::string_view kReadTextOperation = "read text";
inline constexpr std::string_view kWriteTextOperation = "write text";

struct ClipboardFailure {
  std::string_view operation;  // kReadTextOperation or kWriteTextOperation
  std::string message;
  bool operator==(const ClipboardFailure&) const = default;
};
// Nothing: the write succeeded (or was settled without an answer when the resource went away).
using ClipboardWriteResult = std::optional<ClipboardFailure>;

// One waiting clipboard writer: shared between the writer's task and the resource. It takes one
// result; the first one given wins, and its waker is called after the slot's lock is released.
class ClipboardWriteSlot {
 public:
  explicit ClipboardWriteSlot(vesk::Waker waker = {}) : waker_(std::move(waker)) {}
  // Says whether this call filled the slot.
  bool settle(ClipboardWriteResult result);
  std::optional<ClipboardWriteResult> result() const;
  bool settled() const;

 private:
  mutable std::mutex mutex_;
  std::optional<ClipboardWriteResult> result_;
  vesk::Waker waker_;
};
using SharedWriteSlot = std::shared_ptr<ClipboardWriteSlot>;

// The waiting writers, oldest first. Dropping the list settles every unsettled slot with an empty
// result and wakes its task, so no writer waits for a resource that no longer exists.
class WaitingWriters {
 public:
  WaitingWriters() = default;
  WaitingWriters(WaitingWriters&& other) noexcept;
  WaitingWriters& operator=(WaitingWriters&& other) noexcept;
  WaitingWriters(const WaitingWriters&) = delete;
  WaitingWriters& operator=(const WaitingWriters&) = delete;
  ~WaitingWriters();

  void push(SharedWriteSlot slot) { slots_.push_back(std::move(slot)); }
  // The oldest waiting slot, removed from the list; nothing when none waits.
  SharedWriteSlot pop_oldest();
  bool empty() const { return slots_.empty(); }
  std::size_t size() const { return slots_.size(); }

 private:
  void settle_all();
  std::deque<SharedWriteSlot> slots_;
};

struct ClipboardTextPort {
  bool read_requested = false;
  std::vector<std::string> write_requests;
  std::optional<ClipboardFailure> read_failure;  // nothing: idle
  std::optional<std::string> text;               // the last text read
  std::optional<std::string> text_copy;
  std::deque<ClipboardWriteResult> write_results;
  WaitingWriters waiting_writers;
};

// ---- downloads ----
struct DownloadRequest {
  std::string target;
  std::string filename;
  std::optional<std::string> mime;
  std::optional<std::string> blob_handle;
  bool operator==(const DownloadRequest&) const = default;
};

// ---- consent ----
struct ConsentAnswer {
  std::string policy_id;
  ConsentKind purpose = ConsentKind::Policy;
  ConsentStatus status = ConsentStatus::unknown;
  bool operator==(const ConsentAnswer&) const = default;
};
struct ConsentFailure {
  std::string reason;
  bool operator==(const ConsentFailure&) const = default;
};
using ConsentEvent = std::variant<ConsentAnswer, ConsentFailure>;

// ---- frame captures ----
// A capture written as an image file the application is handed: where, its media type, and its
// size in pixels.
struct CaptureResult {
  std::string path;
  std::string media_type;  // "image/png"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const CaptureResult&) const = default;
};

// One capture job's answer: the job as it was read, with its file or the text of why it failed.
struct CaptureAnswer {
  CaptureOp op;
  std::expected<CaptureResult, std::string> outcome;
  bool operator==(const CaptureAnswer&) const = default;
};

// ---- items waiting on the host, settled by request id ----
inline constexpr std::uint8_t kSettleEvent = 2;

struct PendingEvent {
  std::uint8_t kind = 0;
  std::string text;
  std::uint64_t request_id = 0;
};

struct PendingItem {
  bool settled = false;
  std::optional<std::string> payload;  // cleared when settled
};

class PendingRegistry {
 public:
  // A new pending item answered by `request_id`; its item id.
  std::uint64_t add_item(std::uint64_t request_id, std::string payload);
  void push_event(PendingEvent event);
  std::vector<PendingEvent> take_events();
  // Settles the item `request_id` names and forgets the request id; nothing when none is known.
  void settle_request(std::uint64_t request_id);
  std::optional<PendingItem> item(std::uint64_t item_id) const;
  bool awaits(std::uint64_t request_id) const;

 private:
  mutable std::mutex mutex_;
  std::deque<PendingEvent> events_;
  std::uint64_t next_item_ = 1;
  std::map<std::uint64_t, PendingItem> items_;
  std::map<std::uint64_t, std::uint64_t> item_of_request_;
};

// The tables of operations an embedding host may supply; this host's drain calls none of them.
class HostAdapter {
 public:
  virtual ~HostAdapter() = default;
};

inline constexpr std::string_view kHostFedServicesTypeName = "vesk_platform::host_fed_services::HostFedServices";

// A value in a world's resource map, which knows its own type id.
class WorldResource {
 public:
  virtual ~WorldResource() = default;
  virtual vesk_identity::Id128 resource_type_id() const = 0;
};

vesk_identity::Id128 host_fed_services_type_id();

struct HostFedServices final : WorldResource {
  vesk_identity::Id128 resource_type_id() const override { return host_fed_services_type_id(); }

  ClipboardTextPort clipboard;
  std::vector<vesk_json::JsonValue> embed_messages;
  std::vector<LinkOp> link_ops;
  std::deque<vesk_platform::LinkEvent> link_events;
  std::vector<DownloadRequest> downloads;
  std::deque<vesk_platform::LinkEvent> download_events;  // failures only
  std::vector<ShareJob> share_jobs;
  std::vector<ShareJob> share_jobs_other;  // a second list UI code may fill; handled the same here
  std::deque<ShareOutcome> share_outcomes;
  std::vector<ReviewOp> review_ops;
  std::deque<ReviewStatus> review_statuses;
  std::vector<ConsentOp> consent_ops;
  std::vector<ConsentAnswer> consent_answers;
  std::deque<ConsentEvent> consent_events;
  std::vector<NotifyJob> notify_jobs;
  PermissionStatus notification_permission = PermissionStatus::unknown;
  std::vector<PermissionStatus> permission_results;
  std::deque<FetchJob> http_requests;
  std::deque<HttpResult> http_results;
  std::deque<vesk_json::JsonValue> host_messages;
  // Each the JSON array of `CaptureOp` jobs UI code posted. Only the window's frame answers them,
  // after it presents, since a capture reads what was presented; the drain leaves them alone.
  std::vector<std::string> capture_lists;
  std::deque<CaptureAnswer> capture_answers;
  std::optional<vesk_identity::DeviceIdentityFields> device_identity;

  std::shared_ptr<PendingRegistry> pending = std::make_shared<PendingRegistry>();
  std::shared_ptr<HostAdapter> host_adapter;
  std::shared_ptr<HostAdapter> second_host_adapter;
};

// One per window, made with it. `identity` holds the delay until the next attempt to establish the
// device identity, the retry spacing, and whether it is established.
struct HostServicesDriver {
  vesk_identity::IdentityRetry identity;
  SharedInbox inbox = std::make_shared<CompletionInbox>();
};

}  // namespace vesk_host_services

// Hosted worlds keep the resource by its C++ type, under the same name as its id is derived from.
template <>
struct vesk::TypeName<vesk_host_services::HostFedServices>
    : vesk::NamedAs<"vesk_platform::host_fed_services::HostFedServices"> {};
static_assert(vesk::TypeName<vesk_host_services::HostFedServices>::name == vesk_host_services::kHostFedServicesTypeName);
