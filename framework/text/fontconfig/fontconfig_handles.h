/*
 * Ties each fontconfig object type to its destroy function through unique_ptr, which skips the
 * deleter for a null pointer. Wrap only objects the caller owns: a charset read with
 * FcPatternGetCharSet still belongs to its pattern.
 */
#pragma once
// Owning handles for fontconfig's objects.
#include <fontconfig/fontconfig.h>

#include <memory>

namespace vesk_text::fontconfig {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct CharSetDeleter {
  void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;
using ObjectSet = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;
using CharSet = std::unique_ptr<FcCharSet, CharSetDeleter>;

}  // namespace vesk_text::fontconfig
