#pragma once
// Typed slices over one bound match, for callers that hand disjoint row ranges of an archetype to
// different workers: a fetch takes each term's column from the cursor once, can be cut at a row,
// and each piece yields its rows through a QueryIter.
//
// A presence term (`Opt<With<T>>`) holds no slice: its item is whether the match holds T, one byte
// per such term after the entity slice.
//
// Chunk states go only to pieces that start at a chunk boundary and end at one (or at the last
// row), so no two workers ever share a chunk's state.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "framework/base/fatal.h"
#include "framework/base/standard_failures.h"
#include "framework/ecs/column.h"
#include "framework/ecs/query.h"
#include "framework/ecs/query_cursor.h"
#include "framework/ecs/unreachable.h"

namespace vesk_ecs {

// One term's share of a piece: rows [start, start + count) of the column, its chunk maxima
// [chunk_first, chunk_first + chunk_count), and its chunk states when the piece owns them.
template <class Term>
struct FetchSlice {
  using Traits = detail::TermTraits<Term>;
  using T = typename Traits::Type;
  static_assert(!Traits::filter && !Traits::optional, "a fetch takes read and written terms");

  ColumnTicks* column = nullptr;
  T* values = nullptr;
  std::size_t start = 0;
  std::size_t count = 0;
  std::size_t chunk_first = 0;
  std::size_t chunk_count = 0;
  std::size_t states_first = 0;
  std::size_t states_count = 0;
  // The row of the first value counted from the start of its chunk.
  std::uint32_t row_counter = 0;
  Tick tick = 0;
  bool pre_raised = false;
};

// A presence term's place in the slice list; its byte lives in QueryFetch::presence.
template <class T>
struct FetchSlice<Opt<With<T>>> {};

namespace detail {
template <class Term>
inline constexpr bool is_presence_term = false;
template <class T>
inline constexpr bool is_presence_term<Opt<With<T>>> = true;
}  // namespace detail

template <class... Terms>
struct QueryFetch {
  static constexpr std::size_t kTerms = sizeof...(Terms);
  static constexpr std::size_t kPresenceTerms = (std::size_t{detail::is_presence_term<Terms>} + ... + 0);
  std::tuple<FetchSlice<Terms>...> slices;
  std::span<const EntityId> entities;
  // Per presence term, in term order: 1 when the match holds its fragment.
  std::array<std::uint8_t, kPresenceTerms> presence{};

  // Written terms through the cursor's write slots (each taken once), read terms through its read
  // slots; with the cursor's pre-raise flag every written chunk maximum is raised to the tick here.
  static QueryFetch init(QueryCursor& cursor, const std::array<std::size_t, kTerms>& term_indexes) {
    static_assert(kPresenceTerms == 0, "presence terms are read from the match's columns");
    return init(cursor, term_indexes, FetchArea::cleared());
  }
  // As above; a presence term is present where the match gives it a column.
  static QueryFetch init(QueryCursor& cursor, const std::array<std::size_t, kTerms>& term_indexes,
                         const FetchArea& match_columns) {
    QueryFetch fetch;
    fetch.entities = cursor.entities();
    init_all(fetch, cursor, term_indexes, match_columns, std::index_sequence_for<Terms...>{});
    return fetch;
  }

  // The position of term I among the presence terms.
  template <std::size_t I>
  static constexpr std::size_t presence_index() {
    constexpr std::array<bool, kTerms + 1> flags{detail::is_presence_term<Terms>..., false};
    std::size_t before = 0;
    for (std::size_t i = 0; i < I; ++i) before += flags[i] ? 1 : 0;
    return before;
  }

  // The first `mid` rows and the rest; stops with "mid > len" beyond the rows.
  std::pair<QueryFetch, QueryFetch> split_at(std::size_t mid) const {
    if (mid > entities.size()) vesk::fatal("mid > len");
    std::pair<QueryFetch, QueryFetch> pieces{*this, *this};
    pieces.first.entities = entities.first(mid);
    pieces.second.entities = entities.subspan(mid);
    split_all(pieces, mid, std::index_sequence_for<Terms...>{});
    return pieces;
  }

 private:
  template <std::size_t... I>
  static void init_all(QueryFetch& fetch, QueryCursor& cursor, const std::array<std::size_t, kTerms>& indexes,
                       const FetchArea& match_columns, std::index_sequence<I...>) {
    (init_term<I>(fetch, cursor, indexes[I], match_columns), ...);
  }

  template <std::size_t I>
  static void init_term(QueryFetch& fetch, QueryCursor& cursor, std::size_t term, const FetchArea& match_columns) {
    using Term = std::tuple_element_t<I, std::tuple<Terms...>>;
    if constexpr (detail::is_presence_term<Term>) {
      vesk::check_index(term, kMaxQueryTerms);
      fetch.presence[presence_index<I>()] = match_columns.columns[term] != kAbsentColumn ? 1 : 0;
    } else {
      init_slice(std::get<I>(fetch.slices), cursor, term);
    }
  }

