#pragma once
// Faces installed with the system that text falls back to: the UI faces when the application
// configures none, and chains of CJK, symbol and emoji faces ordered by the locale's CJK class.
// Nothing is read from disk until a candidate is first needed, and each candidate loads once.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/text/fonts/cjk_class.h"
#include "framework/text/fonts/loaded_face.h"

namespace vesk_text {

struct FaceSpec {
  std::string path;
  std::vector<std::string> names;  // family names that pick the face inside the file, best first
  char32_t probe = U'a';           // a character the chosen face must cover
  bool colour = false;             // the chosen face must carry colour glyphs
};

// A spec with colour off.
FaceSpec face_spec(std::string path, std::vector<std::string> names, char32_t probe);

struct FaceExtra {
  std::string path;
  std::optional<std::uint32_t> index;
};

// A one-time cell: concurrent first users wait for the one loader, then all see its result.
class CandidateFacesCell {
 public:
  template <typename Load>
  const std::optional<FaceList>& get(Load&& load) {
    std::call_once(once_, [&] {
      faces_ = load();
      loaded_.store(true, std::memory_order_release);
    });
    return faces_;
  }
  // The faces when they have been loaded; never loads.
  const std::optional<FaceList>* loaded() const {
    return loaded_.load(std::memory_order_acquire) ? &faces_ : nullptr;
  }

 private:
  std::once_flag once_;
  std::atomic<bool> loaded_{false};
  std::optional<FaceList> faces_;
};

struct FaceCandidate {
  std::string path;
  std::vector<std::string> names;
  std::vector<FaceExtra> extras;  // further files whose faces join the list (a separate italic)
  std::optional<std::uint32_t> index;  // the face to take when no name matches
  std::shared_ptr<CandidateFacesCell> faces = std::make_shared<CandidateFacesCell>();
  char32_t probe = U'a';
  bool colour = false;

  // No extras, no index, probe U+0061, colour off, not loaded.
  static FaceCandidate make(std::string path, std::vector<std::string> names);
};

using CandidateList = std::vector<FaceCandidate>;

struct OpenedCandidate {
  LoadedFace chosen;
  FaceList family;  // the faces of the chosen face's family in that file, in file order
};

std::optional<OpenedCandidate> open_candidate(const std::filesystem::path& path, const std::vector<std::string>& names,
                                              std::optional<std::uint32_t> index, char32_t probe);

// The candidate's faces, loaded on the first call; nothing when it found none.
const std::optional<FaceList>& load_candidate_faces(const FaceCandidate& candidate);

// The first candidate, in list order, whose faces load.
std::optional<FaceList> first_loaded_faces(const CandidateList& candidates);

// Where the builders look: Debian's font folders, or a test's own.
struct SystemFontFolders {
  std::filesystem::path truetype = "/usr/share/fonts/truetype";
  std::filesystem::path opentype = "/usr/share/fonts/opentype";
};

CandidateList build_system_ui_candidates(const SystemFontFolders& folders = {});
// The CJK collection's spec with its Hong Kong, Traditional and Simplified faces ordered by class.
FaceSpec pingfang_faces(CjkClass cjk_class, const SystemFontFolders& folders = {});
CandidateList build_fallback_chain(CjkClass cjk_class, const SystemFontFolders& folders = {});

// Process-wide, built once on first use and kept until the process ends.
const CandidateList& system_ui_candidates();
// One of six chains: the classes 0 to 4, and none for every other value.
const CandidateList& system_fallback_chain(CjkClass cjk_class);

}  // namespace vesk_text
