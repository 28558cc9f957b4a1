#pragma once
// The local recording of one utterance, `audio/<id>.pcm`: raw signed 16-bit little-endian samples
// at 16 kHz, no header, appended while the user speaks. It is the copy that makes a retry possible.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <utility>

#include "core/history/journal_error.h"

namespace murmel {

// The audio-file error of a failed system call on a recording: the system's text for `err`.
JournalError recording_errno_error(int err);

class RecordingFile {
 public:
  // Creates the recording of a row that has just been inserted, owner-only (0600). A file already
  // at `path` cannot belong to that row (ids come back when a new database sits beside an old
  // audio folder): it is renamed aside to "<name>.stale" (or "<name>.stale-2", …, never replacing
  // anything), owner-only (0600) when it is a regular file, and a new file is created, so that a
  // retry never transcribes an older dictation.
  static std::expected<RecordingFile, JournalError> create_new(const std::filesystem::path& path);
  // A handle that holds no file, for an utterance that only reads its recording back (a retry
  // from the history): append and sync fail with an audio-file error and nothing is written.
  static RecordingFile without_file(std::filesystem::path path) { return RecordingFile(-1, std::move(path)); }

  RecordingFile(RecordingFile&& other) noexcept;
  RecordingFile& operator=(RecordingFile&& other) noexcept;
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;
  ~RecordingFile();

  // Appends the samples as little-endian 16-bit values; all of them or an audio-file error.
  std::expected<void, JournalError> append(std::span<const std::int16_t> samples);
  // Flushes to stable storage (fsync, repeated when interrupted).
  std::expected<void, JournalError> sync();

  const std::filesystem::path& path() const { return path_; }

 private:
  RecordingFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace murmel
