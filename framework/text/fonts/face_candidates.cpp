/*
 * Builds ordered lists of font files to try and opens them on demand. The builders fill in paths,
 * family names and probe characters without opening a file. A candidate's file is read when
 * load_candidate_faces first reaches its cell, which runs load and keeps the outcome, a failure
 * included. Because the cell is held by a shared pointer, copies of a candidate share that one
 * load.
 */
#include "framework/text/fonts/face_candidates.h"

#include <algorithm>
#include <array>
#include <utility>

#include "framework/text/fonts/family_names.h"
#include "framework/text/fonts/font_file_cache.h"

namespace vesk_text {
namespace {

// Folds A to Z alone; other bytes, those of UTF-8 sequences included, must be equal.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

FaceCandidate from_spec(FaceSpec spec) {
  FaceCandidate candidate = FaceCandidate::make(std::move(spec.path), std::move(spec.names));
  candidate.probe = spec.probe;
  candidate.colour = spec.colour;
  return candidate;
}

// The main file decides whether the candidate loads at all; an extra that cannot be opened is
// skipped and the rest still count.
std::optional<FaceList> load(const FaceCandidate& candidate) {
  auto opened = open_candidate(candidate.path, candidate.names, candidate.index, candidate.probe);
  if (!opened) return std::nullopt;
  if (candidate.colour && !has_colour_glyphs(opened->chosen)) return std::nullopt;
  FaceList faces = std::move(opened->family);
  for (const FaceExtra& extra : candidate.extras) {
    // With no names given, an extra's face is taken by its index, or is the file's first face, and
    // it must cover the candidate's own probe character.
    const auto extra_face = open_candidate(extra.path, {}, extra.index, candidate.probe);
    if (!extra_face) continue;
    // Comparing keys keeps a face from being listed twice when an extra repeats one that is
    // already there.
    const std::uint64_t key = face_key(extra_face->chosen);
    const bool listed =
        std::any_of(faces.begin(), faces.end(), [key](const LoadedFace& face) { return face_key(face) == key; });
    if (!listed) faces.push_back(extra_face->chosen);
  }
  return faces;
}

constexpr char kCjkCollection[] = "noto/NotoSansCJK-Regular.ttc";
constexpr char32_t kHanProbe = 0x4E2D;

}  // namespace

FaceSpec face_spec(std::string path, std::vector<std::string> names, char32_t probe) {
  return FaceSpec{std::move(path), std::move(names), probe, false};
}

FaceCandidate FaceCandidate::make(std::string path, std::vector<std::string> names) {
  FaceCandidate candidate;
  candidate.path = std::move(path);
  candidate.names = std::move(names);
  return candidate;
}

std::optional<OpenedCandidate> open_candidate(const std::filesystem::path& path, const std::vector<std::string>& names,
                                              std::optional<std::uint32_t> index, char32_t probe) {
  const auto file = font_file_faces(path);
  if (!file || file->faces->empty()) return std::nullopt;
  const FaceList& faces = *file->faces;
  const LoadedFace* chosen = nullptr;
  // Names are the outer loop, so their order beats the file's order: with TC before SC in the
  // names, TC is chosen even where the file lists SC first.
  for (const std::string& name : names) {
    for (const LoadedFace& face : faces) {
      const auto family = read_family_names(face);
      if (family && equal_ignoring_ascii_case(*family, name)) {
        chosen = &face;
        break;
      }
    }
    if (chosen != nullptr) break;
  }
  // A name that matches nothing is not a failure: a valid index is used next, then the first face,
  // which is there because an empty file was turned away above.
  if (chosen == nullptr) chosen = (index && *index < faces.size()) ? &faces[*index] : &faces.front();
  // Only the chosen face is probed; the others of its family are returned without this test.
  if (!chosen->covers(probe)) return std::nullopt;
  return OpenedCandidate{*chosen, same_family_faces(faces, *chosen)};
}

// The reference points into the candidate's cell, so it is valid while some copy of the candidate
// is alive. If load throws, call_once leaves the flag unset and the next call tries again.
const std::optional<FaceList>& load_candidate_faces(const FaceCandidate& candidate) {
  return candidate.faces->get([&candidate] { return load(candidate); });
}

std::optional<FaceList> first_loaded_faces(const CandidateList& candidates) {
  for (const FaceCandidate& candidate : candidates) {
    if (const auto& faces = load_candidate_faces(candidate)) return faces;
  }
  return std::nullopt;
}

CandidateList build_system_ui_candidates(const SystemFontFolders& folders) {
  const auto noto = folders.truetype / "noto";
  const auto dejavu = folders.truetype / "dejavu";
  CandidateList list;
  FaceCandidate noto_sans = FaceCandidate::make((noto / "NotoSans-Regular.ttf").string(), {"Noto Sans"});
  for (const char* extra : {"NotoSans-Bold.ttf", "NotoSans-Italic.ttf", "NotoSans-BoldItalic.ttf"}) {
    // No index is given, so the first face of each of these files joins the list.
    noto_sans.extras.push_back({(noto / extra).string(), std::nullopt});
  }
  list.push_back(std::move(noto_sans));
  FaceCandidate dejavu_sans = FaceCandidate::make((dejavu / "DejaVuSans.ttf").string(), {"DejaVu Sans"});
  for (const char* extra : {"DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}) {
    dejavu_sans.extras.push_back({(dejavu / extra).string(), std::nullopt});
  }
  list.push_back(std::move(dejavu_sans));
  list.push_back(FaceCandidate::make((folders.opentype / kCjkCollection).string(),
                                     {"Noto Sans CJK TC", "Noto Sans CJK SC", "Noto Sans CJK HK"}));
  return list;
}

FaceSpec pingfang_faces(CjkClass cjk_class, const SystemFontFolders& folders) {
  std::vector<std::string> names;
  if (cjk_class == kCjkHongKong) {
    names = {"Noto Sans CJK HK", "Noto Sans CJK TC", "Noto Sans CJK SC"};
  } else if (cjk_class == kCjkSimplified) {
    names = {"Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans CJK HK"};
  } else {
    // Traditional, Japanese, Korean and unclassed locales share this order.
    names = {"Noto Sans CJK TC", "Noto Sans CJK SC", "Noto Sans CJK HK"};
  }
  return face_spec((folders.opentype / kCjkCollection).string(), std::move(names), kHanProbe);
}

CandidateList build_fallback_chain(CjkClass cjk_class, const SystemFontFolders& folders) {
  const std::string cjk = (folders.opentype / kCjkCollection).string();
  const FaceSpec pingfang = pingfang_faces(cjk_class, folders);
  const FaceSpec hiragino = face_spec(cjk, {"Noto Sans CJK JP"}, kHanProbe);
  const FaceSpec korean = face_spec(cjk, {"Noto Sans CJK KR"}, kHanProbe);
  // No family names here: the first face of each file is taken, provided that it covers U+2192.
  const std::vector<FaceSpec> symbols = {
      face_spec((folders.truetype / "noto/NotoSansSymbols-Regular.ttf").string(), {}, 0x2192),
      face_spec((folders.truetype / "dejavu/DejaVuSans.ttf").string(), {}, 0x2192),
  };
  FaceSpec emoji = face_spec((folders.truetype / "noto/NotoColorEmoji.ttf").string(), {"Noto Color Emoji"}, 0x1F600);
  emoji.colour = true;

  std::vector<FaceSpec> specs;
  // The specs for Han text all name the same collection file and differ in the family they ask
  // for, so the order decides which regional forms are tried first.
  if (cjk_class == kCjkKorean) {
    specs = {korean, pingfang, hiragino};
  } else if (cjk_class == kCjkJapanese) {
    specs = {hiragino, pingfang};
  } else {
    specs = {pingfang, hiragino};
  }
  specs.insert(specs.end(), symbols.begin(), symbols.end());
  specs.push_back(emoji);
  CandidateList chain;
  for (FaceSpec& spec : specs) chain.push_back(from_spec(std::move(spec)));
  return chain;
}

const CandidateList& system_ui_candidates() {
  static const CandidateList list = build_system_ui_candidates();
  return list;
}

const CandidateList& system_fallback_chain(CjkClass cjk_class) {
  static const std::array<CandidateList, 6> chains = {
      build_fallback_chain(kCjkHongKong), build_fallback_chain(kCjkTraditional), build_fallback_chain(kCjkSimplified),
      build_fallback_chain(kCjkJapanese), build_fallback_chain(kCjkKorean),      build_fallback_chain(kCjkNone),
  };
  // The array follows the class values 0 to 4, so a class is its own index; anything larger, such
  // as kCjkNone at 255, uses slot 5.
  return chains[cjk_class <= kCjkKorean ? cjk_class : 5];
}

}  // namespace vesk_text
