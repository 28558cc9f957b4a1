#pragma once
// The 64-bit fingerprint of an element tree that the host compares between frames to learn whether
// structure or layout-relevant style changed. Text content, labels and link targets are left out
// on purpose: their changes reach the screen through the node descriptors instead, without a new
// layout. Hashes are compared only within one run of the program.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/ui/element/element.h"
#include "framework/ui/style/element_kind.h"

namespace vesk_ui {

// The short tag a kind hashes under ("stage" for a Slot, "pre" for a code block, ...); a Leaf's
// tag is its widget's type name.
std::string_view kind_tag_name(std::uint8_t kind_code);

// Zero-keyed SipHash-1-3 over `Element::hash_into` of the root. The thread keeps the last few hashes
// with the values of the trees they were taken from (`element_subtree_value`, the tree flavour): a
// tree of a value kept gets its hash without writing the tree out again.
std::uint64_t element_tree_hash(const Element& root);

// A 64-bit value of an element subtree, from the values themselves, each style's part taken once
// per style list (`kept_style_hashes`). Equal values mean equal subtrees, up to hash collisions and
// with every NaN counted as one value, as in the node signatures.
enum class SubtreeValue : std::uint8_t {
  // What the element tree hash reads: names, kinds, the style entries of either signature and the
  // clip flag, and the children in order.
  Tree,
  // Every value of every element, the style entries outside both signatures and the shared
  // records and handlers by identity: what a retained build would take into its descriptors. Such
  // identities are only compared while the subtree they were taken from is kept alive.
  Whole,
};
// Absent for `Whole` when the subtree holds a part no value stands for: a Component still to
// expand, a live region, a template instance, class bindings, a runtime mount.
std::optional<std::uint64_t> element_subtree_value(const Element& root, SubtreeValue use);

// One element of a tree, as `element_subtree_entries` walks it in pre-order.
struct SubtreeEntry {
  std::uint64_t value = 0;  // the `Whole` value of its subtree, when `valued`
  std::uint32_t size = 1;   // elements in its subtree, itself included
  bool valued = false;
  bool anchored = false;  // it or an element below it is anchored
};
// Every element's entry, the root's first, replacing what `out` held; returns the root's `Whole`
// value (as `element_subtree_value` gives it).
std::optional<std::uint64_t> element_subtree_entries(const Element& root, std::vector<SubtreeEntry>& out);

// An element whose children `element_subtree_entries_releasing` released, with the place of the
// earlier subtree it was paired with and found equal to.
struct ReleasedChildren {
  Element* element = nullptr;
  std::size_t earlier_at = 0;
};
// `element_subtree_entries` for a tree about to be matched against an earlier one whose entries are
// `earlier`, as a retained build matches them: the roots are paired, and the children of two paired
// elements with as many children are paired in order. The match never reads the given side of a
// pair whose values and sizes are equal, so the children of such an element are released as soon
// as it is valued, while the walk still has them in the cache; the outermost of those elements are
// listed in `released`, replacing what it held. The entries describe the tree as it was given.
std::optional<std::uint64_t> element_subtree_entries_releasing(Element& root, std::span<const SubtreeEntry> earlier,
                                                               std::vector<SubtreeEntry>& out,
                                                               std::vector<ReleasedChildren>& released);
// Gives every listed element copies of the children of the earlier subtree it was found equal to
// (`earlier_root` with its entries `earlier`): for a tree that is to be read whole after all.
void restore_released_children(std::span<const ReleasedChildren> released, const Element& earlier_root,
                               std::span<const SubtreeEntry> earlier);

}  // namespace vesk_ui