  template <class Term>
  static void init_slice(FetchSlice<Term>& slice, QueryCursor& cursor, std::size_t term) {
    using Slice = FetchSlice<Term>;
    vesk::check_index(term, kMaxQueryTerms);
    ErasedColumn* storage = nullptr;
    if constexpr (Slice::Traits::access == TermAccess::Write) {
      if (const std::optional<ErasedColumn*> taken = cursor.take_write_column(term)) storage = *taken;
    } else if (const std::optional<const ErasedColumn*> read = cursor.term_column(term)) {
      // Read slices only ever read through this pointer.
      storage = const_cast<ErasedColumn*>(*read);
    }
    slice = Slice{};
    if (storage == nullptr) return;
    auto& typed = column_cast<typename Slice::T>(*storage);
    const std::size_t start = cursor.row_base(term);
    slice.tick = cursor.ticks().this_run;
    slice.pre_raised = cursor.pre_raised();
    if constexpr (Slice::Traits::access == TermAccess::Write) {
      if (slice.pre_raised) typed.raise_changed_maxima(slice.tick);
    }
    const std::size_t rows = typed.data().size();
    vesk::check_slice_end(start, rows);
    vesk::check_slice_end(start, typed.changed_ticks().size());
    slice.column = &typed;
    slice.values = typed.data().data();
    slice.start = start;
    slice.count = rows - start;
    slice.chunk_count = typed.chunk_changed_max().size();
    slice.states_count = typed.chunk_states().size();
    slice.row_counter = static_cast<std::uint32_t>(start);
  }

  template <std::size_t... I>
  void split_all(std::pair<QueryFetch, QueryFetch>& pieces, std::size_t mid, std::index_sequence<I...>) const {
    (split_slice(std::get<I>(slices), std::get<I>(pieces.first.slices), std::get<I>(pieces.second.slices), mid), ...);
  }

  // Presence goes to both pieces with the copies.
  template <class T>
  static void split_slice(const FetchSlice<Opt<With<T>>>&, FetchSlice<Opt<With<T>>>&, FetchSlice<Opt<With<T>>>&,
                          std::size_t) {}

  template <class Term>
  static void split_slice(const FetchSlice<Term>& whole, FetchSlice<Term>& first, FetchSlice<Term>& second,
                          std::size_t mid) {
    if (whole.column == nullptr) return;
    if (mid > whole.count) vesk::fatal("mid > len");
    const std::size_t c = whole.row_counter;
    const std::size_t n = whole.chunk_count;
    const bool owns_states =
        c == 0 && whole.states_count > 0 && (mid % CHUNK_ROWS == 0 || mid == whole.count);
    const std::size_t first_chunks = std::min(n, (c + mid + CHUNK_ROWS - 1) / CHUNK_ROWS);
    first.count = mid;
    first.chunk_count = first_chunks;
    first.states_first = whole.states_first;
    first.states_count = 0;
    if (owns_states) {
      if (whole.states_count < first_chunks) vesk::fatal("mid > len");
      first.states_count = first_chunks;
    }
    const std::size_t second_chunk = std::min(n, (c + mid) >> 8);
    second.start = whole.start + mid;
    second.count = whole.count - mid;
    second.chunk_first = whole.chunk_first + second_chunk;
    second.chunk_count = n - second_chunk;
    second.states_first = whole.states_first + (owns_states ? first_chunks : 0);
    second.states_count = owns_states ? whole.states_count - first_chunks : 0;
    second.row_counter = static_cast<std::uint32_t>((c + mid) % CHUNK_ROWS);
  }
};

// The rows of one fetch piece in row order: (EntityId, items...), where a written term's item is a
// WriteRef (without a chunk entry when the maxima were raised beforehand), a read term's a
// `const T&` and a presence term's a bool. Driven for exactly the piece's row count.
template <class... Terms>
class QueryIter {
 public:
  explicit QueryIter(QueryFetch<Terms...> fetch) : fetch_(std::move(fetch)) {}

  std::size_t remaining() const { return fetch_.entities.size() - position_; }

  auto next() {
    if (position_ >= fetch_.entities.size()) unreachable("query advanced past the archetype's rows");
    const std::size_t at = position_++;
    return items(at, std::index_sequence_for<Terms...>{});
  }

 private:
  using Fetch = QueryFetch<Terms...>;

  template <std::size_t... I>
  auto items(std::size_t at, std::index_sequence<I...>) {
    return std::tuple_cat(std::tuple<EntityId>{fetch_.entities[at]}, item<I>(at)...);
  }

  template <std::size_t I>
  auto item(std::size_t at) {
    using Term = std::tuple_element_t<I, std::tuple<Terms...>>;
    if constexpr (detail::is_presence_term<Term>) {
      return std::tuple<bool>{fetch_.presence[Fetch::template presence_index<I>()] != 0};
    } else {
      using Slice = FetchSlice<Term>;
      Slice& slice = std::get<I>(fetch_.slices);
      if (at >= slice.count) unreachable("query advanced past the archetype's rows");
      // The chunk of this row must lie inside the piece's share of the maxima.
      const std::size_t chunk = (slice.row_counter + at) >> 8;
      vesk::check_index(chunk, slice.chunk_count);
      const std::size_t row = slice.start + at;
      if constexpr (Slice::Traits::access == TermAccess::Write) {
        ColumnTicks& column = *slice.column;
        vesk::check_index(row, column.changed_ticks().size());
        Tick* chunk_entry =
            slice.pre_raised ? nullptr : &column.chunk_changed_max_mut()[slice.chunk_first + chunk];
        return std::tuple<WriteRef<typename Slice::T>>{
            {slice.values[row], column.changed_ticks_mut()[row], chunk_entry, slice.tick}};
      } else {
        return std::tuple<const typename Slice::T&>{slice.values[row]};
      }
    }
  }

  Fetch fetch_;
  std::size_t position_ = 0;
};

}  // namespace vesk_ecs
