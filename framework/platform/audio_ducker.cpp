/*
 * Lowers the default output for several independent ports and later brings back the level found
 * before the first of them. A ducker made here forwards its port and journal path to the shared
 * table, which keeps a row per lowered target with its saved level, the level last applied and the
 * holds on it. Attenuating adds a hold and restoring removes it; both record the step in the
 * journals before lowering or relevelling the device. A device level that differs from the applied
 * one is taken as the user's and left alone. Methods ending in `_locked` expect the table's mutex
 * to be held already.
 */
#include "framework/platform/audio_ducker.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "framework/platform/audio_journal.h"

namespace vesk_platform {
namespace {

using Journal = std::optional<std::filesystem::path>;

bool is_gone(const SystemAudioError& error) { return error.is<SystemAudioError::TargetGone>(); }

bool holds_port(const DuckedTarget& row, DuckPort port) {
  return std::any_of(row.holds.begin(), row.holds.end(), [&](const DuckHold& h) { return h.port == port; });
}

// The level a first hold asks of a target found at `saved`.
AudioLevel first_hold_level(const AudioLevel& saved, const DuckLevel& level) {
  AudioLevel lowered = saved;
  // Muting leaves the volumes as they were, whereas scaling leaves the mute flag: 0.8 with a
  // factor of 0.5 becomes 0.4.
  if (std::holds_alternative<DuckLevel::Mute>(level.value)) {
    lowered.muted = true;
  } else {
    const float factor = std::get<DuckLevel::Scale>(level.value).factor;
    for (float& v : lowered.volumes) v *= factor;
  }
  return lowered;
}

// A handle on the shared table with a port of its own, which is why it can't be copied: two copies
// would release the same hold. It keeps no attenuation state itself and asks the table instead.
class TableDucker final : public AudioDucker {
 public:
  TableDucker(std::shared_ptr<DuckTable> table, Journal journal)
      : table_(std::move(table)), journal_(std::move(journal)), port_(next_duck_port()) {}
  ~TableDucker() override {
    // A destructor has no way to report a failure, so the result is dropped.
    if (table_->holds(port_)) (void)table_->restore(port_, journal_);
  }
  TableDucker(const TableDucker&) = delete;
  TableDucker& operator=(const TableDucker&) = delete;

  std::expected<std::vector<AudioTarget>, SystemAudioError> attenuate(DuckLevel level) override {
    return table_->attenuate(port_, journal_, level);
  }
  std::expected<RestoreReport, SystemAudioError> restore() override { return table_->restore(port_, journal_); }
  bool is_attenuating() const override { return table_->holds(port_); }

