/*
 * Cuts a line into grapheme clusters, measures each in cells and classes its script, then derives
 * the line's totals from the finished cluster list. Segmentation comes first; a second pass sums
 * widths and pair kerning, and a last one weighs the scripts to choose the dominant one, which
 * alone sets the right-to-left flag. An empty line yields no clusters and leaves every total at
 * zero. The choice between text and emoji presentation is separate and works on a single cluster,
 * with no state shared between calls.
 */
#include "framework/text/unicode/latin_fast_path.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "framework/base/utf8.h"
#include "framework/text/unicode/char_width.h"
#include "framework/text/unicode/grapheme.h"
#include "framework/text/unicode/properties.h"

namespace vesk_text {
namespace {

bool cluster_contains(std::string_view cluster, char32_t wanted) {
  for (std::size_t pos = 0; pos < cluster.size();) {
    if (vesk::next_char(cluster, pos) == wanted) return true;
  }
  return false;
}

// The cluster must not be empty, since decoding begins at offset 0 unchecked.
char32_t first_char(std::string_view cluster) {
  std::size_t pos = 0;
  return vesk::next_char(cluster, pos);
}

// Takes the widest character, not the sum, so several emoji joined into one cluster still fill 2
// cells. The keycap test has to come first: U+20E3 itself has width 0, so "1" followed by it would
// otherwise measure 1.
std::uint32_t cluster_width(std::string_view cluster) {
  if (cluster_contains(cluster, 0x20E3)) return 2;
  if (is_text_presentation_emoji(cluster)) return 1;
  std::uint32_t widest = 0;
  for (std::size_t pos = 0; pos < cluster.size();) {
    widest = std::max(widest, char_width_class(vesk::next_char(cluster, pos)));
  }
  return widest;
}

// Also true for an empty cluster. CR LF arrives here as one cluster.
bool is_line_break_only(std::string_view cluster) {
  return cluster.find_first_not_of("\r\n") == std::string_view::npos;
}

constexpr std::size_t kScriptClasses = 9;  // script_class answers 0 to 8

// Each cluster weighs as many cells as it fills, so "ab" and one Han character tie at 2 and
// whichever script came first wins. Class 0 never votes; with no other class present the answer is
// 0.
std::uint8_t dominant_script(const std::vector<LatinCluster>& clusters) {
  // Counts per class, and the classes in the order first met: the first of the largest wins.
  std::array<std::uint64_t, kScriptClasses> counts{};
  std::array<std::uint8_t, kScriptClasses> met{};
  std::size_t met_count = 0;
  for (const auto& c : clusters) {
    if (c.script == 0) continue;
    if (counts[c.script] == 0) met[met_count++] = c.script;
    // Adding at least 1 keeps a zero count meaning "not met yet"; otherwise a script of zero-width
    // clusters could enter `met` repeatedly and run past its end.
    counts[c.script] += c.width_class == 0 ? 1 : c.width_class;
  }
  std::uint8_t best = 0;
  std::uint64_t best_count = 0;
  for (std::size_t i = 0; i < met_count; ++i) {
    if (counts[met[i]] > best_count) {
      best = met[i];
      best_count = counts[met[i]];
    }
  }
  return best;
}

}  // namespace

std::uint8_t script_class(char32_t c) {
  if (is_ascii_letter(c)) return 1;
  if (in_range(c, 0x3400, 0x4DBF) || in_range(c, 0x4E00, 0x9FFF) || in_range(c, 0xF900, 0xFAFF)) return 2;
  if (in_range(c, 0xAC00, 0xD7A3) || in_range(c, 0x1100, 0x11FF)) return 3;
  if (in_range(c, 0x3040, 0x309F)) return 4;
  if (in_range(c, 0x30A0, 0x30FF)) return 5;
  if (in_range(c, 0x0600, 0x06FF) || in_range(c, 0x0750, 0x077F)) return 6;
  if (in_range(c, 0x0590, 0x05FF)) return 7;
  // Regional indicators lie below U+1F300, outside the emoji blocks, so they are listed here to
  // keep flags out of the script vote. Accented Latin such as U+00E9 gets 8.
  return c < 0x80 || in_emoji_blocks(c) || in_range(c, 0x1F1E6, 0x1F1FF) ? 0 : 8;
}

// Order matters: T before o gives -90, o before T gives 0. No entry is positive, which the clamp
// in shape_pure_latin relies on.
std::int32_t pair_kerning(char32_t left, char32_t right) {
  const auto any_of = [right](std::u32string_view set) { return set.find(right) != std::u32string_view::npos; };
  switch (left) {
    case U'A':
      return any_of(U"VWY") ? -120 : 0;
    case U'F':
      return any_of(U"aeo") ? -70 : 0;
    case U'L':
      return any_of(U"TVY") ? -60 : 0;
    case U'P':
      return any_of(U"Aa") ? -80 : 0;
    case U'R':
      return any_of(U"Aa") ? -40 : 0;
    case U'T':
      return any_of(U"aceou") ? -90 : 0;
    case U'V':
    case U'W':
      return right == U'A' ? -120 : 0;
    case U'Y':
      return right == U'A' ? -120 : any_of(U"aeou") ? -90 : 0;
    case U'v':
    case U'w':
    case U'y':
      return right == U'a' ? -30 : 0;
    default:
      return 0;
  }
}

LatinSegments shape_pure_latin(std::string_view line) {
  LatinSegments out;
  out.clusters.reserve(line.size());  // a byte per cluster at least: the list never regrows
  for_each_grapheme(line, [&](std::size_t start, std::size_t end) {
    // A printable ASCII character alone, most clusters of most texts, is one cell of its class.
    if (end - start == 1 && is_printable_ascii(line[start])) {
      const auto c = static_cast<char32_t>(line[start]);
      out.clusters.push_back({start, end, 1, static_cast<std::uint8_t>(is_ascii_letter(c) ? 1 : 0)});
      return;
    }
    const auto cluster = line.substr(start, end - start);
    if (is_line_break_only(cluster)) return;
    out.clusters.push_back({start, end, cluster_width(cluster), script_class(first_char(cluster))});
  });
  constexpr auto u32_max = std::numeric_limits<std::uint32_t>::max();
  char32_t previous = 0;
  bool has_previous = false;
  std::int64_t kerning = 0;
  for (const auto& c : out.clusters) {
    // Compares before adding, so the unsigned sum stops at the maximum instead of wrapping.
    out.total_width = out.total_width > u32_max - c.width_class ? u32_max : out.total_width + c.width_class;
    // Skipped before `previous` is updated, so letters on either side of a zero-width cluster
    // still form a pair.
    if (c.width_class == 0) continue;
    const auto lead = static_cast<unsigned char>(line[c.start]);
    const char32_t first = lead < 0x80 ? char32_t{lead} : first_char(line.substr(c.start, c.end - c.start));
    if (has_previous && is_ascii_letter(previous) && is_ascii_letter(first)) {
      if (const auto k = pair_kerning(previous, first); k != 0) {
        kerning += k;
        if (out.kerned_pairs < u32_max) ++out.kerned_pairs;
      }
    }
    previous = first;
    has_previous = true;
  }
  // Only the lower bound needs clamping because the sum never rises above 0. "AVA" gives -240 from
  // two pairs.
  out.kerning = static_cast<std::int32_t>(std::max<std::int64_t>(kerning, std::numeric_limits<std::int32_t>::min()));
  out.dominant_script = dominant_script(out.clusters);
  out.right_to_left = out.dominant_script == 6 || out.dominant_script == 7;
  return out;
}

Presentation cluster_presentation(std::string_view cluster) {
  if (cluster_contains(cluster, 0xFE0E)) return Presentation::text;
  if (cluster_contains(cluster, 0xFE0F)) return Presentation::emoji;
  // The empty test must precede first_char; an empty cluster falls through to text.
  if (!cluster.empty() && has_emoji_presentation(first_char(cluster))) return Presentation::emoji;
  return Presentation::text;
}

}  // namespace vesk_text
