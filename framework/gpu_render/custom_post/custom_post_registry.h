#pragma once
// The title's custom post shaders by id, shared between the title side (which fills it) and the
// renderer (which reads it once per slot and frame). Sources are interned: the same text always
// gets the same source key, so the post stack compiles it once and builds one pipeline per target
// format whichever ids and phases use it. An entry hands its source out as a shared reference so
// the renderer compiles without holding the lock.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vesk_render {

inline constexpr std::size_t kCustomPostParamCount = 64;
using CustomPostParams = std::array<float, kCustomPostParamCount>;

// 0 before exposure (HDR), 1 after tone mapping (display-referred); 2 (and above) does not run.
inline constexpr std::uint8_t kCustomPostPhaseHdr = 0;
inline constexpr std::uint8_t kCustomPostPhaseDisplay = 1;
inline constexpr std::uint8_t kCustomPostPhaseOff = 2;

struct CustomPostEntry {
  std::uint32_t id = 0;
  std::shared_ptr<const std::string> source;  // the title's code, without the prelude
  std::uint64_t source_key = 0;
  CustomPostParams params{};
  std::uint8_t phase = kCustomPostPhaseOff;
};

class CustomPostRegistry {
 public:
  // Adds or replaces shader `id`.
  void set(std::uint32_t id, std::string_view source, const CustomPostParams& params, std::uint8_t phase);
  // The parameters of a held shader change without touching its source (and so its compiled
  // state); false for an id the registry does not hold.
  bool set_params(std::uint32_t id, const CustomPostParams& params);
  bool remove(std::uint32_t id);
  // A copy of the entry; its source is shared with the registry.
  std::optional<CustomPostEntry> find(std::uint32_t id) const;
  // The key of `source`; none when no entry has been given that text.
  std::optional<std::uint64_t> source_key_of(std::string_view source) const;

 private:
  struct Interned {
    std::shared_ptr<const std::string> text;
    std::uint64_t key = 0;
  };
  // A lock whose holder threw is released by its guard, so a later lookup reads whatever the
  // registry holds.
  mutable std::mutex mutex_;
  std::map<std::uint32_t, CustomPostEntry> entries_;
  // Keyed by views into the interned texts, which the map keeps alive. Kept for the stack's
  // lifetime, as the compile cache is: a source that comes back keeps its key and its status.
  std::map<std::string_view, Interned, std::less<>> sources_;
  std::uint64_t next_key_ = 1;
};

}  // namespace vesk_render
