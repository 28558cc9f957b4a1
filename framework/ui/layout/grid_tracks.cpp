/*
 * Sizes the tracks of one axis and converts the sizes into offsets and extents. `size_grid_tracks`
 * keeps one `TrackState` per track, at the same index as its `GridTrack`, and passes the states
 * through a fixed order of steps: starting sizes, item contributions, growth towards the limits,
 * flexible tracks, then stretching of Auto tracks. Each step measures the space left by the ones
 * before it, so they cannot be reordered. Gaps are never part of a track's size and are counted
 * separately throughout.
 */
#include "framework/ui/layout/grid_tracks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk_ui {
namespace {

constexpr float kNoTrackLimit = std::numeric_limits<float>::infinity();

// The gaps between `count` adjacent tracks.
float gaps_between(std::size_t count, float gap) {
  // The count is unsigned, so 0 must not reach the subtraction.
  return count > 1 ? gap * static_cast<float>(count - 1) : 0.0f;
}

// Raises the spanned tracks until they hold the item. Two empty Auto tracks with gap 10 and an
// item of min 110 and max 210 end with base (110 - 10) / 2 = 50 and limit (210 - 10) / 2 = 100
// each. A start past the last track contributes nothing.
void apply_contribution(const std::vector<GridTrack>& tracks, std::vector<TrackState>& states,
                        const TrackContribution& item, float gap) {
  const std::size_t end = std::min(item.start + item.span, states.size());
  if (item.start >= end) return;
  const float spanned_gaps = gaps_between(end - item.start, gap);
  float bases = 0.0f;
  float limits = 0.0f;
  std::size_t growable = 0;
  bool has_fixed_kind = false;
  for (std::size_t i = item.start; i < end; ++i) {
    bases += states[i].base;
    // Capping each limit keeps the sum finite when a flexible track is among those spanned.
    limits += std::fmin(states[i].limit, kTrackLimitCap);
    if (is_content_sized(tracks[i])) ++growable;
    if (states[i].is_fr == 0) has_fixed_kind = true;
  }
  // Only content-sized tracks absorb a shortfall; an item lying wholly on other kinds changes no
  // base, even if it is larger than they are.
  if (growable > 0 && item.min > bases + spanned_gaps) {
    const float share = (item.min - bases - spanned_gaps) / static_cast<float>(growable);
    for (std::size_t i = item.start; i < end; ++i) {
      if (is_content_sized(tracks[i])) states[i].base += share;
    }
  }
  if (has_fixed_kind && growable > 0 && item.max > limits + spanned_gaps) {
    const float share = (item.max - (limits + spanned_gaps)) / static_cast<float>(growable);
    for (std::size_t i = item.start; i < end; ++i) {
      if (is_content_sized(tracks[i])) states[i].limit += share;
    }
  }
  // Growing the bases can overtake a limit, and the later steps expect limit >= base.
  for (std::size_t i = item.start; i < end; ++i) states[i].limit = std::fmax(states[i].limit, states[i].base);
}

float sum_of_bases(const std::vector<TrackState>& states) {
  float sum = 0.0f;
  for (const TrackState& s : states) sum += s.base;
  return sum;
}

// Definite free space goes to the non-flexible tracks that may still grow, evenly, each up to its
// limit, until it is spent or no track can take more.
void grow_to_limits(std::vector<TrackState>& states, float free) {
  // Every round either spends the free space or caps a track; the bound only guards against a
  // float residue that never quite reaches the threshold.
  for (std::size_t round = 0; free > 0.001f && round <= states.size() + 8; ++round) {
    // The share is worked out anew each round, since capped tracks hand back what they could not
    // take. With 90 free and room for 20 and 100, the first round gives 20 and 45, and the second
    // gives the remaining 25 to the second track.
    std::size_t open = 0;
    for (const TrackState& s : states) {
      if (s.is_fr == 0 && s.limit > s.base) ++open;
    }
    if (open == 0) return;
    const float share = free / static_cast<float>(open);
    for (TrackState& s : states) {
      if (s.is_fr != 0 || !(s.limit > s.base)) continue;
      const float given = std::fmin(share, s.limit - s.base);
      s.base += given;
      free -= given;
    }
  }
}

void size_flexible(std::vector<TrackState>& states, bool definite, float gap, float available) {
  // Without a bound, the neediest track sets the size of one factor. Bases 30 at 1 fr and 80 at 2
  // fr need 30 and 40 per factor, so 40 is used and the tracks become 40 and 80.
  if (!definite) {
    float per_factor = 0.0f;
    for (const TrackState& s : states) {
      if (s.is_fr != 0 && s.fr > 0.0f) per_factor = std::fmax(per_factor, s.base / s.fr);
    }
    for (TrackState& s : states) {
      if (s.is_fr != 0) s.base = std::fmax(s.base, s.fr * per_factor);
    }
    return;
  }
  std::vector<bool> frozen(states.size());
  for (std::size_t i = 0; i < states.size(); ++i) frozen[i] = states[i].is_fr == 0;
  float per_factor = 0.0f;
  // A flexible track whose base exceeds its share keeps that base, and the others divide what
  // remains. With 300 available, no gap and two 1 fr tracks of base 200 and 0, the first pass
  // offers 150 each, the first track freezes at 200, and the second gets 100. Every repeat freezes
  // at least one track, so the loop ends.
  for (bool froze = true; froze;) {
    froze = false;
    float factors = 0.0f;
    float frozen_bases = 0.0f;
    for (std::size_t i = 0; i < states.size(); ++i) {
      if (frozen[i]) {
        frozen_bases += states[i].base;
      } else {
        factors += states[i].fr;
      }
    }
    // A divisor of at least 1: factors summing below 1 take only their part of the free space.
    per_factor = (available - gaps_between(states.size(), gap) - frozen_bases) / std::fmax(factors, 1.0f);
    // Written as a negated comparison so that NaN also ends up as 0.
    if (factors <= 0.0f || !(per_factor > 0.0f)) per_factor = 0.0f;
    for (std::size_t i = 0; i < states.size(); ++i) {
      if (!frozen[i] && states[i].base > states[i].fr * per_factor) {
        frozen[i] = true;
        froze = true;
      }
    }
  }
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (!frozen[i]) states[i].base = std::fmax(states[i].base, states[i].fr * per_factor);
  }
}

}  // namespace

