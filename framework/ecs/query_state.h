#pragma once
// A query bound to one world: its terms, the ids a signature must and must not hold, and its
// matches, one per matching archetype (or per matching entity once a sparse fragment is involved),
// each with the column of every term. Planning brings the matches up to date before each run: for
// table fragments only the archetypes created since the last plan are examined.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/ecs/archetype.h"
#include "framework/ecs/query_layout.h"
#include "framework/ecs/tick.h"

namespace vesk_ecs {

class World;

// One multiplication: archetype indexes are small and dense, so they need no mixing.
struct U32FxHash {
  std::size_t operator()(std::uint32_t key) const noexcept {
    return static_cast<std::size_t>(std::uint64_t{key} * 0x517cc1b727220a95ULL);
  }
};

inline constexpr std::uint16_t kAbsentColumn = 0xFFFF;
inline constexpr std::uint16_t kSparseColumn = 0xFFFE;

// Per match: 96 bytes of the query type's own data, then one column number per term index. Matching
// starts from all bytes 0xFF, so every column starts absent.
struct FetchArea {
  std::array<std::uint8_t, 96> data;
  std::array<std::uint16_t, kMaxQueryTerms> columns;

  static FetchArea cleared() {
    FetchArea area;
    area.data.fill(0xFF);
    area.columns.fill(kAbsentColumn);
    return area;
  }
  friend bool operator==(const FetchArea&, const FetchArea&) = default;
};

enum class MatchKind : std::uint32_t { Archetype = 0, Entity = 1 };

struct QueryMatch {
  MatchKind kind = MatchKind::Archetype;
  // The entity's row, for an entity match.
  std::uint32_t row = 0;
  // A different current generation means the archetype's slot was reused.
  std::uint64_t archetype_generation = 0;
  FetchArea fetch = FetchArea::cleared();
  std::uint32_t archetype = 0;
};

// How the query type tests one term against a signature.
enum class FetchRole : std::uint8_t {
  // Present, or the archetype does not match.
  Required,
  // Bound where present, absent elsewhere.
  Optional,
  // Absent, or the archetype does not match.
  Excluded,
};

struct FetchTerm {
  std::uint32_t term = 0;
  std::uint64_t id = 0;
  FetchRole role = FetchRole::Required;
};

// What the query's type needs to match an archetype; the typed front fills it from its terms.
struct FetchState {
  std::vector<FetchTerm> terms;
};

// Fills the candidates' column numbers of a signature; leaves no candidate when it does not match.
// A test passes its own to watch what planning examines.
using FetchMatcher = void (*)(const FetchState& fetch, std::span<const std::uint64_t> signature,
                              std::vector<FetchArea>& candidates, void* context);

// Writes the position of `id` in `signature` into the term's column, or 0xFFFF; true when present.
bool match_term(std::size_t term, std::uint64_t id, std::span<const std::uint64_t> signature, FetchArea& area);

struct QueryState {
  // 1: iterate by increasing depth along `order_relation`; anything else: match order.
  std::uint32_t order_mode = 0;
  std::uint64_t order_relation = 0;
  QueryLayout layout;
  std::vector<std::uint64_t> required;
  std::vector<std::uint64_t> excluded;
  std::vector<QueryMatch> matches;
  // (key, match index), in the order a run walks the matches.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
  // Archetype index to the index of its first match.
  std::unordered_map<std::uint32_t, std::uint32_t, U32FxHash> archetype_map;
  std::uint64_t world_id = 0;
  FetchState fetch;
  std::uint64_t log_position = 0;
  std::uint64_t removal_generation_seen = 0;
  Tick last_run = 0;
  bool sparse_mode = false;
  bool one_match_per_archetype = true;

  // A state for `world`; the layout's access gains a relation read per non-wildcard relation kind
  // named in the required and excluded ids.
  static QueryState create(const World& world, QueryLayout layout, FetchState fetch, std::vector<std::uint64_t> required,
                           std::vector<std::uint64_t> excluded);

  // Present: every candidate gets the position; absent and optional: 0xFFFF; absent and required:
  // no candidate is left.
  static void resolve_term_column(std::size_t term, std::uint64_t id, std::span<const std::uint64_t> signature,
                                  std::vector<FetchArea>& candidates, bool optional);

  // Rebuilds the order list: by the relation depth of each match's archetype in order mode 1, else
  // in match order.
  void order_by_hierarchy_depth(const World& world);
};

// The matcher the typed front uses: each fetch term by its role.
void match_fetch_terms(const FetchState& fetch, std::span<const std::uint64_t> signature,
                       std::vector<FetchArea>& candidates, void* context);

// Brings the matches up to date with `world`; stops when the state was made for another world.
void plan_query(QueryState& state, const World& world, FetchMatcher matcher = &match_fetch_terms,
                void* context = nullptr);

}  // namespace vesk_ecs
