#pragma once
// The calling thread's FreeType face of a loaded face (at its variations) for readers of the
// tables FreeType parses, such as colour glyph layers and paint graphs. FreeType objects never
// cross threads, and a face stays valid only until the thread opens many other faces: callers use
// it at once and never keep it.
#include "framework/text/fonts/loaded_face.h"

struct FT_FaceRec_;

namespace vesk_text {

// Set to one pixel per font unit where the face allows it, so that the 26.6 values FreeType
// scales by the size (COLR clip boxes) come out as font units × 64. Null when FreeType cannot
// open the face; a bitmap-only face comes unsized.
FT_FaceRec_* thread_freetype_em_face(const LoadedFace& face);

}  // namespace vesk_text
