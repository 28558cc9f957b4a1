#pragma once
// Lowering the default output while dictating, shared by every client in the process: one table
// of ducked targets behind one mutex, held across the device calls and the journal writes of one
// operation, so operations of different ports never interleave. A target carries the strongest
// reduction of all its holds; its level before the first hold is what comes back.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "framework/platform/system_audio.h"
#include "framework/platform/system_audio_error.h"
#include "framework/platform/volume_control.h"

namespace vesk_platform {

class DuckTable {
 public:
  explicit DuckTable(std::shared_ptr<VolumeControl> control) : control_(std::move(control)) {}
  DuckTable(const DuckTable&) = delete;
  DuckTable& operator=(const DuckTable&) = delete;

  // The operations of one port whose journal is `journal` (none: nothing is recorded).
  std::expected<std::vector<AudioTarget>, SystemAudioError> attenuate(
      DuckPort port, const std::optional<std::filesystem::path>& journal, DuckLevel level);
  std::expected<RestoreReport, SystemAudioError> restore(DuckPort port,
                                                         const std::optional<std::filesystem::path>& journal);
  bool holds(DuckPort port) const;

  // A copy of the rows, in table order.
  std::vector<DuckedTarget> rows() const;

 private:
  std::expected<RestoreReport, SystemAudioError> restore_locked(DuckPort port,
                                                                const std::optional<std::filesystem::path>& journal);
  bool holds_locked(DuckPort port) const;
  // A level about to be written over a row's `applied`.
  struct PlannedLevel {
    const DuckedTarget* row = nullptr;
    AudioLevel level;
  };
  // Rewrites `own` and every journal a remaining hold names, each with the rows it must list; a
  // planned level is listed as one more step after its row.
  std::expected<void, SystemAudioError> write_journals_locked(const std::optional<std::filesystem::path>& own,
                                                              const PlannedLevel* planned = nullptr);
  // Moves a held row from its `applied` level to `level`: journalled first, then written.
  std::expected<void, SystemAudioError> relevel_locked(DuckedTarget& row, const AudioLevel& level,
                                                       const std::optional<std::filesystem::path>& own);
  // Writes a level the ducker computed. When the write fails part-way, the row's `applied` takes
  // what the device now reads, so that later steps know that state as the ducker's own.
  std::expected<void, SystemAudioError> write_computed_locked(DuckedTarget& row, const AudioLevel& level);

  std::shared_ptr<VolumeControl> control_;
  mutable std::mutex mutex_;
  std::vector<DuckedTarget> rows_;
};

// The table of the whole process, made on first use with the control `make_control` gives; later
// calls return the same table and do not call it.
std::shared_ptr<DuckTable> process_duck_table(const std::function<std::shared_ptr<VolumeControl>()>& make_control);

class AudioDucker {
 public:
  virtual ~AudioDucker() = default;
  // The targets that now carry this port's reduction (a target already at that level, or one
  // the user changed while others hold it, is left out).
  virtual std::expected<std::vector<AudioTarget>, SystemAudioError> attenuate(DuckLevel level) = 0;
  virtual std::expected<RestoreReport, SystemAudioError> restore() = 0;
  virtual bool is_attenuating() const = 0;
};

// A ducker with the next port of the process-wide counter; dropping it restores its port first.
std::unique_ptr<AudioDucker> make_audio_ducker(std::shared_ptr<DuckTable> table,
                                               std::optional<std::filesystem::path> journal);

}  // namespace vesk_platform
