#pragma once
// The font configuration every text operation receives: the faces the application ships, whether
// the system UI faces may stand in, the locale's CJK class, and caches shared by every copy. A
// copy shares the registry, the roles and the face cache with the stack it was copied from.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/text/font_family.h"
#include "framework/text/font_request.h"
#include "framework/text/fonts/cjk_class.h"
#include "framework/text/fonts/face_candidates.h"
#include "framework/text/fonts/loaded_face.h"

namespace vesk_text {

struct FamilyEntry {
  std::uint64_t key = 0;
  std::vector<FaceList> face_lists;
};

struct FallbackEntry {
  FaceList faces;
  CjkClass cjk_class = kCjkNone;  // none serves every locale
};

enum class FontStyle : std::uint8_t { Normal = 0, Italic = 1 };

struct FontFace {
  std::string family;
  std::optional<std::uint16_t> weight;
  std::optional<FontStyle> style;
  bool operator==(const FontFace&) const = default;
};

struct FontRoles {
  std::map<std::string, FontFace> base;
  std::map<std::string, std::map<std::string, FontFace>> locales;
};

// Run-time registrations: family key to its face lists.
class FamilyRegistry {
 public:
  void register_family(std::uint64_t key, std::vector<FaceList> face_lists);
  std::optional<std::vector<FaceList>> face_lists(std::uint64_t key) const;
  std::optional<LoadedFace> face_by_key(std::uint64_t face_key) const;
  // Keys ascending, so the map's order never shows in a result.
  std::vector<std::pair<std::uint64_t, std::vector<FaceList>>> sorted_entries() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::vector<FaceList>> families_;
};

// What face matching is asked: the request without its size, which never changes the face.
struct FaceMatchKey {
  std::uint64_t face_list_hash = 0;
  std::uint64_t family_key = 0;
  std::uint16_t weight = 400;
  std::uint8_t italic = 0;
  std::uint8_t tabular = 0;
  bool operator==(const FaceMatchKey&) const = default;
};

FaceMatchKey face_match_key(std::uint64_t face_list_hash, const FontRequest& request);

struct FaceMatchKeyHash {
  std::size_t operator()(const FaceMatchKey& key) const;
};

// Results of face matching, kept for the life of the configuration; filled by face matching.
class FaceCache {
 public:
  // A key matched before keeps its face (see match_or_compute).
  void store_match(const FaceMatchKey& key, const LoadedFace& face);
  std::optional<LoadedFace> match(const FaceMatchKey& key) const;
  void store_face(const LoadedFace& face);
  std::optional<LoadedFace> face_by_key(std::uint64_t face_key) const;

  // The cached match for the key, or what `compute()` gives, stored under its face key and the
  // match key. The lock is held from the lookup to the store, so callers with the same key compute
  // it once at a time; `compute` must take no lock of this cache. A stored match is never replaced,
  // moved or erased, so the face returned stays where it is, unchanged, for the life of the cache:
  // itemised glyphs refer to it rather than each holding a copy.
  template <class Compute>
  const LoadedFace& match_or_compute(const FaceMatchKey& key, Compute&& compute) {
    const std::lock_guard lock(mutex_);
    if (const auto found = match_cache_.find(key); found != match_cache_.end()) return found->second;
    LoadedFace face = compute();
    key_map_.insert_or_assign(face_key(face), face);
    return match_cache_.try_emplace(key, std::move(face)).first->second;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<FaceMatchKey, LoadedFace, FaceMatchKeyHash> match_cache_;
  std::unordered_map<std::uint64_t, LoadedFace> key_map_;
};

// Characters the text painter found no face for. Only diagnostics and tests read it; it is shared
// by a stack's copies like the face cache and takes no part in the fingerprint.
class MissingCodePoints {
 public:
  void add(char32_t code_point);
  bool contains(char32_t code_point) const;
  std::vector<char32_t> sorted() const;

 private:
  mutable std::mutex mutex_;
  std::set<char32_t> code_points_;
};

struct FamilyFaceLists {
  std::vector<FaceList> face_lists;
  bool found = false;
};

struct FontStack {
  std::vector<FamilyEntry> families;
  std::vector<FallbackEntry> fallbacks;
  std::optional<FaceList> primary_faces;
  std::shared_ptr<FamilyRegistry> registry = std::make_shared<FamilyRegistry>();
  std::shared_ptr<FontRoles> roles = std::make_shared<FontRoles>();
  std::shared_ptr<FaceCache> face_cache = std::make_shared<FaceCache>();
  bool system_ui_fallback = false;
  CjkClass cjk_class = kCjkNone;
  std::shared_ptr<MissingCodePoints> missing_code_points = std::make_shared<MissingCodePoints>();

  // No faces, fresh shared parts, no system fallback.
  static FontStack make_default();
  // What each new view surface and each renderer starts with: no families, faces or primary
  // faces, a registry, roles and caches of its own (shared with no other stack), no system
  // fallback and no CJK class.
  static FontStack new_empty();
  // The given primary faces, with the system UI faces as the last resort.
  static FontStack make(std::optional<FaceList> primary_faces);

  FamilyFaceLists family_face_lists(std::uint64_t family_key) const;
  std::optional<LoadedFace> face_by_key(std::uint64_t face_key) const;
  std::uint64_t fingerprint() const;
};

std::optional<FaceList> faces_for_family(const FontStack& stack, std::uint64_t family_key);

// The stack's fallback entries in the order text falls back through them: the entries of the
// stack's CJK class, then those serving every locale, then the rest, each pass in list order; with
// no class of its own the stack keeps the list's order.
std::vector<const FallbackEntry*> fallbacks_in_pass_order(const FontStack& stack);

std::uint64_t face_list_hash(const FaceList& faces);

// The process-wide system UI faces: the first UI candidate that loads.
const std::optional<FaceList>& system_ui_faces();

// The name under which a composite family list is registered: "vesk-stack-" and the FNV-1a of the
// list's text form as 16 lower-case hexadecimal digits.
std::string stack_family_name(const std::vector<FontFamily>& families);
// That text form: "[", each family's text form separated by ", ", and "]".
std::string stack_family_text(const std::vector<FontFamily>& families);

}  // namespace vesk_text
