/*
 * Turns a loaded face into a ready HarfBuzz font and keeps it in one process-wide table guarded by
 * a mutex. A request looks its key up under the lock, builds outside it on a miss, then locks
 * again to store. Callers share ownership of what they get.
 */
#include "framework/text/fonts/shaping_font.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace vesk_text {
namespace {

// Past this many identities the table starts over; fonts still in use live on in their holders.
constexpr std::size_t kMaxShapingFonts = 512;

std::shared_ptr<const ShapingFont> build_shaping_font(const LoadedFace& face) {
  auto built = std::make_shared<ShapingFont>();
  built->data = face.data;
  // HarfBuzz's empty objects are static and ignore being destroyed, so the owning handles may hold
  // them.
  if (face.data == nullptr) {
    built->face = HbFace(hb_face_get_empty());
    built->font = HbFont(hb_font_get_empty());
    return built;
  }
  built->face = open_hb_face(face.data, face.index);
  built->font = HbFont(hb_font_create(built->face.get()));
  if (face.variations != nullptr && !face.variations->empty()) {
    std::vector<hb_variation_t> settings;
    settings.reserve(face.variations->size());
    for (const VariationSetting& setting : *face.variations) {
      settings.push_back({HB_TAG(setting.tag[0], setting.tag[1], setting.tag[2], setting.tag[3]), setting.value});
    }
    hb_font_set_variations(built->font.get(), settings.data(), static_cast<unsigned>(settings.size()));
  }
  // Comes after the variations, because HarfBuzz ignores changes to an immutable font.
  hb_font_make_immutable(built->font.get());
  built->colour = has_colour_glyphs(face);
  return built;
}

}  // namespace

bool ShapingFont::covers(char32_t code_point) const {
  hb_codepoint_t glyph = 0;
  // Glyph 0 is .notdef, so a lookup that yields it counts as not covered.
  return hb_font_get_nominal_glyph(font.get(), code_point, &glyph) != 0 && glyph != 0;
}

std::shared_ptr<const ShapingFont> shaping_font(const LoadedFace& face) {
  static std::mutex mutex;
  static std::unordered_map<std::uint64_t, std::shared_ptr<const ShapingFont>> fonts;
  const std::uint64_t key = face_key(face);
  {
    const std::lock_guard lock(mutex);
    const auto found = fonts.find(key);
    // A hit also needs the same bytes; otherwise the font is rebuilt and replaces the entry.
    if (found != fonts.end() && found->second->data == face.data) return found->second;
  }
  // Built outside the lock: two threads may build the same font once each, and the later store wins.
  auto built = build_shaping_font(face);
  const std::lock_guard lock(mutex);
  // Checked before storing, so the table never exceeds 512 entries: a store that finds 512 leaves
  // one.
  if (fonts.size() >= kMaxShapingFonts) fonts.clear();
  fonts.insert_or_assign(key, built);
  return built;
}

}  // namespace vesk_text
