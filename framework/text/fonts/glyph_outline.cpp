#include "framework/text/fonts/glyph_outline.h"
#include "framework/text/fonts/freetype_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "framework/text/fonts/shaping_font.h"

namespace vesk_text {
namespace {

GlyphPen& pen_of(void* data) { return *static_cast<GlyphPen*>(data); }

hb_draw_funcs_t* pen_draw_funcs() {
  static hb_draw_funcs_t* const funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        f, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) { pen_of(data).move_to(x, y); },
        nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        f, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) { pen_of(data).line_to(x, y); },
        nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
          pen_of(data).quad_to(cx, cy, x, y);
        },
        nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        f,
        [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x, float y,
           void*) { pen_of(data).curve_to(c1x, c1y, c2x, c2y, x, y); },
        nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(
        f, [](hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) { pen_of(data).close(); }, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

// FreeType objects are not shared between threads: each thread opens its own library and keeps
// the faces it has hinted, so a run of small glyphs of one face opens the face once.
class ThreadFreeType {
 public:
  ThreadFreeType() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ThreadFreeType(const ThreadFreeType&) = delete;
  ThreadFreeType& operator=(const ThreadFreeType&) = delete;
  ~ThreadFreeType() {
    drop_faces();
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  // The face set to the size, or null. Setting a size runs the font's prep program, which costs
  // more than hinting a glyph, so a face keeps its size until another is asked for.
  FT_Face sized_face(const LoadedFace& loaded, FT_F26Dot6 char_size) {
    FT_Face ft = face(loaded);
    if (ft == nullptr) return nullptr;
    Held& held = faces_.at(face_key(loaded));
    if (held.char_size != char_size) {
      held.char_size = 0;
      if (FT_Set_Char_Size(ft, 0, char_size, 72, 72) != 0) return nullptr;
      held.char_size = char_size;
    }
    return ft;
  }

  // The face, or null. The held bytes keep the memory FreeType reads alive.
  FT_Face face(const LoadedFace& loaded) {
    if (library_ == nullptr || loaded.data == nullptr || loaded.data->empty()) return nullptr;
    const std::uint64_t key = face_key(loaded);
    const auto found = faces_.find(key);
    if (found != faces_.end()) {
      if (found->second.data == loaded.data) return found->second.face;
      FT_Done_Face(found->second.face);
      faces_.erase(found);
    }
    if (faces_.size() >= kMaxFaces) drop_faces();
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library_, loaded.data->data(), static_cast<FT_Long>(loaded.data->size()),
                           static_cast<FT_Long>(loaded.index), &face) != 0) {
      return nullptr;
    }
    set_variations(face, loaded);
    faces_.emplace(key, Held{loaded.data, face, 0});
    return face;
  }

 private:
  static constexpr std::size_t kMaxFaces = 32;
  struct Held {
    FontBytes data;
    FT_Face face;
    FT_F26Dot6 char_size;  // 0 until a size is set
  };

  void set_variations(FT_Face face, const LoadedFace& loaded) {
    if (loaded.variations == nullptr || loaded.variations->empty() || !FT_HAS_MULTIPLE_MASTERS(face)) return;
    FT_MM_Var* axes = nullptr;
    if (FT_Get_MM_Var(face, &axes) != 0) return;
    std::vector<FT_Fixed> coords(axes->num_axis);
    for (FT_UInt i = 0; i < axes->num_axis; ++i) {
      coords[i] = axes->axis[i].def;
      for (const VariationSetting& setting : *loaded.variations) {
        const FT_ULong tag = FT_MAKE_TAG(setting.tag[0], setting.tag[1], setting.tag[2], setting.tag[3]);
        if (tag == axes->axis[i].tag) coords[i] = static_cast<FT_Fixed>(std::lround(setting.value * 65536.0));
      }
    }
    FT_Set_Var_Design_Coordinates(face, static_cast<FT_UInt>(coords.size()), coords.data());
    FT_Done_MM_Var(library_, axes);
  }

  void drop_faces() {
    for (auto& [key, held] : faces_) FT_Done_Face(held.face);
    faces_.clear();
  }

  FT_Library library_ = nullptr;
  std::unordered_map<std::uint64_t, Held> faces_;
};

struct Decomposition {
  GlyphPen& pen;
  bool open = false;
};

constexpr float kUnitsPer26Dot6 = 64.0f;
float pixels(FT_Pos v) { return static_cast<float>(v) / kUnitsPer26Dot6; }
Decomposition& decomposition(void* user) { return *static_cast<Decomposition*>(user); }

}  // namespace

FT_FaceRec_* thread_freetype_em_face(const LoadedFace& face) {
  // A library of its own, so the hinter's faces keep their sizes.
  thread_local ThreadFreeType freetype;
  const FT_F26Dot6 em = FT_F26Dot6{std::max<std::uint16_t>(face.units_per_em, 1)} * 64;
  if (FT_Face sized = freetype.sized_face(face, em)) return sized;
  return freetype.face(face);
}

bool draw_glyph_outline(const LoadedFace& face, std::uint32_t glyph, GlyphPen& pen) {
  if (face.data == nullptr) return false;
  const auto font = shaping_font(face);
  if (glyph >= hb_face_get_glyph_count(font->face.get())) return false;
  hb_font_get_glyph_shape(font->font.get(), glyph, pen_draw_funcs(), &pen);
  return true;
}

bool draw_hinted_outline(const LoadedFace& face, std::uint32_t glyph, float pixel_size, GlyphPen& pen) {
  thread_local ThreadFreeType freetype;
  // FreeType's sizes are 26.6 numbers; beyond this no glyph is hinted, and the conversion stays in range.
  constexpr float kMaxHintedPixels = 16384.0f;
  if (!(pixel_size > 0.0f && pixel_size <= kMaxHintedPixels)) return false;
  FT_Face ft = freetype.sized_face(face, static_cast<FT_F26Dot6>(std::lround(pixel_size * kUnitsPer26Dot6)));
  if (ft == nullptr) return false;
  if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_BITMAP) != 0 || ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  // FreeType closes each contour with its own last segment but has no close call: the pen is
  // closed before the next contour starts and after the last.
  static const FT_Outline_Funcs funcs = {
      [](const FT_Vector* to, void* user) {
        Decomposition& d = decomposition(user);
        if (d.open) d.pen.close();
        d.open = true;
        d.pen.move_to(pixels(to->x), pixels(to->y));
        return 0;
      },
      [](const FT_Vector* to, void* user) {
        decomposition(user).pen.line_to(pixels(to->x), pixels(to->y));
        return 0;
      },
      [](const FT_Vector* c, const FT_Vector* to, void* user) {
        decomposition(user).pen.quad_to(pixels(c->x), pixels(c->y), pixels(to->x), pixels(to->y));
        return 0;
      },
      [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        decomposition(user).pen.curve_to(pixels(c1->x), pixels(c1->y), pixels(c2->x), pixels(c2->y), pixels(to->x),
                                         pixels(to->y));
        return 0;
      },
      0,
      0,
  };
  Decomposition d{pen};
  if (FT_Outline_Decompose(&ft->glyph->outline, &funcs, &d) != 0) return false;
  if (d.open) pen.close();
  return true;
}

}  // namespace vesk_text
