#pragma once
// The caches of one layout pass. Each is a hash map behind its own single-threaded borrow flag
// (readers counted, one writer marked; a conflicting borrow stops the program) and hashes its keys
// with its own random keys. A cache lives exactly as long as the pass's LayoutCache.
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/layout/keyed_pass_cache.h"
#include "framework/ui/layout/layout_constraint.h"
#include "framework/ui/layout/layout_node.h"
#include "framework/ui/layout/node_measures.h"
#include "framework/ui/layout/stable_store.h"
#include "framework/ui/layout/text_caches.h"
#include "framework/ui/style/style.h"

namespace vesk_ui {

// A style by identity alone: what a cache key names a style by. It holds no count of the style; a
// pass holds every style it lays out with in its style reads (`LayoutCache::style_reads`, filled by
// every call before it stores a node) for as long as its cache lives, so no identity its keys name
// is freed and taken by another style while an entry can be found by it.
struct StyleIdentity {
  const void* value = nullptr;
  StyleIdentity() = default;
  StyleIdentity(const Style& style) : value(style.identity()) {}  // NOLINT: a style stands for its identity
  bool operator==(const StyleIdentity&) const = default;
};

// A theme by identity alone, as a cache key names it: the node cache holds each theme its entries
// name once (see NodeCache), rather than a count of it in every entry.
struct ThemeIdentity {
  const void* value = nullptr;
  ThemeIdentity() = default;
  ThemeIdentity(const ThemeHandle& theme) : value(theme.get()) {}  // NOLINT: a theme stands for its identity
  bool operator==(const ThemeIdentity&) const = default;
};

// Which element, laid out with which style under which theme, constraint and direction, each by
// identity alone: no entry counts a handle up, nor down when it goes. The pass holds its styles
// (see StyleIdentity) and the node cache its themes; a key made apart from a call (`insert`) holds
// nothing, and its caller keeps its style and theme alive while the cache lives. Elements do not
// move while a pass runs.
struct LayoutCacheKey {
  const Element* element = nullptr;
  StyleIdentity style;
  ThemeIdentity theme;
  LayoutConstraint constraint;  // the caller's, compared bit for bit
  bool rtl = false;

  bool operator==(const LayoutCacheKey& other) const;
};

// A call as the node cache looks it up and stores under it: its theme as a handle, which the cache
// holds when it stores an entry for the call.
struct LayoutCall {
  const Element* element;
  StyleIdentity style;
  const ThemeHandle& theme;
  LayoutConstraint constraint;
  bool rtl;

