#pragma once
// The system's own fallback for a cluster that neither the stack's faces nor the system fallback
// chain covers: fontconfig is asked for an installed face with all of the cluster's characters
// (on Linux this stands in for the system-wide font cascade other platforms apply). Answers,
// including "none", are kept for the life of the process per characters and style, so laying out
// a frame again never asks fontconfig, and every answer naming the same face gives the same list,
// which measurement and painting share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/text/fonts/loaded_face.h"

namespace vesk_text {

struct SystemFallbackStyle {
  std::string family;  // the requested family's name, a hint to fontconfig; may be empty
  std::uint16_t weight = 400;
  bool italic = false;
};

// The faces of the covering face's family in its file; nullptr when no installed face covers
// every one of `characters`. The list lives until the process ends.
const FaceList* system_fallback_faces(std::u32string_view characters, const SystemFallbackStyle& style);

// How many questions have gone to fontconfig since the process started.
std::size_t system_fallback_queries();

}  // namespace vesk_text
