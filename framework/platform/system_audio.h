#pragma once
// Lowering other applications' audio while the user dictates: the values the ducker, its
// process-wide table and its recovery journal share.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vesk_platform {

// One ducking client; every ducker takes the next number of a process-wide counter from 1.
using DuckPort = std::uint64_t;
DuckPort next_duck_port();

// How far one client lowers the output: muted, or volumes times a factor in 0.0..=1.0.
struct DuckLevel {
  struct Mute {
    bool operator==(const Mute&) const = default;
  };
  struct Scale {
    float factor = 1.0f;
    bool operator==(const Scale&) const = default;
  };
  std::variant<Mute, Scale> value;

  static DuckLevel mute() { return {Mute{}}; }
  static DuckLevel scale(float factor) { return {Scale{factor}}; }
};

enum class AudioTargetKind : std::uint8_t { OutputDevice, AppSession };

// What is lowered. Only output devices are produced; `app` is always absent for them.
struct AudioTarget {
  std::string id;
  AudioTargetKind kind = AudioTargetKind::OutputDevice;
  std::optional<std::string> app;
  bool operator==(const AudioTarget&) const = default;
};

// One volume per controlled element, in element order, and the mute state.
struct AudioLevel {
  std::vector<float> volumes;
  bool muted = false;
};

// Levels read back from a device never match to the bit, so they compare with a tolerance:
// same mute, same number of volumes, every pair less than 0.01 apart.
bool volumes_equal(const std::vector<float>& a, const std::vector<float>& b);
bool operator==(const AudioLevel& a, const AudioLevel& b);

// One client's claim on a target. The journal is the claiming ducker's, so that a row held by a
// ducker that is gone (its restore failed) still reaches the journal that must list it.
struct DuckHold {
  DuckPort port = 0;
  DuckLevel level;
  std::optional<std::filesystem::path> journal;
};

// One row of the ducking table: the level found before the first hold, the level last set (as
// read back), and the holds in arrival order.
struct DuckedTarget {
  AudioTarget target;
  AudioLevel saved;
  AudioLevel applied;
  std::vector<DuckHold> holds;
};

struct RestoreReport {
  std::uint64_t restored = 0;        // set back to the saved level
  std::uint64_t kept = 0;            // the user changed them meanwhile; their changes were left
  std::uint64_t releveled = 0;       // still held by other ports; their level was recomputed
  std::uint64_t gone = 0;            // no longer exist; dropped
  std::uint64_t relevel_failed = 0;  // a recomputation failed for another reason
  bool operator==(const RestoreReport&) const = default;
};

// The level a row carries for its holds: muted when saved muted or any hold mutes; volumes the
// saved ones times the smallest factor (NaN skipped, at most 1.0). Not clamped.
AudioLevel combined_level(const AudioLevel& saved, const std::vector<DuckHold>& holds);

}  // namespace vesk_platform
