/*
 * Turns graph errors and ids into DebugNode trees and renders those trees as text. An error is
 * built by node_of on the variant, which picks a branch by alternative; the branch calls node_of
 * again for the ids it holds. The one-line and the pretty form start from the same tree, so a name
 * or field order changed here changes in both, and in the surface errors that nest a graph error.
 */
#include "framework/app/view_surface/graph_error.h"

#include "framework/app/view_surface/debug_form.h"
#include "framework/base/overloaded.h"

namespace vesk_app {

DebugNode node_of(ResourceId id) { return DebugNode::tuple("ResourceId", {number_node(id.value)}); }

DebugNode node_of(PassId id) { return DebugNode::tuple("PassId", {number_node(id.value)}); }

// The visitor has no catch-all branch, so an alternative added to ViewGraphError does not compile
// until it gets a form here.
DebugNode node_of(const ViewGraphError& error) {
  using namespace view_graph_error;
  using Fields = std::vector<std::pair<std::string, DebugNode>>;
  // Shared by the errors that name a pass and a resource, with the pass first: pass 2 and resource
  // 5 give { pass: PassId(2), resource: ResourceId(5) } after the name.
  const auto pass_resource = [](const char* name, PassId pass, ResourceId resource) {
    return DebugNode::record(name, Fields{{"pass", node_of(pass)}, {"resource", node_of(resource)}});
  };
  return std::visit(
      vesk::Overloaded{
          [](const StalePlan&) { return DebugNode::unit("StalePlan"); },
          [](const IdSpaceExhausted&) { return DebugNode::unit("IdSpaceExhausted"); },
          [](const DuplicateResource& e) { return DebugNode::tuple("DuplicateResource", {node_of(e.resource)}); },
          [](const DuplicatePass& e) { return DebugNode::tuple("DuplicatePass", {node_of(e.pass)}); },
          [&](const UnknownResource& e) { return pass_resource("UnknownResource", e.pass, e.resource); },
          [](const UnknownDependency& e) {
            return DebugNode::record("UnknownDependency",
                                     Fields{{"pass", node_of(e.pass)}, {"dependency", node_of(e.dependency)}});
          },
          [](const SelfDependency& e) { return DebugNode::tuple("SelfDependency", {node_of(e.pass)}); },
          [](const DependencyCycle&) { return DebugNode::unit("DependencyCycle"); },
          [&](const InvalidRange& e) { return pass_resource("InvalidRange", e.pass, e.resource); },
          [](const InvalidFormat& e) {
            // A record even with a single field, so the text is InvalidFormat { resource:
            // ResourceId(1) }, while the tuple form used for DuplicateResource gives
            // DuplicateResource(ResourceId(7)).
            return DebugNode::record("InvalidFormat", Fields{{"resource", node_of(e.resource)}});
          },
          [](const InvalidLifetime& e) {
            return DebugNode::record("InvalidLifetime", Fields{{"resource", node_of(e.resource)}});
          },
          [&](const AccessOutsideLifetime& e) { return pass_resource("AccessOutsideLifetime", e.pass, e.resource); },
          [&](const IntraPassHazard& e) { return pass_resource("IntraPassHazard", e.pass, e.resource); },
          [](const UnorderedHazard& e) {
            // The resource comes before the passes here, and the two passes keep the order in
            // which the error holds them.
            return DebugNode::record("UnorderedHazard", Fields{{"resource", node_of(e.resource)},
                                                               {"first", node_of(e.first)},
                                                               {"second", node_of(e.second)}});
          },
          [](const UnsupportedCapability& e) {
            return DebugNode::record("UnsupportedCapability",
                                     Fields{{"resource", node_of(e.resource)}, {"capability", node_of(e.capability)}});
          },
      },
      error);
}

std::string to_string(const ViewGraphError& error) { return one_line_text(node_of(error)); }

std::string to_pretty_string(const ViewGraphError& error) { return pretty_text(node_of(error)); }

std::string to_string(ResourceId id) { return one_line_text(node_of(id)); }

std::string to_string(PassId id) { return one_line_text(node_of(id)); }

std::string to_string(const CapabilityId& id) { return one_line_text(node_of(id)); }

}  // namespace vesk_app
