#pragma once
// Asynchronous results on their way to a window's next services drain. Any thread may append to
// a window's inbox; only the drain removes, and always everything at once.
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/host_services/device_id_store.h"
#include "framework/host_services/jobs.h"
#include "framework/host_services/net_failure.h"
#include "framework/json/value.h"

namespace vesk_host_services {

// A share's outcome as a byte; 2, 4 and 5 carry a reason.
enum class ShareStatus : std::uint8_t { completed, copied, cancelled, input_cancelled, failed, unavailable };

struct NetResponse {
  std::uint16_t status = 0;
  std::vector<HttpHeader> headers;
  std::vector<std::uint8_t> body;
  bool operator==(const NetResponse&) const = default;
};

namespace completion {
struct Identity {
  std::expected<DeviceIdentity, std::string> result;  // the error is the store's text
  bool operator==(const Identity&) const = default;
};
struct IncomingLink {
  std::string text;
  bool operator==(const IncomingLink&) const = default;
};
struct HostMessage {
  vesk_json::JsonValue message;
  bool operator==(const HostMessage&) const = default;
};
struct Share {
  ShareStatus status = ShareStatus::completed;
  std::optional<std::string> reason;
  bool operator==(const Share&) const = default;
};
struct Link {
  std::string url;
  std::optional<std::string> failure;
  bool operator==(const Link&) const = default;
};
struct ClipboardRead {
  std::expected<std::string, std::string> result;  // the text read, or a failure text
  bool operator==(const ClipboardRead&) const = default;
};
struct ClipboardWrite {
  std::optional<std::string> failure;
  bool operator==(const ClipboardWrite&) const = default;
};
struct NotificationPermission {
  std::string status;  // a status word, decoded by the drain
  bool operator==(const NotificationPermission&) const = default;
};
struct Net {
  std::uint64_t id = 0;
  std::variant<NetResponse, NetFailure> outcome;
  bool operator==(const Net&) const = default;
};
}  // namespace completion

using HostCompletion =
    std::variant<completion::Identity, completion::IncomingLink, completion::HostMessage, completion::Share,
                 completion::Link, completion::ClipboardRead, completion::ClipboardWrite,
                 completion::NotificationPermission, completion::Net>;

// Held through std::shared_ptr: the window holds one share, every running fetch worker another.
class CompletionInbox {
 public:
  void push(HostCompletion completion);
  // Everything queued, in the order the appends took the lock; the inbox is empty afterwards.
  std::vector<HostCompletion> take_all();
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<HostCompletion> items_;
};

using SharedInbox = std::shared_ptr<CompletionInbox>;

// Appends `completion` at the end of the inbox's list under its lock.
void push_host_completion(CompletionInbox& inbox, HostCompletion completion);

}  // namespace vesk_host_services
