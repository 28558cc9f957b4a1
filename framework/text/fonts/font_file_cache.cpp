/*
 * Turns a font file into a shared list of its faces and remembers the outcome by path. One lock
 * spans lookup, read, parse and store, so a second caller for the same path waits and then finds
 * the entry.
 */
#include "framework/text/fonts/font_file_cache.h"

#include <expected>
#include <string>
#include <vector>

#include "framework/base/file_io.h"

namespace vesk_text {
namespace {

// One read loop over the whole file: a character-at-a-time stream read of a large face (the CJK
// collections are tens of megabytes) takes seconds in an unoptimised build.
std::optional<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
  const std::expected<std::string, int> bytes = vesk::read_regular_file(path);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace

std::optional<FontFileFaces> FontFileCache::faces(const std::filesystem::path& path) {
  const std::lock_guard lock(mutex_);
  // A remembered failure is found here too and returns nothing, without touching the disk.
  if (const auto found = entries_.find(path); found != entries_.end()) return found->second.faces;

  ++files_read_;
  auto bytes = read_whole_file(path);
  if (!bytes) {
    // The empty entry records the failure, so a file that appears later at this path is not
    // noticed.
    entries_[path] = Entry{};
    return std::nullopt;
  }
  // Hashed once for all its faces, and before the bytes are moved away on the next line.
  const std::uint64_t file_hash = font_file_hash(*bytes);
  const FontBytes data = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
  const std::uint32_t count = font_face_count(data);
  auto faces = std::make_shared<FaceList>();
  for (std::uint32_t index = 0; index < count; ++index) {
    // An index that does not open is left out, so a face's position in the list can differ from
    // its index in the file.
    if (auto face = face_with_file_hash(data, index, file_hash)) faces->push_back(std::move(*face));
  }
  FontFileFaces result{std::shared_ptr<const FaceList>(std::move(faces)), 0};
  result.count = result.faces->size();
  entries_[path] = Entry{result};
  return result;
}

std::size_t FontFileCache::files_read() const {
  const std::lock_guard lock(mutex_);
  return files_read_;
}

FontFileCache& process_font_file_cache() {
  static FontFileCache cache;
  return cache;
}

std::optional<FontFileFaces> font_file_faces(const std::filesystem::path& path) {
  return process_font_file_cache().faces(path);
}

}  // namespace vesk_text