// The values are `is_fr`, `fr`, `base` and `limit`, in that order. For kMinMax, `b` is the minimum
// and `a` the maximum, and the minimum wins: a = 50 with b = 80 gives base and limit 80.
TrackState initial_track_state(const GridTrack& track) {
  const float at_least_b = std::fmax(track.b, 0.0f);
  switch (track.kind) {
    case GridTrack::kMinMax: return {0, 0.0f, at_least_b, std::fmax(track.a, at_least_b)};
    case GridTrack::kMinFr: return {1, track.a, at_least_b, kNoTrackLimit};
    // Starts out like kMin, but `is_content_sized` lets items grow this one.
    case GridTrack::kMinAuto: return {0, 0.0f, at_least_b, at_least_b};
    case GridTrack::kFixed: {
      const float size = std::fmax(track.a, 0.0f);
      return {0, 0.0f, size, size};
    }
    case GridTrack::kFr: return {1, std::fmax(track.a, 0.0f), 0.0f, kNoTrackLimit};
    case GridTrack::kMin: return {0, 0.0f, at_least_b, at_least_b};
    default: return {0, 0.0f, 0.0f, 0.0f};  // Auto; a kind this build does not know stays empty
  }
}

bool is_content_sized(const GridTrack& track) {
  return track.kind == GridTrack::kMinAuto || track.kind == GridTrack::kAuto;
}

// The contributions are taken by value because they are sorted here. `available` has no effect
// when `definite` is false.
std::vector<float> size_grid_tracks(const std::vector<GridTrack>& tracks, std::vector<TrackContribution> contributions,
                                    bool definite, float gap, float available) {
  std::vector<TrackState> states;
  states.reserve(tracks.size());
  for (const GridTrack& track : tracks) states.push_back(initial_track_state(track));

  // Narrow items settle their tracks before wide ones spread over them; equal spans keep item order.
  std::stable_sort(contributions.begin(), contributions.end(),
                   [](const TrackContribution& a, const TrackContribution& b) { return a.span < b.span; });
  for (const TrackContribution& item : contributions) apply_contribution(tracks, states, item, gap);

  if (definite) {
    // The free space is negative when the tracks already overflow; nothing grows then, and nothing
    // shrinks either.
    grow_to_limits(states, available - (sum_of_bases(states) + gaps_between(states.size(), gap)));
  } else {
    for (TrackState& s : states) {
      // With no bound to share out, each non-flexible track takes its full limit, so a kMinMax
      // track settles at its maximum.
      if (s.is_fr == 0) s.base = std::fmin(s.limit, kTrackLimitCap);
    }
  }

  float factors = 0.0f;
  bool any_flexible = false;
  for (const TrackState& s : states) {
    if (s.is_fr != 0) {
      factors += s.fr;
      any_flexible = true;
    }
  }
  if (factors > 0.0f) size_flexible(states, definite, gap, available);

  // Asks for the presence of a flexible track, not for a positive factor, so even a 0 fr track
  // keeps Auto tracks from stretching. Otherwise they share the rest beyond their limits: 300
  // available with Auto bases 50 and 100 and no gap gives 125 and 175.
  if (!any_flexible && definite) {
    const float free = available - (sum_of_bases(states) + gaps_between(states.size(), gap));
    std::size_t autos = 0;
    for (const GridTrack& track : tracks) {
      if (track.kind == GridTrack::kAuto) ++autos;
    }
    if (free > 0.0f && autos > 0) {
      const float share = free / static_cast<float>(autos);
      for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].kind == GridTrack::kAuto) states[i].base += share;
      }
    }
  }

  std::vector<float> sizes;
  sizes.reserve(states.size());
  for (const TrackState& s : states) sizes.push_back(s.base);
  return sizes;
}

// Sizes 50, 30 and 20 with gap 10 start at 0, 60 and 100.
std::vector<float> track_offsets(const std::vector<float>& sizes, float gap) {
  std::vector<float> offsets;
  offsets.reserve(sizes.size());
  float at = 0.0f;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (i > 0) at += sizes[i - 1] + gap;
    offsets.push_back(at);
  }
  return offsets;
}

// For the sizes 50, 30 and 20 with gap 10, start 1 and span 5 cover the last two tracks: 30 + 10 +
// 20 = 60.
float span_extent(const std::vector<float>& sizes, std::size_t start, std::size_t span, float gap) {
  const std::size_t end = std::min(start + span, sizes.size());
  if (start >= end) return 0.0f;
  float extent = gaps_between(end - start, gap);
  for (std::size_t i = start; i < end; ++i) extent += sizes[i];
  return extent;
}

}  // namespace vesk_ui
