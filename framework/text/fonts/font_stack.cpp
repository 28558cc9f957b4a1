/*
 * Holds the lookups behind a font stack: from a family key to face lists, from a face key back to
 * a face, and from the whole configuration to a fingerprint. Family lookups ask the registry
 * first, then the stack's own families, then the primary or system UI faces. The registry, the
 * face cache and the missing code points each guard their state with a mutex and hand out copies,
 * so no caller keeps a reference into them through these methods. Hashes are chained in order, so
 * the order of faces and entries is part of the result.
 */
#include "framework/text/fonts/font_stack.h"

#include <algorithm>
#include <cstdio>

#include "framework/base/hash.h"
#include "framework/text/fonts/key_hash.h"

namespace vesk_text {
namespace {

std::optional<LoadedFace> find_in(const FaceList& faces, std::uint64_t key) {
  for (const LoadedFace& face : faces) {
    if (face_key(face) == key) return face;
  }
  return std::nullopt;
}

}  // namespace

void FamilyRegistry::register_family(std::uint64_t key, std::vector<FaceList> face_lists) {
  const std::lock_guard lock(mutex_);
  // Registering a key again replaces its earlier lists as a whole.
  families_[key] = std::move(face_lists);
}

std::optional<std::vector<FaceList>> FamilyRegistry::face_lists(std::uint64_t key) const {
  const std::lock_guard lock(mutex_);
  const auto found = families_.find(key);
  if (found == families_.end()) return std::nullopt;
  return found->second;
}

std::optional<LoadedFace> FamilyRegistry::face_by_key(std::uint64_t face_key) const {
  const std::lock_guard lock(mutex_);
  // Searches the faces of every registered family; the family keys themselves play no part.
  for (const auto& [key, lists] : families_) {
    for (const FaceList& faces : lists) {
      if (auto face = find_in(faces, face_key)) return face;
    }
  }
  return std::nullopt;
}

std::vector<std::pair<std::uint64_t, std::vector<FaceList>>> FamilyRegistry::sorted_entries() const {
  std::vector<std::pair<std::uint64_t, std::vector<FaceList>>> entries;
  {
    // The lock covers only the copy; sorting works on the copy and does not hold up other threads.
    const std::lock_guard lock(mutex_);
    entries.assign(families_.begin(), families_.end());
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return entries;
}

FaceMatchKey face_match_key(std::uint64_t list_hash, const FontRequest& request) {
  return FaceMatchKey{list_hash, request.family_key, request.weight, request.italic, request.tabular};
}

std::size_t FaceMatchKeyHash::operator()(const FaceMatchKey& key) const {
  std::uint64_t h = mix_key_hash(mix_key_hash(kKeyHashBasis, key.face_list_hash), key.family_key);
  // Packs the three small fields into one word so that they do not overlap: weight 700 with italic
  // 1 and tabular 0 gives 0x02BC0100.
  h = mix_key_hash(h, (static_cast<std::uint64_t>(key.weight) << 16) | (key.italic << 8) | key.tabular);
  return static_cast<std::size_t>(h);
}

void FaceCache::store_match(const FaceMatchKey& key, const LoadedFace& face) {
  const std::lock_guard lock(mutex_);
  // The first match stored for a key stays and later ones are ignored, whereas store_face below
  // replaces the face held under the same key.
  match_cache_.try_emplace(key, face);
}

std::optional<LoadedFace> FaceCache::match(const FaceMatchKey& key) const {
  const std::lock_guard lock(mutex_);
  const auto found = match_cache_.find(key);
  if (found == match_cache_.end()) return std::nullopt;
  return found->second;
}

void FaceCache::store_face(const LoadedFace& face) {
  const std::lock_guard lock(mutex_);
  key_map_.insert_or_assign(face_key(face), face);
}

std::optional<LoadedFace> FaceCache::face_by_key(std::uint64_t key) const {
  const std::lock_guard lock(mutex_);
  const auto found = key_map_.find(key);
  if (found == key_map_.end()) return std::nullopt;
  return found->second;
}

FontStack FontStack::make_default() { return FontStack{}; }

FontStack FontStack::new_empty() { return make_default(); }

FontStack FontStack::make(std::optional<FaceList> primary_faces) {
  FontStack stack;
  stack.primary_faces = std::move(primary_faces);
  stack.system_ui_fallback = true;
  return stack;
}

// The flag is true only for lists found under the key itself, so callers can tell them from the
// default faces put in their place. A registered family hides one of the same key in the stack.
FamilyFaceLists FontStack::family_face_lists(std::uint64_t family_key) const {
  if (auto lists = registry->face_lists(family_key)) return {std::move(*lists), true};
  for (const FamilyEntry& entry : families) {
    if (entry.key == family_key) return {entry.face_lists, true};
  }
  FamilyFaceLists result;
  if (primary_faces) {
    // Primary faces, once set, shut out the system UI faces even when their list is empty.
    result.face_lists.push_back(clone_face_list(*primary_faces));
  } else if (system_ui_fallback) {
    if (const auto& system = system_ui_faces()) result.face_lists.push_back(clone_face_list(*system));
  }
  return result;
}

// Uses just the first list of the family. The checks after it matter for a family that is known
// but has no lists, because family_face_lists then returns without trying the defaults.
std::optional<FaceList> faces_for_family(const FontStack& stack, std::uint64_t family_key) {
  auto lists = stack.family_face_lists(family_key);
  if (!lists.face_lists.empty()) return std::move(lists.face_lists.front());
  if (stack.primary_faces) return clone_face_list(*stack.primary_faces);
  if (stack.system_ui_fallback) return system_ui_faces();
  return std::nullopt;
}

// Puts fallbacks of the stack's own CJK class first, then those with no class, then those of other
// classes, each group in its configured order. A stack without a class puts everything in the
// first pass. The pointers lead into stack.fallbacks, so the stack must outlive them and that
// vector must not change meanwhile.
std::vector<const FallbackEntry*> fallbacks_in_pass_order(const FontStack& stack) {
  std::vector<const FallbackEntry*> ordered;
  ordered.reserve(stack.fallbacks.size());
  for (int pass = 0; pass < 3; ++pass) {
    for (const FallbackEntry& entry : stack.fallbacks) {
      const int entry_pass = (stack.cjk_class == kCjkNone || entry.cjk_class == stack.cjk_class) ? 0
                             : entry.cjk_class == kCjkNone                                     ? 1
                                                                                               : 2;
      if (entry_pass == pass) ordered.push_back(&entry);
    }
  }
  return ordered;
}

// Goes from the stack's own faces to the system chain, the registry and last the cache of adapted
// faces; the first hit wins. The system UI faces are searched only when there are no primary
// faces, as in the family lookup.
std::optional<LoadedFace> FontStack::face_by_key(std::uint64_t key) const {
  if (primary_faces) {
    if (auto face = find_in(*primary_faces, key)) return face;
  } else if (system_ui_fallback) {
    if (const auto& system = system_ui_faces()) {
      if (auto face = find_in(*system, key)) return face;
    }
  }
  for (const FamilyEntry& entry : families) {
    for (const FaceList& faces : entry.face_lists) {
      if (auto face = find_in(faces, key)) return face;
    }
  }
  for (const FallbackEntry* entry : fallbacks_in_pass_order(*this)) {
    if (auto face = find_in(entry->faces, key)) return face;
  }
  for (const FaceCandidate& candidate : system_fallback_chain(cjk_class)) {
    const auto* loaded = candidate.faces->loaded();  // never loads a face
    // A candidate not loaded yet, or whose load gave no faces, is passed over, so a key can be
    // missed now and found once its face has been loaded.
    if (loaded == nullptr || !*loaded) continue;
    if (auto face = find_in(**loaded, key)) return face;
  }
  if (auto face = registry->face_by_key(key)) return face;
  return face_cache->face_by_key(key);
}

void MissingCodePoints::add(char32_t code_point) {
  const std::lock_guard lock(mutex_);
  code_points_.insert(code_point);
}

bool MissingCodePoints::contains(char32_t code_point) const {
  const std::lock_guard lock(mutex_);
  return code_points_.contains(code_point);
}

std::vector<char32_t> MissingCodePoints::sorted() const {
  const std::lock_guard lock(mutex_);
  return {code_points_.begin(), code_points_.end()};
}

// Depends on the registry's contents at the time of the call, so registering a family can change
// it. Faces that come only from the system fallback chain or the face cache do not enter it.
std::uint64_t FontStack::fingerprint() const {
  std::uint64_t primary = 0;
  if (primary_faces) {
    primary = face_list_hash(*primary_faces);
  } else if (system_ui_fallback) {
    if (const auto& system = system_ui_faces()) primary = face_list_hash(*system);
  }
  std::uint64_t h = mix_key_hash(kKeyHashBasis, primary);
  for (const FamilyEntry& entry : families) {
    h = mix_key_hash(h, entry.key);
    h = mix_key_hash(h, entry.face_lists.size());
    for (const FaceList& faces : entry.face_lists) h = mix_key_hash(h, face_list_hash(faces));
  }
  // Taken in key order, so the order in which families were registered does not affect the result.
  for (const auto& [key, lists] : registry->sorted_entries()) {
    h = mix_key_hash(h, key);
    for (const FaceList& faces : lists) h = mix_key_hash(h, face_list_hash(faces));
  }
  for (const FallbackEntry& entry : fallbacks) h = mix_key_hash(h, face_list_hash(entry.faces));
  h = mix_key_hash(h, static_cast<std::uint8_t>(cjk_class + 1));
  return mix_key_hash(h, system_ui_fallback ? 1 : 0);
}

// Chains the face keys in list order; an empty list gives kKeyHashBasis itself.
std::uint64_t face_list_hash(const FaceList& faces) {
  std::uint64_t h = kKeyHashBasis;
  for (const LoadedFace& face : faces) h = mix_key_hash(h, face_key(face));
  return h;
}

const std::optional<FaceList>& system_ui_faces() {
  // Loaded on the first call and kept for the life of the process, including the outcome that no
  // candidate loaded. The initialisation of a local static runs once even when several threads
  // arrive together.
  static const std::optional<FaceList> faces = first_loaded_faces(system_ui_candidates());
  return faces;
}

std::string stack_family_text(const std::vector<FontFamily>& families) {
  std::string text = "[";
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (i > 0) text += ", ";
    text_form(families[i], text);
  }
  text += "]";
  return text;
}

// The name follows from the text form of the list alone, so the same families in the same order
// give the same name in every run.
std::string stack_family_name(const std::vector<FontFamily>& families) {
  const std::string text = stack_family_text(families);
  // Room for 16 hexadecimal digits, zero-padded by the format, and the terminator.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(vesk::fnv1a_64(text)));
  return std::string("vesk-stack-") + digits;
}

}  // namespace vesk_text
