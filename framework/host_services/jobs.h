#pragma once
// The jobs hosted UI code posts to the host, as they cross between the two sides in JSON: each
// port's pending list becomes one JSON array text that is decoded into these records before
// anything is done, so every job has passed the decoder that external host adapters use.
//
// Rules for every record: unknown keys are skipped (also when repeated), a known key given twice
// is an error, an optional field may be missing or null, integers are non-negative and in range.
// Job kinds with several variants carry their snake_case tag in "op" (tagged_record.h). A record
// may also be written as an array of its fields in declaration order.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "framework/host_services/tagged_record.h"
#include "framework/json/json.h"

namespace vesk_host_services {

using vesk_json::JsonError;

// ---- notifications ----
namespace notify_job {
struct RequestPermission {
  bool operator==(const RequestPermission&) const = default;
};
struct Arm {
  std::optional<std::uint64_t> id;
  std::string title;
  std::string body;
  std::uint64_t fire_in_s = 0;  // seconds until it fires
  bool operator==(const Arm&) const = default;
};
struct Post {
  std::string title;
  std::string body;
  bool operator==(const Post&) const = default;
};
struct Cancel {
  std::uint64_t id = 0;
  bool operator==(const Cancel&) const = default;
};
}  // namespace notify_job
using NotifyJob = std::variant<notify_job::RequestPermission, notify_job::Arm, notify_job::Post, notify_job::Cancel>;

// ---- links ----
enum class LinkTarget { external, current };
inline constexpr std::array<std::string_view, 2> kLinkTargets = {"external", "current"};
namespace link_op {
struct OpenUrl {
  std::string url;
  std::optional<LinkTarget> target;  // absent: external
  bool operator==(const OpenUrl&) const = default;
};
}  // namespace link_op
using LinkOp = std::variant<link_op::OpenUrl>;
LinkTarget target_of(const link_op::OpenUrl& op);

// ---- review ----
namespace review_op {
struct RequestReview {
  bool operator==(const RequestReview&) const = default;
};
struct OpenStoreListing {
  std::optional<std::string> url;
  bool operator==(const OpenStoreListing&) const = default;
};
}  // namespace review_op
using ReviewOp = std::variant<review_op::RequestReview, review_op::OpenStoreListing>;

// ---- consent ----
namespace consent_op {
struct ConsentRequest {
  std::string kind;
  std::string policy_id;
  bool operator==(const ConsentRequest&) const = default;
};
struct ConsentRecord {
  bool operator==(const ConsentRecord&) const = default;
};
}  // namespace consent_op
using ConsentOp = std::variant<consent_op::ConsentRequest, consent_op::ConsentRecord>;

// ---- print ----
namespace print_job {
struct PrintPage {
  bool operator==(const PrintPage&) const = default;
};
struct PrintText {
  std::string title;
  std::string text;
  bool operator==(const PrintText&) const = default;
};
}  // namespace print_job
using PrintJob = std::variant<print_job::PrintPage, print_job::PrintText>;

// ---- share (no tag; every field optional; the array form has exactly six elements) ----
struct ShareJob {
  std::optional<std::string> text;
  std::optional<std::string> url;
  std::optional<std::string> title;
  std::optional<std::string> blob_handle;
  std::optional<std::string> filename;
  std::optional<std::string> mime;
  bool operator==(const ShareJob&) const = default;
};

// ---- http (no tag; every field required) ----
struct HttpHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};
// The methods a fetch can name, exactly so; the reader takes any text and the port checks it.
inline constexpr std::array<std::string_view, 4> kFetchMethods = {"GET", "POST", "PUT", "DELETE"};
struct FetchJob {
  std::uint64_t id = 0;  // carried back with the result
  std::string method;
  std::string url;
  std::vector<HttpHeader> headers;
  std::vector<std::uint8_t> body;
  bool operator==(const FetchJob&) const = default;
};

// ---- frame captures (no tag) ----
struct OffscreenImage {
  std::string node;  // the node to draw
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float scale = 1.0f;  // absent or null: 1.0
  bool operator==(const OffscreenImage&) const = default;
};
namespace capture_target {
struct PrimarySurface {
  bool operator==(const PrimarySurface&) const = default;
};
struct FullWindow {
  bool operator==(const FullWindow&) const = default;
};
}  // namespace capture_target
// "PrimarySurface", "FullWindow", or {"Offscreen": OffscreenImage}.
using CaptureTarget = std::variant<capture_target::PrimarySurface, capture_target::FullWindow, OffscreenImage>;
struct Region {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Region&) const = default;
};
struct CaptureOp {
  CaptureTarget target;
  std::string mime;
  std::optional<double> quality;
  std::optional<Region> region;
  bool operator==(const CaptureOp&) const = default;
};

// ---- decoders; each gives the record or the JSON reader's error ----
std::expected<NotifyJob, JsonError> decode_notify_job(std::string_view text);
std::expected<std::vector<PrintJob>, JsonError> decode_print_jobs(std::string_view text);
std::expected<std::vector<CaptureOp>, JsonError> decode_capture_ops(std::string_view text);
std::expected<Region, JsonError> decode_region(std::string_view text);
std::expected<CaptureTarget, JsonError> decode_capture_target(std::string_view text);
// A bare word ("external", "current"); anything else is the unknown-variant error.
std::expected<LinkTarget, JsonError> parse_link_target(std::string_view word);

// This host has no print service: the failure text every print job is answered with.
inline constexpr std::string_view kNoPrinting = "printing is not available on this host";
std::string refuse_print_job(PrintJob job);

}  // namespace vesk_host_services

