#include "framework/paint/software/text_runs.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>

namespace vesk_paint::software {
namespace text_runs_detail {

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

std::uint64_t request_hash(const TextRunRequest& r) {
  std::uint64_t h = std::hash<std::string_view>{}(r.text);
  h = mix(h, r.family_key);
  h = mix(h, (std::uint64_t{r.weight} << 24) | (std::uint64_t{r.italic} << 16) |
                 (std::uint64_t{r.tabular_figures} << 8) | r.centred);
  h = mix(h, (std::uint64_t{std::bit_cast<std::uint32_t>(r.x)} << 32) | std::bit_cast<std::uint32_t>(r.y));
  h = mix(h, (std::uint64_t{std::bit_cast<std::uint32_t>(r.size)} << 32) | r.leading);
  return mix(h, static_cast<std::uint32_t>(r.tracking));
}

// Every field the layout reads, floats bit for bit (so a NaN matches itself and -0 is not 0).
bool same_request(const TextRunRequest& a, const TextRunRequest& b) {
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  return a.text == b.text && a.family_key == b.family_key && a.weight == b.weight && a.italic == b.italic &&
         a.tabular_figures == b.tabular_figures && bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) &&
         bits(a.size) == bits(b.size) && a.tracking == b.tracking && a.leading == b.leading &&
         a.centred == b.centred;
}

}  // namespace text_runs_detail

void TextRuns::clear() {
  runs.clear();
  count = 0;
}

void TextRuns::begin_frame(std::uint64_t stack_fingerprint) {
  if (!have_fingerprint || stack_fingerprint != fingerprint) clear();
  fingerprint = stack_fingerprint;
  have_fingerprint = true;
  ++frame;
  if (count <= kSweepAbove) return;
  for (auto it = runs.begin(); it != runs.end();) {
    std::erase_if(it->second, [&](const Run& run) { return run.used + kKeptFrames < frame; });
    it = it->second.empty() ? runs.erase(it) : std::next(it);
  }
  count = 0;
  for (const auto& [hash, bucket] : runs) count += bucket.size();
}

const std::vector<GlyphEntry>& TextRuns::layout(const TextRunRequest& request, const vesk_text::FontStack& stack) {
  using namespace text_runs_detail;
  // Outside a list's start the stack is unchecked: laid out afresh.
  if (!have_fingerprint) {
    scratch = draw_text_run(request, stack);
    return scratch;
  }
  std::vector<Run>& bucket = runs[request_hash(request)];
  for (Run& run : bucket) {
    if (same_request(run.request, request)) {
      run.used = frame;
      return run.glyphs;
    }
  }
  std::vector<GlyphEntry> glyphs = draw_text_run(request, stack);
  // A run drawn in the cell font records its missing characters while it is laid out; it is
  // laid out again each time so that record stays complete.
  const bool keeps = std::ranges::none_of(glyphs, [](const GlyphEntry& e) { return e.kind == 0; });
  Run run;
  run.text = std::string(request.text);
  run.request = request;
  run.request.text = run.text;
  run.request.family = {};
  run.glyphs = std::move(glyphs);
  run.used = frame;
  if (!keeps) {
    // Kept only until the next request for it, which lays it out again.
    scratch = std::move(run.glyphs);
    if (bucket.empty()) runs.erase(request_hash(request));
    return scratch;
  }
  bucket.push_back(std::move(run));
  ++count;
  // The string moved with the run (its buffer may have moved with it when short): point again.
  bucket.back().request.text = bucket.back().text;
  return bucket.back().glyphs;
}

}  // namespace vesk_paint::software