  operator LayoutCacheKey() const { return LayoutCacheKey{element, style, theme, constraint, rtl}; }
};

inline bool operator==(const LayoutCacheKey& key, const LayoutCall& call) {
  return key.element == call.element && key.style == call.style && key.theme.value == call.theme.get() &&
         key.constraint.same_bits(call.constraint) && key.rtl == call.rtl;
}

namespace layout_cache_words {
inline std::uint64_t of(const void* address) { return reinterpret_cast<std::uintptr_t>(address); }
// Two floats' bits in one word.
inline std::uint64_t pair(float low, float high) {
  return (std::uint64_t{std::bit_cast<std::uint32_t>(high)} << 32) | std::bit_cast<std::uint32_t>(low);
}
}  // namespace layout_cache_words

namespace layout_cache_words {
// The hash a pass's tables index `address`'s entries by. A pass meets its elements, and their
// styles, in about the order they were built, which is the order of their addresses, and a large
// pass's tables are far larger than the nearest caches: a slot picked by the address keeps the
// lookups of neighbouring elements in neighbouring slots, where a slot picked at random costs a
// miss for each. The tag a slot keeps (the high half) stays the keyed hash's, as do the low five
// bits, which spread the calls of one element over 32 slots (four cache lines): over fewer, the
// calls of an element laid out under several constraints spill into its neighbours' slots.
inline std::uint64_t placed_by_address(std::uint64_t hash, const void* address) {
  const std::uint64_t place = (of(address) >> 3) ^ (hash & 31);
  return (hash & ~std::uint64_t{0xFFFF'FFFF}) | (place & 0xFFFF'FFFF);
}

// The words of a call: the element, style and theme identities, the direction flag and the
// constraint's bits, two bounds to a word.
inline void write_call(WordHash& hash, const void* element, const void* style, const void* theme, bool rtl,
                       const LayoutConstraint& constraint) {
  hash.write(of(element));
  hash.write(of(style) ^ (rtl ? 1 : 0));  // identities are aligned: the low bit is free
  hash.write(of(theme));
  hash.write(pair(constraint.min_width, constraint.max_width));
  hash.write(pair(constraint.min_height, constraint.max_height));
}
}  // namespace layout_cache_words

// The word hash of a call. Inline: every call of a pass hashes a key or two.
inline std::uint64_t layout_cache_key_hash(std::uint64_t k0, std::uint64_t k1, const LayoutCacheKey& key) {
  using namespace layout_cache_words;
  WordHash hash({k0, k1});
  write_call(hash, key.element, key.style.value, key.theme.value, key.rtl, key.constraint);
  return placed_by_address(hash.finish(), key.element);
}

struct LayoutCacheKeyHash {
  std::uint64_t operator()(std::uint64_t k0, std::uint64_t k1, const LayoutCacheKey& key) const {
    return layout_cache_key_hash(k0, k1, key);
  }
  // The same words as the key the call makes.
  std::uint64_t operator()(std::uint64_t k0, std::uint64_t k1, const LayoutCall& call) const {
    WordHash hash({k0, k1});
    layout_cache_words::write_call(hash, call.element, call.style.value, call.theme.get(), call.rtl,
                                   call.constraint);
    return layout_cache_words::placed_by_address(hash.finish(), call.element);
  }
};

// An entry of the node cache: the node laid out for its call, or, for a call whose laid inputs
// (see LaidInputCache) a flex pass had laid out already, that entry's node again under the
// constraint the call received. The two would differ in nothing else, and a copy would cost a
// whole node per call. The nodes themselves live apart from the entries (see NodeCache), so that
// an entry laid again takes a few words rather than a node's room.
class CachedNode {
 public:
  // `node` is the entry's own, kept by the cache; it never moves.
  explicit CachedNode(const LayoutNode& node) : node_(&node), own_(true) {}
  // `laid` is another entry's node of the same cache.
  CachedNode(const LayoutNode& laid, LayoutConstraint received) : node_(&laid), received_(received), own_(false) {}
  // An entry refers to its node: a temporary would be gone before the entry is read.
  explicit CachedNode(LayoutNode&&) = delete;
  CachedNode(LayoutNode&&, LayoutConstraint) = delete;

  // The node the entry reads as, all but its constraint, which `constraint` gives.
  const LayoutNode& node() const { return *node_; }
  const LayoutConstraint& constraint() const { return own_ ? node_->constraint : received_; }
  // Whether `node` is the entry's own, its constraint included.
  bool holds_own_node() const { return own_; }
  // A deep copy of the node the entry reads as.
  LayoutNode copy() const {
    LayoutNode copied = node().clone();
    copied.constraint = constraint();
    return copied;
  }

 private:
  const LayoutNode* node_;
  LayoutConstraint received_;
  bool own_;
};

// The nodes of one pass by call. A lookup answers the entry; `find_copy` and `for_each` read each
// entry as the node it stands for.
class NodeCache {
 public:
  NodeCache() = default;
  explicit NodeCache(CacheHashKeys keys) : entries_(keys) {}

