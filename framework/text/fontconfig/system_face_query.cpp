#include "framework/text/fontconfig/system_face_query.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

#include "framework/text/fontconfig/fontconfig_handles.h"

namespace vesk_text {
namespace {

using fontconfig::CharSet;
using fontconfig::Pattern;

// The system configuration, kept until the process ends (never released, so a painter that asks
// while the process exits still finds it); fontconfig's objects are not safe to use from two
// threads at once, so every question holds the mutex.
struct SystemConfig {
  std::mutex mutex;
  FcConfig* config = FcInitLoadConfigAndFonts();
};

SystemConfig& system_config() {
  static SystemConfig config;
  return config;
}

}  // namespace

std::optional<FontFaceHandle> system_face_for(const SystemFaceQuery& query) {
  if (query.characters.empty()) return std::nullopt;
  const CharSet wanted(FcCharSetCreate());
  if (!wanted) return std::nullopt;
  for (const char32_t c : query.characters) FcCharSetAddChar(wanted.get(), static_cast<FcChar32>(c));

  SystemConfig& system = system_config();
  const std::lock_guard lock(system.mutex);
  if (system.config == nullptr) return std::nullopt;
  const Pattern pattern(FcPatternCreate());
  if (!pattern) return std::nullopt;
  if (!query.family.empty()) {
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(query.family.c_str()));
  }
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
  FcPatternAddDouble(pattern.get(), FC_WEIGHT, FcWeightFromOpenTypeDouble(query.weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, query.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(system.config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(system.config, pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;

  // The best match is the closest face, not necessarily one that has the characters.
  FcCharSet* has = nullptr;
  if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &has) != FcResultMatch ||
      FcCharSetIsSubset(wanted.get(), has) != FcTrue) {
    return std::nullopt;
  }
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  FontFaceHandle handle;
  handle.path = reinterpret_cast<const char*>(file);
  // A variable font's named instances share its file and carry the instance in the high bits.
  handle.index = static_cast<std::uint32_t>(index) & 0xFFFFu;
  return handle;
}

}  // namespace vesk_text
