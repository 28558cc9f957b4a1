/*
 * Builds the starting bus layout and turns a bus table into the data the mixer follows. Every bus
 * named by an output, a send or a sidechain goes through find_bus, so a vacant or out-of-range
 * target ends the work with UnknownBus. compute_routing then sorts the buses topologically and
 * reports a cycle when some of them can never be reached.
 */
#include "framework/audio/engine/bus_table.h"

#include <cstdint>

#include <fmt/format.h>

namespace vesk_audio {

BusTable default_bus_table() {
  auto bus = [](const char* name, std::optional<BusId> output) {
    BusConfig config;
    config.name = name;
    config.output = output;
    return config;
  };
  BusTable table;
  table[0] = bus("master", std::nullopt);
  const char* const children[] = {"sfx", "music", "ui", "dialog"};
  // Slots 5 and up stay empty, so find_bus refuses them in this layout.
  for (std::size_t i = 0; i < 4; ++i) table[i + 1] = bus(children[i], BusId{0});
  return table;
}

std::expected<const BusConfig*, AudioError> find_bus(const BusTable& table, BusId bus) {
  // The range test has to come first, because the value indexes the array directly. The pointer
  // returned refers into the caller's table and lasts only as long as that entry does.
  if (bus.value >= table.size() || !table[bus.value]) return std::unexpected(AudioError{AudioError::UnknownBus{bus}});
  return &*table[bus.value];
}

std::expected<SendSlots, AudioError> build_send_slots(const BusTable& table, std::span<const AuxSend> sends) {
  if (sends.size() > kSendSlots) return std::unexpected(AudioError::invalid_argument(fmt::format("at most {} aux sends", kSendSlots)));
  SendSlots slots{};
  for (std::size_t i = 0; i < sends.size(); ++i) {
    if (auto bus = find_bus(table, sends[i].bus); !bus) return std::unexpected(bus.error());
    slots[i] = SendSlot{.present = true, .gain = sends[i].gain, .bus = sends[i].bus.value};
  }
  return slots;
}

std::expected<Routing, AudioError> compute_routing(const BusTable& table) {
  struct Edge {
    std::uint8_t from;
    std::uint8_t to;
  };
  std::vector<Edge> edges;
  std::array<std::uint32_t, kBusCount> in_degree{};
  auto add_edge = [&](std::uint8_t from, BusId to) -> std::expected<void, AudioError> {
    // A target outside the table or vacant would put a bus the render step does not have into
    // the order; the table is built by this side, so this only guards against a wrong edit.
    if (auto target = find_bus(table, to); !target) return std::unexpected(target.error());
    edges.push_back({from, to.value});
    // Parallel edges are counted separately. A bus that both outputs and sends to bus 0 adds 2
    // here, and the loop over the edges takes both off again.
    ++in_degree[to.value];
    return {};
  };
  std::size_t present = 0;
  for (std::uint8_t b = 0; b < kBusCount; ++b) {
    const auto& bus = table[b];
    if (!bus) continue;
    ++present;
    if (bus->output) {
      if (auto added = add_edge(b, *bus->output); !added) return std::unexpected(added.error());
    }
    for (const AuxSend& send : bus->sends) {
      if (auto added = add_edge(b, send.bus); !added) return std::unexpected(added.error());
    }
    for (BusId source : bus->sidechains) {
      if (auto found = find_bus(table, source); !found) return std::unexpected(found.error());
      // A sidechain edge runs the other way from a send: the source must be finished before this
      // bus's effects read it.
      if (auto added = add_edge(source.value, BusId{b}); !added) return std::unexpected(added.error());
    }
  }

  std::vector<std::uint8_t> stack;
  for (std::uint8_t b = 0; b < kBusCount; ++b) {
    if (table[b] && in_degree[b] == 0) stack.push_back(b);
  }
  Routing routing;
  routing.parent.fill(kDeviceOutput);
  std::size_t count = 0;
  // Each bus taken off the stack releases the buses it feeds once their last input is done. In the
  // default table buses 1 to 4 start on the stack and come off as 4, 3, 2, 1, and only then does 0
  // follow.
  while (!stack.empty()) {
    const std::uint8_t bus = stack.back();
    stack.pop_back();
    routing.order[count++] = bus;
    for (const Edge& edge : edges) {
      if (edge.from != bus) continue;
      if (--in_degree[edge.to] == 0) stack.push_back(edge.to);
    }
  }
  // Buses on a cycle, a bus feeding itself included, never drop to zero inputs and so are missing
  // from the count.
  if (count != present) {
    for (std::uint8_t b = 0; b < kBusCount; ++b) {
      if (table[b] && in_degree[b] > 0) return std::unexpected(AudioError{AudioError::BusCycle{BusId{b}}});
    }
  }
  routing.count = static_cast<std::uint8_t>(count);
  for (std::uint8_t b = 0; b < kBusCount; ++b) {
    // Only outputs set a parent; sends and sidechains affect the order alone. A bus without an
    // output keeps kDeviceOutput.
    if (table[b] && table[b]->output) routing.parent[b] = table[b]->output->value;
  }
  return routing;
}

}  // namespace vesk_audio