// ---- JSON declarations ----
namespace vesk_json {

#define VESK_JOB_RECORD(Type, Name, ...)                 \
  template <>                                            \
  struct JsonRecord<Type> {                              \
    using R = Type;                                      \
    static constexpr std::string_view name = Name;       \
    static constexpr auto fields = std::tuple{__VA_ARGS__}; \
  }

VESK_JOB_RECORD(vesk_host_services::notify_job::RequestPermission, "variant NotifyJob::RequestPermission");
VESK_JOB_RECORD(vesk_host_services::notify_job::Arm, "variant NotifyJob::Arm", optional("id", &R::id),
                required("title", &R::title), required("body", &R::body), required("fire_in_s", &R::fire_in_s));
VESK_JOB_RECORD(vesk_host_services::notify_job::Post, "variant NotifyJob::Post", required("title", &R::title),
                required("body", &R::body));
VESK_JOB_RECORD(vesk_host_services::notify_job::Cancel, "variant NotifyJob::Cancel", required("id", &R::id));
VESK_JOB_RECORD(vesk_host_services::link_op::OpenUrl, "variant LinkOp::OpenUrl", required("url", &R::url),
                optional("target", &R::target));
VESK_JOB_RECORD(vesk_host_services::review_op::RequestReview, "variant ReviewOp::RequestReview");
VESK_JOB_RECORD(vesk_host_services::review_op::OpenStoreListing, "variant ReviewOp::OpenStoreListing",
                optional("url", &R::url));
VESK_JOB_RECORD(vesk_host_services::consent_op::ConsentRequest, "variant ConsentOp::ConsentRequest",
                required("kind", &R::kind), required("policy_id", &R::policy_id));
VESK_JOB_RECORD(vesk_host_services::consent_op::ConsentRecord, "variant ConsentOp::ConsentRecord");
VESK_JOB_RECORD(vesk_host_services::print_job::PrintPage, "variant PrintJob::PrintPage");
VESK_JOB_RECORD(vesk_host_services::print_job::PrintText, "variant PrintJob::PrintText",
                required("title", &R::title), required("text", &R::text));
VESK_JOB_RECORD(vesk_host_services::ShareJob, "ShareJob", optional("text", &R::text), optional("url", &R::url),
                optional("title", &R::title), optional("blob_handle", &R::blob_handle),
                optional("filename", &R::filename), optional("mime", &R::mime));
VESK_JOB_RECORD(vesk_host_services::FetchJob, "FetchJob", required("id", &R::id), required("method", &R::method),
                required("url", &R::url), required("headers", &R::headers), required("body", &R::body));
VESK_JOB_RECORD(vesk_host_services::Region, "Region", required("x", &R::x), required("y", &R::y),
                required("width", &R::width), required("height", &R::height));
VESK_JOB_RECORD(vesk_host_services::CaptureOp, "CaptureOp", required("target", &R::target),
                required("mime", &R::mime), optional("quality", &R::quality), optional("region", &R::region));

#undef VESK_JOB_RECORD

// Exactly one of the two words; tags and names are case-sensitive.
template <>
struct JsonCodec<vesk_host_services::LinkTarget> {
  static std::expected<vesk_host_services::LinkTarget, JsonError> read(const JsonNode& node);
  static void write(JsonWriter& out, vesk_host_services::LinkTarget target);
};

// The array form of a share record has exactly its six fields.
template <>
struct JsonCodec<vesk_host_services::ShareJob> {
  static std::expected<vesk_host_services::ShareJob, JsonError> read(const JsonNode& node);
};

// A header is a two-element array [name, value] of texts.
template <>
struct JsonCodec<vesk_host_services::HttpHeader> {
  static std::expected<vesk_host_services::HttpHeader, JsonError> read(const JsonNode& node);
  static void write(JsonWriter& out, const vesk_host_services::HttpHeader& header);
};

template <>
struct JsonCodec<vesk_host_services::OffscreenImage> {
  static std::expected<vesk_host_services::OffscreenImage, JsonError> read(const JsonNode& node);
  static void write(JsonWriter& out, const vesk_host_services::OffscreenImage& image);
};

template <>
struct JsonCodec<vesk_host_services::CaptureTarget> {
  static std::expected<vesk_host_services::CaptureTarget, JsonError> read(const JsonNode& node);
  static void write(JsonWriter& out, const vesk_host_services::CaptureTarget& target);
};

}  // namespace vesk_json

namespace vesk_host_services {

template <>
struct TaggedJob<NotifyJob> {
  static constexpr std::string_view name = "NotifyJob";
  static constexpr std::array<std::string_view, 4> tags = {"request_permission", "arm", "post", "cancel"};
};
template <>
struct TaggedJob<LinkOp> {
  static constexpr std::string_view name = "LinkOp";
  static constexpr std::array<std::string_view, 1> tags = {"open_url"};
};
template <>
struct TaggedJob<ReviewOp> {
  static constexpr std::string_view name = "ReviewOp";
  static constexpr std::array<std::string_view, 2> tags = {"request_review", "open_store_listing"};
};
template <>
struct TaggedJob<ConsentOp> {
  static constexpr std::string_view name = "ConsentOp";
  static constexpr std::array<std::string_view, 2> tags = {"consent_request", "consent_record"};
};
template <>
struct TaggedJob<PrintJob> {
  static constexpr std::string_view name = "PrintJob";
  static constexpr std::array<std::string_view, 2> tags = {"print_page", "print_text"};
};

}  // namespace vesk_host_services
