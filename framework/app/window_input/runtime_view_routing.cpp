/*
 * Routes one input through the Runtime Views of the mounted tree in two passes, input and then
 * end, and merges their replies into one outcome. All calls of a run carry the same token, so a
 * view can tie its end or abort to the input it was given. An error in either pass aborts all
 * views and replaces the outcome.
 */
#include "framework/app/window_input/runtime_view_routing.h"

#include <functional>
#include <memory>
#include <vector>

namespace vesk_app {
namespace {

void collect_views(const vesk_ui::Element& element, std::vector<RuntimeViewPayload*>& views) {
  if (RuntimeViewPayload* payload = as_runtime_view(element)) views.push_back(payload);
  for (const vesk_ui::Element& child : element.children) collect_views(child, views);
}

// The first non-zero kind brings its own data along, so kind and data come from the same reply.
void merge(RuntimeViewOutcome& outcome, const RuntimeViewReply& reply, bool& kind_taken) {
  if (!kind_taken && reply.kind != 0) {
    outcome.kind = reply.kind;
    outcome.data = reply.data;
    kind_taken = true;
  }
  if (!outcome.first_text && reply.first_text) outcome.first_text = reply.first_text;
  outcome.handled = outcome.handled || reply.handled;
  outcome.second_flag = outcome.second_flag || reply.second_flag;
}

void abort_all(const std::vector<RuntimeViewPayload*>& views, const RoutingToken& token) {
  for (RuntimeViewPayload* payload : views) {
    if (payload->view) payload->view->abort_input(token);
  }
}

}  // namespace

// Each byte shifts the earlier ones up, so bytes 0 to 7 fill the first half, byte 0 on top, and
// bytes 8 to 15 the second. Two halves have room for 16 bytes at most.
std::array<std::uint64_t, 2> profile_identity_halves(const SurfaceProfile& profile) {
  std::array<std::uint64_t, 2> halves{};
  const auto& bytes = profile.identity.coordinator.id.bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) halves[i / 8] = (halves[i / 8] << 8U) | bytes[i];
  return halves;
}

std::expected<RuntimeViewOutcome, std::string> route_runtime_view_input(ProductRoot& root, const RuntimeViewInput& input,
                                                                        const std::optional<SurfaceProfile>& profile,
                                                                        std::uint64_t identity_high,
                                                                        std::uint64_t identity_low) {
  // An unbound root or an absent profile is refused like a different one, before any view is
  // called.
  if (!root.bound_profile || !profile || !(*profile == *root.bound_profile)) {
    return std::unexpected(std::string(kExactProfileRequired));
  }
  const RoutingToken token = std::make_shared<const RoutingTokenValue>();
  if (!root.mounted || !root.ui_host.root_element) return std::unexpected(std::string(kRuntimeViewTreeNotMounted));

  std::vector<RuntimeViewPayload*> views;
  collect_views(*root.ui_host.root_element, views);

  RuntimeViewOutcome outcome;
  bool kind_taken = false;
  for (RuntimeViewPayload* payload : views) {
    if (!payload->view) continue;
    // Each view gets its own copy, so one view's changes never reach the next.
    const RuntimeViewInput converted = input;
    RuntimeViewReply reply = payload->view->handle_input(token, converted, *profile, identity_high, identity_low);
    if (reply.kind == RuntimeViewReply::kError) {
      payload->last_error = reply.error;
      // Reaches views that have not been given this input yet as well.
      abort_all(views, token);
      return std::unexpected(std::move(reply.error));
    }
    merge(outcome, reply, kind_taken);
    if (outcome.handled) break;
  }

  // Runs over all views even when the input pass stopped early, so a view may be ended without
  // having had the input.
  for (RuntimeViewPayload* payload : views) {
    std::optional<std::string> ended = payload->view ? payload->view->end_input(token) : std::nullopt;
    if (ended) {
      payload->last_error = *ended;
      abort_all(views, token);
      return std::unexpected(std::move(*ended));
    }
    payload->last_error.reset();
  }
  return outcome;
}

}  // namespace vesk_app
