#include "framework/text/fonts/extending_shaper.h"

#include <string>
#include <unordered_map>

#include "framework/text/fonts/key_hash.h"

namespace vesk_text {
namespace {

// Past this size a text is not kept: a line breaker's lines are far shorter, and a long text kept
// would hold its copy and its glyphs for the thread's life.
constexpr std::size_t kLongestKeptText = 16 * 1024;
// Cuts tried before shaping the whole text: each one further back than the last.
constexpr int kCutAttempts = 3;

struct Kept {
  std::string text;
  std::shared_ptr<const ShapingFont> font;
  float embolden = 0;
  std::uint8_t face_tabular = 0;
  bool tabular = false;
  std::vector<ShapedGlyph> glyphs;
  std::vector<std::uint8_t> unsafe_to_concat;  // per glyph
  // Scratch for the part shaped again, kept for its capacity.
  std::vector<ShapedGlyph> tail;
  std::vector<std::uint8_t> tail_unsafe_to_concat;
  ExtendingShaperCounts counts;
};

// Texts shaped before on this thread, by everything their glyphs depend on, so that a frame that
// lays out the same lines again shapes none of them. Bounded: past the limits it starts over.
constexpr std::size_t kMostRemembered = 4096;
constexpr std::size_t kMostRememberedBytes = 1 << 20;

struct ShapedKey {
  const ShapingFont* font = nullptr;
  float embolden = 0;
  std::uint8_t face_tabular = 0;
  bool tabular = false;
  std::string text;
  bool operator==(const ShapedKey&) const = default;
};

struct ShapedKeyHash {
  std::size_t operator()(const ShapedKey& key) const {
    std::uint64_t h = mix_key_hash(kKeyHashBasis, reinterpret_cast<std::uintptr_t>(key.font));
    h = mix_key_hash(h, std::hash<float>{}(key.embolden));
    h = mix_key_hash(h, key.face_tabular);
    h = mix_key_hash(h, key.tabular ? 1 : 0);
    return static_cast<std::size_t>(mix_key_hash(h, std::hash<std::string>{}(key.text)));
  }
};

struct Remembered {
  std::shared_ptr<const ShapingFont> font;  // holds the key's font, so its address names it alone
  std::vector<ShapedGlyph> glyphs;
  std::vector<std::uint8_t> unsafe_to_concat;
};

struct RememberedShapes {
  std::unordered_map<ShapedKey, Remembered, ShapedKeyHash> shapes;
  std::size_t bytes = 0;
};

RememberedShapes& remembered() {
  thread_local RememberedShapes state;
  return state;
}

Kept& kept() {
  thread_local Kept state;
  return state;
}

bool same_shaping(const Kept& state, const LoadedFace& face, const std::shared_ptr<const ShapingFont>& font,
                  bool tabular) {
  return state.font == font && state.embolden == face.embolden && state.face_tabular == face.tabular &&
         state.tabular == tabular;
}

// The highest glyph index below `from` (and above 0) where a cluster begins that is safe to cut
// at; 0 when there is none.
std::size_t safe_cut_below(const Kept& state, std::size_t from) {
  for (std::size_t i = from; i > 0; --i) {
    const std::size_t g = i - 1;
    const bool cluster_start = g == 0 || state.glyphs[g - 1].cluster != state.glyphs[g].cluster;
    if (cluster_start && g > 0 && state.unsafe_to_concat[g] == 0) return g;
  }
  return 0;
}

void shape_whole(Kept& state, const LoadedFace& face, const ShapingFont& font, std::string_view text, bool tabular) {
  state.glyphs.clear();
  state.unsafe_to_concat.clear();
  shape_level_run_into(face, font, text, 0, text.size(), false, tabular, state.glyphs, &state.unsafe_to_concat);
  ++state.counts.shaped_whole;
}

// Keeps the glyphs before glyph `cut` and shapes the text from that glyph's cluster on; false when
// the new part may not be joined there, with the kept glyphs left as they were.
bool shape_from_cut(Kept& state, const LoadedFace& face, const ShapingFont& font, std::string_view text, bool tabular,
                    std::size_t cut) {
  std::vector<ShapedGlyph>& tail = state.tail;
  std::vector<std::uint8_t>& tail_unsafe = state.tail_unsafe_to_concat;
  const std::size_t start = state.glyphs[cut].cluster;
  tail.clear();
  tail_unsafe.clear();
  shape_level_run_into(face, font, text, start, text.size(), false, tabular, tail, &tail_unsafe);
  if (tail.empty() || tail_unsafe.front() != 0 || tail.front().cluster != start) return false;
  state.glyphs.resize(cut);
  state.unsafe_to_concat.resize(cut);
  state.glyphs.insert(state.glyphs.end(), tail.begin(), tail.end());
  state.unsafe_to_concat.insert(state.unsafe_to_concat.end(), tail_unsafe.begin(), tail_unsafe.end());
  return true;
}

void shape_anew(Kept& state, const LoadedFace& face, const std::shared_ptr<const ShapingFont>& font,
                std::string_view text, bool tabular, bool reusable);

}  // namespace

void shape_extending(const LoadedFace& face, const std::shared_ptr<const ShapingFont>& font, std::string_view text,
                     bool tabular, const std::function<void(std::span<const ShapedGlyph>)>& visit) {
  Kept& state = kept();
  if (text.size() > kLongestKeptText) {
    std::vector<ShapedGlyph> glyphs;
    shape_level_run_into(face, *font, text, 0, text.size(), false, tabular, glyphs);
    ++state.counts.shaped_whole;
    visit(glyphs);
    return;
  }
  const bool reusable = !state.glyphs.empty() && same_shaping(state, face, font, tabular) &&
                        text.size() >= state.text.size() && text.starts_with(state.text);
  if (reusable && text.size() == state.text.size()) {
    ++state.counts.repeated;
    visit(state.glyphs);
    return;
  }
  RememberedShapes& shapes = remembered();
  ShapedKey key{font.get(), face.embolden, face.tabular, tabular, std::string(text)};
  if (const auto found = shapes.shapes.find(key); found != shapes.shapes.end()) {
    ++state.counts.remembered;
    state.glyphs = found->second.glyphs;
    state.unsafe_to_concat = found->second.unsafe_to_concat;
  } else {
    shape_anew(state, face, font, text, tabular, reusable);
    if (shapes.shapes.size() >= kMostRemembered || shapes.bytes >= kMostRememberedBytes) {
      shapes.shapes.clear();
      shapes.bytes = 0;
    }
    shapes.bytes += text.size() + state.glyphs.size() * (sizeof(ShapedGlyph) + 1);
    shapes.shapes.emplace(std::move(key), Remembered{font, state.glyphs, state.unsafe_to_concat});
  }
  state.text.assign(text);
  state.font = font;
  state.embolden = face.embolden;
  state.face_tabular = face.tabular;
  state.tabular = tabular;
  visit(state.glyphs);
}

namespace {

// Shapes `text` from a safe cut in the kept glyphs when it extends them, else whole.
void shape_anew(Kept& state, const LoadedFace& face, const std::shared_ptr<const ShapingFont>& font,
                std::string_view text, bool tabular, bool reusable) {
  bool extended = false;
  if (reusable) {
    std::size_t below = state.glyphs.size();
    for (int attempt = 0; attempt < kCutAttempts && !extended; ++attempt) {
      const std::size_t cut = safe_cut_below(state, below);
      if (cut == 0) break;
      extended = shape_from_cut(state, face, *font, text, tabular, cut);
      below = cut;
    }
  }
  if (extended) {
    ++state.counts.shaped_extended;
  } else {
    shape_whole(state, face, *font, text, tabular);
  }
}

}  // namespace

ExtendingShaperCounts extending_shaper_counts() { return kept().counts; }

void reset_extending_shaper() {
  kept() = Kept{};
  remembered() = RememberedShapes{};
}

}  // namespace vesk_text
