/*
 * Answers questions about an animator's clips by visiting whichever source the variant holds, so
 * callers need not know if the clips are baked or imported. The lookups turn a name or reference
 * into a position in the clip list, which is what clip_duration takes. A reference that matches
 * nothing gives nullopt, while clip_duration stops the program on a bad position, so references
 * have to be resolved first.
 */
#include "framework/anim/clip_source.h"

#include <fmt/format.h>

#include "framework/base/fatal.h"
#include "framework/base/overloaded.h"

namespace vesk_anim {

std::size_t clip_count(const AnimatorSource& source) {
  return std::visit(vesk::Overloaded{
                        [](const LibrarySource& s) { return s.clips.size(); },
                        [](const GltfSource& s) { return s.animations.size(); },
                    },
                    source);
}

float clip_duration(const AnimatorSource& source, std::uint64_t clip) {
  const std::size_t count = clip_count(source);
  // Checked before the visit because the subscripts below do no bounds check. With 3 clips, index
  // 2 passes and index 3 stops the program.
  if (clip >= count) vesk::fatal(fmt::format("clip {} is past the {} clips of the animator's source", clip, count));
  return std::visit(vesk::Overloaded{
                        [clip](const LibrarySource& s) { return s.clips[clip].duration; },
                        [clip](const GltfSource& s) { return s.animations[clip].duration; },
                    },
                    source);
}

std::optional<std::uint64_t> resolve_clip_name(const AnimatorSource& source, std::string_view name) {
  return std::visit(vesk::Overloaded{
                        [name](const LibrarySource& s) -> std::optional<std::uint64_t> {
                          for (std::size_t i = 0; i < s.clips.size(); ++i) {
                            if (s.clips[i].name == name) return i;
                          }
                          return std::nullopt;
                        },
                        [name](const GltfSource& s) -> std::optional<std::uint64_t> {
                          for (std::size_t i = 0; i < s.animations.size(); ++i) {
                            // The name is optional and is tested before it is read, so an unnamed
                            // animation is passed over even when the wanted name is empty.
                            if (s.animations[i].name && *s.animations[i].name == name) return i;
                          }
                          return std::nullopt;
                        },
                    },
                    source);
}

std::optional<std::uint64_t> resolve_clip_ref(const AnimatorSource& source, const ClipRef& ref) {
  return std::visit(vesk::Overloaded{
                        [&source](const ClipIndex& r) -> std::optional<std::uint64_t> {
                          // With an empty source no index resolves, 0 included.
                          if (r.index < clip_count(source)) return r.index;
                          return std::nullopt;
                        },
                        [&source](const ClipName& r) { return resolve_clip_name(source, r.name); },
                    },
                    ref);
}

}  // namespace vesk_anim