 private:
  std::shared_ptr<DuckTable> table_;
  Journal journal_;
  DuckPort port_;
};

}  // namespace

bool DuckTable::holds(DuckPort port) const {
  std::lock_guard lock(mutex_);
  return holds_locked(port);
}

// Separate from holds() because attenuate() asks while it already has the mutex, which is not
// recursive.
bool DuckTable::holds_locked(DuckPort port) const {
  return std::any_of(rows_.begin(), rows_.end(), [&](const DuckedTarget& row) { return holds_port(row, port); });
}

std::vector<DuckedTarget> DuckTable::rows() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

std::expected<void, SystemAudioError> DuckTable::write_journals_locked(const Journal& own, const PlannedLevel* planned) {
  // Every journal lists every row that one of its ports still holds: another port's restore must
  // never drop a row from the journal while a hold on it remains.
  std::set<std::filesystem::path> paths;
  // Included even if no row names it any more: its entry list is then empty and write_journal
  // removes the file, which is how the last restore clears the journal.
  if (own) paths.insert(*own);
  for (const DuckedTarget& row : rows_) {
    for (const DuckHold& hold : row.holds) {
      // The set makes ports that share a path write it once.
      if (hold.journal) paths.insert(*hold.journal);
    }
  }
  std::expected<void, SystemAudioError> outcome;
  for (const std::filesystem::path& path : paths) {
    std::vector<audio_journal::Entry> entries;
    for (const DuckedTarget& row : rows_) {
      const bool listed = std::any_of(row.holds.begin(), row.holds.end(),
                                      [&](const DuckHold& h) { return h.journal && *h.journal == path; });
      if (!listed) continue;
      entries.push_back({row.target, row.saved, row.applied});
      // The row is matched by address, so `planned->row` must point into `rows_`, not at a copy.
      // With saved 0.8, applied 0.4 and a planned 0.2, the file lists 0.8 to 0.4 and then 0.4 to
      // 0.2.
      if (planned && planned->row == &row) entries.push_back({row.target, row.applied, planned->level});
    }
    auto written = write_journal(path, entries);
    // The first error is kept, but the remaining journals are still written.
    if (!written && outcome) outcome = written;
  }
  return outcome;
}

std::expected<void, SystemAudioError> DuckTable::relevel_locked(DuckedTarget& row, const AudioLevel& level,
                                                              const Journal& own) {
  // A kill may come before, during or after the device write. The start-up undoes a journal's
  // entries from the last to the first, so the extra step (from the current level to the planned
  // one) is taken back first, or found not to have happened; either way the row's own entry then
  // meets the level it names and brings back the saved one.
  const PlannedLevel planned{&row, clamped(level)};
  // Without a record of the step the device is not touched.
  if (auto recorded = write_journals_locked(own, &planned); !recorded) return recorded;
  return write_computed_locked(row, planned.level);
}

std::expected<void, SystemAudioError> DuckTable::write_computed_locked(DuckedTarget& row, const AudioLevel& level) {
  auto written = write_level(*control_, row.target, clamped(level));
  if (written) {
    // Later calls compare the device with `applied` to detect a change by the user, so it takes
    // the level the write reports rather than the one asked for.
    row.applied = *written;
    return {};
  }
  if (!is_gone(written.error())) {
    // If this read fails too, `applied` keeps its former value.
    if (auto now = control_->read_level(row.target)) row.applied = *now;
  }
  return std::unexpected(written.error());
}

std::expected<std::vector<AudioTarget>, SystemAudioError> DuckTable::attenuate(DuckPort port, const Journal& journal,
                                                                               DuckLevel level) {
  if (const auto* scale = std::get_if<DuckLevel::Scale>(&level.value)) {
    // Written as a negated range so that NaN, which fails both comparisons, is rejected as well.
    if (!(scale->factor >= 0.0f && scale->factor <= 1.0f)) {
      return std::unexpected(SystemAudioError{SystemAudioError::InvalidLevel{scale->factor}});
    }
  }
  std::lock_guard lock(mutex_);
  // Keeps a port to one hold per row, which restoring relies on when it removes the first match.
  if (holds_locked(port)) return std::unexpected(SystemAudioError{SystemAudioError::AlreadyAttenuating{}});
  auto output = control_->default_output();
  if (!output) return std::unexpected(output.error());

  const DuckHold hold{port, level, journal};
  std::vector<AudioTarget> changed;
  std::optional<SystemAudioError> first;
  auto remember = [&](const SystemAudioError& error) {
    // A target that has gone is no reason to fail the call; of the other errors the first is the
    // one reported.
    if (!is_gone(error) && !first) first = error;
  };
  for (const AudioTarget& target : {*output}) {
    auto existing = std::find_if(rows_.begin(), rows_.end(), [&](const DuckedTarget& r) { return r.target.id == target.id; });
    if (existing != rows_.end()) {
      DuckedTarget& row = *existing;
      // Added before the level is read, so the hold stays on the row even when the steps below
      // skip the target, and a later restore finds and removes it.
      row.holds.push_back(hold);
      const AudioLevel combined = combined_level(row.saved, row.holds);
      auto current = control_->read_level(target);
      if (!current) {
        remember(current.error());
        continue;
      }
      if (!(*current == row.applied)) continue;  // the user changed it: leave their level alone
      // A weaker reduction than the one in force needs no write, yet the target still counts as
      // carrying this port's hold.
      if (!(combined == *current)) {
        if (auto written = relevel_locked(row, combined, journal); !written) {
          remember(written.error());
          continue;
        }
      }
      changed.push_back(target);
      continue;
    }

    auto saved = control_->read_level(target);
    if (!saved) {
      remember(saved.error());
      continue;
    }
    const AudioLevel lowered = first_hold_level(*saved, level);
    // Nothing to lower, for instance with a factor of 1 or a mute on a muted target. No row is
    // made, so the port holds nothing and is_attenuating() stays false.
    if (lowered == *saved) continue;
    // Recorded before the device is touched, so a crash from here on still finds the saved level.
    rows_.push_back(DuckedTarget{target, *saved, lowered, {hold}});
    const std::size_t index = rows_.size() - 1;
    if (auto recorded = write_journals_locked(journal); !recorded) {
      // The device has not been touched yet, so dropping the row is all there is to undo.
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
      remember(recorded.error());
      continue;
    }
    auto written = write_level(*control_, target, clamped(lowered));
    if (written) {
      rows_[index].applied = *written;
      changed.push_back(target);
      continue;
    }
    remember(written.error());
    if (is_gone(written.error())) {
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
      continue;
    }
    // The write may have stopped part-way (volumes lowered, mute not set): put the saved level
    // back before the row goes. When that fails too, the row and its journal entry stay, so the
    // restore below and the next start try again.
    if (write_level(*control_, target, *saved)) {
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    } else if (auto now = control_->read_level(target)) {
      rows_[index].applied = *now;
    }
  }
  if (!first) {
    // Brings the journal in line with the outcome: the applied level is now the one the write
    // reported, and a row dropped for a vanished target leaves the file.
    if (auto recorded = write_journals_locked(journal); !recorded) first = recorded.error();
  }
  if (!first) return changed;
  (void)restore_locked(port, journal);
  // The rollback above has released this port wherever it could, so the rows it still holds are
  // those whose saved level could not be put back.
  const auto pending = static_cast<std::uint64_t>(
      std::count_if(rows_.begin(), rows_.end(), [&](const DuckedTarget& r) { return holds_port(r, port); }));
  return std::unexpected(attenuation_failed(pending, std::move(*first)));
}

std::expected<RestoreReport, SystemAudioError> DuckTable::restore(DuckPort port, const Journal& journal) {
  std::lock_guard lock(mutex_);
  return restore_locked(port, journal);
}

std::expected<RestoreReport, SystemAudioError> DuckTable::restore_locked(DuckPort port, const Journal& journal) {
  RestoreReport report;
  std::uint64_t failed = 0;
  std::optional<SystemAudioError> first;
  // Runs backwards so that erasing a row does not shift the ones still to be visited.
  for (std::size_t i = rows_.size(); i > 0; --i) {
    DuckedTarget& row = rows_[i - 1];
    auto mine = std::find_if(row.holds.begin(), row.holds.end(), [&](const DuckHold& h) { return h.port == port; });
    if (mine == row.holds.end()) continue;
    // Copied before the erase so it can be put back if the restore fails.
    const DuckHold hold = *mine;
    row.holds.erase(mine);

    // Other ports still need the target lowered, so it moves to what their holds ask for. With 0.8
    // saved and scales of 0.5 and 0.25, releasing the 0.25 one raises it from 0.2 to 0.4.
    if (!row.holds.empty()) {
      const AudioLevel combined = combined_level(row.saved, row.holds);
      auto current = control_->read_level(row.target);
      if (!current) {
        // The hold is already off the row, so a failure here shows up as a count in the report and
        // not as an error of the call.
        if (!is_gone(current.error())) ++report.relevel_failed;
        continue;
      }
      if (*current == row.applied && !(combined == *current)) {
        if (auto written = relevel_locked(row, combined, journal); !written) {
          if (!is_gone(written.error())) ++report.relevel_failed;
          continue;
        }
      }
      // Also counted when nothing was written, because the user had changed the level or the
      // remaining holds ask for the same one.
      ++report.releveled;
      continue;
    }

    auto restored = restore_audio_target(*control_, audio_journal::Entry{row.target, row.saved, row.applied});
    if (restored) {
      // A level the user changed is settled too, so the row goes in both cases.
      ++(restored->user_changed ? report.kept : report.restored);
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i - 1));
    } else if (is_gone(restored.error())) {
      ++report.gone;
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i - 1));
    } else {
      // Tried again later, and listed in the journal meanwhile.
      row.holds.push_back(hold);
      ++failed;
      if (!first) first = restored.error();
    }
  }
  // Rewritten after the loop, when the rows show what is still held. A journal error alone also
  // fails the call, with `failed` at 0 if each target was settled.
  if (auto recorded = write_journals_locked(journal); !recorded && !first) first = recorded.error();
  if (first) return std::unexpected(restore_failed(failed, report, std::move(*first)));
  return report;
}

std::shared_ptr<DuckTable> process_duck_table(const std::function<std::shared_ptr<VolumeControl>()>& make_control) {
  static std::mutex mutex;
  static std::shared_ptr<DuckTable> table;
  std::lock_guard lock(mutex);
  // `make_control` runs with the mutex held, so it must not call this function itself.
  if (!table) table = std::make_shared<DuckTable>(make_control());
  return table;
}

std::unique_ptr<AudioDucker> make_audio_ducker(std::shared_ptr<DuckTable> table, Journal journal) {
  return std::make_unique<TableDucker>(std::move(table), std::move(journal));
}

}  // namespace vesk_platform
