#include "framework/host_services/jobs.h"

#include <utility>

#include "framework/base/overloaded.h"

namespace vesk_host_services {

LinkTarget target_of(const link_op::OpenUrl& op) { return op.target.value_or(LinkTarget::external); }

std::expected<NotifyJob, JsonError> decode_notify_job(std::string_view text) {
  return vesk_json::record_from_text<NotifyJob>(text);
}

std::expected<std::vector<PrintJob>, JsonError> decode_print_jobs(std::string_view text) {
  return vesk_json::record_from_text<std::vector<PrintJob>>(text);
}

std::expected<std::vector<CaptureOp>, JsonError> decode_capture_ops(std::string_view text) {
  return vesk_json::record_from_text<std::vector<CaptureOp>>(text);
}

std::expected<Region, JsonError> decode_region(std::string_view text) {
  return vesk_json::record_from_text<Region>(text);
}

std::expected<CaptureTarget, JsonError> decode_capture_target(std::string_view text) {
  return vesk_json::record_from_text<CaptureTarget>(text);
}

std::string unknown_variant_text(std::string_view found, std::span<const std::string_view> accepted) {
  std::string list;
  for (std::size_t i = 0; i < accepted.size(); ++i) {
    if (i > 0) list += accepted.size() == 2 ? " or " : ", ";
    list += fmt::format("`{}`", accepted[i]);
  }
  return fmt::format("unknown variant `{}`, expected {}{}", found, accepted.size() > 2 ? "one of " : "", list);
}

std::expected<LinkTarget, JsonError> parse_link_target(std::string_view word) {
  if (word == kLinkTargets[0]) return LinkTarget::external;
  if (word == kLinkTargets[1]) return LinkTarget::current;
  return std::unexpected(JsonError{vesk_json::JsonErrorKind::data, unknown_variant_text(word, kLinkTargets), std::nullopt});
}

std::string refuse_print_job(PrintJob job) {
  (void)job;  // nothing of it is kept
  return std::string(kNoPrinting);
}

namespace {

// The record as read: a null or absent scale is filled in afterwards.
struct OffscreenImageFields {
  std::string node;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::optional<float> scale;
};

}  // namespace

}  // namespace vesk_host_services

