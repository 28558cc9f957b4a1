/*
 * Serves one window's queued requests and collected results, one numbered step after another. Most
 * requests are taken out of HostFedServices, written as text and parsed back before a step acts on
 * them. Answers then take one of two routes: link, clipboard, share, permission and HTTP answers
 * go into the driver's inbox, while review, consent and download answers are filed in the resource
 * at once. Inbox entries are emptied early in a call and sorted by type into the lists UI code
 * reads. A result that fails to decode becomes a PortError, which is warned about without stopping
 * the entries behind it.
 */
#include "framework/host_services/drain.h"

#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "framework/base/overloaded.h"
#include "framework/base/white_space.h"
#include "framework/host_services/fallbacks.h"
#include "framework/host_services/job_list.h"
#include "framework/host_services/net_worker.h"

namespace vesk_host_services {

namespace {

using vesk_platform::Capability;
using vesk_platform::PortError;
using Refusal = std::optional<PortError>;

HostDrainReceipt status_receipt(std::string status) {
  HostDrainReceipt receipt;
  receipt.status = std::move(status);
  return receipt;
}

// Every port result crosses as a receipt text and is decoded back for its capability, exactly as
// an external host adapter's answer would be.
std::expected<HostDrainReceipt, PortError> through_receipt(Capability capability, const HostDrainReceipt& receipt) {
  return decode_host_receipt(capability, write_host_receipt(receipt));
}

// The request list written out and read back as the port's operations; the list is left empty.
template <class Op>
std::vector<Op> redecode(std::vector<Op>& list, const vesk_identity::WarningSink& warn) {
  // The list is emptied before any operation runs, so a request appended while the caller loops
  // over the result stays queued for the next drain.
  const std::vector<Op> taken = std::exchange(list, {});
  const std::string text = vesk_json::write_compact(taken);
  return read_job_list<Op>(text, warn);
}

// Shared by the direct attempt in step 1 and by Identity completions from the inbox. Either
// outcome becomes one answer type, a host record or a store failure, and the retry state in
// `driver.identity` decides what follows from it.
void hand_identity(HostServicesDriver& driver, HostFedServices& services,
                   std::expected<DeviceIdentity, std::string> result, const vesk_identity::WarningSink& warn) {
  vesk_identity::DeviceIdentityAnswer answer =
      result ? vesk_identity::DeviceIdentityAnswer(vesk_identity::wire::from_host(
                   result->device_id, result->legacy_device_id, result->platform_id, result->storage))
             : vesk_identity::DeviceIdentityAnswer(vesk_identity::IdentityStoreFailure{std::move(result.error())});
  // Works on a copy, starting from blank fields when none are stored. The copy is written back
  // only once the driver counts as done, so an unfinished attempt leaves `device_identity` as it
  // was.
  vesk_identity::DeviceIdentityFields fields = services.device_identity.value_or(vesk_identity::DeviceIdentityFields{});
  handle_device_identity_job(driver.identity, fields, std::move(answer), warn);
  if (driver.identity.done) services.device_identity = std::move(fields);
}

// Indexed by the numeric value of ShareStatus, so the words must stay in the order of that enum; a
// new status needs its word at the same place.
constexpr std::array<std::string_view, 6> kShareWords = {"completed", "copied", "cancelled",
                                                         "input_cancelled", "failed", "unavailable"};

// Files one share result as a ShareOutcome, chosen by the decoded word and not by `share.status`.
// The returned error means nothing was filed.
Refusal file_share(HostFedServices& services, const completion::Share& share) {
  HostDrainReceipt receipt = status_receipt(std::string(kShareWords[static_cast<std::size_t>(share.status)]));
  // The outcome reads this flag back with a default of false, so without it a completed share
  // would be filed as Completed{false}.
  if (share.status == ShareStatus::completed) receipt.success = true;
  if (share.status == ShareStatus::cancelled || share.status == ShareStatus::failed ||
      share.status == ShareStatus::unavailable) {
    // Only a failed share keeps its reason in the outcome; Cancelled and Unavailable have no field
    // for it.
    receipt.reason = share.reason;
  }
  auto decoded = through_receipt(Capability::share, receipt);
  if (!decoded) return decoded.error();
  const std::string& word = decoded->status;
  ShareOutcome outcome;
  if (word == "copied") {
    outcome = share_outcome::Copied{};
  } else if (word == "completed") {
    outcome = share_outcome::Completed{decoded->success.value_or(false)};
  } else if (word == "cancelled") {
    outcome = share_outcome::Cancelled{};
  } else if (word == "input_cancelled") {
    outcome = share_outcome::InputCancelled{};
  } else if (word == "unavailable" || word == "unsupported") {
    outcome = share_outcome::Unavailable{};
  } else if (word == "failed") {
    outcome = share_outcome::Failed{receipt_reason(*decoded)};
  } else {
    return vesk_platform::port_error_unknown_status(Capability::share, word);
  }
  services.share_outcomes.push_back(std::move(outcome));
  return std::nullopt;
}

// Files one link result. A failure goes straight into `link_events` with its own URL and text;
// only a success takes the way through a receipt.
Refusal file_link(HostFedServices& services, const completion::Link& link) {
  using namespace vesk_platform::link_event;
  if (link.failure) {
    services.link_events.push_back(Failed{link.url, *link.failure});
    return std::nullopt;
  }
  HostDrainReceipt receipt = status_receipt("opened");
  receipt.url = link.url;
  auto decoded = through_receipt(Capability::links, receipt);
  if (!decoded) return decoded.error();
  const std::string& word = decoded->status;
  if (word == "opened") {
    // An Opened event must name a URL, so a missing one and one of nothing but white space are
    // both refused. Trimming serves the test alone: the event carries the URL as decoded.
    if (!decoded->url || vesk::trim_white_space(*decoded->url).empty()) {
      return vesk_platform::malformed_message_from_str(Capability::links, "opened receipt has no URL");
    }
    services.link_events.push_back(Opened{*decoded->url});
  } else if (word == "unavailable" || word == "failed") {
    services.link_events.push_back(Failed{decoded->url.value_or(""), receipt_reason(*decoded)});
  } else {
    return vesk_platform::port_error_unknown_status(Capability::links, word);
  }
  return std::nullopt;
}

// The status a word names, by its place in `words`.
template <class Status, std::size_t N>
std::optional<Status> status_of(const std::array<std::string_view, N>& words, std::string_view word) {
  for (std::size_t i = 0; i < N; ++i) {
    if (words[i] == word) return static_cast<Status>(i);
  }
  return std::nullopt;
}

constexpr std::array<std::string_view, 4> kPermissionWords = {"unknown", "granted", "denied", "restricted"};
constexpr std::array<std::string_view, 4> kConsentWords = {"unknown", "required", "granted", "denied"};

// Keeps the newest status in `notification_permission` and also appends it to
// `permission_results`, so repeated answers stay visible one by one. A refused word changes
// neither.
Refusal file_permission(HostFedServices& services, const completion::NotificationPermission& permission) {
  auto decoded = through_receipt(Capability::notifications, status_receipt(permission.status));
  if (!decoded) return decoded.error();
  const auto status = status_of<PermissionStatus>(kPermissionWords, decoded->status);
  if (!status) return vesk_platform::port_error_unknown_status(Capability::notifications, decoded->status);
  services.notification_permission = *status;
  services.permission_results.push_back(*status);
  return std::nullopt;
}

// Both outcomes end in `http_results` under the request's id, after a round trip through their
// wire text. If that text cannot be read back, the error is returned and no result is filed for
// the id.
Refusal file_net(HostFedServices& services, const completion::Net& net, const vesk_identity::WarningSink& warn) {
  if (const auto* response = std::get_if<NetResponse>(&net.outcome)) {
    auto wire = read_wire_response(write_wire_response(net.id, *response));
    if (!wire) {
      return vesk_platform::malformed_message_from_str(Capability::http,
                                                       fmt::format("net_complete_http_json: {}", wire.error()));
    }
    services.http_results.push_back(std::move(*wire));
    return std::nullopt;
  }
  const auto& failure = std::get<NetFailure>(net.outcome);
  // Warned about as well as filed: the line is written even if the wire round trip below refuses
  // the failure.
  warn(fmt::format("request {} failed: {}", net.id, failure));
  auto wire = read_wire_failure(write_wire_failure(net.id, failure));
  if (!wire) {
    return vesk_platform::malformed_message_from_str(Capability::http,
                                                     fmt::format("net_complete_http_error_json: {}", wire.error()));
  }
  services.http_results.push_back(std::move(*wire));
  return std::nullopt;
}

// Gives the result to the oldest waiting writer, or queues it when none waits. With writers A and
// B waiting, three completions go to A, to B and then to `write_results`, so completions must
// arrive in the order of the writes. An empty result stands for success.
void file_clipboard_write(HostFedServices& services, const completion::ClipboardWrite& write) {
  ClipboardWriteResult result;
  if (write.failure) result = ClipboardFailure{kWriteTextOperation, *write.failure};
  if (SharedWriteSlot oldest = services.clipboard.waiting_writers.pop_oldest()) {
    oldest->settle(std::move(result));  // a slot that already holds a result keeps it
    return;
  }
  services.clipboard.write_results.push_back(std::move(result));
}

// Takes the whole inbox once and files the entries in the order taken. Each handler returns its
// own refusal, which is reported before the next entry is looked at.
void handle_completions(HostServicesDriver& driver, HostFedServices& services, const DrainHooks& hooks) {
  for (auto& entry : driver.inbox->take_all()) {
    const Refusal refusal = std::visit(
        vesk::Overloaded{
            [&](completion::Identity& identity) -> Refusal {
              hand_identity(driver, services, std::move(identity.result), hooks.warn);
              return std::nullopt;
            },
            [&](completion::IncomingLink& link) -> Refusal {
              services.link_events.push_back(vesk_platform::link_event::Incoming{std::move(link.text)});
              return std::nullopt;
            },
            [&](completion::HostMessage& message) -> Refusal {
              services.host_messages.push_back(std::move(message.message));
              return std::nullopt;
            },
            [&](completion::Share& share) { return file_share(services, share); },
            [&](completion::Link& link) { return file_link(services, link); },
            [&](completion::ClipboardRead& read) -> Refusal {
              if (read.result) {
                // Both fields receive the same text; the copy has to come first because the next
                // line moves the string away. A failed read leaves the last text in place.
                services.clipboard.text = *read.result;
                services.clipboard.text_copy = std::move(*read.result);
              } else {
                services.clipboard.read_failure = ClipboardFailure{kReadTextOperation, std::move(read.result.error())};
              }
              return std::nullopt;
            },
            [&](completion::ClipboardWrite& write) -> Refusal {
              file_clipboard_write(services, write);
              return std::nullopt;
            },
            [&](completion::NotificationPermission& permission) { return file_permission(services, permission); },
            [&](completion::Net& net) { return file_net(services, net, hooks.warn); },
        },
        entry);
    report_port_error(refusal, hooks.warn);
  }
}

// Returns the failure text, or nothing when the link was opened. A link aimed at the current
// context never reaches the opener: it fails as blank if it has no URL, otherwise because this
// host cannot navigate.
std::optional<std::string> link_failure(const link_op::OpenUrl& op, const DrainHooks& hooks) {
  if (target_of(op) == LinkTarget::current) {
    if (vesk::trim_white_space(op.url).empty()) return std::string(kLinkWithoutUrl);
    return std::string(kCannotNavigate);
  }
  auto opened = hooks.open_link(op.url);
  if (!opened) return std::move(opened.error());
  return std::nullopt;
}

// An empty result has two meanings that `known` tells apart: "opened" is a valid word with no
// status to file (`known` true), while an unlisted word is an error (`known` false).
std::optional<ReviewStatus> review_status_of(std::string_view word, bool& known) {
  known = true;
  if (word == "requested") return ReviewStatus::requested;
  if (word == "failed" || word == "unavailable" || word == "unsupported") return ReviewStatus::unavailable;
  if (word == "deferred") return ReviewStatus::deferred;
  known = word == "opened";
  return std::nullopt;
}

// Files a failed review request as ReviewStatus::unavailable. The text travels in the receipt
// only; `review_statuses` holds bare statuses.
Refusal file_review_failure(HostFedServices& services, std::string text) {
  HostDrainReceipt receipt = status_receipt("unavailable");
  receipt.reason = std::move(text);
  auto decoded = through_receipt(Capability::review, receipt);
  if (!decoded) return decoded.error();
  bool known = false;
  const auto status = review_status_of(decoded->status, known);
  if (!known) return vesk_platform::port_error_unknown_status(Capability::review, decoded->status);
  if (status) services.review_statuses.push_back(*status);
  return std::nullopt;
}

// Answers a request with an "unsupported" receipt. That word is not in kConsentWords, so the
// request ends as a ConsentFailure event and adds nothing to `consent_answers`.
Refusal file_consent_request(HostFedServices& services, const consent_op::ConsentRequest& request) {
  HostDrainReceipt receipt = status_receipt("unsupported");
  receipt.kind = request.kind;
  receipt.policy_id = request.policy_id;
  receipt.reason = std::string(kNoConsentForm);
  auto decoded = through_receipt(Capability::consent, receipt);
  if (!decoded) return decoded.error();
  const std::string& word = decoded->status;
  if (const auto status = status_of<ConsentStatus>(kConsentWords, word)) {
    const std::string kind = decoded->kind.value_or("");
    const auto purpose = parse_consent_kind(kind);
    // The kind must parse before anything is filed, so an answer whose purpose is unknown reaches
    // neither list.
    if (!purpose) return PortError(Capability::consent, PortError::UnknownValue{"kind", kind});
    ConsentAnswer answer{decoded->policy_id.value_or(""), *purpose, *status};
    services.consent_answers.push_back(answer);
    services.consent_events.push_back(std::move(answer));
  } else if (word == "failed" || word == "unavailable" || word == "unsupported") {
    services.consent_events.push_back(ConsentFailure{receipt_reason(*decoded)});
  } else {
    return vesk_platform::port_error_unknown_status(Capability::consent, word);
  }
  return std::nullopt;
}

// Starts one worker per queued request. A request that cannot start still gets a completion under
// its id, so its caller sees a failure in `http_results` and is not left without an answer.
void start_fetches(HostServicesDriver& driver, HostFedServices& services, const DrainHooks& hooks) {
  if (services.http_requests.empty()) return;
  std::vector<FetchJob> taken(std::make_move_iterator(services.http_requests.begin()),
                              std::make_move_iterator(services.http_requests.end()));
  services.http_requests.clear();
  const std::string text = write_fetch_jobs(taken);
  taken.clear();
  for (auto& job : read_job_list<FetchJob>(text, hooks.warn)) {
    const auto method = fetch_method(job.method);
    // The method is checked before the job's strings are moved into the request; an unknown one
    // costs only this job, and the loop goes on.
    if (!method) {
      push_host_completion(*driver.inbox,
                           completion::Net{job.id, NetFailure::protocol(fmt::format("unknown HTTP method {}", job.method))});
      continue;
    }
    const std::uint64_t id = job.id;
    auto started = start_net_worker(NetRequest{std::move(job.url), std::move(job.headers), std::move(job.body), *method,
                                               driver.inbox, id, hooks.fetch_time_limit});
    if (!started) {
      push_host_completion(*driver.inbox, completion::Net{id, NetFailure::protocol(fmt::format(
                                                                  "cannot start the request: {}", started.error()))});
    }
  }
}

// Takes every queued event but acts only on those of kind kSettleEvent; events of another kind are
// dropped here.
void settle_pending(HostFedServices& services) {
  for (const auto& event : services.pending->take_events()) {
    if (event.kind == kSettleEvent) services.pending->settle_request(event.request_id);
  }
}

}  // namespace

// Step 2 must stay ahead of the steps that push completions, or their answers would be filed
// within the same call. `driver.inbox` and `services.pending` are dereferenced without a test and
// must be set, as they are by default.
void drain_host_services(HostServicesDriver& driver, HostFedServices& services, std::string_view application_id,
                         double frame_seconds, const DrainHooks& hooks) {
  const auto& warn = hooks.warn;

  // 1. Identity, until it is established.
  const double elapsed = std::isfinite(frame_seconds) ? std::max(frame_seconds, 0.0) : 0.0;
  driver.identity.wait = std::max(driver.identity.wait - elapsed, 0.0);
  // Compared with a tiny bound instead of zero because repeated subtraction leaves a remainder: a
  // wait of 1.0 less ten frames of 0.1 ends near 1.4e-16, which is under 2^-52 (about 2.2e-16) and
  // so counts as due.
  if (driver.identity.wait <= kIdentityDueWithin && !driver.identity.done) {
    hand_identity(driver, services, hooks.establish_identity(application_id), warn);
  }

  // 2. What arrived since the last drain.
  handle_completions(driver, services, hooks);

  // 3. Embed: there is no embedding page on this host.
  for (const auto& message : redecode(services.embed_messages, [](std::string_view) {})) {
    (void)message;
    // One fixed line per message read back; the sink given to `redecode` above swallows its own
    // warnings.
    warn(kEmbedNotDelivered);
  }

  // 4. Links.
  for (const auto& op : redecode(services.link_ops, warn)) {
    // `std::get` throws on any other alternative, so a new kind of link operation needs its own
    // branch here.
    const auto& open = std::get<link_op::OpenUrl>(op);
    push_host_completion(*driver.inbox, completion::Link{open.url, link_failure(open, hooks)});
  }

  // 5, 6. Clipboard text: this host has none.
  if (std::exchange(services.clipboard.read_requested, false)) answer_no_text_clipboard(ClipboardReadJob{}, driver.inbox);
  for (auto& text : std::exchange(services.clipboard.write_requests, {})) {
    answer_no_text_clipboard(ClipboardWriteJob{std::move(text)}, driver.inbox);
  }

  // 7. Review.
  for (const auto& op : redecode(services.review_ops, warn)) {
    std::optional<std::string> failure = std::visit(
        vesk::Overloaded{
            [](const review_op::RequestReview&) -> std::optional<std::string> { return std::string(kNoInAppReview); },
            [&](const review_op::OpenStoreListing& listing) -> std::optional<std::string> {
              // A listing without a URL is passed on as an empty string, which the default opener
              // refuses as a link without a URL, so it is filed as unavailable. A listing that
              // opens files no status.
              auto opened = hooks.open_link(listing.url.value_or(""));
              if (!opened) return std::move(opened.error());
              return std::nullopt;
            },
        },
        op);
    if (failure) report_port_error(file_review_failure(services, std::move(*failure)), warn);
  }

  // 8. Consent: records change nothing here; requests are answered as unsupported.
  for (const auto& op : redecode(services.consent_ops, warn)) {
    if (const auto* request = std::get_if<consent_op::ConsentRequest>(&op)) {
      report_port_error(file_consent_request(services, *request), warn);
    }
  }

  // 9. Downloads.
  for (auto& request : std::exchange(services.downloads, {})) {
    // The download's target takes the place of the URL in the failed event; its file name, media
    // type and blob handle are dropped.
    services.download_events.push_back(
        vesk_platform::link_event::Failed{std::move(request.target), std::string(kNoDownloadSurface)});
  }

  // 10. Share: both lists, read back through the share decoder.
  for (auto* list : {&services.share_jobs, &services.share_jobs_other}) {
    // Each list is emptied as it is written out, and `share_jobs` is answered before
    // `share_jobs_other`.
    const std::string text = write_share_jobs(std::exchange(*list, {}));
    for (auto& job : read_job_list<ShareJob>(text, warn)) answer_no_share_sheet(std::move(job), driver.inbox);
  }

  // 11. Notifications: permission is restricted; nothing is ever posted.
  for (const auto& job : redecode(services.notify_jobs, warn)) {
    // Other notification jobs are dropped without an answer or a warning.
    if (std::holds_alternative<notify_job::RequestPermission>(job)) {
      push_host_completion(*driver.inbox, completion::NotificationPermission{"restricted"});
    }
  }

  // 12. HTTP.
  start_fetches(driver, services, hooks);

  // 13. Items settled by the host.
  settle_pending(services);
}

}  // namespace vesk_host_services