  template <class Probe = LayoutCacheKey>
  std::uint64_t hash_of(const Probe& key) const {
    return entries_.hash_of(key);
  }
  void prefetch(std::uint64_t hash) const { entries_.prefetch(hash); }
  // The entry itself, or null; see KeyedPassCache::find_stored.
  const CachedNode* find_stored(const LayoutCacheKey& key, std::uint64_t hash) const {
    return entries_.find_stored(key, hash);
  }
  const CachedNode* find_stored(const LayoutCall& call, std::uint64_t hash) const {
    return entries_.find_stored(call, hash);
  }
  // `find_stored` for a call that stores its entry next unless one is found: see
  // KeyedPassCache::find_for_store.
  using Found = KeyedPassCache<LayoutCacheKey, CachedNode, LayoutCacheKeyHash>::Found;
  Found find_for_store(const LayoutCall& call, std::uint64_t hash) { return entries_.find_for_store(call, hash); }
  // `insert_laid_again` of a call `find_for_store` found absent.
  const CachedNode& insert_laid_again_found(const LayoutCall& call, std::uint64_t hash, const Found& found,
                                            const LayoutNode& laid, LayoutConstraint received) {
    hold(call.theme);
    return entries_.emplace_found(call, hash, found, laid, received);
  }
  // Each node is moved once, into the cache's room for nodes; an entry replaced by a later insert
  // under an equal key leaves its node there until the cache goes.
  const CachedNode& insert_stored(LayoutCacheKey&& key, std::uint64_t hash, LayoutNode&& node) {
    return entries_.emplace_stored(std::move(key), hash, own(std::move(node)));
  }
  const CachedNode& insert_stored(const LayoutCall& call, std::uint64_t hash, LayoutNode&& node) {
    hold(call.theme);
    return entries_.emplace_stored(call, hash, own(std::move(node)));
  }
  // `insert_stored` of the node `make()` returns, made straight in the cache's room for nodes.
  // `make` must store nothing in this cache: the room it is made in is not yet the store's.
  template <class Make>
  const CachedNode& insert_made(const LayoutCall& call, std::uint64_t hash, const Make& make) {
    struct Made {
      const Make& make;
      operator LayoutNode() const { return make(); }
    };
    hold(call.theme);
    return entries_.emplace_stored(call, hash, nodes_.append(Made{make}));
  }
  // An entry for a call laid out as `laid` (an entry's node of this cache) was, under `received`.
  const CachedNode& insert_laid_again(const LayoutCall& call, std::uint64_t hash, const LayoutNode& laid,
                                      LayoutConstraint received) {
    hold(call.theme);
    return entries_.emplace_stored(call, hash, laid, received);
  }
  void insert(LayoutCacheKey key, LayoutNode node) {
    const std::uint64_t hash = entries_.hash_of(key);
    insert_stored(std::move(key), hash, std::move(node));
  }
  // `copy(node)` of the node the entry stands for, with that entry's constraint. Entries never
  // move, so the copy is made once the lookup's borrow is over.
  template <class Copy>
  std::optional<LayoutNode> find_copy(const LayoutCacheKey& key, Copy&& copy) const {
    const CachedNode* entry = find_stored(key, hash_of(key));
    if (entry == nullptr) return std::nullopt;
    std::optional<LayoutNode> copied(copy(entry->node()));
    copied->constraint = entry->constraint();
    return copied;
  }
  void reserve(std::size_t count) { entries_.reserve(count); }
  std::size_t size() const { return entries_.size(); }
  CacheHashKeys hash_keys() const { return entries_.hash_keys(); }
  // Calls `visit(key, entry)` for every entry, in no particular order, under a shared borrow.
  template <class Visit>
  void for_each(Visit&& visit) const {
    entries_.for_each(visit);
  }
  // The cell itself, for tests of the borrow rules.
  auto& cell_for_testing() { return entries_.cell_for_testing(); }

 private:
  // The room of the node an entry about to be stored holds as its own. The store has no borrow
  // flag of its own: a conflicting borrow stops the program at the entry's write, right after.
  const LayoutNode& own(LayoutNode&& node) { return nodes_.append(std::move(node)); }
  // Keeps the theme of an entry about to be stored alive while the cache lives. A pass lays out
  // under one theme, or a few nested: the one held last is most often it already. Held before the
  // entry is stored, so that no entry names a theme the cache does not hold.
  void hold(const ThemeHandle& theme) {
    if (theme && (themes_.empty() || themes_.back().get() != theme.get())) themes_.push_back(theme);
  }

