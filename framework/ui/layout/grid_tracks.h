#pragma once
// Track sizing of the grid pass: the starting state of each track kind, the contributions items
// make over the tracks they span, and the offsets and extents of sized tracks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/ui/style/property_records.h"

namespace vesk_ui {

// One track while it is sized: its current size (base), how far content may grow it (limit) and,
// for flexible tracks, its share of the free space.
struct TrackState {
  std::uint32_t is_fr = 0;
  float fr = 0.0f;
  float base = 0.0f;
  float limit = 0.0f;
  bool operator==(const TrackState&) const = default;
};

// What one item asks of the tracks [start, start + span): at least min, at most max.
struct TrackContribution {
  std::size_t start = 0;
  std::size_t span = 1;
  float min = 0.0f;
  float max = 0.0f;
  bool operator==(const TrackContribution&) const = default;
};

// Infinite limits count as this much when content grows limits or an indefinite grid settles.
inline constexpr float kTrackLimitCap = 1e9f;

TrackState initial_track_state(const GridTrack& track);
// MinAuto and Auto tracks are sized by their content.
bool is_content_sized(const GridTrack& track);

// One size per track. `definite` says whether `available` bounds the grid along this axis.
std::vector<float> size_grid_tracks(const std::vector<GridTrack>& tracks, std::vector<TrackContribution> contributions,
                                    bool definite, float gap, float available);

// The start of each track: 0 for the first, then the previous start plus its size plus the gap.
std::vector<float> track_offsets(const std::vector<float>& sizes, float gap);
// The spanned sizes plus the gaps between them; a span running past the last track stops there.
float span_extent(const std::vector<float>& sizes, std::size_t start, std::size_t span, float gap);

}  // namespace vesk_ui
