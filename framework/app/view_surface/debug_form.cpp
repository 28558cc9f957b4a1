/*
 * Builds small trees of named nodes and writes them as text in one of two layouts. The factory
 * functions fix each node's shape, and the node builders for numbers, quoted text and identities
 * are composed from them. Two recursive writers then walk the finished tree, appending to a single
 * output string and choosing the brackets from the shape, so a new kind of value needs only a
 * tree, not a writer of its own.
 */
#include "framework/app/view_surface/debug_form.h"

#include <fmt/format.h>

#include "framework/text/quoted_text.h"

namespace vesk_app {
namespace {

constexpr std::string_view kIndentStep = "    ";

void write_one_line(std::string& out, const DebugNode& node) {
  if (node.shape == DebugNode::Shape::Leaf) {
    out += node.text;
    return;
  }
  // A tuple or record without children ends here as its bare name. An empty list must go on to the
  // brackets below, because its text is empty and it would otherwise print nothing.
  if (node.shape != DebugNode::Shape::List && node.children.empty()) {
    out += node.text;
    return;
  }
  const bool record = node.shape == DebugNode::Shape::Record;
  out += node.text;
  out += node.shape == DebugNode::Shape::Tuple ? "(" : record ? " { " : "[";
  bool first = true;
  for (const auto& [name, child] : node.children) {
    if (!first) out += ", ";
    first = false;
    // Tuple and list children carry empty names, so writing the name for them would leave a stray
    // ": " before each value.
    if (record) {
      out += name;
      out += ": ";
    }
    write_one_line(out, child);
  }
  out += node.shape == DebugNode::Shape::Tuple ? ")" : record ? " }" : "]";
}

// The caller has already written the indentation before the node, so `indent` is used only for the
// closing bracket, and children get one step more. Tuple("A", {1}) at the top gives "A(", then "
// 1,", then ")".
void write_pretty(std::string& out, const DebugNode& node, const std::string& indent) {
  if (node.shape == DebugNode::Shape::Leaf) {
    out += node.text;
    return;
  }
  if (node.children.empty()) {
    out += node.shape == DebugNode::Shape::List ? "[]" : node.text;
    return;
  }
  const bool record = node.shape == DebugNode::Shape::Record;
  out += node.text;
  out += node.shape == DebugNode::Shape::Tuple ? "(\n" : record ? " {\n" : "[\n";
  const std::string inner = indent + std::string(kIndentStep);
  for (const auto& [name, child] : node.children) {
    out += inner;
    if (record) {
      out += name;
      out += ": ";
    }
    write_pretty(out, child, inner);
    // Written after the last child too, unlike the one-line form.
    out += ",\n";
  }
  out += indent;
  out += node.shape == DebugNode::Shape::Tuple ? ")" : record ? "}" : "]";
}

// Gives positional values the named-child layout that all shapes share. The vector is taken by
// value so that its nodes can be moved rather than copied with their subtrees.
std::vector<std::pair<std::string, DebugNode>> unnamed(std::vector<DebugNode> values) {
  std::vector<std::pair<std::string, DebugNode>> children;
  children.reserve(values.size());
  for (DebugNode& value : values) children.emplace_back(std::string(), std::move(value));
  return children;
}

}  // namespace

DebugNode DebugNode::leaf(std::string text) { return DebugNode{Shape::Leaf, std::move(text), {}}; }

// A tuple without children, which both writers print as the name alone.
DebugNode DebugNode::unit(std::string name) { return DebugNode{Shape::Tuple, std::move(name), {}}; }

DebugNode DebugNode::tuple(std::string name, std::vector<DebugNode> values) {
  return DebugNode{Shape::Tuple, std::move(name), unnamed(std::move(values))};
}

DebugNode DebugNode::record(std::string name, std::vector<std::pair<std::string, DebugNode>> fields) {
  return DebugNode{Shape::Record, std::move(name), std::move(fields)};
}

DebugNode DebugNode::list(std::vector<DebugNode> values) {
  return DebugNode{Shape::List, std::string(), unnamed(std::move(values))};
}

std::string one_line_text(const DebugNode& node) {
  std::string out;
  write_one_line(out, node);
  return out;
}

std::string pretty_text(const DebugNode& node) {
  std::string out;
  write_pretty(out, node, std::string());
  return out;
}

DebugNode number_node(std::uint64_t value) { return DebugNode::leaf(fmt::format("{}", value)); }

DebugNode quoted_node(std::string_view text) {
  std::string out;
  vesk_text::append_quoted(out, text);
  return DebugNode::leaf(std::move(out));
}

DebugNode id128_node(const vesk_identity::Id128& id) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (const std::uint8_t byte : id.bytes) {
    // High half first, so the byte 0xA7 becomes "a7" and 0x05 keeps its leading zero.
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
  }
  out.push_back('"');
  return DebugNode::leaf(std::move(out));
}

DebugNode node_of(const CoordinatorId& id) { return DebugNode::tuple("CoordinatorId", {id128_node(id.id)}); }

DebugNode node_of(const SurfaceId& id) {
  return DebugNode::record("SurfaceId", {{"coordinator", node_of(id.coordinator)},
                                         {"index", number_node(id.index)},
                                         {"generation", number_node(id.generation)}});
}

DebugNode node_of(const Epoch& epoch) { return DebugNode::tuple("Epoch", {number_node(epoch.value)}); }

// An absent epoch reads None; an epoch of 5 reads Some(Epoch(5)) on one line.
DebugNode node_of(const std::optional<Epoch>& epoch) {
  if (!epoch) return DebugNode::unit("None");
  return DebugNode::tuple("Some", {node_of(*epoch)});
}

DebugNode node_of(const CapabilityId& id) {
  std::vector<DebugNode> bytes;
  bytes.reserve(id.id.bytes.size());
  for (const std::uint8_t byte : id.id.bytes) bytes.push_back(number_node(byte));
  return DebugNode::tuple("CapabilityId", {DebugNode::list(std::move(bytes))});
}

}  // namespace vesk_app