  KeyedPassCache<LayoutCacheKey, CachedNode, LayoutCacheKeyHash> entries_;
  StableStore<LayoutNode> nodes_;
  std::vector<ThemeHandle> themes_;
};

// What a flex pass reads of its call: the element, the style and theme it was given, the direction,
// the constraint left once the margins came off and the style narrowed it (for a line with nothing
// in it, only the size that constraint gives it, held as a tight constraint), and the position. Two
// calls that differ only in what they received before that narrowing lay out alike, down to the
// bit, except for the constraint each node records. Floats compare bit for bit. The style and the
// theme are held as a node cache key's are (see LayoutCacheKey).
struct LaidInputKey {
  const Element* element = nullptr;
  const void* style = nullptr;
  const void* theme = nullptr;
  LayoutConstraint inner;
  float x = 0.0f;
  float y = 0.0f;
  bool rtl = false;

  bool operator==(const LaidInputKey& other) const;
};

struct LaidInputKeyHash {
  std::uint64_t operator()(std::uint64_t k0, std::uint64_t k1, const LaidInputKey& key) const {
    using namespace layout_cache_words;
    WordHash hash({k0, k1});
    write_call(hash, key.element, key.style, key.theme, key.rtl, key.inner);
    hash.write(pair(key.x, key.y));
    return placed_by_address(hash.finish(), key.element);
  }
};

// The node cache entry laid out for those inputs.
using LaidInputCache = KeyedPassCache<LaidInputKey, const LayoutNode*, LaidInputKeyHash>;

// A style by identity, held alive while its entry lives. Found by the identity alone (a lookup
// need not count the style up and down): the entry holds that list, so no other can have it.
struct StyleIdentityKey {
  Style style;
  bool operator==(const StyleIdentityKey& other) const { return style.identity() == other.style.identity(); }
  bool operator==(const void* identity) const { return style.identity() == identity; }
};

// The key of a style about to be stored, made only in its entry: a key made first and moved in
// would count the style up again, and down for the one it leaves behind.
struct StyleIdentityOf {
  const Style& style;
  operator StyleIdentityKey() const { return StyleIdentityKey{style}; }
};
inline bool operator==(const StyleIdentityKey& key, const StyleIdentityOf& of) {
  return key.style.identity() == of.style.identity();
}

struct StyleIdentityHash {
  std::uint64_t operator()(std::uint64_t k0, std::uint64_t k1, const void* identity) const {
    WordHash hash({k0, k1});
    hash.write(layout_cache_words::of(identity));
    return layout_cache_words::placed_by_address(hash.finish(), identity);
  }
  std::uint64_t operator()(std::uint64_t k0, std::uint64_t k1, const StyleIdentityKey& key) const {
    return (*this)(k0, k1, key.style.identity());
  }
};

// What a measure's call settled on its way to a node laid out through its inputs (see
// LaidInputCache): the style's reads, the theme, the direction, the place and the constraint the
// inputs were keyed by. A layout of the same element in the same pass that narrows alike is that
// node again, so it need not look the style, its route or the inputs up again. `laid` is null
// when the measure was answered any other way.
struct StyleReads;
struct LaidMeasure {
  const LayoutNode* laid = nullptr;
  const Element* element = nullptr;
  const void* style = nullptr;  // the style's identity
  const void* theme = nullptr;  // the theme in force, by identity
  const StyleReads* reads = nullptr;
  LayoutConstraint read;  // the inputs' constraint (for a line with nothing in it, its size)
  float x = 0.0f;
  float y = 0.0f;
  bool rtl = false;
  bool empty_line = false;
};

// What the per-element prologue reads of a style, read once per pass: a node is asked under
// several constraints, and every read searches the style's properties.
struct StyleReads {
  StyleBounds bounds;
  Edges margin;
  Edges padding;
  // The style's own theme, null when it sets none; it lives in the list the entry's key holds.
  const ThemeHandle* theme = nullptr;
  std::uint8_t direction = 0;
  bool wrap = false;
  bool hidden = false;
  bool sized_by_ch = false;  // a maximum width in `ch`, which reads the font
  // No font stack of its own and no family but the theme's (`resolve_font_family` then reads only
  // the theme's list), and no interaction states nor a selection (its surface state is neutral).
  bool theme_fonts = false;
  bool plain_surface = false;
  // What a flex line reads of the style as one of its items.
  FlexItemEntries item{};
  // The inputs the style's last node laid out through them was keyed by: the next call with the
  // style is most often the same element's under a constraint that narrows alike.
  mutable LaidMeasure last_laid;
};

using StyleReadCache = KeyedPassCache<StyleIdentityKey, StyleReads, StyleIdentityHash>;

struct RetainedPass;

// Where the flow a flex pass read off one element's children is kept (see LayoutCache::flows):
// the children it was read off, `count` of them from `first_child`, and the flow's place in the
// kept lists.
struct KeptFlow {
  const Element* first_child = nullptr;
  std::size_t count = 0;
  std::size_t styles_at = 0;  // the children's style identities, flow or not, in `flow_styles`
  std::size_t flow_at = 0;    // the flow children and their reads, in `flow_children` and `flow_reads`
  std::size_t flow_count = 0;
};

struct ElementAddressHash {
  std::uint64_t operator()(std::uint64_t k0, std::uint64_t k1, const Element* element) const {
    WordHash hash({k0, k1});
    hash.write(layout_cache_words::of(element));
    return layout_cache_words::placed_by_address(hash.finish(), element);
  }
};

using KeptFlowCache = KeyedPassCache<const Element*, KeptFlow, ElementAddressHash>;

// An element of an earlier pass with the style it was laid out with, both by identity: what a node
// cache entry of that pass is keyed by. Neither is held: they only find that pass's entries, whose
// styles that pass holds, and every entry it keyed by the style's address was keyed by this style.
struct RetainedElement {
  const Element* element = nullptr;  // null: the identity was not unique and is never matched
  StyleIdentity style;
};

// The layout context of one pass, lent to every call below the root it was made for.
struct LayoutCache {
  NodeCache nodes;
  // The entries of `nodes` a flex pass laid out, by what the pass read: a call whose constraint
  // narrows to one met before copies that node rather than laying its subtree out again.
  LaidInputCache laid{nodes.hash_keys().derived(1)};
  StyleReadCache style_reads{nodes.hash_keys().derived(2)};
  TextLinesCache text_lines;
  TextWidthCache text_widths;
  // An earlier pass over the same subtree, and for each element of this pass whose subtree is
  // unchanged since then, the element that stood for it: a call with the same style, theme,
  // direction and constraint is served the node that pass laid out.
  const RetainedPass* previous = nullptr;
  std::unordered_map<const Element*, RetainedElement> carried;
  // The elements of this pass served under some constraint from the earlier pass: what their
  // children were asked for those answers was asked in that pass, not this one.
  std::unordered_set<const Element*> served;
  // The flows flex passes read, by element: a flex child is laid out twice or more per pass
  // (measured, then under its final size), and its flow depends on nothing but its children's
  // styles, so a later layout takes it again rather than looking every child's style up anew. A
  // flow answers only while the element's children are the ones it was read off, each with the
  // style it had (their reads are found by style identity, which `style_reads` holds alive).
  KeptFlowCache flows{nodes.hash_keys().derived(3)};
  std::vector<const void*> flow_styles;
  std::vector<const Element*> flow_children;
  std::vector<const StyleReads*> flow_reads;

  // Frees the kept flows. A later pass makes a cache of its own and never reads them, so a pass
  // kept for the next frame need not hold them.
  void drop_kept_flows() {
    flows = KeptFlowCache{flows.hash_keys()};
    flow_styles = {};
    flow_children = {};
    flow_reads = {};
  }
};

}  // namespace vesk_ui
