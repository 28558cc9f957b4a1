// The glyph motion clock in the animator's frame. Every text node whose style carries glyph motion
// keeps a clock in milliseconds that runs on with the frames; the graphemes of its text are
// reported one by one as the clock reaches their start times, and the clock is written into the
// node's motion record so that painting draws the glyphs at that moment.
#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <variant>

#include "framework/text/unicode/grapheme.h"
#include "framework/ui/motion/animator_stages.h"
#include "framework/ui/motion/glyph_timeline.h"

namespace vesk_ui {

namespace {

float start_time(const GlyphMotion& motion, std::uint64_t unit) {
  return glyph_unit_start(motion, static_cast<float>(unit));
}

// How long the motion takes over its longest run.
float span(const GlyphMotion& motion, const std::vector<GraphemeRun>& runs) {
  std::size_t longest = 0;
  for (const GraphemeRun& run : runs) longest = std::max(longest, run.size());
  return glyph_motion_span(motion, static_cast<float>(longest));
}

// Whether a running clock carries over to `next`: the fields that shape the timeline are equal;
// `time` is the clock itself and never compared.
bool same_timeline(const GlyphMotion& kept, const GlyphMotion& next) {
  if (kept.variant != next.variant || kept.stagger != next.stagger || kept.duration != next.duration ||
      kept.repeat != next.repeat || !(kept.curve == next.curve)) {
    return false;
  }
  if (next.variant == kGlyphScaleIn) return kept.amplitude == next.amplitude;
  if (glyph_units_start_together(next)) return kept.amplitude == next.amplitude && kept.period == next.period;
  return true;
}

GraphemeRun graphemes_of(std::string_view text) {
  GraphemeRun run;
  vesk_text::for_each_grapheme(text, [&](std::size_t start, std::size_t end) {
    run.emplace_back(text.substr(start, end - start));
  });
  return run;
}

std::vector<GraphemeRun> text_units(const LayoutNode& node) {
  std::vector<GraphemeRun> runs;
  const auto& kind = node.kind.value;
  if (std::holds_alternative<ElementKind::Text>(kind) || std::holds_alternative<ElementKind::Heading>(kind) ||
      std::holds_alternative<ElementKind::TableHeader>(kind) || std::holds_alternative<ElementKind::TableCell>(kind)) {
    runs.reserve(node.lines.size());
    for (const std::string& piece : node.lines) runs.push_back(graphemes_of(piece));
  } else if (const auto* link = std::get_if<ElementKind::Link>(&kind)) {
    runs.push_back(graphemes_of(link->label));
  }
  return runs;
}

// A state for a new node or a changed motion: the clock starts at the record's `time`, and the
// units already due then count as revealed without being reported.
GlyphState fresh_state(GlyphMotionEntry& entry) {
  GlyphState state;
  state.motion = entry.motion;
  state.runs = std::move(entry.runs);
  const float clock = state.motion.time;
  state.revealed.reserve(state.runs.size());
  for (const GraphemeRun& run : state.runs) {
    std::uint64_t due = 0;
    while (clock > 0.0f && due < run.size() && start_time(state.motion, due) <= clock) ++due;
    state.revealed.push_back(due);
  }
  return state;
}

// The same node with the same timeline: the clock and counters stay, the text and the other
// fields are the entry's.
void keep_state(GlyphState& state, GlyphMotionEntry& entry) {
  const float clock = state.motion.time;
  state.motion = entry.motion;
  state.motion.time = clock;
  state.runs = std::move(entry.runs);
  state.revealed.resize(state.runs.size(), 0);
  for (std::size_t i = 0; i < state.runs.size(); ++i) {
    state.revealed[i] = std::min<std::uint64_t>(state.revealed[i], state.runs[i].size());
  }
}

using Published = std::vector<std::pair<std::string_view, float>>;  // sorted by key

void publish(LayoutNode& node, const Published& clocks) {
  const std::string_view key = text_of(node.key);
  const auto found = std::lower_bound(clocks.begin(), clocks.end(), key,
                                      [](const auto& entry, std::string_view wanted) { return entry.first < wanted; });
  if (found != clocks.end() && found->first == key) {
    const Boxed<GlyphMotion>& motion = node.style.text_motion();
    if (motion && motion->time != found->second) {
      GlyphMotion written = *motion;
      written.time = found->second;
      put_entry<27>(node.style, Boxed<GlyphMotion>(std::move(written)));
    }
  }
  for (LayoutNode& child : node.children) publish(child, clocks);
}

}  // namespace

void collect_glyph_entry(const LayoutNode& node, AnimatorFrame& frame) {
  const Boxed<GlyphMotion>& motion = node.style.text_motion();
  if (!motion) return;
  std::vector<GraphemeRun> runs = text_units(node);
  if (std::none_of(runs.begin(), runs.end(), [](const GraphemeRun& run) { return !run.empty(); })) return;
  frame.glyph_entries.push_back(GlyphMotionEntry{node.key, *motion, std::move(runs)});
}

void run_glyph_motion(LayoutAnimator& animator, AnimatorFrame& frame, std::vector<LayoutNode>& roots, float dt) {
  // 1. States, in tree order; of two nodes with one key the later one's state is kept.
  GlyphMap previous = std::move(animator.glyphs);
  GlyphMap& states = animator.glyphs;
  states.clear();
  for (GlyphMotionEntry& entry : frame.glyph_entries) {
    const std::string_view key = text_of(entry.key);
    const auto found = previous.find(key);
    if (found != previous.end() && same_timeline(found->second.motion, entry.motion)) {
      auto handle = previous.extract(found);
      keep_state(handle.mapped(), entry);
      auto inserted = states.insert(std::move(handle));
      if (!inserted.inserted) inserted.position->second = std::move(inserted.node.mapped());
      continue;
    }
    if (found != previous.end()) previous.erase(found);
    states.insert_or_assign(std::string(key), fresh_state(entry));
  }

  // 2. Clock and 3. reveal.
  animator.glyph_events.clear();
  for (auto& [key, state] : states) {
    float& clock = state.motion.time;
    clock = animator.reduce_motion ? std::max(clock, span(state.motion, state.runs)) : clock + std::max(dt, 0.0f) * 1000.0f;
    for (std::size_t run = 0; run < state.runs.size(); ++run) {
      std::uint64_t& counter = state.revealed[run];
      while (counter < state.runs[run].size() && start_time(state.motion, counter) <= clock) {
        animator.glyph_events.push_back(GlyphEvent{key, state.runs[run][counter], run, counter});
        ++counter;
      }
    }
  }

  // 4. Publishing. Every clock is written, not only the ones that moved since the last frame: the
  // host hands over a fresh layout, whose records carry the element's own `time` again, and a
  // clock at rest (reduce motion, or a frame without time passing) must still be drawn where it
  // stands. Nodes already at their clock are left untouched.
  if (states.empty()) return;
  Published clocks;
  clocks.reserve(states.size());
  for (auto& [key, state] : states) {
    state.published = true;
    state.published_time = state.motion.time;
    clocks.emplace_back(key, state.motion.time);
  }
  for (LayoutNode& root : roots) publish(root, clocks);
}

}  // namespace vesk_ui
