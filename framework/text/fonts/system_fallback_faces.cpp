/*
 * Answers which installed faces can draw a cluster by asking fontconfig, and remembers each answer
 * for the process. A question goes first to the table of answers; a new one goes to fontconfig,
 * whose chosen file and index then lead to a second table of face lists. Answers point into that
 * second table, so its entries must never be erased.
 */
#include "framework/text/fonts/system_fallback_faces.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "framework/text/fontconfig/system_face_query.h"
#include "framework/text/fonts/family_names.h"
#include "framework/text/fonts/font_file_cache.h"

namespace vesk_text {
namespace {

// Compared member by member, the characters first, as an exact sequence: the same characters in
// another order are another question.
struct AnswerKey {
  std::u32string characters;
  std::string family;
  std::uint16_t weight = 400;
  bool italic = false;
  auto operator<=>(const AnswerKey&) const = default;
};

// The faces of the handle's family in its file, when the face there covers every character.
std::optional<FaceList> faces_of(const FontFaceHandle& handle, std::u32string_view characters) {
  const auto file = font_file_faces(handle.path);
  // The index came from fontconfig and the list from the file cache, so it is checked before use.
  if (!file || handle.index >= file->faces->size()) return std::nullopt;
  const LoadedFace& chosen = (*file->faces)[handle.index];
  if (!std::all_of(characters.begin(), characters.end(), [&](char32_t c) { return chosen.covers(c); })) {
    return std::nullopt;
  }
  return same_family_faces(*file->faces, chosen);
}

class SystemFallbackCache {
 public:
  const FaceList* faces(std::u32string_view characters, const SystemFallbackStyle& style) {
    AnswerKey key{std::u32string(characters), style.family, style.weight, style.italic};
    // Held while fontconfig answers, so two threads with the same question ask it once.
    const std::lock_guard lock(mutex_);
    if (const auto found = answers_.find(key); found != answers_.end()) return found->second;
    ++queries_;
    // Stays null when fontconfig names no face or its file cannot serve the characters; that null
    // is stored too, so the failure is not retried for this key.
    const FaceList* answer = nullptr;
    if (const auto handle = system_face_for({key.characters, key.family, key.weight, key.italic})) {
      // Keyed by file and index, not by question, so different characters that lead to one face
      // share one list.
      const auto file_index = std::pair(handle->path, handle->index);
      auto listed = lists_.find(file_index);
      if (listed == lists_.end()) {
        if (auto loaded = faces_of(*handle, characters)) listed = lists_.emplace(file_index, std::move(*loaded)).first;
      }
      if (listed != lists_.end()) answer = &listed->second;
    }
    // The key is moved only here, after the query has finished reading its strings.
    answers_.emplace(std::move(key), answer);
    return answer;
  }

  std::size_t queries() const {
    const std::lock_guard lock(mutex_);
    return queries_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<AnswerKey, const FaceList*> answers_;
  // Map nodes never move, so the answers' pointers stay valid.
  std::map<std::pair<std::string, std::uint32_t>, FaceList> lists_;
  std::size_t queries_ = 0;
};

SystemFallbackCache& process_cache() {
  static SystemFallbackCache cache;
  return cache;
}

}  // namespace

const FaceList* system_fallback_faces(std::u32string_view characters, const SystemFallbackStyle& style) {
  // With no characters the coverage test would pass for whatever face came back.
  if (characters.empty()) return nullptr;
  return process_cache().faces(characters, style);
}

std::size_t system_fallback_queries() { return process_cache().queries(); }

}  // namespace vesk_text
