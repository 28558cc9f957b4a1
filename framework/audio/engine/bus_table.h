#pragma once
// The fixed table of 32 buses, the send slots that name them, and the order the render step
// processes them in.
#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/audio/engine/audio_error.h"
#include "framework/audio/engine/engine_ids.h"
#include "framework/audio/engine/mix_records.h"

namespace vesk_audio {

struct BusConfig {
  std::string name;
  std::optional<BusId> output;  // none: the device output
  std::vector<AuxSend> sends;
  std::vector<BusId> sidechains;  // buses whose signal this bus's effects read
  float gain = 1.0f;
};

using BusTable = std::array<std::optional<BusConfig>, kBusCount>;

// "master" (0, to the device), then "sfx", "music", "ui" and "dialog" (1 to 4) into the master.
BusTable default_bus_table();

// The bus, or UnknownBus when it is 32 or more or vacant.
std::expected<const BusConfig*, AudioError> find_bus(const BusTable& table, BusId bus);

// The given sends first, in order, then absent slots; at most 4, each to an existing bus.
std::expected<SendSlots, AudioError> build_send_slots(const BusTable& table, std::span<const AuxSend> sends);

// Every bus before the buses it feeds (its output, its sends) and after its sidechain sources.
std::expected<Routing, AudioError> compute_routing(const BusTable& table);

}  // namespace vesk_audio