namespace vesk_json {

template <>
struct JsonRecord<vesk_host_services::OffscreenImageFields> {
  using R = vesk_host_services::OffscreenImageFields;
  static constexpr std::string_view name = "OffscreenImage";
  static constexpr auto fields = std::tuple{required("node", &R::node), required("width", &R::width),
                                            required("height", &R::height), optional("scale", &R::scale)};
};

namespace {
constexpr std::size_t kShareFields = 6;
constexpr std::array<std::string_view, 3> kCaptureTargets = {"PrimarySurface", "FullWindow", "Offscreen"};
}  // namespace

std::expected<vesk_host_services::ShareJob, JsonError> JsonCodec<vesk_host_services::ShareJob>::read(
    const JsonNode& node) {
  if (node.kind() == JsonKind::array) {
    if (node.size() < kShareFields) {
      return std::unexpected(node.error(detail::array_length_message(node.size(), "ShareJob", kShareFields)));
    }
    if (node.size() > kShareFields) return std::unexpected(node.error(detail::surplus_length_message(node.size())));
  }
  return read_as_record<vesk_host_services::ShareJob>(node);
}

std::expected<vesk_host_services::LinkTarget, JsonError> JsonCodec<vesk_host_services::LinkTarget>::read(
    const JsonNode& node) {
  if (node.kind() != JsonKind::string) return std::unexpected(node.invalid_type("enum LinkTarget"));
  auto target = vesk_host_services::parse_link_target(node.as_string());
  if (!target) return std::unexpected(node.error(target.error().message));
  return *target;
}

void JsonCodec<vesk_host_services::LinkTarget>::write(JsonWriter& out, vesk_host_services::LinkTarget target) {
  out.string(vesk_host_services::kLinkTargets[static_cast<std::size_t>(target)]);
}

std::expected<vesk_host_services::HttpHeader, JsonError> JsonCodec<vesk_host_services::HttpHeader>::read(
    const JsonNode& node) {
  constexpr std::string_view pair = "a tuple of size 2";
  if (node.kind() != JsonKind::array) return std::unexpected(node.invalid_type(pair));
  if (node.size() != 2) return std::unexpected(node.error(fmt::format("invalid length {}, expected {}", node.size(), pair)));
  auto name = read_value<std::string>(node.element(0));
  if (!name) return std::unexpected(name.error());
  auto value = read_value<std::string>(node.element(1));
  if (!value) return std::unexpected(value.error());
  return vesk_host_services::HttpHeader{std::move(*name), std::move(*value)};
}

void JsonCodec<vesk_host_services::HttpHeader>::write(JsonWriter& out, const vesk_host_services::HttpHeader& header) {
  out.begin_array();
  out.string(header.name);
  out.string(header.value);
  out.end_array();
}

std::expected<vesk_host_services::OffscreenImage, JsonError> JsonCodec<vesk_host_services::OffscreenImage>::read(
    const JsonNode& node) {
  auto fields = read_as_record<vesk_host_services::OffscreenImageFields>(node);
  if (!fields) return std::unexpected(fields.error());
  return vesk_host_services::OffscreenImage{std::move(fields->node), fields->width, fields->height,
                                            fields->scale.value_or(1.0f)};
}

void JsonCodec<vesk_host_services::OffscreenImage>::write(JsonWriter& out,
                                                          const vesk_host_services::OffscreenImage& image) {
  out.begin_object();
  out.key("node");
  out.string(image.node);
  out.key("width");
  out.u64(image.width);
  out.key("height");
  out.u64(image.height);
  out.key("scale");
  out.f32(image.scale);
  out.end_object();
}

std::expected<vesk_host_services::CaptureTarget, JsonError> JsonCodec<vesk_host_services::CaptureTarget>::read(
    const JsonNode& node) {
  using namespace vesk_host_services;
  auto unknown = [&](const JsonError& at, std::string_view name) {
    return JsonError{JsonErrorKind::data, unknown_variant_text(name, kCaptureTargets), at.position};
  };
  if (node.kind() == JsonKind::string) {
    const std::string_view name = node.as_string();
    if (name == "PrimarySurface") return capture_target::PrimarySurface{};
    if (name == "FullWindow") return capture_target::FullWindow{};
    // The offscreen choice needs the image it draws.
    if (name == "Offscreen") return std::unexpected(node.error("invalid type: unit variant, expected struct OffscreenImage"));
    return std::unexpected(unknown(node.error(""), name));
  }
  if (node.kind() == JsonKind::object) {
    auto member = node.single_member();
    if (!member) return std::unexpected(member.error());
    if (member->key == "Offscreen") {
      auto image = read_value<OffscreenImage>(member->value);
      if (!image) return std::unexpected(image.error());
      return std::move(*image);
    }
    if (member->key != "PrimarySurface" && member->key != "FullWindow") {
      return std::unexpected(unknown(member->key_error(""), member->key));
    }
    if (!member->value.is_null()) return std::unexpected(member->value.invalid_type("unit variant"));
    if (member->key == "PrimarySurface") return capture_target::PrimarySurface{};
    return capture_target::FullWindow{};
  }
  return std::unexpected(node.invalid_type("enum CaptureTarget"));
}

void JsonCodec<vesk_host_services::CaptureTarget>::write(JsonWriter& out,
                                                         const vesk_host_services::CaptureTarget& target) {
  using namespace vesk_host_services;
  std::visit(vesk::Overloaded{
                 [&](const capture_target::PrimarySurface&) { out.string("PrimarySurface"); },
                 [&](const capture_target::FullWindow&) { out.string("FullWindow"); },
                 [&](const OffscreenImage& image) {
                   out.begin_object();
                   out.key("Offscreen");
                   write_value(out, image);
                   out.end_object();
                 },
             },
             target);
}

}  // namespace vesk_json
