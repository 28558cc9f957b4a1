/*
 * Lists installed fonts through one fontconfig configuration and groups their faces by family
 * name. The constructor either stores a loaded configuration or leaves it null, and the queries
 * then return empty results. Each query holds the configuration's mutex while it uses fontconfig.
 * load_family may first go through substitute, then scans all fonts and keeps those whose most
 * specific name is the wanted one.
 */
#include "framework/text/fontconfig/fontconfig_families.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <tuple>

#include "framework/text/fontconfig/fontconfig_handles.h"

namespace vesk_text {
namespace {

using fontconfig::FontSet;
using fontconfig::ObjectSet;
using fontconfig::Pattern;

// Asks for the family values by index until fontconfig reports no further match. The strings
// belong to the pattern, so they are copied and outlive it.
std::vector<std::string> family_names_of(FcPattern* font) {
  std::vector<std::string> names;
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    names.emplace_back(reinterpret_cast<const char*>(value));
  }
  return names;
}

// The name that extends the others: "DejaVu Sans Condensed" over "DejaVu Sans"; else the first.
std::string most_specific(const std::vector<std::string>& names) {
  // The list must not be empty; callers check that first.
  std::string chosen = names.front();
  bool extended = true;
  while (extended) {
    extended = false;
    for (const std::string& name : names) {
      // The space must follow the chosen name and have text after it, so "DejaVu Sansation" does
      // not extend "DejaVu Sans". Each change makes the chosen name longer, so the loop ends.
      if (name.size() > chosen.size() + 1 && name.starts_with(chosen) && name[chosen.size()] == ' ') {
        chosen = name;
        extended = true;
      }
    }
  }
  return chosen;
}

constexpr std::string_view kMetricAliases[] = {"Arial", "Times New Roman", "Courier New"};

}  // namespace

struct FontconfigFamilies::Config {
  FcConfig* config = nullptr;
  // fontconfig's objects are not safe to use from two threads at once.
  std::mutex mutex;

  // Call with the mutex held. The patterns in the result carry only the family, file and index
  // asked for here.
  FontSet all_fonts() {
    const Pattern pattern(FcPatternCreate());
    const ObjectSet objects(FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr));
    return FontSet(FcFontList(config, pattern.get(), objects.get()));
  }
};

FontconfigFamilies::FontconfigFamilies(std::optional<std::filesystem::path> config_file)
    : config_(std::make_unique<Config>()) {
  if (!config_file) {
    config_->config = FcInitLoadConfigAndFonts();
    return;
  }
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return;
  const std::string file = config_file->string();
  if (FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) != FcTrue ||
      FcConfigBuildFonts(config) != FcTrue) {
    // A configuration that failed halfway is released here and never stored, so loaded() reports
    // false.
    FcConfigDestroy(config);
    return;
  }
  config_->config = config;
}

FontconfigFamilies::~FontconfigFamilies() {
  if (config_->config != nullptr) FcConfigDestroy(config_->config);
}

bool FontconfigFamilies::loaded() const { return config_->config != nullptr; }

std::vector<std::string> FontconfigFamilies::family_names() {
  const std::lock_guard lock(config_->mutex);
  if (config_->config == nullptr) return {};
  const FontSet fonts = config_->all_fonts();
  // Several fonts may share a family name; the set keeps one of each.
  std::set<std::string> names;  // std::string orders by unsigned bytes
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    for (std::string& name : family_names_of(fonts->fonts[i])) names.insert(std::move(name));
  }
  return {names.begin(), names.end()};
}

std::optional<std::string> FontconfigFamilies::substitute(std::string_view name) {
  const std::lock_guard lock(config_->mutex);
  if (config_->config == nullptr) return std::nullopt;
  const Pattern pattern(FcPatternCreate());
  const std::string family(name);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Both substitutions must run before FcFontMatch: the first applies the configuration's rules,
  // the second fills in defaults for what the pattern leaves out.
  FcConfigSubstitute(config_->config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(config_->config, pattern.get(), &result));
  if (!match || result != FcResultMatch) return std::nullopt;
  const std::vector<std::string> names = family_names_of(match.get());
  if (names.empty()) return std::nullopt;
  return most_specific(names);
}

std::vector<FontFaceHandle> FontconfigFamilies::load_family(std::string_view name) {
  std::string wanted(name);
  if (std::find(std::begin(kMetricAliases), std::end(kMetricAliases), name) != std::end(kMetricAliases)) {
    // substitute() locks the same mutex, which is not recursive, so it has to finish before the
    // lock below is taken.
    auto picked = substitute(name);
    if (!picked) return {};
    wanted = std::move(*picked);
  }
  const std::lock_guard lock(config_->mutex);
  if (config_->config == nullptr) return {};
  const FontSet fonts = config_->all_fonts();
  std::vector<FontFaceHandle> faces;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    const std::vector<std::string> names = family_names_of(font);
    // A face named both "DejaVu Sans" and "DejaVu Sans Condensed" counts only for the second, so
    // loading "DejaVu Sans" skips it.
    if (names.empty() || most_specific(names) != wanted) continue;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    // A variable font's named instances share its file and carry the instance in the high bits.
    FontFaceHandle handle;
    handle.path = reinterpret_cast<const char*>(file);
    // Keeps the face index alone: 0x00020001 becomes 1.
    handle.index = static_cast<std::uint32_t>(index) & 0xFFFFu;
    faces.push_back(std::move(handle));
  }
  std::sort(faces.begin(), faces.end(), [](const FontFaceHandle& a, const FontFaceHandle& b) {
    return std::tie(a.path, a.index) < std::tie(b.path, b.index);
  });
  // With the instance bits gone, the instances of one face have equal handles. std::unique drops
  // only neighbours, so the sort has to come first.
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  return faces;
}

}  // namespace vesk_text
