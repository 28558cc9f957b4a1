#include "framework/gpu_render/joint_palette/baked_skins.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

namespace vesk_render {
namespace baked_skins_detail {

constexpr std::string_view kRegister = "register_baked_set";

std::unexpected<RenderError> refused(std::string message) {
  return std::unexpected(RenderError{Backend{kRegister, std::move(message)}});
}

}  // namespace baked_skins_detail

std::expected<void, RenderError> register_baked_set(BakedSkins& skins, IdPair key, const BakedSetFrames& set) {
  namespace d = baked_skins_detail;
  if (set.joint_count == 0) return d::refused("a baked set needs at least one joint");
  // A set's run of the matrix list is told by where the next set's begins: a set without frames
  // would share its start with the next one, and dropping it would take that one's frames.
  if (set.frames.empty()) return d::refused("a baked set needs at least one frame");
  if (set.frames.size() % set.joint_count != 0) {
    return d::refused(fmt::format("{} baked matrices are not whole frames of {} joints", set.frames.size(),
                                  set.joint_count));
  }
  const std::uint64_t frames = set.frames.size() / set.joint_count;
  for (std::size_t i = 0; i < set.clips.size(); ++i) {
    const BakedClip& clip = set.clips[i];
    if (clip.frame_count == 0) return d::refused(fmt::format("baked clip {} has no frames", i));
    if (std::uint64_t{clip.first_frame} + clip.frame_count > frames) {
      return d::refused(fmt::format("baked clip {} reads frames {}..{} of {}", i, clip.first_frame,
                                    std::uint64_t{clip.first_frame} + clip.frame_count, frames));
    }
  }
  drop_baked_set(skins, key);
  skins.sets[key] = BakedSet{set.clips, set.joint_count, static_cast<std::uint32_t>(skins.matrices.size())};
  skins.matrices.insert(skins.matrices.end(), set.frames.begin(), set.frames.end());
  skins.dirty = true;
  return {};
}

void drop_baked_set(BakedSkins& skins, IdPair key) {
  const auto found = skins.sets.find(key);
  if (found == skins.sets.end()) return;
  const BakedSet old = found->second;
  skins.sets.erase(found);
  // The set's run ends where the next set's begins: all it registered goes, not only what its
  // clips read.
  std::uint32_t end = static_cast<std::uint32_t>(skins.matrices.size());
  for (const auto& [other_key, other] : skins.sets) {
    if (other.base > old.base) end = std::min(end, other.base);
  }
  const std::uint32_t removed = end - old.base;
  skins.matrices.erase(skins.matrices.begin() + old.base, skins.matrices.begin() + end);
  for (auto& [other_key, other] : skins.sets) {
    if (other.base > old.base) other.base -= removed;
  }
  skins.dirty = true;
}

}  // namespace vesk_render
