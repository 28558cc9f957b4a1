#pragma once
// The font files read from disk, by path, for the life of the process: a file that has been tried
// is never read again, whether it held faces or not.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "framework/text/fonts/loaded_face.h"

namespace vesk_text {

struct FontFileFaces {
  std::shared_ptr<const FaceList> faces;
  std::size_t count = 0;
};

class FontFileCache {
 public:
  // Nothing when the file cannot be read; an empty list when it holds no font.
  std::optional<FontFileFaces> faces(const std::filesystem::path& path);
  // How many times a file was read from disk: a test sees that a second request reads nothing.
  std::size_t files_read() const;

 private:
  struct Entry {
    std::optional<FontFileFaces> faces;
  };
  // The mutex stays held while a missing file is read and parsed, so one file is read once even
  // when many threads ask at the same time. Paths order component by component.
  mutable std::mutex mutex_;
  std::map<std::filesystem::path, Entry> entries_;
  std::size_t files_read_ = 0;
};

// The process-wide cache; it never drops an entry.
FontFileCache& process_font_file_cache();

std::optional<FontFileFaces> font_file_faces(const std::filesystem::path& path);

}  // namespace vesk_text
