/*
 * Writes surface errors and identity records as text in two steps: a value becomes a DebugNode
 * tree, then a renderer lays the tree out on one line or on several. The tree builder for errors
 * is private to the file, and callers reach it through the text functions. An error that wraps a
 * graph error takes its subtree from the graph layer's node_of, so the nested part reads the same
 * as that error on its own.
 */
#include "framework/app/view_surface/surface_error.h"

#include "framework/app/view_surface/debug_form.h"
#include "framework/base/overloaded.h"

namespace vesk_app {
namespace {

// surface_error is opened here and view_graph_error is not, so UnsupportedCapability means the
// surface error and not the graph error of the same name. The visitor has no catch-all, so a new
// alternative needs a branch before this compiles.
DebugNode node_of_error(const SurfaceError& error) {
  using namespace surface_error;
  using Fields = std::vector<std::pair<std::string, DebugNode>>;
  return std::visit(
      vesk::Overloaded{
          [](const LostSurface& e) { return DebugNode::tuple("LostSurface", {node_of(e.surface)}); },
          [](const StaleSurface& e) {
            return DebugNode::record("StaleSurface", Fields{{"expected", node_of(e.expected)}, {"got", node_of(e.got)}});
          },
          [](const StaleProfileRevision& e) {
            // Revisions are plain integers with no type name around them: expected 3 and got 4
            // give StaleProfileRevision { expected: 3, got: 4 }.
            return DebugNode::record("StaleProfileRevision",
                                     Fields{{"expected", number_node(e.expected)}, {"got", number_node(e.got)}});
          },
          [](const StaleProfileDigest&) { return DebugNode::unit("StaleProfileDigest"); },
          [](const StalePresentedEpoch& e) {
            // Both epochs are optional and go to node_of as they are, so an absent one needs no
            // branch here.
            return DebugNode::record("StalePresentedEpoch",
                                     Fields{{"expected", node_of(e.expected)}, {"got", node_of(e.got)}});
          },
          [](const EpochRegressed& e) {
            return DebugNode::record("EpochRegressed",
                                     Fields{{"last_complete", node_of(e.last_complete)}, {"got", node_of(e.got)}});
          },
          [](const OriginEpochMismatch& e) {
            return DebugNode::record("OriginEpochMismatch",
                                     Fields{{"origin", node_of(e.origin)}, {"frame", node_of(e.frame)}});
          },
          [](const UnsupportedCapability& e) {
            return DebugNode::tuple("UnsupportedCapability", {node_of(e.capability)});
          },
          [](const InvalidGraph& e) { return DebugNode::tuple("InvalidGraph", {node_of(e.error)}); },
          [](const InvalidFramePayload& e) { return DebugNode::tuple("InvalidFramePayload", {quoted_node(e.code)}); },
          [](const InvalidProfile& e) { return DebugNode::tuple("InvalidProfile", {quoted_node(e.message)}); },
          [](const SubmissionQueueFull&) { return DebugNode::unit("SubmissionQueueFull"); },
          [](const CompletionQueueFull&) { return DebugNode::unit("CompletionQueueFull"); },
          [](const CompletionSinkUnavailable&) { return DebugNode::unit("CompletionSinkUnavailable"); },
          [](const RegistryAuthority& e) {
            return DebugNode::record("RegistryAuthority", Fields{{"message", quoted_node(e.message)}});
          },
          [](const Disposed&) { return DebugNode::unit("Disposed"); },
      },
      error);
}

}  // namespace

std::string debug_text(const SurfaceError& error) { return one_line_text(node_of_error(error)); }

std::string surface_error_message(const SurfaceError& error) {
  // get_if gives null for the other alternatives, which fall through to the debug form. The
  // refusal's message is returned raw, without the type name, quotes and escapes that debug_text
  // would add.
  if (const auto* authority = std::get_if<surface_error::RegistryAuthority>(&error)) return authority->message;
  return debug_text(error);
}

std::string pretty_debug_text(const SurfaceError& error) { return pretty_text(node_of_error(error)); }

std::string debug_text(const SurfaceId& id) { return one_line_text(node_of(id)); }

std::string debug_text(const CoordinatorId& id) { return one_line_text(node_of(id)); }

std::string debug_text(const Epoch& epoch) { return one_line_text(node_of(epoch)); }

std::string debug_text(const vesk_identity::Id128& id) { return one_line_text(id128_node(id)); }

}  // namespace vesk_app
